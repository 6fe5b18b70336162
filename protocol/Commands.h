#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The bytes of every command the panel sends. The device answers nothing,
// and no command carries a checksum.

using Bytes = std::vector<uint8_t>;

// Channel numbers are the selected list index + 1: 1 to 32, 0 when nothing
// is selected.

// "3V12.": input, V, output, full stop; channels without a leading zero.
Bytes RouteCommand(int input, int output);
// "05TOALL": the input as exactly two digits, then TOALL.
Bytes RouteToAllCommand(int input);
// 0x31 + the selected index of the scene list, in 8 bits: '1'…'9', ':' for
// the tenth entry, '0' when nothing is selected.
uint8_t SceneCharacter(int selectedIndex);
// "CALL3" and "SAVE3".
Bytes SceneRecallCommand(int selectedIndex);
Bytes SceneSaveCommand(int selectedIndex);

// FF 08 op p1 00 78 79 FF.
using ControlFrameBytes = std::array<uint8_t, 8>;
ControlFrameBytes ControlFrame(uint8_t op, uint8_t p1);

// Control frame operations.
enum ControlOp : uint8_t {
    kOpTextOpen = 0x3B,
    kOpTextClose = 0x2B,
    kOpTextSize = 0x2F,
    kOpTextSpeed = 0x2E,
    kOpColourSetA = 0x2D,  // six colours
    kOpColourSetB = 0x30,  // seven colours
    kOpLedOn = 0x46,
    kOpLedOff = 0x35,
};
