/*
 * Turns the set-up command's arguments into WriteSettingsOptions, then writes those options into
 * the loaded settings and describes what was written. Parse builds an OptionTable whose handlers
 * fill the fields directly, most of them through SettingsAnswers checks wrapped by Checked. After
 * reading, Parse checks the edition against the start options, because --edition may come last.
 * Missing names what a write still needs, ApplyTo sets the cln.ini keys, and Summary gives the
 * single line printed after a save.
 */
#include "tools/write-settings/WriteSettingsOptions.h"

#include "access/Directions.h"
#include "access/Editions.h"
#include "platform/Windows1251.h"
#include "tools/common/OptionTable.h"

namespace write_settings {

namespace {

using tools::OptionTable;

constexpr char kOn[] = "1";
constexpr char kOff[] = "0";

// An option whose value one of the answers' checks takes into target.
template <typename Target, typename Check>
OptionTable::Option Checked(std::string name, std::string expected, Target& target, Check check) {
    // The handler holds target by reference, so target must outlive the table's reading; the
    // check's reason is dropped, and only success or failure is returned.
    return OptionTable::Value(std::move(name), std::move(expected),
                              [&target, check](const std::string& value) {
                                  std::string why;
                                  auto checked = check(value, why);
                                  if (checked) {
                                      target = std::move(*checked);
                                  }
                                  return checked.has_value();
                              });
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
    // For {a, b, c}: at i=1 a comma is added, and at i=2, the last, " and " is added, which gives
    // a, b and c; an empty list gives empty text.
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            text += i + 1 == items.size() ? " and " : ", ";
        }
        text += items[i];
    }
    return text;
}

}  // namespace

WriteSettingsOptions WriteSettingsOptions::Parse(const std::vector<std::string>& arguments) {
    WriteSettingsOptions options;
    // Starts from Editions::Current(), which a valid --edition replaces.
    options.edition = control::Editions::Current();
    // Which edition is meant may come after the options that depend on it.
    bool directionNamed = false;
    // Kept apart from startConnection because --direction or --auto-connect may set that field
    // too, and this flag is applied only after reading.
    bool connectAtStart = false;
    const auto takeEdition = [&options](const std::string& value) {
        const control::EditionRules* edition = control::Editions::ByProgram(value);
        if (edition != nullptr) {
            options.edition = *edition;
        }
        return edition != nullptr;
    };
    // The word none sets startConnection off and leaves directionNamed false, so --direction none
    // passes with an edition that has no directions.
    const auto takeDirection = [&options, &directionNamed](const std::string& value) {
        std::string why;
        const auto start = SettingsAnswers::Direction(value, why);
        if (start) {
            options.startConnection = *start;
            directionNamed = start->on;
        }
        return start.has_value();
    };
    // Any int32 becomes the index as given, with the connection on; a later --direction or
    // --auto-connect overwrites it, so the last one given wins.
    const auto takeIndex = [&options](const std::string& value) {
        const auto index = tools::ParseInteger<std::int32_t>(value);
        if (index) {
            options.startConnection = StartConnection{.on = true, .index = *index};
        }
        return index.has_value();
    };
    const OptionTable table(
        {OptionTable::Text("--dir", options.directory),
         OptionTable::Value("--edition", "client or marvo", takeEdition),
         Checked("--server", "ADDRESS:PORT, a dotted IPv4 address and a port from 1 to 65535",
                 options.server, SettingsAnswers::ServerAt),
         Checked("--login", "one word in characters that Windows-1251 has", options.login,
                 SettingsAnswers::Login),
         OptionTable::Text("--password-file", options.passwordFile),
         OptionTable::Value("--direction", "local, city, world or none", takeDirection),
         OptionTable::Flag("--connect-at-start", connectAtStart),
         OptionTable::Value("--auto-connect", "a direction index", takeIndex),
         OptionTable::Flag("--keep-conn", options.keepConn)},
        {});
    // Any outcome but Write returns here, before the edition checks.
    options.outcome = table.Read(arguments, Outcome::Write, options.error);
    if (options.outcome != Outcome::Write) {
        return options;
    }
    // Applied after reading, this overrides any --direction or --auto-connect, and the index stays
    // at its default.
    if (connectAtStart) {
        options.startConnection = StartConnection{.on = true};
    }
    // Only a direction other than none is refused for an edition without directions.
    if (directionNamed && !options.edition.hasDirections) {
        options.outcome = Outcome::Invalid;
        options.error =
            "--direction: the " + options.edition.program + " edition has no directions";
    } else if (connectAtStart && options.edition.hasDirections) {
        options.outcome = Outcome::Invalid;
        options.error = "--connect-at-start: the " + options.edition.program +
                        " edition connects at start in a direction: give --direction";
    }
    return options;
}

// With only the password missing, the text is the password phrase alone; with all three missing,
// the server, login and password phrases are joined by Listed.
std::string WriteSettingsOptions::Missing(bool passwordGiven) const {
    std::vector<std::string> missing;
    if (!server) {
        missing.emplace_back("--server ADDRESS:PORT");
    }
    if (!login) {
        missing.emplace_back("--login LOGIN");
    }
    if (!passwordGiven) {
        missing.emplace_back("a password (--password-file FILE, or the credential \"password\")");
    }
    return Listed(missing);
}

