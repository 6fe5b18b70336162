#include "DeviceState.h"

#include "protocol/Commands.h"
#include "protocol/GeometryFrame.h"

std::u16string DeviceState::Message() const {
    std::u16string message;
    uint8_t expected = 1;
    for (const auto& [sequence, payload] : textFrames) {
        // The map is ordered by number, so the first gap ends the text: frames 1, 2 and 4 give the
        // text of 1 and 2.
        if (sequence != expected) break;
        for (size_t k = 0; k + 1 < payload.size(); k += 2) {
            const char16_t unit = static_cast<char16_t>(payload[k] | payload[k + 1] << 8);
            if (unit == 0xFFFF) return message;  // the filler after the text
            message += unit;
        }
        ++expected;
    }
    return message;
}

std::string DeviceState::Apply(const DecodedCommand& c) {
    switch (c.kind) {
        case CommandKind::Route:
        case CommandKind::RouteToAll:
        case CommandKind::SceneSave:
        case CommandKind::SceneRecall:
            switch (routing.Apply(c, RoutingRecord::UnknownScene::KeepRouting)) {
                case RoutingRecord::Change::NoSuchChannel:
                    return c.kind == CommandKind::Route ? "ignored: no such channel"
                                                        : "ignored: no such input";
                case RoutingRecord::Change::UnknownScene:
                    return "scene is empty: routing unchanged";
                default:
                    return {};
            }
        case CommandKind::Control:
            switch (c.op) {
                case kOpTextOpen:
                    textOn = true;
                    break;
                case kOpTextClose:
                    textOn = false;
                    break;
                case kOpTextSize:
                    textSize = c.p1;
                    break;
                case kOpTextSpeed:
                    textSpeed = c.p1;
                    break;
                case kOpColourSetA:
                    colourSetA = c.p1;
                    break;
                case kOpColourSetB:
                    colourSetB = c.p1;
                    break;
                case kOpLedOn:
                    ledOn = true;
                    break;
                case kOpLedOff:
                    ledOn = false;
                    break;
                default:
                    break;
            }
            return c.p2 != 0 ? "second parameter is not 00" : std::string();
        case CommandKind::Geometry: {
            Rectangle& rect = c.op == kOpScaler ? scaler : cut;
            rect.set = true;
            rect.values = c.geometry;
            for (size_t k = 0; k < rect.raw.size(); ++k) rect.raw[k] = c.bytes[3 + k];
            return {};
        }
        case CommandKind::TextFrame: {
            if (c.sequence == 1) textFrames.clear();
            const bool follows =
                textFrames.empty() ? c.sequence == 1 : c.sequence == textFrames.rbegin()->first + 1;
            textFrames[c.sequence] = c.payload;
            if (c.sequence == 0) return "frame number 0: not part of the message";
            return follows ? std::string() : "frame out of order";
        }
        case CommandKind::Unknown:
            return {};
    }
    return {};
}
