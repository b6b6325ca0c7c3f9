#pragma once

namespace platform {

// The process's memory holds the user's password: it is kept out of core dumps and out of
// reach of the user's other processes (a debugger attaching, /proc/PID/mem).
class ProcessMemory {
public:
    // For the rest of the process's life; false when the system refused.
    static bool KeepPrivate();
    static bool IsPrivate();
};

}  // namespace platform
