#include "Report.h"

#include "protocol/Commands.h"
#include "protocol/GeometryFrame.h"
#include "text/TextEncoding.h"

#include <cstdio>
#include <sstream>

namespace {

// The position is the colour's value on the line, so the order matters, and the bound in Colour
// must match the number of names.
const char* const kColourNames[] = {"red", "green", "light yellow", "violet", "black", "white", "silver"};

// A value other than 0 and 1 is shown as its number, so that an odd command stays visible: 2 gives
// "choice 2".
std::string Choice(uint8_t value, const char* zero, const char* one) {
    if (value == 0) return zero;
    if (value == 1) return one;
    return "choice " + std::to_string(value);
}

std::string Colour(uint8_t value) {
    return value < 7 ? kColourNames[value] : "colour " + std::to_string(value);
}

std::string SceneName(uint8_t scene) {
    return "scene " + std::to_string(scene - '0');
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

std::string ControlText(const DecodedCommand& c) {
    switch (c.op) {
        case kOpTextOpen:
            return "text on";
        case kOpTextClose:
            return "text off";
        case kOpTextSize:
            return "text size " + Choice(c.p1, "small", "middle");
        case kOpTextSpeed:
            return "text speed " + Choice(c.p1, "still", "middle");
        case kOpColourSetA:
            return "colour set A (2D) " + Colour(c.p1);
        case kOpColourSetB:
            return "colour set B (30) " + Colour(c.p1);
        case kOpLedOn:
            return "LED function on";
        case kOpLedOff:
            return "LED function off";
        default:
            return "control";
    }
}

std::string RectangleText(const std::array<uint16_t, 4>& v) {
    return "x " + std::to_string(v[0]) + ", y " + std::to_string(v[1]) + ", width " + std::to_string(v[2]) +
           ", height " + std::to_string(v[3]);
}

// The text of this one frame, up to the filler. A frame holds five UTF-16 units, so a surrogate
// pair can be split between two frames; DeviceState::Message joins the units of all frames before
// they are converted, so the pair is whole there.
std::string PayloadText(const std::array<uint8_t, 10>& payload) {
    std::u16string units;
    for (size_t k = 0; k < payload.size(); k += 2) {
        const char16_t unit = static_cast<char16_t>(payload[k] | payload[k + 1] << 8);
        if (unit == 0xFFFF) break;
        units += unit;
    }
    return Utf16ToUtf8(units);
}

const char* KindName(CommandKind kind) {
    switch (kind) {
        case CommandKind::Route:
            return "route";
        case CommandKind::RouteToAll:
            return "route_to_all";
        case CommandKind::SceneRecall:
            return "scene_recall";
        case CommandKind::SceneSave:
            return "scene_save";
        case CommandKind::Control:
            return "control";
        case CommandKind::Geometry:
            return "geometry";
        case CommandKind::TextFrame:
            return "text_frame";
        case CommandKind::Unknown:
            return "unknown";
    }
    return "unknown";
}

std::string RoutingJson(const DeviceState::Routing& routing) {
    std::string out = "[";
    for (size_t k = 0; k < routing.size(); ++k) out += (k ? "," : "") + std::to_string(routing[k]);
    return out + "]";
}

// null means that no command has set the value yet, which is different from a value of 0.
std::string OptionalJson(const std::optional<uint8_t>& value) {
    return value ? std::to_string(*value) : "null";
}

std::string RectangleJson(const DeviceState::Rectangle& rect) {
    if (!rect.set) return "null";
    const auto& v = rect.values;
    return "{\"x\":" + std::to_string(v[0]) + ",\"y\":" + std::to_string(v[1]) +
           ",\"width\":" + std::to_string(v[2]) + ",\"height\":" + std::to_string(v[3]) +
           ",\"raw\":" + Quoted(HexBytes(rect.raw.data(), rect.raw.size())) + "}";
}

}  // namespace

std::string HexBytes(const uint8_t* data, size_t size) {
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        // Exactly a space, two digits and the ending zero. The space comes before each byte but
        // the first, so 0A and FF give "0A FF"; no bytes give an empty string.
        char hex[4];
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", data[i]);
        out += hex;
    }
    return out;
}

std::string DescribeCommand(const DecodedCommand& c, const DeviceState& after, const std::string& note) {
    std::string text;
    switch (c.kind) {
        case CommandKind::Route:
            text = "route input " + std::to_string(c.input) + " to output " + std::to_string(c.output);
            break;
        case CommandKind::RouteToAll:
            text = "route input " + std::to_string(c.input) + " to all outputs";
            break;
        case CommandKind::SceneRecall:
            text = "recall " + SceneName(c.scene);
            break;
        case CommandKind::SceneSave:
            text = "save " + SceneName(c.scene);
            break;
        case CommandKind::Control:
            text = ControlText(c);
            break;
        case CommandKind::Geometry:
            text = std::string(c.op == kOpScaler ? "LED scaler " : "LED cut ") + RectangleText(c.geometry) +
                   " [" + HexBytes(c.bytes.data() + 3, 8) + "]";
            break;
        case CommandKind::TextFrame:
            text = "text frame " + std::to_string(c.sequence) + " " + Quoted(PayloadText(c.payload)) +
                   ", message " + Quoted(Utf16ToUtf8(after.Message()));
            break;
        case CommandKind::Unknown:
            text = "unknown bytes " + HexBytes(c.bytes.data(), c.bytes.size());
            break;
    }
    if (!note.empty()) text += " (" + note + ")";
    return text;
}

