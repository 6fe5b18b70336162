#include "Commands.h"

#include <algorithm>
#include <cstdio>

const char* const kNotConnectedLine = "端口没连上！";

const char* NotSentLine(uint8_t languageIndex) {
    return languageIndex == 0 ? "命令未发出：串口不接收数据！" : "Command not sent: the port takes no data!";
}

const uint32_t kColourChoices[7] = {0xFF0000, 0x00FF00, 0xFFFF80, 0x8000FF, 0x000000, 0xFFFFFF, 0xC0C0C0};

namespace {

uint8_t Digit(int value) { return static_cast<uint8_t>('0' + value); }

void AppendChannel(Bytes& bytes, int channel) {
    if (channel >= 10) bytes.push_back(Digit(channel / 10));
    bytes.push_back(Digit(channel % 10));
}

Bytes SceneCommand(const char* word, int selectedIndex) {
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

uint8_t SceneCharacter(int selectedIndex) { return static_cast<uint8_t>(0x31 + selectedIndex); }

Bytes SceneRecallCommand(int selectedIndex) { return SceneCommand("CALL", selectedIndex); }

Bytes SceneSaveCommand(int selectedIndex) { return SceneCommand("SAVE", selectedIndex); }

std::string CommandEcho(const uint8_t* data, int length) {
    std::string line = "CMD: ";
    for (int i = 0; i < std::min(length, 15); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", data[i]);
        line += hex;
    }
    return line;
}

ControlFrameBytes ControlFrame(uint8_t op, uint8_t p1) { return {0xFF, 0x08, op, p1, 0x00, 0x78, 0x79, 0xFF}; }
