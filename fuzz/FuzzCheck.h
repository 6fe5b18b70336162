#pragma once

// The fuzz targets' property check: a property that does not hold prints
// itself, with the values it was checked on, and stops with a trap, which
// libFuzzer reports as a crash and keeps the input of.

#include <cstdio>
#include <initializer_list>
#include <string>

// `bytes` as a C string literal would spell them, for the message.
inline std::string Escaped(const std::string& bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out + "\"";
}

// `labelsAndValues` alternate: a label, then the value it names.
[[noreturn]] inline void FuzzCheckFailed(const char* condition, const char* file, int line,
                                         std::initializer_list<std::string> labelsAndValues) {
    std::fprintf(stderr, "\n%s:%d: property does not hold: %s\n", file, line, condition);
    bool label = true;
    for (const std::string& s : labelsAndValues) {
        if (label) {
            std::fprintf(stderr, "  %s = ", s.c_str());
        } else {
            std::fprintf(stderr, "%s\n", Escaped(s).c_str());
        }
        label = !label;
    }
    std::fflush(stderr);
    __builtin_trap();
}

// FUZZ_CHECK(condition, "label", value, "label", value, ...): the values are
// strings, printed escaped when the condition is false.
#define FUZZ_CHECK(condition, ...)                                                        \
    do {                                                                                  \
        if (!(condition)) FuzzCheckFailed(#condition, __FILE__, __LINE__, {__VA_ARGS__}); \
    } while (0)
