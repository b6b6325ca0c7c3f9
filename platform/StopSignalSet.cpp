/*
 * Turns each stop signal into a byte on a non-blocking socket pair: the handler writes one end,
 * and the program watches and drains the other.
 */
#include "platform/StopSignalSet.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/FatalError.h"

namespace platform {

namespace {

// The handler may only write to a descriptor; the program reads the other end.
int signalPipe[2] = {-1, -1};

void OnStopSignal(int) {
    // Saved and restored so that the interrupted code never sees errno changed by the write.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = saved;
}

bool IgnoredAtStart(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

std::vector<int> StopSignalSet::Handled() {
    std::vector<int> signals;
    for (const int signal : kSignals) {
        // Only SIGHUP is dropped when it was ignored at start; the others are always caught.
        if (signal != SIGHUP || !IgnoredAtStart(signal)) {
            signals.push_back(signal);
        }
    }
    return signals;
}

StopSignalSet::StopSignalSet() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        ExitOnFatalError(std::string("cannot wait for the stop signals: ") + std::strerror(errno));
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Handled()) {
        ::sigaction(signal, &action, nullptr);
    }
}

StopSignalSet::~StopSignalSet() {
    // Ignored before the pair closes, so that no handler writes to a closed or reused descriptor.
    for (const int signal : kSignals) {
        std::signal(signal, SIG_IGN);
    }
    for (int& end : signalPipe) {
        ::close(end);
        end = -1;
    }
}

int StopSignalSet::descriptor() const {
    return signalPipe[1];
}

bool StopSignalSet::Requested() {
    char bytes[16];
    // Drains every pending byte until the non-blocking read finds none; requested_ stays true once
    // set.
    while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
        requested_ = true;
    }
    return requested_;
}

}  // namespace platform
