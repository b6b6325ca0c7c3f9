/*
 * Helpers for data-driven tests: loading JSON vector files from the test data directory,
 * converting between bytes and lowercase hex, turning case names into parameter names, and
 * counting substrings.
 */
#include "support/TestData.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

namespace testing_support {

nlohmann::json LoadVectors(std::string_view fileName) {
    const std::string path = std::string(ACCESS_TEST_DATA_DIR) + "/" + std::string(fileName);
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    return nlohmann::json::parse(in);
}

std::vector<std::uint8_t> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        throw std::invalid_argument("odd hex length");
    }
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Each pair is parsed in base 16, so "ff" gives 255. std::stoul throws when a pair starts
        // with no hex digit.
        bytes[i] =
            static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(2 * i, 2)), nullptr, 16));
    }
    return bytes;
}

std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : bytes) {
        // The high nibble comes first, so 0xAB becomes "ab".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

std::string ParamName(std::string_view caseName) {
    std::string name;
    bool upper = true;
    for (const char c : caseName) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            // Each run of letters and digits starts upper-case and separators are dropped, so
            // "wrong key-2" becomes "WrongKey2". A name with no letters or digits becomes "Case".
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name.empty() ? "Case" : name;
}

std::size_t Occurrences(std::string_view text, std::string_view piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string_view::npos;
         at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace testing_support
