#include "tools/access-server/ServerOptions.h"

#include <string_view>

#include "tools/access-server/StatsPayload.h"
#include "tools/common/OptionValues.h"

namespace access_server {

namespace {

using tools::ParseEndpoint;
using tools::ParseInteger;

constexpr int kMaxPercent = 100;

// ID:NAME:BYTES, where the name may itself hold colons.
std::optional<ServerOptions::TrafficClass> ParseClass(std::string_view text) {
    const std::size_t first = text.find(':');
    const std::size_t last = text.rfind(':');
    if (first == std::string_view::npos || first == last) {
        return std::nullopt;
    }
    const auto classId = ParseInteger<std::uint64_t>(text.substr(0, first));
    const auto bytes = ParseInteger<std::int64_t>(text.substr(last + 1));
    // Class 0 is the quota's counter, never a traffic class.
    if (!classId || *classId == 0 || !bytes) {
        return std::nullopt;
    }
    return ServerOptions::TrafficClass{
        *classId, std::string(text.substr(first + 1, last - first - 1)), *bytes};
}

}  // namespace

ServerOptions ServerOptions::Parse(const std::vector<std::string>& arguments) {
    ServerOptions options;
    const auto invalid = [&options](std::string error) {
        options.outcome = Outcome::Invalid;
        options.error = std::move(error);
        return options;
    };
    bool haveAccount = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help") {
            options.outcome = Outcome::Help;
            return options;
        }
        if (option == "--silent") {
            options.silent = true;
        } else if (option == "--wrong-echo") {
            options.wrongEcho = true;
        } else if (option == "--account" || option == "--listen" || option == "--balance" ||
                   option == "--quota" || option == "--class" || option == "--message" ||
                   option == "--stop-after" || option == "--drop") {
            if (i + 1 == arguments.size()) {
                return invalid(option + " needs a value");
            }
            if (auto error = options.ApplyValue(option, arguments[++i])) {
                return invalid(std::move(*error));
            }
            haveAccount = haveAccount || option == "--account";
        } else {
            return invalid("unknown option " + option);
        }
    }
    if (!haveAccount) {
        return invalid("--account is required");
    }
    if (options.classes.size() > StatsPayload::kMaxClasses) {
        return invalid("at most " + std::to_string(StatsPayload::kMaxClasses) +
                       " classes fit into one reply");
    }
    return options;
}

std::optional<std::string> ServerOptions::ApplyValue(const std::string& option,
                                                     const std::string& value) {
    const std::string bad = option + ": cannot use \"" + value + "\"";
    if (option == "--account") {
        const std::size_t colon = value.find(':');
        if (colon == std::string::npos) {
            return bad + ", expected LOGIN:PASSWORD";
        }
        login = value.substr(0, colon);
        password = value.substr(colon + 1);
    } else if (option == "--listen") {
        const auto endpoint = ParseEndpoint(value);
        if (!endpoint) {
            return bad + ", expected ADDRESS:PORT";
        }
        listen = *endpoint;
    } else if (option == "--balance") {
        const auto number = ParseInteger<std::int32_t>(value);
        if (!number) {
            return bad + ", expected a whole number of thousandths";
        }
        balance = *number;
    } else if (option == "--quota") {
        const auto number = ParseInteger<std::int64_t>(value);
        if (!number) {
            return bad + ", expected a number of bytes";
        }
        quota = *number;
    } else if (option == "--class") {
        const auto trafficClass = ParseClass(value);
        if (!trafficClass) {
            return bad + ", expected ID:NAME:BYTES with ID not 0";
        }
        classes.push_back(*trafficClass);
    } else if (option == "--message") {
        message = value;
    } else if (option == "--stop-after") {
        const auto number = ParseInteger<std::uint64_t>(value);
        if (!number) {
            return bad + ", expected a number of replies";
        }
        stopAfter = *number;
    } else if (option == "--drop") {
        const auto number = ParseInteger<int>(value);
        if (!number || *number < 0 || *number > kMaxPercent) {
            return bad + ", expected a percentage from 0 to 100";
        }
        dropPercent = *number;
    }
    return std::nullopt;
}

std::string ServerOptions::Usage() {
    return "usage: access-server --account LOGIN:PASSWORD [--listen ADDRESS:PORT]\n"
           "                     [--balance THOUSANDTHS] [--quota BYTES]\n"
           "                     [--class ID:NAME:BYTES]... [--message TEXT]\n"
           "                     [--silent] [--stop-after N] [--drop PERCENT] [--wrong-echo]\n"
           "\n"
           "Emulates the operator's access server for one account over UDP.\n"
           "  --account LOGIN:PASSWORD  the account served (required)\n"
           "  --listen ADDRESS:PORT     default 127.0.0.1:5001; port 0 picks a free one\n"
           "  --balance THOUSANDTHS     balance, in thousandths of the currency unit\n"
           "  --quota BYTES             traffic quota\n"
           "  --class ID:NAME:BYTES     a traffic class and its counter (ID not 0; repeatable)\n"
           "  --message TEXT            operator message, sent once per session\n"
           "  --silent                  answer nothing\n"
           "  --stop-after N            answer no keep-alive after N statistics replies in all\n"
           "  --drop PERCENT            leave that share of keep-alives unanswered, at random\n"
           "  --wrong-echo              answer logins with an echo that does not match\n"
           "  --help                    show this text and exit\n";
}

}  // namespace access_server
