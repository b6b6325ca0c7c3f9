// Arbitrary command lines, words split at zero bytes, for every tool: parsing never fails
// other than by saying why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/access-server/ServerOptions.h"
#include "tools/access-session/SessionOptions.h"
#include "tools/write-settings/WriteSettingsOptions.h"

namespace {

// Parses with one tool's options. An Invalid outcome without error text traps, so the fuzzer
// reports a rejection that gives no reason.
template <typename Options>
void ParseOrSayWhy(const std::vector<std::string>& arguments) {
    const Options options = Options::Parse(arguments);
    if (options.outcome == Options::Outcome::Invalid && options.error.empty()) {
        __builtin_trap();
    }
}

}  // namespace

// The list starts with one empty word, and each zero byte opens a new one: "a\0b" gives {"a",
// "b"}, and empty input gives {""}.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back().push_back(static_cast<char>(data[i]));
        }
    }
    // The same words go to all three parsers in turn.
    ParseOrSayWhy<access_server::ServerOptions>(arguments);
    ParseOrSayWhy<write_settings::WriteSettingsOptions>(arguments);
    ParseOrSayWhy<access_session::SessionOptions>(arguments);
    return 0;
}
