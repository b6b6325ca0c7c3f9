#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settings/SettingsValues.h"

namespace write_settings {

// The values a user gives for cln.ini, from the command line or on the terminal, checked alike:
// each gives the value as the file keeps it, or none and in why the reason, said to the user.
class SettingsAnswers {
public:
    // The access server, as cln.ini keeps it.
    struct Server {
        std::string ip;
        std::string port;
    };

    // The connection at start, as cln.ini keeps it: whether there is one and, for the client
    // edition, the settings index of its direction.
    struct StartConnection {
        bool on = false;
        std::int32_t index = settings::SettingsValues::kNoAutoConnectIndex;
    };

    // Dotted IPv4: the programs read no host names.
    static std::optional<std::string> Address(const std::string& text, std::string& why);
    static std::optional<std::string> Port(const std::string& text, std::string& why);
    // ADDRESS:PORT.
    static std::optional<Server> ServerAt(const std::string& text, std::string& why);
    // UTF-8 in, Windows-1251 out; one word, as cln.ini keeps a value.
    static std::optional<std::string> Login(const std::string& text, std::string& why);
    // local, city, world or none.
    static std::optional<StartConnection> Direction(const std::string& text, std::string& why);
    // y or n, yes or no, in either case.
    static std::optional<bool> YesOrNo(const std::string& text, std::string& why);

    static constexpr char kNoDirection[] = "none";
};

}  // namespace write_settings
