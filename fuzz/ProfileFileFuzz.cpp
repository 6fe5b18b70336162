// libFuzzer target for the settings file as stored (DecodeProfile,
// EncodeProfile, LookupInProfile, UpdateProfile): plain bytes, or text after
// a UTF-8 or UTF-16 byte-order mark. The input is split into the file's
// bytes and the section, key and value to write.
//
//   - decoding and encoding again gives the file back byte for byte; a
//     UTF-16 file of odd length gets its last byte as a whole code unit;
//   - a UTF-16 file's text, its lone surrogates replaced, is UTF-8;
//   - writing keeps the file's encoding, and a value that is UTF-8, with
//     names and a value the INI layer can write (IniWritable.h), reads
//     back through the file.

#include "FuzzCheck.h"
#include "IniWritable.h"
#include "settings/ProfileEncoding.h"
#include "text/TextEncoding.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

std::string EncodingName(ProfileEncoding e) {
    switch (e) {
        case ProfileEncoding::Plain:
            return "plain";
        case ProfileEncoding::Utf8Bom:
            return "UTF-8 with mark";
        case ProfileEncoding::Utf16Le:
            return "UTF-16LE";
        case ProfileEncoding::Utf16Be:
            return "UTF-16BE";
    }
    return "?";
}

bool IsUtf16(ProfileEncoding e) {
    return e == ProfileEncoding::Utf16Le || e == ProfileEncoding::Utf16Be;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(32);
    const std::string key = in.ConsumeRandomLengthString(32);
    const std::string value = in.ConsumeRandomLengthString(32);
    // The file's first bytes pick a mark, so that each encoding is tried
    // without the fuzzer having to find the marks.
    const int mark = in.ConsumeIntegralInRange(0, 3);
    static const char* const kMarks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    const std::string bytes = kMarks[mark] + in.ConsumeRemainingBytesAsString();

    const ProfileText file = DecodeProfile(bytes);
    const std::string encoded = EncodeProfile(file.encoding, file.text);
    std::string expected = bytes;
    if (IsUtf16(file.encoding) && bytes.size() % 2 == 1) {
        // The odd byte is a code unit of its own: its high byte, zero, goes
        // after it (little-endian) or before it (big-endian).
        expected.insert(file.encoding == ProfileEncoding::Utf16Le ? expected.size() : expected.size() - 1, 1,
                        '\0');
    }
    FUZZ_CHECK(encoded == expected, "file", bytes, "encoding", EncodingName(file.encoding), "text", file.text,
               "encoded", encoded);
    if (IsUtf16(file.encoding)) {
        FUZZ_CHECK(IsValidUtf8(WithoutLoneSurrogates(file.text)), "file", bytes, "text", file.text);
    }

    const std::string updated = UpdateProfile(bytes, section, key, value);
    FUZZ_CHECK(DecodeProfile(updated).encoding == file.encoding, "file", bytes, "updated", updated);
    if (Writable(section, key, value) && IsValidUtf8(value) && IsValidUtf8(section) && IsValidUtf8(key)) {
        const std::optional<std::string> read = LookupInProfile(updated, section, key);
        FUZZ_CHECK(read == ReadBack(value), "file", bytes, "encoding", EncodingName(file.encoding), "section",
                   section, "key", key, "value", value, "updated", updated, "read",
                   read ? *read : "(missing)");
    }
    return 0;
}
