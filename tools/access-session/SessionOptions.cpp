/*
 * Turns the arguments into options that say what to run, without exiting. It starts from the
 * current edition, lets the option table read the arguments, then checks combinations the table
 * cannot see. Only a Run outcome is checked, and the first refused combination sets Invalid and
 * its error.
 */
#include "tools/access-session/SessionOptions.h"

#include "access/Editions.h"
#include "tools/common/OptionTable.h"

namespace access_session {

namespace {

using tools::OptionTable;

}  // namespace

SessionOptions SessionOptions::Parse(const std::vector<std::string>& arguments) {
    SessionOptions options;
    // The default comes before the table is read, so --edition replaces it.
    options.edition = control::Editions::Current();
    // An unknown program name returns false and leaves the edition as it was.
    const auto takeEdition = [&options](const std::string& value) {
        const control::EditionRules* edition = control::Editions::ByProgram(value);
        if (edition != nullptr) {
            options.edition = *edition;
        }
        return edition != nullptr;
    };
    const auto takeDirection = [&options](const std::string& value) {
        // An unknown name leaves direction empty, so the option reads as not given.
        options.direction = control::Directions::FromName(value);
        return options.direction.has_value();
    };
    const OptionTable table(
        {OptionTable::Text("--dir", options.directory),
         OptionTable::Value("--edition", "client or marvo", takeEdition),
         OptionTable::Value("--direction", "local, city or world", takeDirection),
         OptionTable::Flag("--once", options.once), OptionTable::Flag("--json", options.json),
         OptionTable::Flag("--check", options.check), OptionTable::Flag("--status", options.status),
         OptionTable::Flag("--watch", options.watch),
         OptionTable::Flag("--verbose", options.verbose)},
        {});
    options.outcome = table.Read(arguments, Outcome::Run, options.error);
    // --watch implies --status, so the checks below treat both alike; "--watch --once" is refused
    // as a status combination.
    options.status = options.status || options.watch;
    const auto refuse = [&options](std::string error) {
        options.outcome = Outcome::Invalid;
        options.error = std::move(error);
    };
    // Help, Version and Invalid return before the combination checks.
    if (options.outcome != Outcome::Run) {
        return options;
    }
    // The table has already read every argument, so this sees the final edition whatever the
    // order, as in "--direction city --edition NAME".
    if (options.direction && !options.edition.hasDirections) {
        refuse("--direction: the " + options.edition.program + " edition has no directions");
    } else if (options.status && (options.check || options.once || options.direction)) {
        refuse("--status and --watch only read the status: no --check, --once or --direction");
    } else if (options.check && options.once) {
        refuse("--check logs in nowhere: no --once");
    }
    return options;
}

// The exit statuses listed match HeadlessSession's 3 and 4 and StatusCommand's 0, 1, 3 and 4.
std::string SessionOptions::Usage() {
    return "usage: access-session [--dir DIR] [--edition client|marvo]\n"
           "                      [--direction local|city|world] [--once] [--json] [--verbose]\n"
           "       access-session [--dir DIR] [--edition client|marvo] --check\n"
           "       access-session [--dir DIR] --status|--watch [--json]\n"
           "\n"
           "Logs in with the login and password stored in DIR/cln.ini, keeps the session alive\n"
           "and prints one line per event: state changes, balance, quota, traffic, operator\n"
           "messages and errors. SIGTERM, SIGINT and SIGHUP log out and end it. cln.ini is only\n"
           "read (access-client-setup writes it); a systemd credential named \"password\" is\n"
           "used instead of the stored password.\n"
           "  --dir DIR          the folder of cln.ini and history.ini (default: the current one)\n"
           "  --edition NAME     whose settings: client (default) or marvo\n"
           "  --direction NAME   the traffic direction (default: the stored one; client only)\n"
           "  --once             log in, print the first statistics, log out and exit\n"
           "  --json             print each event as a JSON object on a line of its own\n"
           "  --verbose          print every layer's trace lines on the standard error\n"
           "  --check            check the settings and exit, without logging in\n"
           "  --status           print the status of the session that a window or an\n"
           "                     access-session runs in DIR, without logging in\n"
           "  --watch            the same, and again at each change, until stopped\n"
           "  -h, --help         show this text and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "Exit status: 0 done, 1 failure (another program has the folder's session, the\n"
           "folder or cln.ini cannot be read), 2 bad command line or settings that cannot work,\n"
           "3 wrong login or password, 4 the server does not answer or the connection was lost.\n"
           "With --status: 0 access granted, 1 the status cannot be read, 3 no program runs\n"
           "the folder's session, 4 one runs it without access (logging in, logged out,\n"
           "asleep).\n";
}

}  // namespace access_session
