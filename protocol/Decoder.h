#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes the byte stream the panel sends to the matrix switcher: the ASCII
// routing and scene commands, and the binary frames (FF, length, operation)
// for control, geometry and text. Bytes that form no command are reported
// as unknown, and decoding picks up again at the next frame start or
// command.

enum class CommandKind {
    Route,        // "3V12."
    RouteToAll,   // "05TOALL"
    SceneRecall,  // "CALL3"
    SceneSave,    // "SAVE3"
    Control,      // FF 08 op p1 p2 78 79 FF
    Geometry,     // FF 0B op x y width height (two bytes each)
    TextFrame,    // FF 0E 2A sequence, ten bytes of UTF-16LE text
    Unknown,      // bytes that form no command
};

struct DecodedCommand {
    CommandKind kind = CommandKind::Unknown;
    std::vector<uint8_t> bytes;  // as received

    int input = 0;      // Route, RouteToAll
    int output = 0;     // Route
    uint8_t scene = 0;  // SceneRecall, SceneSave: the scene character
    uint8_t op = 0;     // Control, Geometry
    uint8_t p1 = 0;     // Control
    uint8_t p2 = 0;     // Control
    // Geometry: x, y, width, height as the unsigned 16-bit numbers their
    // bytes spell.
    std::array<uint16_t, 4> geometry{};
    uint8_t sequence = 0;               // TextFrame
    std::array<uint8_t, 10> payload{};  // TextFrame
};

class Decoder {
public:
    // Decodes `data` after whatever earlier calls held back. Returns the
    // commands completed; bytes that may still begin a command are held
    // until more arrive (or Flush).
    std::vector<DecodedCommand> Feed(const uint8_t* data, size_t size);
    // Gives up on what is held: reported as unknown bytes.
    std::vector<DecodedCommand> Flush();
    size_t Held() const { return m_held.size(); }

private:
    std::vector<uint8_t> m_held;
};

// The operations a control frame may carry.
bool IsControlOp(uint8_t op);
