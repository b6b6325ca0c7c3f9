#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/SettingsStore.h"
#include "tools/write-settings/WriteSettingsOptions.h"

namespace write_settings {

// Asks on the terminal for each value the command line left out, offering the folder's current
// one, and asks again, saying why, until an answer can be used.
class SetupInterview {
public:
    // current: the folder's cln.ini as it stands, only read; volumeSerial: its file system's.
    SetupInterview(const settings::SettingsStore& current, std::uint32_t volumeSerial);

    // Puts the answers into options, and a password typed into password (none keeps the stored
    // one). False when the input ended before every answer was given.
    bool Complete(WriteSettingsOptions& options, std::optional<std::string>& password) const;

private:
    std::optional<std::string> Current(std::string_view key) const;
    // The answer that stands for the folder's connection at start.
    std::optional<std::string> CurrentStart(bool hasDirections) const;
    // Puts a password typed into password, or leaves it none when Enter keeps the stored one.
    // False when the input ended first.
    bool AskPassword(std::optional<std::string>& password) const;

    const settings::SettingsStore& current_;
    bool passwordStored_ = false;
};

}  // namespace write_settings
