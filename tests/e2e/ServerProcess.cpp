#include "ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <sstream>

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kListeningPrefix = "listening on 127.0.0.1:";

struct Pipe {
    int read = -1;
    int write = -1;
};

// Close-on-exec on both ends: the child gets only what is duplicated onto its descriptors.
Pipe MakePipe() {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return {};
    }
    return {fds[0], fds[1]};
}

// Starts the server with its standard output (and standard error, if given) on pipes.
pid_t Spawn(const std::vector<std::string>& arguments, int out, int err) {
    std::vector<std::string> words{ACCESS_SERVER_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    if (err >= 0) {
        posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    }
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

int Reap(pid_t pid) {
    int status = -1;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

ServerProcess::Finished ServerProcess::RunToEnd(const std::vector<std::string>& arguments) {
    Pipe out = MakePipe();
    Pipe err = MakePipe();
    const pid_t pid = Spawn(arguments, out.write, err.write);
    ::close(out.write);
    ::close(err.write);
    Finished finished;
    std::array<pollfd, 2> fds{{{out.read, POLLIN, 0}, {err.read, POLLIN, 0}}};
    std::array<std::string*, 2> texts{&finished.out, &finished.err};
    const auto deadline = Clock::now() + kDeadline;
    while (pid > 0 && (fds[0].fd >= 0 || fds[1].fd >= 0) &&
           ::poll(fds.data(), fds.size(), RemainingMs(deadline)) > 0) {
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            std::array<char, 4096> chunk{};
            const ssize_t count = ::read(fds[i].fd, chunk.data(), chunk.size());
            if (count > 0) {
                texts[i]->append(chunk.data(), static_cast<std::size_t>(count));
            } else {
                // A negative descriptor is skipped by poll from now on.
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    for (const auto& entry : fds) {
        if (entry.fd >= 0) {
            ::close(entry.fd);
        }
    }
    if (pid > 0) {
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
        }
        finished.status = Reap(pid);
    }
    return finished;
}

ServerProcess::ServerProcess(const std::vector<std::string>& arguments) {
    Pipe out = MakePipe();
    pid_ = Spawn(arguments, out.write, -1);
    ::close(out.write);
    out_ = out.read;
    const auto deadline = Clock::now() + kDeadline;
    while (pid_ > 0 && lines_.empty() && ReadMore(deadline)) {
    }
    if (lines_.empty() || !lines_.front().starts_with(kListeningPrefix)) {
        return;
    }
    const std::string& first = lines_.front();
    const char* begin = first.data() + kListeningPrefix.size();
    if (std::from_chars(begin, first.data() + first.size(), port_).ec != std::errc{}) {
        port_ = 0;
    }
    nextLine_ = 1;
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        Reap(pid_);
    }
    if (out_ >= 0) {
        ::close(out_);
    }
}

bool ServerProcess::HasWords(const std::string& line, const std::vector<std::string>& words) {
    std::vector<std::string> lineWords;
    std::istringstream stream(line);
    for (std::string word; stream >> word;) {
        lineWords.push_back(word);
    }
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        return std::find(lineWords.begin(), lineWords.end(), word) != lineWords.end();
    });
}

std::optional<std::string> ServerProcess::WaitForLine(const std::vector<std::string>& words) {
    const auto deadline = Clock::now() + kDeadline;
    std::size_t checked = nextLine_;
    do {
        for (; checked < lines_.size(); ++checked) {
            if (HasWords(lines_[checked], words)) {
                nextLine_ = checked + 1;
                return lines_[checked];
            }
        }
    } while (ReadMore(deadline));
    return std::nullopt;
}

int ServerProcess::Stop(int signal) {
    if (pid_ <= 0) {
        return -1;
    }
    ::kill(pid_, signal);
    const auto deadline = Clock::now() + kDeadline;
    while (ReadMore(deadline)) {
    }
    // A server that ignored the signal is not left behind.
    if (Clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
    }
    const int status = Reap(pid_);
    pid_ = -1;
    return status;
}

bool ServerProcess::ReadMore(Clock::time_point deadline) {
    pollfd entry{out_, POLLIN, 0};
    if (out_ < 0 || ::poll(&entry, 1, RemainingMs(deadline)) <= 0) {
        return false;
    }
    std::array<char, 4096> chunk{};
    const ssize_t count = ::read(out_, chunk.data(), chunk.size());
    if (count <= 0) {
        return false;
    }
    pending_.append(chunk.data(), static_cast<std::size_t>(count));
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        lines_.push_back(pending_.substr(0, end));
        pending_.erase(0, end + 1);
    }
    return true;
}

}  // namespace e2e
