#pragma once

#include <optional>
#include <string>
#include <vector>

// The encodings a settings file comes in, told apart by its first bytes as
// the Windows profile functions tell them apart: a UTF-8 byte-order mark
// (EF BB BF), a UTF-16 little-endian one (FF FE) or a big-endian one (FE FF);
// anything else is plain 8-bit text (UTF-8 or code page 936 titles, read as
// they are). A file with a mark is edited as UTF-8 text and written back in
// its own encoding, mark first, so that it stays what its author made it.
enum class ProfileEncoding { Plain, Utf8Bom, Utf16Le, Utf16Be };

// A settings file's text, as IniLookup and IniUpdate take it.
struct ProfileText {
    ProfileEncoding encoding = ProfileEncoding::Plain;
    // Plain: the file's bytes. Utf8Bom: the bytes after the mark, as they are
    // (bytes that are no UTF-8 are kept, not replaced). UTF-16: the text after
    // the mark in UTF-8, where a surrogate without its partner is written as
    // the three bytes its code would take (ED A0 80 for D800), so that the
    // file's code units all come back on writing; a trailing odd byte is the
    // character of its own code (U+0000 to U+00FF) in either byte order. (Wine
    // reads the byte after the end of its buffer with it, and comes to the
    // same when that byte is zero.)
    std::string text;
};

// The file's encoding and its text (see ProfileText).
ProfileText DecodeProfile(const std::string& bytes);

// The bytes of a file holding `text` in `encoding`, its mark first. For
// UTF-16, text that is no UTF-8 (a byte that starts no character) gives
// U+FFFD for each such byte.
std::string EncodeProfile(ProfileEncoding encoding, const std::string& text);

// `text` with each surrogate that DecodeProfile kept from a UTF-16 file
// replaced by U+FFFD, so that a value read from such a file is UTF-8.
std::string WithoutLoneSurrogates(const std::string& text);

// IniLookup on a whole file as it is stored: the value of `key` in `section`
// in UTF-8 (a UTF-16 file's lone surrogates as U+FFFD), or nullopt. A plain
// file's value is its bytes, as IniLookup gives them.
std::optional<std::string> LookupInProfile(const std::string& bytes, const std::string& section,
                                           const std::string& key);

// LookupInProfile of several keys in one pass; `encoding`, when given, gets
// the file's encoding.
std::vector<std::optional<std::string>> LookupAllInProfile(const std::string& bytes,
                                                           const std::string& section,
                                                           const std::vector<std::string>& keys,
                                                           ProfileEncoding* encoding);

// IniUpdate on a whole file as it is stored: the file's bytes with `key` in
// `section` set to `value` (UTF-8), in the file's own encoding, mark first.
std::string UpdateProfile(const std::string& bytes, const std::string& section, const std::string& key,
                          const std::string& value);
