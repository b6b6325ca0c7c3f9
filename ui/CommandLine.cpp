#include "ui/CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace ui {

namespace {

// Qt's own options that take a value, with one dash or two, as Qt reads them: the platform,
// the X display, the style, and the session a session manager restores.
constexpr std::array<std::string_view, 4> kQtOptions = {"platform", "display", "style", "session"};

// The name of one of Qt's options, without its dashes; empty for anything else.
std::string_view QtOption(std::string_view argument) {
    if (argument.starts_with("--")) {
        argument.remove_prefix(2);
    } else if (argument.starts_with("-")) {
        argument.remove_prefix(1);
    } else {
        return {};
    }
    const bool known =
        std::find(kQtOptions.begin(), kQtOptions.end(), argument) != kQtOptions.end();
    return known ? argument : std::string_view();
}

}  // namespace

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            line.outcome = Outcome::Help;
            return line;
        }
        if (argument == "--version") {
            line.outcome = Outcome::Version;
            return line;
        }
        const std::string_view qtOption = QtOption(argument);
        if (!qtOption.empty() && i + 1 < arguments.size()) {
            line.namesDisplay =
                line.namesDisplay || qtOption == "platform" || qtOption == "display";
            ++i;
            continue;
        }
        line.outcome = Outcome::Invalid;
        line.error = !qtOption.empty()           ? argument + " needs a value"
                     : argument.starts_with("-") ? "unknown option " + argument
                                                 : "unexpected argument " + argument;
        return line;
    }
    return line;
}

std::string CommandLine::Usage(const std::string& program) {
    return "usage: " + program +
           " [--help] [--version] [-platform NAME] [-display DISPLAY] [-style STYLE]\n"
           "\n"
           "Opens the window in the current directory, which holds cln.ini and history.ini.\n"
           "\n"
           "  -h, --help           show this help and exit\n"
           "  --version            show the version and exit\n"
           "  -platform NAME       Qt's platform plugin (xcb, wayland, offscreen)\n"
           "  -display DISPLAY     the X display to open\n"
           "  -style STYLE         Qt's widget style\n";
}

}  // namespace ui
