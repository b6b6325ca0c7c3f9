#include "tools/access-session/StopSignalWait.h"

#include <poll.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/FatalError.h"

namespace access_session {

namespace {

timespec ToTimespec(std::chrono::steady_clock::duration duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
    return {static_cast<std::time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

// Only a pipe: a terminal's hang-up comes as a signal, and a journal stream that closes is no
// reason to log out.
int PipeOrNone(int descriptor) {
    struct stat status {};
    return descriptor >= 0 && ::fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode)
               ? descriptor
               : -1;
}

}  // namespace

StopSignalWait::StopSignalWait(int output) : output_(PipeOrNone(output)) {}

StopSignalWait::Wake StopSignalWait::WaitUntil(std::chrono::steady_clock::time_point deadline,
                                               int first, int second) {
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return Wake::Deadline;
        }
        // A negative descriptor is skipped by ppoll. The output is asked for nothing: a pipe's
        // writing end reports an error once its reader has gone.
        std::array<pollfd, 4> entries{pollfd{signals_.descriptor(), POLLIN, 0},
                                      pollfd{first, POLLIN, 0}, pollfd{second, POLLIN, 0},
                                      pollfd{output_, 0, 0}};
        const timespec timeout = ToTimespec(left);
        if (::ppoll(entries.data(), entries.size(), &timeout, nullptr) < 0) {
            // Interrupted by another signal: the deadline decides.
            if (errno == EINTR) {
                continue;
            }
            platform::ExitOnFatalError(std::string("cannot wait for the next tick: ") +
                                       std::strerror(errno));
        }
        if ((entries[0].revents != 0 && signals_.Requested()) || entries[3].revents != 0) {
            return Wake::Stop;
        }
        if (entries[1].revents != 0) {
            return Wake::FirstReadable;
        }
        if (entries[2].revents != 0) {
            return Wake::SecondReadable;
        }
    }
}

std::optional<control::SessionRhythm::Cause> StopSignalWait::WaitFor(
    const control::SessionRhythm::Wait& wait) {
    using Cause = control::SessionRhythm::Cause;
    switch (WaitUntil(wait.tickAt, wait.sleepNews, wait.keyReply)) {
        case Wake::Stop:
            return std::nullopt;
        case Wake::FirstReadable:
            return Cause::SleepNews;
        case Wake::SecondReadable:
            return Cause::KeyReply;
        case Wake::Deadline:
            break;
    }
    return Cause::Tick;
}

}  // namespace access_session
