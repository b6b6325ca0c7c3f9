#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Time in whole seconds. Everything that waits asks a Clock, so tests can move time without
// sleeping.
using Clock = std::function<std::int64_t()>;

// Wall-clock time since 1970: the time stamps of the protocol and its waits.
Clock SystemClock();
// Time since boot, counting the time the machine slept: how long the program really went
// without running, whatever happened to the wall clock meanwhile.
Clock BootClock();

}  // namespace platform
