#include "platform/StopSignalSet.h"

#include <csignal>

namespace platform {

namespace {

bool IgnoredAtStart(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

std::vector<int> StopSignalSet::Handled() {
    std::vector<int> signals = {SIGTERM, SIGINT};
    if (!IgnoredAtStart(SIGHUP)) {
        signals.push_back(SIGHUP);
    }
    return signals;
}

}  // namespace platform
