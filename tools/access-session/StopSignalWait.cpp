#include "tools/access-session/StopSignalWait.h"

#include <cerrno>
#include <ctime>

namespace access_session {

namespace {

bool IgnoredAtStart(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

timespec ToTimespec(std::chrono::steady_clock::duration duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
    return {static_cast<std::time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

}  // namespace

StopSignalWait::StopSignalWait() {
    sigemptyset(&stopSignals_);
    sigaddset(&stopSignals_, SIGTERM);
    sigaddset(&stopSignals_, SIGINT);
    // Started with hang-ups ignored (nohup), the program outlives its terminal.
    if (!IgnoredAtStart(SIGHUP)) {
        sigaddset(&stopSignals_, SIGHUP);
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
