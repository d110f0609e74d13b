#pragma once
// Windows-1252: the text encoding of logger memory, setup files, address
// books and exported CSV. One table of our own; a character without a code
// is an error where it is encoded, never a silent "?".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The Unicode code point of each Windows-1252 byte.
extern const char16_t kCp1252ToUnicode[256];

// The byte of a code point, or nothing when Windows-1252 has none.
std::optional<uint8_t> UnicodeToCp1252(char32_t cp);

// UTF-8 to Windows-1252; nothing when a character has no code (or the UTF-8
// is malformed).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// Windows-1252 to UTF-8 (every byte has a character).
std::string Cp1252ToUtf8(std::string_view bytes);

// True when every character of the UTF-8 text has a Windows-1252 code.
bool IsCp1252Encodable(std::string_view utf8);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing beyond U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The bytes without a UTF-8 byte-order mark at their start.
std::string_view WithoutUtf8Mark(std::string_view bytes);

// True when the bytes are text saved as UTF-16: a UTF-16 byte-order mark at
// the start, or a first character that is ASCII in UTF-16 (one of its two
// bytes zero, the other not). No text in Windows-1252 or UTF-8 starts so.
bool IsUtf16Text(std::string_view bytes);

// The text of a file that the programs read as Windows-1252 but that an
// editor may have saved as UTF-8, as UTF-8. A UTF-8 byte-order mark at the
// start is dropped, and the rest is taken as UTF-8 when it is well-formed;
// without the mark the bytes are UTF-8 only when they are well-formed and
// hold at least one multi-byte sequence. Everything else is Windows-1252,
// byte for byte (pure ASCII reads the same either way), so no byte is lost.
std::string TextFileToUtf8(std::string_view bytes);

} // namespace platform
