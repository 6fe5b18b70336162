#include "StateFiles.h"

#include "i18n/Texts.h"
#include "platform/Platform.h"

#include <optional>

const char* const kRoutingRecordFile = "routing.txt";

namespace {

const char* const kNotReadable = "not a readable file of at most 64 KiB";

// The file's bytes; nullopt for none, with a problem when something is
// there that cannot be read.
std::optional<std::string> ReadStateFile(const std::string& path, size_t limit,
                                         std::vector<std::string>& problems) {
    bool exists = false;
    std::optional<std::string> bytes = ReadSmallFile(path, limit, &exists);
    if (!bytes && exists) problems.push_back(kNotReadable);
    return bytes;
}

void Say(Text text, uint8_t language, const std::string& path, const std::vector<std::string>& found,
         std::vector<std::string>& problems) {
    for (const std::string& problem : found)
        problems.push_back(TextOf(text, language, NativePath(path), problem));
}

}  // namespace

RoutingRecord ReadRecordFile(const std::string& stateFolder, uint8_t language,
                             std::vector<std::string>& problems) {
    const std::string path = stateFolder + "/" + kRoutingRecordFile;
    std::vector<std::string> found;
    RoutingRecord record;
    if (const std::optional<std::string> bytes = ReadStateFile(path, kRoutingFileLimit, found)) {
        std::string problem;
        if (const std::optional<RoutingRecord> parsed = ParseRoutingFile(*bytes, &problem)) {
            record = *parsed;
        } else {
            found.push_back(problem);
        }
    }
    Say(Text::RoutingRecordUnreadable, language, path, found, problems);
    return record;
}

ChannelLabels ReadLabelsFile(const std::string& stateFolder, uint8_t language,
                             std::vector<std::string>& problems) {
    const std::string path = stateFolder + "/" + kLabelsFile;
    std::vector<std::string> found;
    ChannelLabels labels;
    if (const std::optional<std::string> bytes = ReadStateFile(path, kLabelsFileLimit, found)) {
        labels = ParseLabelsFile(*bytes, &found);
    }
    Say(Text::LabelsLeftOut, language, path, found, problems);
    return labels;
}

RouterState ReadRouterFile(const std::string& stateFolder, uint8_t language,
                           std::vector<std::string>& problems) {
    const std::string path = stateFolder + "/" + kRouterStateFile;
    std::vector<std::string> found;
    RouterState state;
    if (const std::optional<std::string> bytes = ReadStateFile(path, kRouterFileLimit, found)) {
        state = ParseRouterFile(*bytes, &found);
    }
    Say(Text::RouterFileLeftOut, language, path, found, problems);
    return state;
}
