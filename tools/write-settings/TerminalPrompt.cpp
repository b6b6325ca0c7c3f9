#include "tools/write-settings/TerminalPrompt.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <iostream>

namespace write_settings {

namespace {

// The signals that end the program while an answer is typed unseen.
constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The terminal's settings before the echo was turned off, for the signal handler.
termios shownTyping{};

extern "C" void ShowTypingAndEnd(int signal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &shownTyping);
    // Ends the program as the signal would have, once the handler returns.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// The terminal's echo turned off for the object's life.
class HiddenTyping {
public:
    HiddenTyping() {
        if (::tcgetattr(STDIN_FILENO, &shownTyping) != 0) {
            return;
        }
        active_ = true;
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
            struct sigaction action {};
            action.sa_handler = ShowTypingAndEnd;
            sigemptyset(&action.sa_mask);
            ::sigaction(kEndingSignals[i], &action, &previous_[i]);
            // A signal the program was told to ignore (nohup) stays ignored.
            if (previous_[i].sa_handler == SIG_IGN) {
                ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
            }
        }
        termios hidden = shownTyping;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &hidden);
    }

    ~HiddenTyping() {
        if (!active_) {
            return;
        }
        ::tcsetattr(STDIN_FILENO, TCSANOW, &shownTyping);
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
            ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
        }
    }

    HiddenTyping(const HiddenTyping&) = delete;
    HiddenTyping& operator=(const HiddenTyping&) = delete;

private:
    bool active_ = false;
    std::array<struct sigaction, kEndingSignals.size()> previous_{};
};

}  // namespace

bool TerminalPrompt::Available() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<std::string> TerminalPrompt::Ask(const std::string& question) {
    std::cerr << question << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) {
        return std::nullopt;
    }
    return answer;
}

std::optional<std::string> TerminalPrompt::AskHidden(const std::string& question) {
    std::optional<std::string> answer;
    {
        // The echo is off before the question shows, so nothing typed after it is shown.
        const HiddenTyping hidden;
        answer = Ask(question);
    }
    // The line end typed was not shown either.
    std::cerr << "\n";
    return answer;
}

void TerminalPrompt::Tell(const std::string& text) {
    std::cerr << text << "\n";
}

}  // namespace write_settings
