/*
 * Keeps name and value in zero-filled 32-byte fields, each cut at its first NUL and at 31
 * characters so a NUL always ends it; reading back stops at that NUL.
 */
#include "settings/SettingsEntry.h"

#include <algorithm>

namespace settings {

SettingsEntry::SettingsEntry(std::string_view name, std::string_view value) {
    Fill(name_, name);
    Fill(value_, value);
}

std::string_view SettingsEntry::Name() const {
    return Text(name_);
}

std::string_view SettingsEntry::Value() const {
    return Text(value_);
}

std::string_view SettingsEntry::SetValue(std::string_view value) {
    Fill(value_, value);
    return Value();
}

void SettingsEntry::Fill(Field& field, std::string_view text) {
    // Text ends at its first NUL, as it would in a C string.
    text = text.substr(0, text.find('\0'));
    // Zeroing first clears any tail of a longer earlier value.
    field.fill('\0');
    std::copy_n(text.begin(), std::min(text.size(), kMaxTextLength), field.begin());
}

std::string_view SettingsEntry::Text(const Field& field) {
    const auto end = std::find(field.begin(), field.end(), '\0');
    return {field.data(), static_cast<std::size_t>(end - field.begin())};
}

}  // namespace settings
