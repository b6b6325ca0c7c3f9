/*
 * Each Clock is a lambda that reads its clock afresh on every call and drops the fraction of a
 * second.
 */
#include "platform/Clock.h"

#include <ctime>

namespace platform {

Clock SystemClock() {
    return [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

Clock BootClock() {
    return [] {
        timespec now{};
        ::clock_gettime(CLOCK_BOOTTIME, &now);
        return static_cast<std::int64_t>(now.tv_sec);
    };
}

}  // namespace platform
