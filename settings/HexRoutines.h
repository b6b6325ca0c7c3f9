#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::size_t kHexBlockSize = 8;

// Two upper-case hexadecimal digits per byte, byte 0 first, high half first.
std::string HexEncode(std::span<const std::uint8_t, kHexBlockSize> bytes);

// Byte i of out gets the one or two hexadecimal digits (either case) at position 2i of text;
// an odd last digit makes a byte by itself, and a position that doesn't begin with a digit
// gives 0. Never writes past out. Returns how many bytes were written.
std::size_t HexDecode(std::string_view text, std::span<std::uint8_t> out);

}  // namespace settings
