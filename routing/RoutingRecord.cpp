#include "RoutingRecord.h"

#include "text/Lines.h"
#include "text/Words.h"

#include <cstdio>
#include <string_view>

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

// "3 ? 12 …": exactly 32 words apart by one blank, each "?" or 1–32
// without a sign or a leading zero.
bool ParseRouting(std::string_view text, RoutingRecord::Routing& routing) {
    for (int k = 0; k < RoutingRecord::kChannels; ++k) {
        const size_t blank = text.find(' ');
        const bool last = k == RoutingRecord::kChannels - 1;
        if (last != (blank == std::string_view::npos)) return false;
        const std::string_view word = text.substr(0, blank);
        text.remove_prefix(last ? text.size() : blank + 1);
        if (word == "?") {
            routing[k] = 0;
            continue;
        }
        const std::optional<uint32_t> input =
            DecimalNumber(word, RoutingRecord::kChannels, 2, LeadingZeros::Refused);
        if (!input || !ValidChannel(static_cast<int>(*input))) return false;
        routing[k] = static_cast<int>(*input);
    }
    return true;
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
    TextLines lines(bytes, TextLines::Ends::Lf);
    std::string_view line;
    while (lines.Next(line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "line " + std::to_string(lines.Number());
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return fail(where + " is not name=value");
        const std::string_view name = line.substr(0, equals);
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
        const std::string number(name.substr(0, 5) == "scene" ? name.substr(5) : std::string_view());
        const std::optional<uint32_t> scene = DecimalNumber(number, 10, 2, LeadingZeros::Refused);
        if (!scene) return fail(where + " has an unknown name");
        const uint8_t character = static_cast<uint8_t>('0' + *scene);
        if (!ValidSceneCharacter(character) || !record.scenes.emplace(character, routing).second) {
            return fail(where + " gives scene " + number + " again");
        }
    }
    return record;
}
