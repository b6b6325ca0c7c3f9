#include "platform/StopSignalSet.h"

namespace platform {

namespace {

bool IgnoredAtStart(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

std::vector<int> StopSignalSet::Handled() {
    std::vector<int> signals;
    for (const int signal : kSignals) {
        if (signal != SIGHUP || !IgnoredAtStart(signal)) {
            signals.push_back(signal);
        }
    }
    return signals;
}

}  // namespace platform
