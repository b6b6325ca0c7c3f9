#pragma once

#include <array>
#include <csignal>
#include <vector>

namespace platform {

// The signals that end a program by its close path: SIGTERM, SIGINT, and SIGHUP unless the
// program was started with it ignored (nohup), so that it outlives its terminal.
class StopSignalSet {
public:
    // Every signal that may be among them; when the program ends, all are ignored.
    static constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

    // Asked once, at start, before any of them is handled.
    static std::vector<int> Handled();
};

}  // namespace platform
