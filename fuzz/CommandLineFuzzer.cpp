// Arbitrary command lines, words split at zero bytes, for both tools: parsing never fails
// other than by saying why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/access-server/ServerOptions.h"
#include "tools/write-settings/WriteSettingsOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back().push_back(static_cast<char>(data[i]));
        }
    }
    const auto server = access_server::ServerOptions::Parse(arguments);
    const auto writer = write_settings::WriteSettingsOptions::Parse(arguments);
    if ((server.outcome == access_server::ServerOptions::Outcome::Invalid &&
         server.error.empty()) ||
        (writer.outcome == write_settings::WriteSettingsOptions::Outcome::Invalid &&
         writer.error.empty())) {
        __builtin_trap();
    }
    return 0;
}
