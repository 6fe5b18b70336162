#include "ListCompletion.h"

namespace {

// Case is ignored for the Latin letters; the lists' other characters
// (digits, spaces, Chinese) have no case.
char16_t Folded(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Folded(text[i]) != Folded(prefix[i])) return false;
    }
    return true;
}

}  // namespace

bool CompletesTypedText(Control list) {
    return list == Control::ComboBox1 || list == Control::ComboBox2 || list == Control::ComboBox3;
}

int FirstEntryStartingWith(const std::vector<std::u16string>& entries, const std::u16string& prefix) {
    if (prefix.empty()) return -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (StartsWith(entries[i], prefix)) return static_cast<int>(i);
    }
    return -1;
}

int EntryShown(const std::vector<std::u16string>& entries, const std::u16string& text) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].size() == text.size() && StartsWith(entries[i], text)) return static_cast<int>(i);
    }
    // "12" for "12 Camera": digits, then the blank before the name.
    const bool number = !text.empty() && text.find_first_not_of(u"0123456789") == std::u16string::npos;
    for (size_t i = 0; number && i < entries.size(); ++i) {
        if (entries[i].size() > text.size() && entries[i][text.size()] == u' ' &&
            StartsWith(entries[i], text)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
