#pragma once

#include "protocol/Decoder.h"
#include "protocol/MatrixCommand.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

// The routing of the 32 × 32 matrix as its commands leave it: the input on
// each output and, for each scene the device stored, the routing it stored.
// The device answers nothing, so this is what was commanded, never what was
// confirmed. The panel keeps one (the record of what it sent) and the
// emulator one (its device state), both fed the decoded commands.
struct RoutingRecord {
    static constexpr int kChannels = kMatrixChannels;
    using Routing = std::array<int, kChannels>;  // the input on each output; 0: not known

    // What a recall of a scene this record never saw a save of does.
    enum class UnknownScene {
        KeepRouting,    // the device: an empty scene changes nothing
        ForgetRouting,  // the panel: the device may hold any routing there
    };

    Routing outputs{};
    std::map<uint8_t, Routing> scenes;  // by the scene character '0'…':'

    // Applies a routing or scene command; the result says what became of
    // it. Decoded bytes that are no such command change nothing.
    enum class Change { Applied, NotRouting, NoSuchChannel, UnknownScene };
    Change Apply(const MatrixCommand& command, UnknownScene unknownScene);
    Change Apply(const DecodedCommand& command, UnknownScene unknownScene);

    bool operator==(const RoutingRecord& other) const {
        return outputs == other.outputs && scenes == other.scenes;
    }
};

// The scene number a scene character stands for: '1' → 1, ':' → 10, '0' → 0.
inline int SceneNumber(uint8_t sceneCharacter) {
    return sceneCharacter - '0';
}

// The record as the text of its file: a comment, then "outputs=" and one
// "sceneN=" line per stored scene, each with 32 inputs ("?" when not known).
std::string FormatRoutingFile(const RoutingRecord& record);

// The record a file's bytes hold; nullopt, with `problem` saying why, for
// anything that is no such file (too long, a line not understood, a number
// out of range, a line given twice).
std::optional<RoutingRecord> ParseRoutingFile(const std::string& bytes, std::string* problem = nullptr);

// The largest routing file read: 64 KiB (the file of every scene is under 2 KiB).
constexpr size_t kRoutingFileLimit = 64 * 1024;
