#pragma once

#include <chrono>
#include <optional>

#include "access/SessionRhythm.h"
#include "platform/StopSignalSet.h"

namespace access_session {

// access-session's wait between wake-ups of its session, which is also a wait for the stop
// signals: a stop ends the wait at once, and the session then logs out. A pipe that the
// program's lines go to counts as a stop once its reader has gone (a status bar ended, a
// `| head` had enough): nobody would see another line.
class StopSignalWait {
public:
    // output: the descriptor of the program's lines, watched when it is a pipe; -1 for none.
    explicit StopSignalWait(int output = -1);

    // Waits for what the session's rhythm names: the cause of the wake-up, none for a stop.
    std::optional<control::SessionRhythm::Cause> WaitFor(const control::SessionRhythm::Wait& wait);

    enum class Wake { Deadline, Stop, FirstReadable, SecondReadable };

    // Waits until the deadline, a stop signal or one of the two descriptors becoming readable
    // (each watched when it is not -1), whichever comes first; the first of the two goes first.
    Wake WaitUntil(std::chrono::steady_clock::time_point deadline, int first, int second);

private:
    platform::StopSignalSet signals_;
    // The pipe whose reader's end is a stop; -1 for none.
    int output_ = -1;
};

}  // namespace access_session