void WriteSettingsOptions::ApplyTo(settings::SettingsValues& values,
                                   const std::optional<std::string>& password) const {
    using Keys = settings::SettingsValues;
    // Without a start connection, the file gets off with the default index.
    const StartConnection start = startConnection.value_or(StartConnection{});
    // Precondition: server and login are set, because value() throws otherwise.
    values.store.Set(Keys::kLoginKey, login.value());
    if (password) {
        // A password of none leaves both the password and its save flag as they were loaded.
        values.StorePassword(*password);
        // A password stored to be forgotten at the first login would be no set-up.
        if (!password->empty()) {
            values.store.Set(Keys::kSavePasswordKey, kOn);
        }
    }
    values.store.Set(Keys::kIpKey, server.value().ip);
    values.store.Set(Keys::kPortKey, server.value().port);
    values.store.Set(Keys::kAutoConnectKey, start.on ? kOn : kOff);
    // The marvo edition has no such key; a line the client edition left is kept in step.
    values.store.Set(Keys::kAutoConnectResKey, std::to_string(start.index));
    values.store.Set(Keys::kKeepConnKey, keepConn ? kOn : kOff);
}

std::string WriteSettingsOptions::Summary(const std::string& folder,
                                          const std::optional<std::string>& password) const {
    const StartConnection start = startConnection.value_or(StartConnection{});
    std::string text = std::string(settings::SettingsStore::kFileName) + " written in " + folder +
                       ": server " + server.value().ip + ":" + server.value().port;
    text += login.value().empty() ? ", no login"
                                  : ", login " + platform::Windows1251::ToUtf8(login.value());
    if (!start.on) {
        text += ", no connection at start";
    } else if (edition.hasDirections) {
        // The name is found again from the stored index, so --auto-connect 1 shows the direction
        // whose settings index is 1.
        const auto direction = control::Directions::FromSettingsIndex(start.index);
        text += ", direction " + std::string(control::Directions::Of(direction).name);
    } else {
        text += ", connection at start";
    }
    text += keepConn ? ", keeps the connection" : "";
    // Only an empty password that was given is mentioned; none, which keeps the stored one, adds
    // nothing.
    text += password && password->empty() ? ", no password" : "";
    return text;
}

std::string WriteSettingsOptions::Usage() {
    // The text ends in a line end, so ToolMain can print it right after the reason line.
    return "usage: access-client-setup [--dir DIR] [--edition client|marvo]\n"
           "                           [--server ADDRESS:PORT] [--login LOGIN]\n"
           "                           [--password-file FILE]\n"
           "                           [--direction local|city|world|none]\n"
           "                           [--connect-at-start] [--auto-connect INDEX]\n"
           "                           [--keep-conn]\n"
           "\n"
           "Sets up a folder for the access client: writes DIR/cln.ini as the windows\n"
           "(access-client, access-client-marvo) keep it, readable by its owner only, the\n"
           "password scrambled for the file system DIR lies on, and keeps the lines the file\n"
           "already has. The windows and access-session started in that folder then log in\n"
           "with it. (In the build tree the program is called write-settings.)\n"
           "\n"
           "The password never comes from the command line, which every user of the machine\n"
           "can read: it is the first line of --password-file, or of\n"
           "$CREDENTIALS_DIRECTORY/password when systemd hands the program a credential of\n"
           "that name, or it is asked for, unseen, on the terminal.\n"
           "\n"
           "When the server, the login or the password is missing and standard input is a\n"
           "terminal, it asks there for every value the options did not give, offering the\n"
           "folder's current one in brackets: Enter takes it. Without a terminal a missing\n"
           "value is an error.\n"
           "\n"
           "  --dir DIR              the folder to set up (default: the current one); one\n"
           "                         not there yet is made, for its owner alone\n"
           "  --edition NAME         whose settings: client (default) or marvo\n"
           "  --server ADDRESS:PORT  the access server: a dotted IPv4 address and a port\n"
           "  --login LOGIN          the login (the client uses its first 16 characters)\n"
           "  --password-file FILE   the password is the first line of FILE; - is standard\n"
           "                         input (the client uses its first 8 characters)\n"
           "  --direction NAME       connect at start in this direction: local, city or\n"
           "                         world; none: do not (the default)\n"
           "  --connect-at-start     connect at start: the marvo edition, which has no\n"
           "                         directions\n"
           "  --auto-connect INDEX   connect at start, the direction given by its index in\n"
           "                         cln.ini: 0 local, 1 city, 2 world\n"
           "  --keep-conn            restart a lost connection by itself\n"
           "  -h, --help             show this text and exit\n"
           "  --version              show the version and exit\n"
           "\n"
           "Login and password are read as UTF-8 and stored in Windows-1251; a character\n"
           "that code page lacks is refused.\n"
           "\n"
           "Exit status: 0 written, 1 failure (a folder or a password file that cannot be\n"
           "used, no answer on the terminal), 2 bad command line, or values missing and no\n"
           "terminal to ask on.\n";
}

}  // namespace write_settings
