#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace testing_support {

// One of the JSON vector files under tests/data.
nlohmann::json LoadVectors(std::string_view fileName);

std::vector<std::uint8_t> FromHex(std::string_view hex);
std::string ToHex(const std::vector<std::uint8_t>& bytes);

// A vector case's name as a GoogleTest parameter name: letters and digits only.
std::string ParamName(std::string_view caseName);

// How many times piece occurs in text, overlapping occurrences included.
std::size_t Occurrences(std::string_view text, std::string_view piece);

}  // namespace testing_support
