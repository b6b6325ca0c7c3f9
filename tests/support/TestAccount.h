#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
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

// Password files for write-settings' --password-file: one that holds another password than
// the account's, and one that holds none at all.
inline constexpr char kWrongPasswordFile[] = ACCESS_TEST_DATA_DIR "/wrong-password";
inline constexpr char kNoPasswordFile[] = "/dev/null";

// write-settings' arguments for settings that log in to the emulator on port, then extra ones
// (a later --password-file replaces the account's). The account's password goes through a
// file of the current directory's, written now.
inline std::vector<std::string> SettingsArguments(std::uint16_t port,
                                                  const std::vector<std::string>& extra = {}) {
    const std::filesystem::path passwordFile = std::filesystem::current_path() / "account-password";
    std::ofstream(passwordFile) << kPassword << "\n";
    std::filesystem::permissions(
        passwordFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::vector<std::string> arguments{"--login",         kLogin,
                                       "--password-file", passwordFile.string(),
                                       "--server",        "127.0.0.1:" + std::to_string(port)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// The line of cln.ini that holds the account's login.
inline std::string LoginLine() {
    return std::string("Login = ") + kLogin + "\r\n";
}

}  // namespace testing_support
