// libFuzzer target for the settings file's INI layer (IniLookup, IniUpdate,
// ParseWholeNumber). The input is split into a file text, the section, key
// and value to write, another section and key to read, and two numbers.
//
// Any input: no crash. Names and a value the layer can write (IniWritable.h
// says which):
//   - the value written reads back (without one pair of matching quotes
//     around it, which reading removes);
//   - the edit touches one place: a value replaced within its line, a new
//     "key=value" line inserted, or a new section added at the end; every
//     byte before and after that place stays as it was;
//   - every other setting reads as before;
//   - writing the same value again changes nothing (a value that is not
//     empty; see below).
// ParseWholeNumber: a text without a decimal digit and without '$', or
// without any hex digit, gives the fallback; numbers written in each of
// its forms read back, those beyond 32 bits give the fallback.

#include "FuzzCheck.h"
#include "IniWritable.h"
#include "settings/IniText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string Shown(const std::optional<std::string>& value) {
    return value ? *value : std::string("(missing)");
}

size_t Count(const std::string& s, char c) {
    size_t n = 0;
    for (const char x : s) n += x == c;
    return n;
}

void CheckEdit(const std::string& text, const std::string& section, const std::string& key,
               const std::string& value, const std::string& otherSection, const std::string& otherKey) {
    const std::string result = IniUpdate(text, section, key, value);
    const std::optional<std::string> before = IniLookup(text, section, key);
    const std::optional<std::string> after = IniLookup(result, section, key);
    FUZZ_CHECK(after == ReadBack(value), "text", text, "section", section, "key", key, "value", value,
               "result", result, "read back", Shown(after));

    // The one place where the texts differ: text[head, text.size() - tail)
    // became result[head, result.size() - tail).
    const size_t shorter = std::min(text.size(), result.size());
    size_t head = 0;
    while (head < shorter && text[head] == result[head]) ++head;
    size_t tail = 0;
    while (tail < shorter - head && text[text.size() - 1 - tail] == result[result.size() - 1 - tail]) ++tail;
    const std::string removed = text.substr(head, text.size() - tail - head);
    const std::string added = result.substr(head, result.size() - tail - head);

    // A value replaced or added within its line: no line break on either side.
    const bool withinLine = !IniHasLineBreak(removed) && !IniHasLineBreak(added);
    // A new line "key=value" inserted after another line's end, with a
    // line break of its own when it ends the text.
    const bool newLine =
        removed.empty() && ((added.size() == key.size() + value.size() + 3 && Count(added, '\r') == 1 &&
                             Count(added, '\n') == 1) ||
                            (head == text.size() && added == "\r\n" + key + "=" + value + "\r\n"));
    // A new section at the end, after a line break of its own if the text
    // lacks one; its lines end in CR LF.
    const bool endsInBreak = text.empty() || text.back() == '\r' || text.back() == '\n';
    const bool newSection =
        result == text + (endsInBreak ? "" : "\r\n") + "[" + section + "]\r\n" + key + "=" + value + "\r\n";
    FUZZ_CHECK(withinLine || newLine || newSection, "text", text, "section", section, "key", key, "value",
               value, "result", result);
    // A key that has a value already keeps its line.
    FUZZ_CHECK(!before || withinLine, "text", text, "section", section, "key", key, "value", value, "result",
               result);

    // Every other setting reads as it did.
    const auto unchanged = [&](const std::string& s, const std::string& k) {
        if (SameNameIgnoringCase(s, section) && SameNameIgnoringCase(k, key)) return;
        const std::optional<std::string> was = IniLookup(text, s, k);
        const std::optional<std::string> is = IniLookup(result, s, k);
        FUZZ_CHECK(was == is, "text", text, "section", section, "key", key, "value", value, "result", result,
                   "other section", s, "other key", k, "was", Shown(was), "is", Shown(is));
    };
    unchanged(otherSection, otherKey);
    unchanged(section, otherKey);
    unchanged(otherSection, key);

    // An empty value leaves the blanks after its '=' at the end of the line,
    // which the next write drops as the line's trailing blanks: only a
    // value that is not empty is written again without any change.
    if (value.empty()) return;
    const std::string again = IniUpdate(result, section, key, value);
    FUZZ_CHECK(again == result, "text", text, "section", section, "key", key, "value", value, "result",
               result, "written again", again);
}

std::string Number(const char* format, uint64_t n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

void CheckNumber(const std::string& text, int32_t fallback, uint64_t n) {
    const int32_t read = ParseWholeNumber(text, fallback);
    bool decimalDigit = false;
    bool hexDigit = false;
    for (const char c : text) {
        decimalDigit = decimalDigit || std::isdigit(static_cast<unsigned char>(c));
        hexDigit = hexDigit || std::isxdigit(static_cast<unsigned char>(c));
    }
    // Hexadecimal is "0x…" or "$…": without a '0' or a '$' only decimal is
    // left, and that needs a decimal digit.
    if ((!decimalDigit && text.find('$') == std::string::npos) || !hexDigit) {
        FUZZ_CHECK(read == fallback, "text", text, "read", std::to_string(read));
    }

    // n in each written form, with blanks before it: decimal (signed and
    // unsigned), "0x" and "$" hexadecimal in either case.
    const auto expect = [&](const std::string& written, std::optional<int64_t> value) {
        const int32_t got = ParseWholeNumber(written, fallback);
        const int32_t want = value ? static_cast<int32_t>(*value) : fallback;
        FUZZ_CHECK(got == want, "text", written, "read", std::to_string(got), "expected",
                   std::to_string(want));
    };
    const auto asSigned = static_cast<int64_t>(n);
    const bool fitsSigned = asSigned >= INT32_MIN && asSigned <= INT32_MAX;
    const bool fitsUnsigned = n <= 0xFFFFFFFFu;
    const std::optional<int64_t> bits =
        fitsUnsigned ? std::optional<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(n))) : std::nullopt;
    expect(std::to_string(asSigned), fitsSigned ? std::optional<int64_t>(asSigned) : std::nullopt);
    expect(" \t" + std::to_string(n), n <= INT32_MAX ? std::optional<int64_t>(n) : std::nullopt);
    if (asSigned >= 0)
        expect("+" + std::to_string(asSigned), n <= INT32_MAX ? std::optional<int64_t>(n) : std::nullopt);
    expect(Number("0x%" PRIx64, n), bits);
    expect(Number("0X%" PRIX64, n), bits);
    expect(Number("$%" PRIx64, n), bits);
    expect(Number("$%08" PRIX64, n), bits);
    // "-$…" is the 32 bits' negation.
    if (fitsUnsigned) {
        expect(Number("-$%" PRIx64, n), static_cast<int32_t>(0u - static_cast<uint32_t>(n)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string text = in.ConsumeRandomLengthString(4096);
    const std::string section = in.ConsumeRandomLengthString(64);
    const std::string key = in.ConsumeRandomLengthString(64);
    const std::string value = in.ConsumeRandomLengthString(64);
    const std::string otherSection = in.ConsumeRandomLengthString(64);
    const std::string otherKey = in.ConsumeRandomLengthString(64);
    const auto fallback = in.ConsumeIntegral<int32_t>();
    const auto n = in.ConsumeIntegral<uint64_t>();

    // Whatever the names and value: no crash.
    IniLookup(text, section, key);
    IniUpdate(text, section, key, value);
    if (Writable(section, key, value)) {
        CheckEdit(text, section, key, value, otherSection, otherKey);
    }

    CheckNumber(text, fallback, n);
    CheckNumber(value, fallback, n);
    return 0;
}
