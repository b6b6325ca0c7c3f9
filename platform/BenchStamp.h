#pragma once

#ifdef ACCESS_BENCH_STAMPS
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#endif

namespace platform {

// The moments scripts/bench times, stamped inside the program on the monotonic clock: a reader
// of the program's output would add its own delays to them. Built in only with the
// ACCESS_BENCH_STAMPS option, and written only when the variable of that name names a file, a
// line per moment: "EVENT DETAIL SECONDS.NANOSECONDS". Header-only, so that the floors the
// programs are compared with stamp alike without linking anything of the project.
class BenchStamp {
public:
    static void Mark(const char* event, const char* detail = "-") {
#ifdef ACCESS_BENCH_STAMPS
        const char* path = std::getenv("ACCESS_BENCH_STAMPS");
        timespec now{};
        if (path == nullptr || ::clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
            return;
        }
        char line[kLineSize];
        const int length = std::snprintf(line, sizeof line, "%s %s %lld.%09ld\n", event, detail,
                                         static_cast<long long>(now.tv_sec), now.tv_nsec);
        const int file = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (file < 0) {
            return;
        }
        if (length > 0 && static_cast<std::size_t>(length) < sizeof line) {
            [[maybe_unused]] const ssize_t written = ::write(file, line, std::size_t(length));
        }
        ::close(file);
#else
        static_cast<void>(event);
        static_cast<void>(detail);
#endif
    }

private:
    static constexpr int kLineSize = 128;
};

}  // namespace platform
