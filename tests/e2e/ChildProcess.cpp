/*
 * Starts programs through posix_spawn with their standard output on pipes and reads that output
 * under a deadline. RunToEnd reads standard output and standard error together with poll until
 * both pipes reach their end or kDeadline passes, then kills a late child and reaps it. A
 * ChildProcess keeps one pipe: ReadMore splits what arrives into lines_, and WaitForLine scans
 * those lines from nextLine_. Stop or the destructor signals and reaps the child. Each child gets
 * the test's environment, with the command's NAME=VALUE entries replacing those of the same names.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <sstream>
#include <string_view>

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
    int read = -1;
    int write = -1;
};

// Close-on-exec on both ends: the child gets only what is duplicated onto its descriptors.
Pipe MakePipe() {
    int fds[2] = {-1, -1};
    // On failure both ends stay -1.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return {};
    }
    return {fds[0], fds[1]};
}

std::string_view NameOf(std::string_view entry) {
    // With no '=', find gives npos and substr keeps the whole entry, so "PATH" and "PATH=/bin"
    // both have the name "PATH".
    return entry.substr(0, entry.find('='));
}

// The test's environment with the command's entries in place of those of the same names.
std::vector<std::string> EnvironmentFor(const std::vector<std::string>& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name = NameOf(*entry);
        // An inherited entry is kept only when no command entry has its name; e.g. extra
        // {"DISPLAY="} drops DISPLAY=:0 and appends DISPLAY= with an empty value.
        if (std::none_of(extra.begin(), extra.end(),
                         [name](const std::string& mine) { return NameOf(mine) == name; })) {
            entries.emplace_back(*entry);
        }
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

// The pointers point into words, so words must outlive them and must not change size; the trailing
// nullptr ends the list as posix_spawn expects.
std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (auto& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the command with its standard output (and standard error, if given) on pipes.
pid_t Spawn(const ChildProcess::Command& command, int out, int err) {
    std::vector<std::string> words{command.program};
    words.insert(words.end(), command.arguments.begin(), command.arguments.end());
    std::vector<std::string> environment = EnvironmentFor(command.environment);
    const std::vector<char*> argv = Pointers(words);
    const std::vector<char*> envp = Pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    // A negative err leaves standard error inherited from the test; the constructor passes out
    // here to put both streams on one pipe.
    if (err >= 0) {
        posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    }
    if (!command.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, command.workingDirectory.c_str());
    }
    pid_t pid = -1;
    // argv[0] is taken as a path with no PATH search. On failure pid is -1, and the callers then
    // neither read nor reap.
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A deadline already past gives 0, so poll returns at once instead of getting a negative
    // timeout, which would block without limit.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

int Reap(pid_t pid) {
    int status = -1;
    // Only EINTR is retried; any other failure returns status as -1.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

ChildProcess::Finished ChildProcess::RunToEnd(const Command& command) {
    Pipe out = MakePipe();
    Pipe err = MakePipe();
    // The parent closes its write ends right after the spawn, so each read end reports end of file
    // once the child closes its copies.
    const pid_t pid = Spawn(command, out.write, err.write);
    ::close(out.write);
    ::close(err.write);
    Finished finished;
    std::array<pollfd, 2> fds{{{out.read, POLLIN, 0}, {err.read, POLLIN, 0}}};
    std::array<std::string*, 2> texts{&finished.out, &finished.err};
    const auto deadline = Clock::now() + kDeadline;
    // The loop stops when both pipes are closed, or when poll times out (0) or fails (-1).
    while (pid > 0 && (fds[0].fd >= 0 || fds[1].fd >= 0) &&
           ::poll(fds.data(), fds.size(), RemainingMs(deadline)) > 0) {
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A hang-up also sets revents; read then returns 0 and the descriptor is closed.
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
        // Only a child still running at the deadline gets SIGKILL; otherwise Reap waits for it to
        // end.
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
        }
        finished.status = Reap(pid);
    }
    return finished;
}

ChildProcess::ChildProcess(const Command& command) {
    Pipe out = MakePipe();
    pid_ = Spawn(command, out.write, command.errorsAsLines ? out.write : -1);
    ::close(out.write);
    out_ = out.read;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        Reap(pid_);
    }
    if (out_ >= 0) {
        ::close(out_);
    }
}

int ChildProcess::ExitCode(int status) {
    // A child ended by a signal gives -1, while one that exits 0 from its SIGTERM handler gives 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ChildProcess::HasWords(const std::string& line, const std::vector<std::string>& words) {
    std::vector<std::string> lineWords;
    std::istringstream stream(line);
    // Splitting on whitespace makes matches whole words: "seq=1 login=alice" holds {"seq=1"} but
    // not {"seq"}. An empty list matches any line.
    for (std::string word; stream >> word;) {
        lineWords.push_back(word);
    }
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        return std::find(lineWords.begin(), lineWords.end(), word) != lineWords.end();
    });
}

std::optional<std::string> ChildProcess::WaitForLine(const std::vector<std::string>& words,
                                                     std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    std::size_t checked = nextLine_;
    do {
        for (; checked < lines_.size(); ++checked) {
            if (HasWords(lines_[checked], words)) {
                // nextLine_ moves only past a match; after a timeout it stays put, so the next
                // call scans the same lines again.
                nextLine_ = checked + 1;
                return lines_[checked];
            }
        }
    } while (ReadMore(deadline));
    return std::nullopt;
}

int ChildProcess::Stop(int signal) {
    if (pid_ <= 0) {
        return -1;
    }
    ::kill(pid_, signal);
    const auto deadline = Clock::now() + kDeadline;
    while (ReadMore(deadline)) {
    }
    // A program that ignored the signal is not left behind.
    if (Clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
    }
    const int status = Reap(pid_);
    // With pid_ at -1 the destructor neither kills nor reaps it again, and Running turns false.
    pid_ = -1;
    return status;
}

bool ChildProcess::ReadMore(Clock::time_point deadline) {
    pollfd entry{out_, POLLIN, 0};
    // out_ is tested before poll is called, so a failed pipe ends reading at once.
    if (out_ < 0 || ::poll(&entry, 1, RemainingMs(deadline)) <= 0) {
        return false;
    }
    std::array<char, 4096> chunk{};
    const ssize_t count = ::read(out_, chunk.data(), chunk.size());
    if (count <= 0) {
        return false;
    }
    pending_.append(chunk.data(), static_cast<std::size_t>(count));
    // Text after the last newline waits in pending_; if output ends without a newline it never
    // becomes a line.
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        lines_.push_back(pending_.substr(0, end));
        pending_.erase(0, end + 1);
    }
    return true;
}

std::optional<unsigned> ChildProcess::MemoryOwner(pid_t pid) {
    struct stat memory {};
    // The owner of /proc/<pid>/mem is the uid reported; stat fails once the process has been
    // reaped.
    if (::stat(("/proc/" + std::to_string(pid) + "/mem").c_str(), &memory) != 0) {
        return std::nullopt;
    }
    return memory.st_uid;
}

ChildProcess::Command ChildProcess::AsUser(unsigned user, Command command) {
    const std::string id = std::to_string(user);
    // The program goes after setpriv's options as the command it runs: user 65534 with /bin/x -a
    // becomes /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups /bin/x -a.
    command.arguments.insert(command.arguments.begin(),
                             {"--reuid=" + id, "--regid=" + id, "--clear-groups", command.program});
    command.program = "/usr/bin/setpriv";
    return command;
}

}  // namespace e2e
