#pragma once

#include <vector>

namespace platform {

// What the system says about sleeping: the machine is about to sleep, or has woken. A program
// may also hold back the sleep for a moment, to finish what must happen before it.
class SleepMonitor {
public:
    enum class Event { Sleeping, Resumed };

    virtual ~SleepMonitor() = default;

    // A descriptor that becomes readable when Process has something to do; -1 once there is
    // nothing more to watch.
    virtual int descriptor() const = 0;
    // Process has work although the descriptor may stay quiet: something to send, or a reply
    // to give up on.
    virtual bool wantsProcessing() const = 0;
    // Handles what has arrived and what is due, without waiting; the events in their order.
    virtual std::vector<Event> Process() = 0;
    // Asks for the sleep to wait for this program, or lets it go ahead again.
    virtual void HoldSleep(bool hold) = 0;
};

}  // namespace platform
