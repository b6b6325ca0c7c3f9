#pragma once

#include <signal.h>

#include <chrono>

namespace access_session {

// The stop signals held back from their default action, so that waiting between ticks is also
// waiting for them: a stop ends the wait at once, and the session then logs out.
class StopSignalWait {
public:
    StopSignalWait();
    ~StopSignalWait();

    StopSignalWait(const StopSignalWait&) = delete;
    StopSignalWait& operator=(const StopSignalWait&) = delete;

    // Waits until the deadline; true when a stop signal came first.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);

private:
    sigset_t stopSignals_{};
    sigset_t previousMask_{};
};

}  // namespace access_session
