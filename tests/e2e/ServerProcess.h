#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace e2e {

// The access-server program as a child process; it knows the port the server announced.
class ServerProcess : public ChildProcess {
public:
    // Runs the server with the arguments until it ends by itself.
    static Finished RunToEnd(const std::vector<std::string>& arguments);

    // Starts the server; Port() stays 0 unless its first line announced where it listens.
    explicit ServerProcess(const std::vector<std::string>& arguments);

    std::uint16_t Port() const { return port_; }

private:
    std::uint16_t port_ = 0;
};

}  // namespace e2e
