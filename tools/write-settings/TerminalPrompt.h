#pragma once

#include <optional>
#include <string>

namespace write_settings {

// Questions on the terminal that standard input is. They go to the standard error, so that the
// standard output keeps only what was done.
class TerminalPrompt {
public:
    // Whether standard input is a terminal to ask on.
    static bool Available();

    // The answer, without its line end; none when the input has ended.
    static std::optional<std::string> Ask(const std::string& question);
    // The same, the answer not shown as it is typed. The terminal shows what is typed again
    // afterwards, also when a signal ends the program in the meantime.
    static std::optional<std::string> AskHidden(const std::string& question);
    // Says something between the questions: why an answer cannot be used.
    static void Tell(const std::string& text);
};

}  // namespace write_settings
