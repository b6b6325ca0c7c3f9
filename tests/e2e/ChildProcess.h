#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A program as a child process, its standard output read line by line. Every wait is bounded
// by kDeadline, so a broken program fails a test instead of hanging it.
class ChildProcess {
public:
    static constexpr std::chrono::seconds kDeadline{5};

    // Every member has an initialiser, so a command names only what it sets.
    struct Command {
        std::string program{};
        std::vector<std::string> arguments{};
        // Empty: the test's own.
        std::string workingDirectory{};
        // NAME=VALUE entries that add to or replace the test's own environment.
        std::vector<std::string> environment{};
        // Standard error read with standard output, for programs that trace there.
        bool errorsAsLines = false;
    };

    struct Finished {
        int status = -1;  // as waitpid reports it
        std::string out;
        std::string err;
    };

    // Runs the command until it ends by itself.
    static Finished RunToEnd(const Command& command);

    // Starts the command; standard error stays the test's own unless errorsAsLines.
    explicit ChildProcess(const Command& command);
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    const std::vector<std::string>& Lines() const { return lines_; }

    // The first line after the last one found that holds all the words as whole words.
    // A shorter wait shows that no such line comes: the program has written it by then if at
    // all.
    std::optional<std::string> WaitForLine(const std::vector<std::string>& words,
                                           std::chrono::milliseconds wait = kDeadline);
    // Signals the program, reads its output to the end and reaps it; returns the wait status.
    int Stop(int signal = SIGTERM);

    static bool HasWords(const std::string& line, const std::vector<std::string>& words);
    // The exit status in a wait status; -1 when the program did not exit by itself.
    static int ExitCode(int status);
    // Whom the kernel lets read the process's memory: its own user, or root alone for a
    // process that keeps its memory from the user's other processes. None when it has ended.
    static std::optional<unsigned> MemoryOwner(pid_t pid);
    // The command run as another user, through setpriv (only root may).
    static Command AsUser(unsigned user, Command command);

private:
    // Reads what the program has written by the deadline; false at its end of output or the
    // deadline.
    bool ReadMore(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
    std::size_t nextLine_ = 0;
};

}  // namespace e2e
