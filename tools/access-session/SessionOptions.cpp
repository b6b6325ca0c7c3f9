#include "tools/access-session/SessionOptions.h"

#include "access/Editions.h"
#include "tools/common/OptionTable.h"

namespace access_session {

namespace {

using tools::OptionTable;

}  // namespace

SessionOptions SessionOptions::Parse(const std::vector<std::string>& arguments) {
    SessionOptions options;
    options.edition = control::Editions::Current();
    const auto takeEdition = [&options](const std::string& value) {
        const control::EditionRules* edition = control::Editions::ByProgram(value);
        if (edition != nullptr) {
            options.edition = *edition;
        }
        return edition != nullptr;
    };
    const auto takeDirection = [&options](const std::string& value) {
        options.direction = control::Directions::FromName(value);
        return options.direction.has_value();
    };
    const OptionTable table(
        {OptionTable::Text("--dir", options.directory),
         OptionTable::Value("--edition", "client or marvo", takeEdition),
         OptionTable::Value("--direction", "local, city or world", takeDirection),
         OptionTable::Flag("--once", options.once), OptionTable::Flag("--json", options.json)},
        {});
    options.outcome = table.Read(arguments, Outcome::Run, options.error);
    if (options.outcome == Outcome::Run && options.direction && !options.edition.hasDirections) {
        options.outcome = Outcome::Invalid;
        options.error =
            "--direction: the " + options.edition.program + " edition has no directions";
    }
    return options;
}

std::string SessionOptions::Usage() {
    return "usage: access-session [--dir DIR] [--edition client|marvo]\n"
           "                      [--direction local|city|world] [--once] [--json]\n"
           "\n"
           "Logs in with the login and password stored in DIR/cln.ini, keeps the session alive\n"
           "and prints one line per event: state changes, balance, quota, traffic, operator\n"
           "messages and errors. SIGTERM, SIGINT and SIGHUP log out and end it.\n"
           "  --dir DIR          the folder of cln.ini and history.ini (default: the current one)\n"
           "  --edition NAME     whose settings: client (default) or marvo\n"
           "  --direction NAME   the traffic direction (default: the stored one; client only)\n"
           "  --once             log in, print the first statistics, log out and exit\n"
           "  --json             print each event as a JSON object on a line of its own\n"
           "  --help             show this text and exit\n"
           "\n"
           "Exit status: 0 done, 1 failure (another program has the folder's session, the\n"
           "folder cannot be used), 2 bad command line or no stored password, 3 wrong login or\n"
           "password, 4 the server does not answer or the connection was lost.\n";
}

}  // namespace access_session
