#include "tools/access-session/StopSignalWait.h"

#include <cerrno>
#include <ctime>

#include "platform/StopSignalSet.h"

namespace access_session {

namespace {

timespec ToTimespec(std::chrono::steady_clock::duration duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
    return {static_cast<std::time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

}  // namespace

StopSignalWait::StopSignalWait() {
    sigemptyset(&stopSignals_);
    for (const int signal : platform::StopSignalSet::Handled()) {
        sigaddset(&stopSignals_, signal);
    }
    ::sigprocmask(SIG_BLOCK, &stopSignals_, &previousMask_);
}

StopSignalWait::~StopSignalWait() {
    // The program is ending: a stop that is still pending must not end it by its default
    // action once the signals are let through again.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (sigismember(&stopSignals_, signal) == 1) {
            ::signal(signal, SIG_IGN);
        }
    }
    ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool StopSignalWait::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return false;
        }
        const timespec timeout = ToTimespec(left);
        if (::sigtimedwait(&stopSignals_, nullptr, &timeout) > 0) {
            return true;
        }
        // Interrupted by another signal, or the time ran out: the deadline decides.
        if (errno != EINTR && errno != EAGAIN) {
            return false;
        }
    }
}

}  // namespace access_session
