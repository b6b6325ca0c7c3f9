/*
 * Turns 8-byte blocks into upper-case hex and hex back into bytes, as used for the scrambled
 * password; decoding never fails, putting 0 or a one-digit value where the text is bad or short.
 */
#include "settings/HexRoutines.h"

#include <algorithm>
#include <optional>

namespace settings {

namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";

// Both cases are accepted; any other character gives nullopt.
std::optional<std::uint8_t> DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    return std::nullopt;
}

}  // namespace

std::string HexEncode(std::span<const std::uint8_t, kHexBlockSize> bytes) {
    std::string out;
    out.reserve(2 * bytes.size());
    for (const std::uint8_t byte : bytes) {
        out += kUpperDigits[byte >> 4];
        out += kUpperDigits[byte & 0x0F];
    }
    return out;
}

std::size_t HexDecode(std::string_view text, std::span<std::uint8_t> out) {
    // Rounded up so an odd last digit still gets a byte: 5 digits give 3 bytes, capped at the size
    // of out.
    const std::size_t count = std::min((text.size() + 1) / 2, out.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t pos = 2 * i;
        const std::optional<std::uint8_t> high = DigitValue(text[pos]);
        if (!high) {
            out[i] = 0;
            continue;
        }
        const std::optional<std::uint8_t> low =
            pos + 1 < text.size() ? DigitValue(text[pos + 1]) : std::nullopt;
        // A lone last digit stands as is: "A" gives 0x0A, not 0xA0.
        out[i] = low ? static_cast<std::uint8_t>(*high << 4 | *low) : *high;
    }
    return count;
}

}  // namespace settings
