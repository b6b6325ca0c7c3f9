#pragma once

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "support/ScratchDirectory.h"
#include "support/TestAccount.h"
#include "tools/access-server/AccessServer.h"

namespace testing_support {

inline constexpr std::int64_t kStart = 1'700'000'000;

// What cln.ini holds before the program starts, as the current edition writes it.
struct StoredSettings {
    std::string autoConnect = "0";
    std::string autoConnectRes = "-1";
    std::string keepConn = "0";
    std::string password = kPassword;
};

// A scratch directory whose cln.ini logs in to an access server in the same process, and a
// clock that only moves when told. The server answers only when the test lets it.
class ServedDirectory {
public:
    explicit ServedDirectory(const StoredSettings& stored = {},
                             const std::vector<std::string>& serverOptions = {});

    // Lets the server answer whatever has arrived; true when it handled something.
    bool Serve();

    std::string Log() const { return log_.str(); }
    bool Logged(const std::string& words) const { return Log().find(words) != std::string::npos; }
    // The directory's clock: the test's own time.
    platform::Clock Clock() {
        return [this] { return now; };
    }

    std::int64_t now = kStart;

private:
    void WriteSettings(const StoredSettings& stored);

    ScratchDirectory directory_;
    std::ostringstream log_;
    std::optional<access_server::AccessServer> server_;
};

}  // namespace testing_support
