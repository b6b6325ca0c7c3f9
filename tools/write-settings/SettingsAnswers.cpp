/*
 * Checks each value a user gives, from the command line or the terminal, and turns it into the
 * text cln.ini keeps, or else puts a reason in why. ServerAt splits the text at a colon and reuses
 * Address and Port. Login converts to Windows-1251 before it looks for separators. Direction and
 * YesOrNo map words onto the connection at start.
 */
#include "tools/write-settings/SettingsAnswers.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "access/Directions.h"
#include "platform/Windows1251.h"
#include "tools/common/OptionValues.h"

namespace write_settings {

namespace {

// What cln.ini's line grammar splits a value at: such a login would not be read back.
constexpr char kNotInAValue[] = " \t=";

constexpr std::array<const char*, 2> kYes = {"y", "yes"};
constexpr std::array<const char*, 2> kNo = {"n", "no"};

bool OneOf(const std::string& word, const std::array<const char*, 2>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

std::optional<std::string> SettingsAnswers::Address(const std::string& text, std::string& why) {
    in_addr address{};
    // inet_pton returns 1 only for a whole dotted-decimal address, and the text is then kept
    // unchanged.
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1) {
        why = "the server address is a dotted IPv4 address, such as 192.168.0.1";
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> SettingsAnswers::Port(const std::string& text, std::string& why) {
    const auto port = tools::ParseInteger<std::uint16_t>(text);
    // Zero fits the type but is refused here.
    if (!port || *port == 0) {
        why = "the port is a whole number from 1 to 65535";
        return std::nullopt;
    }
    // Without the leading zeros the text may have had.
    return std::to_string(*port);
}

std::optional<SettingsAnswers::Server> SettingsAnswers::ServerAt(const std::string& text,
                                                                 std::string& why) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        why = "the server is ADDRESS:PORT";
        return std::nullopt;
    }
    const auto ip = Address(text.substr(0, colon), why);
    // The port is checked only when the address passed, so why keeps the first reason found.
    const auto port = ip ? Port(text.substr(colon + 1), why) : std::nullopt;
    if (!port) {
        return std::nullopt;
    }
    return Server{*ip, *port};
}

std::optional<std::string> SettingsAnswers::Login(const std::string& text, std::string& why) {
    std::string error;
    const auto login = platform::Windows1251::FromUtf8(text, error);
    if (!login) {
        why = "the login: " + error;
        return std::nullopt;
    }
    // The check runs on the converted bytes, which are what cln.ini will get.
    if (login->find_first_of(kNotInAValue) != std::string::npos) {
        why = "the login has a space, a tab or an equals sign, which cln.ini cannot keep";
        return std::nullopt;
    }
    return login;
}

std::optional<SettingsAnswers::StartConnection> SettingsAnswers::Direction(const std::string& text,
                                                                           std::string& why) {
    // The word none gives the default: off, with kNoAutoConnectIndex.
    if (text == kNoDirection) {
        return StartConnection{};
    }
    const auto direction = control::Directions::FromName(text);
    if (!direction) {
        why = "the direction is local, city, world or none";
        return std::nullopt;
    }
    return StartConnection{.on = true, .index = control::Directions::Of(*direction).settingsIndex};
}

std::optional<bool> SettingsAnswers::YesOrNo(const std::string& text, std::string& why) {
    std::string word = text;
    // Each char goes to tolower as an unsigned char, so a byte above 127 is never passed as a
    // negative value, and YES or No match as well.
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (OneOf(word, kYes)) {
        return true;
    }
    if (OneOf(word, kNo)) {
        return false;
    }
    why = "the answer is y or n";
    return std::nullopt;
}

}  // namespace write_settings
