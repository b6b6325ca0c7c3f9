#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The account the tests log in with, and the server emulator that serves it.
inline constexpr char kLogin[] = "alice";
inline constexpr char kPassword[] = "secret";

// The emulator's arguments for the account on a free loopback port, followed by extra ones.
inline std::vector<std::string> ServerArguments(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments{"--account", std::string(kLogin) + ":" + kPassword,
                                       "--listen", "127.0.0.1:0"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// write-settings' arguments for settings that log in to the emulator on port, then extra ones.
inline std::vector<std::string> SettingsArguments(std::uint16_t port,
                                                  const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments{"--login", kLogin,     "--password",
                                       kPassword, "--server", "127.0.0.1:" + std::to_string(port)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// The line of cln.ini that holds the account's login.
inline std::string LoginLine() {
    return std::string("Login = ") + kLogin + "\r\n";
}

}  // namespace testing_support
