#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// A program on a terminal of its own, a pseudo-terminal that the test types into and reads,
// as a user at a terminal would. The test keeps the terminal's far end open, so that it can
// still tell the terminal's settings once the program has ended. Every wait is bounded by
// ChildProcess::kDeadline.
class TerminalProcess {
public:
    TerminalProcess(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingDirectory);
    ~TerminalProcess();

    TerminalProcess(const TerminalProcess&) = delete;
    TerminalProcess& operator=(const TerminalProcess&) = delete;

    // Reads until the terminal shows text after what the last wait found; false at the
    // deadline.
    bool WaitFor(const std::string& text);
    // False when the keys could not all be typed.
    bool Type(const std::string& keys);
    void Signal(int signal);
    // Whether the terminal shows what is typed on it.
    bool Echoes() const;
    // Waits for the program's end and reads what it showed until then; the wait status.
    int Finish();

    // Everything the terminal has shown.
    const std::string& Shown() const { return shown_; }

private:
    // Reads what the terminal shows within the milliseconds; false when it showed nothing.
    bool ReadMore(int milliseconds);

    pid_t pid_ = -1;
    int controller_ = -1;
    int terminal_ = -1;
    std::string shown_;
    std::size_t found_ = 0;
};

}  // namespace e2e
