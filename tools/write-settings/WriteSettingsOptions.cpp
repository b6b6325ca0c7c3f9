#include "tools/write-settings/WriteSettingsOptions.h"

#include <string_view>

#include "tools/common/OptionValues.h"

namespace write_settings {

namespace {

using tools::ParseInteger;

constexpr char kOn[] = "1";
constexpr char kOff[] = "0";
constexpr char kNoDirection[] = "-1";

}  // namespace

WriteSettingsOptions WriteSettingsOptions::Parse(const std::vector<std::string>& arguments) {
    WriteSettingsOptions options;
    const auto invalid = [&options](std::string error) {
        options.outcome = Outcome::Invalid;
        options.error = std::move(error);
        return options;
    };
    bool haveLogin = false;
    bool havePassword = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help") {
            options.outcome = Outcome::Help;
            return options;
        }
        if (option == "--keep-conn") {
            options.keepConn = true;
        } else if (option == "--legacy") {
            options.legacy = true;
        } else if (option == "--login" || option == "--password" || option == "--server" ||
                   option == "--auto-connect") {
            if (i + 1 == arguments.size()) {
                return invalid(option + " needs a value");
            }
            if (auto error = options.ApplyValue(option, arguments[++i])) {
                return invalid(std::move(*error));
            }
            haveLogin = haveLogin || option == "--login";
            havePassword = havePassword || option == "--password";
        } else {
            return invalid("unknown option " + option);
        }
    }
    if (!haveLogin || !havePassword || options.serverIp.empty()) {
        return invalid("--login, --password and --server are required");
    }
    return options;
}

std::optional<std::string> WriteSettingsOptions::ApplyValue(const std::string& option,
                                                            const std::string& value) {
    const std::string bad = option + ": cannot use \"" + value + "\"";
    if (option == "--login") {
        login = value;
    } else if (option == "--password") {
        password = value;
    } else if (option == "--server") {
        // Dotted IPv4 only: the client reads no host names.
        const auto server = tools::ParseEndpoint(value);
        if (!server || server->port == 0) {
            return bad + ", expected ADDRESS:PORT";
        }
        serverIp = value.substr(0, value.rfind(':'));
        portText = std::to_string(server->port);
    } else if (option == "--auto-connect") {
        const auto index = ParseInteger<std::int32_t>(value);
        if (!index) {
            return bad + ", expected a direction index";
        }
        autoConnectIndex = *index;
    }
    return std::nullopt;
}

void WriteSettingsOptions::ApplyTo(settings::SettingsValues& values) const {
    using Keys = settings::SettingsValues;
    values.store.Set(Keys::kLoginKey, login);
    values.store.SetScrambled(Keys::kPassKey, password, values.volumeKey, values.scrambleBuffer);
    values.store.Set(Keys::kIpKey, serverIp);
    values.store.Set(Keys::kPortKey, portText);
    values.store.Set(Keys::kAutoConnectKey, autoConnectIndex ? kOn : kOff);
    // The legacy edition has no such key; a line the current edition left is kept in step.
    values.store.Set(Keys::kAutoConnectResKey,
                     autoConnectIndex ? std::to_string(*autoConnectIndex) : kNoDirection);
    values.store.Set(Keys::kKeepConnKey, keepConn ? kOn : kOff);
}

std::string WriteSettingsOptions::Usage() {
    return "usage: write-settings --login LOGIN --password PASSWORD --server ADDRESS:PORT\n"
           "                      [--auto-connect INDEX] [--keep-conn] [--legacy]\n"
           "\n"
           "Writes cln.ini in the current directory, with the password scrambled for this\n"
           "directory's volume, keeping the lines the file already has.\n"
           "  --login LOGIN           the login (the client uses its first 16 characters)\n"
           "  --password PASSWORD     the password (the client uses its first 8 characters)\n"
           "  --server ADDRESS:PORT   the access server, dotted IPv4\n"
           "  --auto-connect INDEX    connect at start: 0 local, 1 local and city, 2 world\n"
           "                          (the legacy edition stores no direction)\n"
           "  --keep-conn             restart a lost connection by itself\n"
           "  --legacy                the legacy edition's keys\n"
           "  --help                  show this text and exit\n";
}

}  // namespace write_settings
