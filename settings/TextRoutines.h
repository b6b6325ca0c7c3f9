#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// The line grammar of cln.ini. Each routine gives the piece found, or none.

// Field number n (zero-based) of text, fields being separated by separator. A run of
// separators counts as one and separators before a field are skipped. A line feed that ends
// the field is dropped.
std::optional<std::string> GetField(std::string_view text, std::size_t n, char separator);

// Word number n of text, words being separated by runs of blanks and tabs.
std::optional<std::string> GetWord(std::string_view text, std::size_t n);

// The name (n = 0) or the value (n = 1) of one line of the file: the single word of field n
// when the line is split at "=". None when the line begins with "=", when the field is
// missing or blank, or when it holds more than one word.
std::optional<std::string> ParseLine(std::string_view line, std::size_t n);

// A number as the settings and the port text are read: leading white space, an optional sign
// and decimal digits, like atoi on a 32-bit system. No digits give 0; numbers beyond the range
// stop at its ends.
std::int32_t ToInteger(const std::string& text);

}  // namespace settings
