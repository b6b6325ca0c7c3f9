/*
 * Uses the login manager's monitor when the build includes it; otherwise there is never a monitor.
 */
#include "platform/SleepMonitors.h"

#ifdef ACCESS_SLEEP_MONITOR
#include "platform/LogindSleepMonitor.h"
#endif

namespace platform {

std::unique_ptr<SleepMonitor> SleepMonitors::OpenSystem() {
#ifdef ACCESS_SLEEP_MONITOR
    return LogindSleepMonitor::Open();
#else
    return nullptr;
#endif
}

}  // namespace platform
