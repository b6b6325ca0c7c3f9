#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace session {

// One traffic class as the server last reported it.
struct TrafficRecord {
    static constexpr std::size_t kNameSize = 16;

    std::uint64_t classId = 0;
    // NUL-padded; a 16-character name fills the field without a NUL.
    std::array<char, kNameSize> name{};
    std::int64_t bytes = 0;

    // The name up to its first NUL, never beyond the field.
    std::string_view NameText() const;
};

}  // namespace session
