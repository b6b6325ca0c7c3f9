#pragma once

#include <optional>
#include <string>
#include <vector>

#include "access/EditionRules.h"
#include "settings/SettingsValues.h"
#include "tools/write-settings/SettingsAnswers.h"

namespace write_settings {

// The command line of the set-up command, which writes a folder's cln.ini. What it leaves out
// may be asked for on the terminal, and the answers go into the same fields. Parsing never
// exits: it says what to do and, for a bad command line, why.
class WriteSettingsOptions {
public:
    enum class Outcome { Write, Help, Version, Invalid };

    using Server = SettingsAnswers::Server;
    using StartConnection = SettingsAnswers::StartConnection;

    // Reads the arguments that follow the program name.
    static WriteSettingsOptions Parse(const std::vector<std::string>& arguments);
    static std::string Usage();

    // What a writing needs and the command line did not give, for a message; empty when
    // nothing is missing. passwordGiven: a password file or credential gave one.
    std::string Missing(bool passwordGiven) const;

    // Puts the values into settings that the start-up load has read, once the server and the
    // login are known. password: none keeps the one stored.
    void ApplyTo(settings::SettingsValues& values,
                 const std::optional<std::string>& password) const;
    // The line that says what was written where, never the password.
    std::string Summary(const std::string& folder,
                        const std::optional<std::string>& password) const;

    Outcome outcome = Outcome::Write;
    std::string error;  // for Outcome::Invalid

    // The folder of cln.ini.
    std::string directory = ".";
    // Whose keys the file gets.
    control::EditionRules edition;
    std::optional<Server> server;
    // In Windows-1251.
    std::optional<std::string> login;
    std::optional<std::string> passwordFile;
    // None: no connection at start, unless the terminal is asked.
    std::optional<StartConnection> startConnection;
    // Not given: off, unless the terminal is asked.
    bool keepConn = false;
};

}  // namespace write_settings
