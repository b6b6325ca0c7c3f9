#pragma once

#include <chrono>
#include <functional>

#include "access/AccessController.h"
#include "access/AccessResults.h"

namespace control {

// When a front end wakes the controller, and for what: a tick once a second, a login's step as
// soon as its KeyReply can be read, the sleep monitor's news as it comes. A front end's loop
// only waits for what Next names and calls Wake with the cause, so every front end steps the
// session alike.
class SessionRhythm {
public:
    static constexpr std::chrono::milliseconds kTickInterval{1000};

    using TimePoint = std::chrono::steady_clock::time_point;
    using SteadyClock = std::function<TimePoint()>;

    enum class Cause { Tick, KeyReply, SleepNews };

    // What to wait for next: the tick's time, and the descriptors worth waking for as soon as
    // they can be read (-1 where there is none).
    struct Wait {
        TimePoint tickAt;
        int keyReply = -1;
        int sleepNews = -1;
    };

    // The first tick is due one interval from now.
    explicit SessionRhythm(AccessController& controller,
                           SteadyClock clock = std::chrono::steady_clock::now);

    Wait Next() const;
    // Runs what the cause calls for and returns what it changed. A tick moves the next one an
    // interval on, without making up ticks missed while the process was stopped; the KeyReply's
    // step starts the interval again, so that the first keep-alive still comes a whole tick
    // after the access request.
    TickOutcome Wake(Cause cause);

private:
    AccessController& controller_;
    SteadyClock clock_;
    TimePoint tickAt_;
};

}  // namespace control
