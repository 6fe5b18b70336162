#pragma once

#include "protocol/Decoder.h"
#include "routing/RoutingRecord.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

// What a matrix switcher keeps, changed by each command as the device would
// change it.
struct DeviceState {
    static constexpr int kChannels = RoutingRecord::kChannels;
    using Routing = RoutingRecord::Routing;  // the input on each output; 0: none yet

    struct Rectangle {
        bool set = false;
        std::array<uint16_t, 4> values{};  // x, y, width, height
        std::array<uint8_t, 8> raw{};
    };

    RoutingRecord routing;  // the input on each output, and the stored scenes
    bool textOn = false;
    std::optional<uint8_t> textSize;
    std::optional<uint8_t> textSpeed;
    std::optional<uint8_t> colourSetA;  // op 2D
    std::optional<uint8_t> colourSetB;  // op 30
    bool ledOn = false;
    Rectangle scaler;
    Rectangle cut;
    // The text upload, by sequence number; frame 1 starts a new message.
    std::map<uint8_t, std::array<uint8_t, 10>> textFrames;

    // Applies the command. Returns a note when the device ignored it or
    // something about it was odd; empty when it simply took effect.
    std::string Apply(const DecodedCommand& command);

    // The message as uploaded so far: frames 1, 2, … while they follow on,
    // UTF-16LE up to the filler.
    std::u16string Message() const;
};