std::string CommandJson(const DecodedCommand& c, const DeviceState& after, const std::string& note,
                        const std::string& time) {
    std::string json = "{";
    if (!time.empty()) json += "\"time\":" + Quoted(time) + ",";
    json += "\"command\":" + Quoted(KindName(c.kind));
    switch (c.kind) {
        case CommandKind::Route:
            json += ",\"input\":" + std::to_string(c.input) + ",\"output\":" + std::to_string(c.output);
            break;
        case CommandKind::RouteToAll:
            json += ",\"input\":" + std::to_string(c.input);
            break;
        case CommandKind::SceneRecall:
        case CommandKind::SceneSave:
            json += ",\"scene\":" + std::to_string(c.scene - '0');
            break;
        case CommandKind::Control:
            json += ",\"op\":" + std::to_string(c.op) + ",\"value\":" + std::to_string(c.p1) +
                    ",\"meaning\":" + Quoted(ControlText(c));
            break;
        case CommandKind::Geometry: {
            DeviceState::Rectangle rect;
            rect.set = true;
            rect.values = c.geometry;
            for (size_t k = 0; k < 8; ++k) rect.raw[k] = c.bytes[3 + k];
            json += ",\"rectangle\":" + Quoted(c.op == kOpScaler ? "scaler" : "cut") +
                    ",\"geometry\":" + RectangleJson(rect);
            break;
        }
        case CommandKind::TextFrame:
            json += ",\"sequence\":" + std::to_string(c.sequence) +
                    ",\"text\":" + Quoted(PayloadText(c.payload)) +
                    ",\"message\":" + Quoted(Utf16ToUtf8(after.Message()));
            break;
        case CommandKind::Unknown:
            break;
    }
    json += ",\"bytes\":" + Quoted(HexBytes(c.bytes.data(), c.bytes.size()));
    if (!note.empty()) json += ",\"note\":" + Quoted(note);
    return json + "}";
}

std::string StateTable(const DeviceState& s) {
    std::ostringstream out;
    out << "Outputs (the input on each; - none yet):\n";
    for (int row = 0; row < DeviceState::kChannels / 8; ++row) {
        char head[32];
        std::snprintf(head, sizeof head, "  out %2d-%2d:", row * 8 + 1, row * 8 + 8);
        out << head;
        for (int k = row * 8; k < row * 8 + 8; ++k) {
            char cell[8];
            if (s.routing.outputs[k] == 0) {
                std::snprintf(cell, sizeof cell, "   -");
            } else {
                std::snprintf(cell, sizeof cell, " %3d", s.routing.outputs[k]);
            }
            out << cell;
        }
        out << "\n";
    }
    out << "Scenes stored:";
    if (s.routing.scenes.empty()) out << " none";
    for (const auto& scene : s.routing.scenes) out << " " << scene.first - '0';
    out << "\nText: " << (s.textOn ? "on" : "off") << ", size "
        << (s.textSize ? Choice(*s.textSize, "small", "middle") : "-") << ", speed "
        << (s.textSpeed ? Choice(*s.textSpeed, "still", "middle") : "-") << ", colour set A "
        << (s.colourSetA ? Colour(*s.colourSetA) : "-") << ", colour set B "
        << (s.colourSetB ? Colour(*s.colourSetB) : "-") << "\n";
    out << "Message: " << Quoted(Utf16ToUtf8(s.Message())) << "\n";
    out << "LED function: " << (s.ledOn ? "on" : "off") << "\n";
    out << "LED scaler: " << (s.scaler.set ? RectangleText(s.scaler.values) : "-") << "\n";
    out << "LED cut: " << (s.cut.set ? RectangleText(s.cut.values) : "-") << "\n";
    return out.str();
}

std::string StateJson(const DeviceState& s) {
    std::string scenes = "{";
    for (const auto& scene : s.routing.scenes) {
        scenes += (scenes.size() > 1 ? "," : "") + Quoted(std::to_string(scene.first - '0')) + ":" +
                  RoutingJson(scene.second);
    }
    scenes += "}";
    return "{\"state\":{\"outputs\":" + RoutingJson(s.routing.outputs) + ",\"scenes\":" + scenes +
           ",\"text_on\":" + (s.textOn ? "true" : "false") + ",\"text_size\":" + OptionalJson(s.textSize) +
           ",\"text_speed\":" + OptionalJson(s.textSpeed) +
           ",\"colour_set_a\":" + OptionalJson(s.colourSetA) +
           ",\"colour_set_b\":" + OptionalJson(s.colourSetB) +
           ",\"message\":" + Quoted(Utf16ToUtf8(s.Message())) +
           ",\"led_on\":" + (s.ledOn ? "true" : "false") + ",\"scaler\":" + RectangleJson(s.scaler) +
           ",\"cut\":" + RectangleJson(s.cut) + "}}";
}
