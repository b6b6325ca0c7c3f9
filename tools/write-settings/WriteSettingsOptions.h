#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/SettingsValues.h"

namespace write_settings {

// The command line of write-settings, the tool that prepares cln.ini for a demo or a test.
// Parsing never exits: it says what to do and, for a bad command line, why.
class WriteSettingsOptions {
public:
    enum class Outcome { Write, Help, Invalid };

    // Reads the arguments that follow the program name.
    static WriteSettingsOptions Parse(const std::vector<std::string>& arguments);
    static std::string Usage();

    // Puts the options into settings that the start-up load has read.
    void ApplyTo(settings::SettingsValues& values) const;

    Outcome outcome = Outcome::Write;
    std::string error;  // for Outcome::Invalid

    std::string login;
    std::string password;
    std::string serverIp;
    std::string portText;
    // The direction index of the connection at start; none: no connection at start.
    std::optional<std::int32_t> autoConnectIndex;
    bool keepConn = false;
    bool legacy = false;
};

}  // namespace write_settings
