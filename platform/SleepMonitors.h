#pragma once

#include <memory>

#include "platform/SleepMonitor.h"

namespace platform {

// The machine's sleep monitor for the front ends: the login manager's, where the build follows
// it (ACCESS_SLEEP_MONITOR) and the system bus can be reached; none otherwise, as on a router
// without systemd, where the session simply is not told of a sleep.
class SleepMonitors {
public:
    static std::unique_ptr<SleepMonitor> OpenSystem();
};

}  // namespace platform
