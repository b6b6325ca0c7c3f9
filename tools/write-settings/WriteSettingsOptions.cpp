#include "tools/write-settings/WriteSettingsOptions.h"

#include "tools/common/OptionTable.h"

namespace write_settings {

namespace {

using tools::OptionTable;

constexpr char kOn[] = "1";
constexpr char kOff[] = "0";
constexpr char kNoDirection[] = "-1";

}  // namespace

WriteSettingsOptions WriteSettingsOptions::Parse(const std::vector<std::string>& arguments) {
    WriteSettingsOptions options;
    // Dotted IPv4 only: the client reads no host names.
    const auto takeServer = [&options](const std::string& value) {
        const auto server = tools::ParseEndpoint(value);
        if (!server || server->port == 0) {
            return false;
        }
        options.serverIp = value.substr(0, value.rfind(':'));
        options.portText = std::to_string(server->port);
        return true;
    };
    const OptionTable table({OptionTable::Text("--login", options.login),
                             OptionTable::Text("--password", options.password),
                             OptionTable::Value("--server", "ADDRESS:PORT", takeServer),
                             OptionTable::Integer<std::int32_t>(
                                 "--auto-connect", "a direction index", options.autoConnectIndex),
                             OptionTable::Flag("--keep-conn", options.keepConn),
                             OptionTable::Flag("--legacy", options.legacy)},
                            {"--login", "--password", "--server"});
    options.outcome = table.Read(arguments, Outcome::Write, options.error);
    return options;
}

void WriteSettingsOptions::ApplyTo(settings::SettingsValues& values) const {
    using Keys = settings::SettingsValues;
    values.store.Set(Keys::kLoginKey, login);
    values.StorePassword(password);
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
