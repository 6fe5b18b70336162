#pragma once

// What typing into the lists sends, one table for both faces: the typed
// keys go over the list's whole text (entry 0 of each list chosen before),
// then a button is pressed and these bytes reach the line. The command goes
// out for the entry the box shows, or for no entry (index -1: output 0,
// scene character '0').

#include "form/Controls.h"

#include <cstdint>
#include <string>
#include <vector>

struct TypedInput {
    const char* what;
    Control list;
    std::u16string keys;  // u'\b': Backspace, u'\x7f': Delete
    Control button;
    std::vector<uint8_t> bytes;
};

inline const std::vector<TypedInput>& TypedInputs() {
    using C = Control;
    static const std::vector<TypedInput> table = {
        {"output 1 typed", C::ComboBox3, u"1", C::Button6, {0x31, 0x56, 0x31, 0x2E}},
        {"output 12 typed", C::ComboBox3, u"12", C::Button6, {0x31, 0x56, 0x31, 0x32, 0x2E}},
        {"3, then 2 completes to 32", C::ComboBox3, u"32", C::Button6, {0x31, 0x56, 0x33, 0x32, 0x2E}},
        {"40: no entry, no output", C::ComboBox3, u"40", C::Button6, {0x31, 0x56, 0x30, 0x2E}},
        {"Backspace after 12 shows 1", C::ComboBox3, u"12\b", C::Button6, {0x31, 0x56, 0x31, 0x2E}},
        {"input 7 typed, to all",
         C::ComboBox2,
         u"7",
         C::Button11,
         {0x30, 0x37, 0x54, 0x4F, 0x41, 0x4C, 0x4C}},
        {"sc completes to scene 1", C::ComboBox1, u"sc", C::Button8, {0x53, 0x41, 0x56, 0x45, 0x31}},
        {"SC: case is ignored", C::ComboBox1, u"SC", C::Button8, {0x53, 0x41, 0x56, 0x45, 0x31}},
        {"scene 4 typed whole", C::ComboBox1, u"scene 4", C::Button7, {0x43, 0x41, 0x4C, 0x4C, 0x34}},
        {"abc: no scene", C::ComboBox1, u"abc", C::Button8, {0x53, 0x41, 0x56, 0x45, 0x30}},
        {"Backspace takes the completion away",
         C::ComboBox1,
         u"s\b",
         C::Button8,
         {0x53, 0x41, 0x56, 0x45, 0x30}},
        {"so does Delete", C::ComboBox1, u"s\x7f", C::Button8, {0x53, 0x41, 0x56, 0x45, 0x30}},
    };
    return table;
}
