#include "ServerProcess.h"

#include <charconv>
#include <string_view>

namespace e2e {

namespace {

constexpr std::string_view kListeningPrefix = "listening on 127.0.0.1:";

}  // namespace

ServerProcess::Finished ServerProcess::RunToEnd(const std::vector<std::string>& arguments) {
    return ChildProcess::RunToEnd({.program = ACCESS_SERVER_PATH, .arguments = arguments});
}

ServerProcess::ServerProcess(const std::vector<std::string>& arguments)
    : ChildProcess({.program = ACCESS_SERVER_PATH, .arguments = arguments}) {
    // The announcement is the server's first line; a server that failed to start writes none.
    const auto first = WaitForLine({});
    if (!first || !first->starts_with(kListeningPrefix)) {
        return;
    }
    const char* begin = first->data() + kListeningPrefix.size();
    if (std::from_chars(begin, first->data() + first->size(), port_).ec != std::errc{}) {
        port_ = 0;
    }
}

}  // namespace e2e
