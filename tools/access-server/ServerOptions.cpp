/*
 * Turns the access server's command line into ServerOptions. Each option is declared once in an
 * OptionTable, and lambdas parse the values that need more than an integer or a flag, returning
 * false to reject them. Text values arrive as UTF-8 and are stored converted to Windows-1251, the
 * code page used on the wire. After the table has read the arguments, one last check rejects more
 * traffic classes than one statistics reply can hold.
 */
#include "tools/access-server/ServerOptions.h"

#include <string_view>

#include "platform/Windows1251.h"
#include "tools/access-server/StatsPayload.h"
#include "tools/common/OptionTable.h"

namespace access_server {

namespace {

using tools::OptionTable;
using tools::ParseInteger;

// Upper bound for --drop; at 100 every keep-alive that passes the earlier checks is dropped.
constexpr int kMaxPercent = 100;

// Text given in UTF-8, as terminals and scripts type it, in the wire's code page.
std::optional<std::string> WireText(std::string_view text) {
    // The conversion's error text is discarded; a failed conversion yields an empty optional,
    // which each caller turns into a rejected value.
    std::string error;
    return platform::Windows1251::FromUtf8(text, error);
}

// ID:NAME:BYTES, where the name may itself hold colons.
std::optional<ServerOptions::TrafficClass> ParseClass(std::string_view text) {
    // Splitting at the first and last colon lets the name keep inner colons: "7:Web:Mail:1024"
    // gives class 7, name "Web:Mail" and 1024 bytes, while "7:1024" is rejected.
    const std::size_t first = text.find(':');
    const std::size_t last = text.rfind(':');
    if (first == std::string_view::npos || first == last) {
        return std::nullopt;
    }
    const auto classId = ParseInteger<std::uint64_t>(text.substr(0, first));
    const auto bytes = ParseInteger<std::int64_t>(text.substr(last + 1));
    const auto name = WireText(text.substr(first + 1, last - first - 1));
    // Class 0 is the quota's counter, never a traffic class.
    if (!classId || *classId == 0 || !bytes || !name) {
        return std::nullopt;
    }
    return ServerOptions::TrafficClass{*classId, *name, *bytes};
}

}  // namespace

ServerOptions ServerOptions::Parse(const std::vector<std::string>& arguments) {
    ServerOptions options;
    const auto takeAccount = [&options](const std::string& value) {
        // Splitting at the first colon lets the password hold colons, while the login cannot.
        const std::size_t colon = value.find(':');
        if (colon == std::string::npos) {
            return false;
        }
        // Typed as the client's user types them, compared as the client sends them.
        auto login = WireText(std::string_view(value).substr(0, colon));
        auto password = WireText(std::string_view(value).substr(colon + 1));
        if (!login || !password) {
            return false;
        }
        options.login = std::move(*login);
        options.password = std::move(*password);
        return true;
    };
    // A rejected endpoint leaves the default listen endpoint untouched and makes the option fail.
    const auto takeListen = [&options](const std::string& value) {
        const auto endpoint = tools::ParseEndpoint(value);
        if (endpoint) {
            options.listen = *endpoint;
        }
        return endpoint.has_value();
    };
    const auto takeClass = [&options](const std::string& value) {
        const auto trafficClass = ParseClass(value);
        if (trafficClass) {
            // Repeated --class options accumulate in the order given, and each reply lists their
            // items in that order.
            options.classes.push_back(*trafficClass);
        }
        return trafficClass.has_value();
    };
    const auto takeMessage = [&options](const std::string& value) {
        const auto message = WireText(value);
        if (message) {
            // A later --message replaces an earlier one.
            options.message = *message;
        }
        return message.has_value();
    };
    // The usage text marks --account as required, and it is the only name passed in the table's
    // second list.
    const OptionTable table(
        {OptionTable::Value("--account", "LOGIN:PASSWORD in characters Windows-1251 holds",
                            takeAccount),
         OptionTable::Value("--listen", "ADDRESS:PORT", takeListen),
         OptionTable::Integer<std::int32_t>("--balance", "a whole number of thousandths",
                                            options.balance),
         OptionTable::Integer<std::int64_t>("--quota", "a number of bytes", options.quota),
         OptionTable::Value("--class",
                            "ID:NAME:BYTES, ID not 0, NAME in characters Windows-1251 holds",
                            takeClass),
         OptionTable::Value("--message", "UTF-8 text whose characters Windows-1251 holds",
                            takeMessage),
         OptionTable::Flag("--message-every-reply", options.messageEveryReply),
         OptionTable::Flag("--silent", options.silent),
         OptionTable::Integer<std::uint64_t>("--stop-after", "a number of replies",
                                             options.stopAfter),
         OptionTable::Integer<int>("--drop", "a percentage from 0 to 100", options.dropPercent, 0,
                                   kMaxPercent),
         OptionTable::Flag("--wrong-echo", options.wrongEcho)},
        {"--account"});
    // Read starts from Outcome::Run and returns the outcome, with options.error passed along for
    // its explanation.
    options.outcome = table.Read(arguments, Outcome::Run, options.error);
    // The class limit applies only to a run, so help, version and already invalid command lines
    // keep their own outcome and message.
    if (options.outcome == Outcome::Run && options.classes.size() > StatsPayload::kMaxClasses) {
        options.outcome = Outcome::Invalid;
        options.error =
            "at most " + std::to_string(StatsPayload::kMaxClasses) + " classes fit into one reply";
    }
    return options;
}

std::string ServerOptions::Usage() {
    // This text must match the table above: an option added there needs its own line here.
    return "usage: access-server --account LOGIN:PASSWORD [--listen ADDRESS:PORT]\n"
           "                     [--balance THOUSANDTHS] [--quota BYTES]\n"
           "                     [--class ID:NAME:BYTES]... [--message TEXT]\n"
           "                     [--message-every-reply] [--silent] [--stop-after N]\n"
           "                     [--drop PERCENT] [--wrong-echo]\n"
           "\n"
           "Emulates the operator's access server for one account over UDP. The account,\n"
           "names and the message are UTF-8 text, used in Windows-1251.\n"
           "  --account LOGIN:PASSWORD  the account served (required)\n"
           "  --listen ADDRESS:PORT     default 127.0.0.1:5001; port 0 picks a free one\n"
           "  --balance THOUSANDTHS     balance, in thousandths of the currency unit\n"
           "  --quota BYTES             traffic quota\n"
           "  --class ID:NAME:BYTES     a traffic class and its counter (ID not 0; repeatable)\n"
           "  --message TEXT            operator message, sent once per session\n"
           "  --message-every-reply     send the message with every reply instead\n"
           "  --silent                  answer nothing\n"
           "  --stop-after N            answer no keep-alive after N statistics replies in all\n"
           "  --drop PERCENT            leave that share of keep-alives unanswered, at random\n"
           "  --wrong-echo              answer logins with an echo that does not match\n"
           "  -h, --help                show this text and exit\n"
           "  --version                 show the version and exit\n";
}

}  // namespace access_server
