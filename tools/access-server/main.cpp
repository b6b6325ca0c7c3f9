#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/Clock.h"
#include "platform/UdpSocket.h"
#include "tools/access-server/AccessServer.h"
#include "tools/access-server/ServerOptions.h"
#include "tools/common/ToolMain.h"

namespace {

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

// Serves until a stop signal comes.
int Serve(const access_server::ServerOptions& options) {
    InstallStopHandlers();
    auto server = access_server::AccessServer::Open(options, std::cout, platform::SystemClock());
    if (!server) {
        std::cerr << "access-server: cannot listen on " << EndpointText(options.listen) << ": "
                  << std::strerror(errno) << "\n";
        return tools::kExitFailure;
    }
    std::cout << "listening on " << EndpointText(server->LocalEndpoint()) << std::endl;
    server->Run(stopRequested);
    return tools::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    return tools::ToolMain<access_server::ServerOptions>("access-server", argc, argv, Serve);
}
