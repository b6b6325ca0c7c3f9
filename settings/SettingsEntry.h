#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace settings {

// One name/value pair of the store. Both live in fixed fields as NUL-terminated text, so
// anything longer is cut when it enters.
class SettingsEntry {
public:
    static constexpr std::size_t kFieldSize = 32;
    static constexpr std::size_t kMaxTextLength = kFieldSize - 1;

    SettingsEntry(std::string_view name, std::string_view value);

    std::string_view Name() const;
    std::string_view Value() const;
    // Returns the value as stored.
    std::string_view SetValue(std::string_view value);

private:
    using Field = std::array<char, kFieldSize>;

    static void Fill(Field& field, std::string_view text);
    static std::string_view Text(const Field& field);

    Field name_{};
    Field value_{};
};

}  // namespace settings
