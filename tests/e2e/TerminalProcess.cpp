/*
 * Runs a program on a pseudo-terminal. The constructor forks the program with the terminal end as
 * its standard streams and controlling terminal, and the test then alternates WaitFor and Type on
 * the controller end. ReadMore appends everything read to shown_, and WaitFor searches shown_ from
 * found_ onward, so each wait can only match text shown after the last match. Finish reaps the
 * child, killing it at the deadline, and then drains the rest. The destructor kills and reaps a
 * child that Finish did not reap.
 */
#include "TerminalProcess.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>

#include "ChildProcess.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// How often the end of the program is looked for while its output is read.
constexpr int kPollMs = 20;
constexpr std::size_t kChunkBytes = 4096;

}  // namespace

TerminalProcess::TerminalProcess(const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 const std::string& workingDirectory) {
    // On failure every descriptor and pid_ stay -1, so no child runs: WaitFor fails at the
    // deadline and Finish returns -1.
    if (::openpty(&controller_, &terminal_, nullptr, nullptr, nullptr) != 0) {
        return;
    }
    // Everything the child needs is made before the fork.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // login_tty closes the descriptor it is given, so the child gets a duplicate. terminal_ stays
    // open in the parent.
    const int terminal = ::dup(terminal_);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(controller_);
        // A session of its own, whose controlling terminal this is, on every standard stream.
        if (::login_tty(terminal) != 0 || ::chdir(workingDirectory.c_str()) != 0) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(terminal);
}

TerminalProcess::~TerminalProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (const int descriptor : {controller_, terminal_}) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
}

bool TerminalProcess::WaitFor(const std::string& text) {
    const auto deadline = Clock::now() + ChildProcess::kDeadline;
    // Because the search starts at found_, a question asked twice is matched once per asking. For
    // example, the first "Port: " match at 0 sets found_ to 6, so the next search only finds the
    // second "Port: ".
    while (shown_.find(text, found_) == std::string::npos) {
        if (Clock::now() >= deadline) {
            return false;
        }
        ReadMore(kPollMs);
    }
    found_ = shown_.find(text, found_) + text.size();
    return true;
}

bool TerminalProcess::Type(const std::string& keys) {
    // A short write counts as failure. The keys pass through the terminal's settings as typed keys
    // would, so "\x03" can raise SIGINT.
    return ::write(controller_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

void TerminalProcess::Signal(int signal) {
    ::kill(pid_, signal);
}

bool TerminalProcess::Echoes() const {
    termios settings{};
    // False also when the settings cannot be read.
    return ::tcgetattr(terminal_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}

int TerminalProcess::Finish() {
    const auto deadline = Clock::now() + ChildProcess::kDeadline;
    int status = -1;
    pid_t ended = 0;
    // WNOHANG keeps the output being read while waiting, so a child writing more than the terminal
    // holds is not left blocked.
    while (pid_ > 0 && (ended = ::waitpid(pid_, &status, WNOHANG)) == 0) {
        // After the deadline, SIGKILL is sent on every round until the child is reaped.
        if (Clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
        }
        ReadMore(kPollMs);
    }
    // What it wrote just before it ended is still on its way.
    while (ReadMore(0)) {
    }
    // pid_ is cleared only once the child is reaped, so the destructor still kills a child that
    // was never reaped.
    if (ended > 0) {
        pid_ = -1;
    }
    return status;
}

bool TerminalProcess::ReadMore(int milliseconds) {
    pollfd entry{controller_, POLLIN, 0};
    std::array<char, kChunkBytes> chunk{};
    ssize_t count = 0;
    // Polling first means the read never blocks; a timeout, an error or a closed controller leaves
    // count at 0.
    if (controller_ >= 0 && ::poll(&entry, 1, milliseconds) > 0) {
        count = ::read(controller_, chunk.data(), chunk.size());
    }
    // A failed read's -1 appends nothing.
    shown_.append(chunk.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    return count > 0;
}

}  // namespace e2e
