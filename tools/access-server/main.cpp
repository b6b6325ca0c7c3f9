/*
 * Entry point of the access server. ToolMain receives Serve as its action; Serve opens the server
 * on standard output with the system clock, announces the bound endpoint and serves until a stop
 * signal comes.
 */
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/Clock.h"
#include "platform/StopSignalSet.h"
#include "platform/UdpSocket.h"
#include "tools/access-server/AccessServer.h"
#include "tools/access-server/ServerOptions.h"
#include "tools/common/ToolMain.h"

namespace {

std::string EndpointText(const platform::UdpSocket::Endpoint& endpoint) {
    return platform::UdpSocket::AddressToText(endpoint.address) + ":" +
           std::to_string(endpoint.port);
}

// Serves until a stop signal comes.
int Serve(const access_server::ServerOptions& options) {
    platform::StopSignalSet stopSignals;
    auto server = access_server::AccessServer::Open(options, std::cout, platform::SystemClock());
    if (!server) {
        // errno still holds the reason the socket could not be opened or bound.
        std::cerr << "access-server: cannot listen on " << EndpointText(options.listen) << ": "
                  << std::strerror(errno) << "\n";
        return tools::kExitFailure;
    }
    // std::endl flushes, so this line, with the real port when port 0 was asked for, is visible at
    // once.
    std::cout << "listening on " << EndpointText(server->LocalEndpoint()) << std::endl;
    server->Run(stopSignals);
    return tools::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    return tools::ToolMain<access_server::ServerOptions>("access-server", argc, argv, Serve);
}
