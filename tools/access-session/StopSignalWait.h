#pragma once

#include <chrono>
#include <optional>

#include "access/SessionRhythm.h"
#include "platform/StopSignalSet.h"

namespace access_session {

// access-session's wait between wake-ups of its session, which is also a wait for the stop
// signals: a stop ends the wait at once, and the session then logs out.
class StopSignalWait {
public:
    // Waits for what the session's rhythm names: the cause of the wake-up, none for a stop.
    std::optional<control::SessionRhythm::Cause> WaitFor(const control::SessionRhythm::Wait& wait);

    enum class Wake { Deadline, Stop, FirstReadable, SecondReadable };

    // Waits until the deadline, a stop signal or one of the two descriptors becoming readable
    // (each watched when it is not -1), whichever comes first; the first of the two goes first.
    Wake WaitUntil(std::chrono::steady_clock::time_point deadline, int first, int second);

private:
    platform::StopSignalSet signals_;
};

}  // namespace access_session
