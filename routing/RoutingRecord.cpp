#include "RoutingRecord.h"

#include <cstdio>

namespace {

bool ValidChannel(int channel) {
    return channel >= 1 && channel <= RoutingRecord::kChannels;
}
bool ValidSceneCharacter(uint8_t c) {
    return c >= '0' && c <= ':';
}

std::string RoutingText(const RoutingRecord::Routing& routing) {
    std::string text;
    for (size_t k = 0; k < routing.size(); ++k) {
        if (k > 0) text += ' ';
        text += routing[k] == 0 ? std::string("?") : std::to_string(routing[k]);
    }
    return text;
}

// "3 ? 12 …": exactly 32 words, each "?" or 1–32 without a sign or a
// leading zero.
bool ParseRouting(const std::string& text, RoutingRecord::Routing& routing) {
    size_t i = 0;
    for (int k = 0; k < RoutingRecord::kChannels; ++k) {
        if (k > 0) {
            if (i >= text.size() || text[i] != ' ') return false;
            ++i;
        }
        if (i < text.size() && text[i] == '?') {
            routing[k] = 0;
            ++i;
            continue;
        }
        int value = 0, digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3) {
            value = value * 10 + (text[i++] - '0');
            ++digits;
        }
        if (digits == 0 || !ValidChannel(value) || (digits > 1 && text[i - digits] == '0')) return false;
        routing[k] = value;
    }
    return i == text.size();
}

}  // namespace

RoutingRecord::Change RoutingRecord::Apply(const MatrixCommand& c, UnknownScene unknownScene) {
    // Scene k is kept under the scene character the device gets for it.
    const uint8_t scene = static_cast<uint8_t>('0' + c.scene);
    switch (c.kind) {
        case MatrixCommand::Kind::Route:
            if (!ValidChannel(c.input) || !ValidChannel(c.output)) return Change::NoSuchChannel;
            outputs[c.output - 1] = c.input;
            return Change::Applied;
        case MatrixCommand::Kind::RouteToAll:
            if (!ValidChannel(c.input)) return Change::NoSuchChannel;
            outputs.fill(c.input);
            return Change::Applied;
        case MatrixCommand::Kind::Save:
            if (!ValidSceneCharacter(scene)) return Change::NoSuchChannel;
            scenes[scene] = outputs;
            return Change::Applied;
        case MatrixCommand::Kind::Recall: {
            const auto stored = scenes.find(scene);
            if (stored != scenes.end()) {
                outputs = stored->second;
                return Change::Applied;
            }
            if (unknownScene == UnknownScene::ForgetRouting) outputs.fill(0);
            return Change::UnknownScene;
        }
    }
    return Change::NotRouting;
}

RoutingRecord::Change RoutingRecord::Apply(const DecodedCommand& c, UnknownScene unknownScene) {
    const std::optional<MatrixCommand> command = MatrixCommandOf(c);
    return command ? Apply(*command, unknownScene) : Change::NotRouting;
}

std::string FormatRoutingFile(const RoutingRecord& record) {
    std::string text =
        "# LCD Wall Control: the routing as the panel commanded it (the device confirms nothing)\n";
    text += "outputs=" + RoutingText(record.outputs) + "\n";
    for (const auto& [character, routing] : record.scenes) {
        text += "scene" + std::to_string(SceneNumber(character)) + "=" + RoutingText(routing) + "\n";
    }
    return text;
}

std::optional<RoutingRecord> ParseRoutingFile(const std::string& bytes, std::string* problem) {
    auto fail = [problem](const std::string& why) {
        if (problem) *problem = why;
        return std::nullopt;
    };
    if (bytes.size() > kRoutingFileLimit)
        return fail("larger than " + std::to_string(kRoutingFileLimit) + " bytes");
    RoutingRecord record;
    bool outputsSeen = false;
    size_t start = 0;
    int lineNumber = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "line " + std::to_string(lineNumber);
        const size_t equals = line.find('=');
        if (equals == std::string::npos) return fail(where + " is not name=value");
        const std::string name = line.substr(0, equals);
        RoutingRecord::Routing routing{};
        if (!ParseRouting(line.substr(equals + 1), routing))
            return fail(where + " is not 32 inputs (1-32 or ?)");
        if (name == "outputs") {
            if (outputsSeen) return fail(where + " gives the outputs again");
            outputsSeen = true;
            record.outputs = routing;
            continue;
        }
        // "scene0" … "scene10": the scene characters '0' … ':'.
        const std::string number = name.compare(0, 5, "scene") == 0 ? name.substr(5) : std::string();
        const int scene = number == "10"                                               ? 10
                          : number.size() == 1 && number[0] >= '0' && number[0] <= '9' ? number[0] - '0'
                                                                                       : -1;
        if (scene < 0) return fail(where + " has an unknown name");
        const uint8_t character = static_cast<uint8_t>('0' + scene);
        if (!ValidSceneCharacter(character) || !record.scenes.emplace(character, routing).second) {
            return fail(where + " gives scene " + number + " again");
        }
    }
    return record;
}
