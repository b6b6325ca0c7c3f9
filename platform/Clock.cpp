#include "platform/Clock.h"

#include <ctime>

namespace platform {

Clock SystemClock() {
    return [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

}  // namespace platform
