#include "Commands.h"

namespace {

uint8_t Digit(int value) {
    return static_cast<uint8_t>('0' + value);
}

// 12 becomes '1' '2' and 7 just '7'. The tens must stay below 10, so 99 is the largest channel
// that comes out as digits.
void AppendChannel(Bytes& bytes, int channel) {
    if (channel >= 10) bytes.push_back(Digit(channel / 10));
    bytes.push_back(Digit(channel % 10));
}

Bytes SceneCommand(const char* word, int selectedIndex) {
    // Takes exactly four characters and no terminator, so `word` must have at least four.
    Bytes bytes(word, word + 4);
    bytes.push_back(SceneCharacter(selectedIndex));
    return bytes;
}

}  // namespace

Bytes RouteCommand(int input, int output) {
    Bytes bytes;
    AppendChannel(bytes, input);
    bytes.push_back('V');
    AppendChannel(bytes, output);
    bytes.push_back('.');
    return bytes;
}

Bytes RouteToAllCommand(int input) {
    Bytes bytes = {Digit(input / 10), Digit(input % 10)};
    for (const char c : {'T', 'O', 'A', 'L', 'L'}) bytes.push_back(static_cast<uint8_t>(c));
    return bytes;
}

uint8_t SceneCharacter(int selectedIndex) {
    return static_cast<uint8_t>(0x31 + selectedIndex);
}

Bytes SceneRecallCommand(int selectedIndex) {
    return SceneCommand("CALL", selectedIndex);
}

Bytes SceneSaveCommand(int selectedIndex) {
    return SceneCommand("SAVE", selectedIndex);
}

ControlFrameBytes ControlFrame(uint8_t op, uint8_t p1) {
    return {0xFF, 0x08, op, p1, 0x00, 0x78, 0x79, 0xFF};
}
