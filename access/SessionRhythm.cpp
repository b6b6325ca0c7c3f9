/*
 * Keeps the next tick's due time and turns each wake-up into the controller's matching call.
 */
#include "access/SessionRhythm.h"

#include <algorithm>
#include <utility>

namespace control {

SessionRhythm::SessionRhythm(AccessController& controller, SteadyClock clock)
    : controller_(controller), clock_(std::move(clock)), tickAt_(clock_() + kTickInterval) {}

SessionRhythm::Wait SessionRhythm::Next() const {
    return {.tickAt = tickAt_,
            .keyReply = controller_.keyReplyDescriptor(),
            .sleepNews = controller_.sleepDescriptor()};
}

TickOutcome SessionRhythm::Wake(Cause cause) {
    switch (cause) {
        case Cause::Tick:
            // A tick due at 10 s but run at 15 s after a stop sets the next one to 15 s rather
            // than 11 s, so the missed ticks are not replayed one after another.
            tickAt_ = std::max(tickAt_ + kTickInterval, clock_());
            return controller_.Tick();
        case Cause::KeyReply:
            tickAt_ = clock_() + kTickInterval;
            return controller_.KeyReplyReadable();
        case Cause::SleepNews:
            return controller_.ProcessSleepEvents();
    }
    return {};
}

}  // namespace control
