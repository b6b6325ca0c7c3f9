#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Wall-clock time in whole seconds since 1970. Everything that waits asks a Clock,
// so tests can move time without sleeping.
using Clock = std::function<std::int64_t()>;

Clock SystemClock();

}  // namespace platform
