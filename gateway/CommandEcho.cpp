#include "CommandEcho.h"

#include "i18n/Texts.h"

#include <algorithm>
#include <cstdio>

std::string CommandEcho(const uint8_t* data, int length) {
    std::string line = TextOf(Text::CommandEcho, 0);
    for (int i = 0; i < std::min(length, 15); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", data[i]);
        line += hex;
    }
    return line;
}
