#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The 8-bit code page of the files and the wire, for text shown where UTF-8 is spoken: a
// terminal, the journal, JSON.
class Windows1251 {
public:
    // Every byte becomes one character; the one byte the code page leaves undefined (0x98)
    // stays the control character of that number, as the window's decoder reads it.
    static std::string ToUtf8(std::string_view bytes);
    // The bytes of UTF-8 text. None, and in error which character (counted from 1, never
    // shown: the text may be a password) for text that is not UTF-8 or that holds a character
    // the code page lacks: no character is ever put in its place.
    static std::optional<std::string> FromUtf8(std::string_view text, std::string& error);

    // The character of one byte.
    static char16_t ToCodePoint(char byte);
    // The byte of one character; none for a character the code page does not have.
    static std::optional<char> FromCodePoint(char32_t codePoint);
};

}  // namespace platform
