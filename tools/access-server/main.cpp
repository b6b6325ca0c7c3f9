#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/UdpSocket.h"
#include "tools/access-server/AccessServer.h"
#include "tools/access-server/ServerOptions.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitCannotListen = 1;

volatile std::sig_atomic_t stopRequested = 0;

void OnStopSignal(int) {
    stopRequested = 1;
}

// Without SA_RESTART the server's readiness wait returns at once when a signal arrives.
void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

std::string EndpointText(const platform::UdpSocket::Endpoint& endpoint) {
    return platform::UdpSocket::AddressToText(endpoint.address) + ":" +
           std::to_string(endpoint.port);
}

}  // namespace

int main(int argc, char** argv) {
    using access_server::ServerOptions;
    const ServerOptions options =
        ServerOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (options.outcome == ServerOptions::Outcome::Help) {
        std::cout << ServerOptions::Usage() << std::flush;
        return 0;
    }
    if (options.outcome == ServerOptions::Outcome::Invalid) {
        std::cerr << "access-server: " << options.error << "\n" << ServerOptions::Usage();
        return kExitUsage;
    }
    InstallStopHandlers();
    auto server = access_server::AccessServer::Open(options, std::cout, platform::SystemClock());
    if (!server) {
        std::cerr << "access-server: cannot listen on " << EndpointText(options.listen) << ": "
                  << std::strerror(errno) << "\n";
        return kExitCannotListen;
    }
    std::cout << "listening on " << EndpointText(server->LocalEndpoint()) << std::endl;
    server->Run(stopRequested);
    return 0;
}
