#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The access-server program as a child process, its standard output read line by line.
// Every wait is bounded by kDeadline, so a broken server fails a test instead of hanging it.
class ServerProcess {
public:
    static constexpr std::chrono::seconds kDeadline{5};

    struct Finished {
        int status = -1;  // as waitpid reports it
        std::string out;
        std::string err;
    };

    // Runs the program with the arguments until it ends by itself.
    static Finished RunToEnd(const std::vector<std::string>& arguments);

    // Starts the server; Port() stays 0 unless its first line announced where it listens.
    explicit ServerProcess(const std::vector<std::string>& arguments);
    ~ServerProcess();

    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::uint16_t Port() const { return port_; }
    bool Running() const { return pid_ > 0; }
    const std::vector<std::string>& Lines() const { return lines_; }

    // The first line after the last one found that holds all the words as whole words.
    std::optional<std::string> WaitForLine(const std::vector<std::string>& words);
    // Signals the server, reads its output to the end and reaps it; returns the wait status.
    int Stop(int signal = SIGTERM);

    static bool HasWords(const std::string& line, const std::vector<std::string>& words);

private:
    // Reads what the server has written by the deadline; false at its end of output or the
    // deadline.
    bool ReadMore(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
    std::size_t nextLine_ = 0;
    std::uint16_t port_ = 0;
};

}  // namespace e2e
