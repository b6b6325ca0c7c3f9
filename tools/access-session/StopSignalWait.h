#pragma once

#include <signal.h>

#include <chrono>
#include <optional>

#include "access/SessionRhythm.h"

namespace access_session {

// The stop signals held back from their default action, so that waiting between ticks is also
// waiting for them: a stop ends the wait at once, and the session then logs out.
class StopSignalWait {
public:
    StopSignalWait();
    ~StopSignalWait();

    StopSignalWait(const StopSignalWait&) = delete;
    StopSignalWait& operator=(const StopSignalWait&) = delete;

    // Waits for what the session's rhythm names: the cause of the wake-up, none for a stop.
    std::optional<control::SessionRhythm::Cause> WaitFor(const control::SessionRhythm::Wait& wait);

private:
    enum class Wake { Deadline, Stop, FirstReadable, SecondReadable };

    // Waits until the deadline, a stop signal or one of the two descriptors becoming readable
    // (each watched when it is not -1), whichever comes first; the first of the two goes first.
    Wake WaitUntil(std::chrono::steady_clock::time_point deadline, int first, int second);

    sigset_t stopSignals_{};
    sigset_t previousMask_{};
    // The held-back stop signals, readable once one is pending.
    int signalDescriptor_ = -1;
};

}  // namespace access_session
