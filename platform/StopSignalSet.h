#pragma once

#include <array>
#include <csignal>
#include <vector>

namespace platform {

// The signals that end a program by its close path: SIGTERM, SIGINT, and SIGHUP unless the
// program was started with it ignored (nohup), so that it outlives its terminal. While an
// instance lives each of them makes its descriptor readable, so that a program's wait for its
// other work is also a wait for a stop. When it goes the program is ending: the signals are
// ignored from then on, so that a second one cannot cut short what the close path still saves.
// One instance per process.
class StopSignalSet {
public:
    // Every signal that may be among them.
    static constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

    // Asked once, at start, before any of them is handled.
    static std::vector<int> Handled();

    // Catches the signals; a failure to do so ends the process.
    StopSignalSet();
    ~StopSignalSet();

    StopSignalSet(const StopSignalSet&) = delete;
    StopSignalSet& operator=(const StopSignalSet&) = delete;

    // Readable once a stop signal has come.
    int descriptor() const;
    // Whether a stop signal has come, now or before.
    bool Requested();

private:
    bool requested_ = false;
};

}  // namespace platform
