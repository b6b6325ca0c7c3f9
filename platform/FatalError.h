#pragma once

#include <string_view>

namespace platform {

// Ends the process with status 1 after one line on standard error. Reserved for failures
// of the socket layer, after which the client cannot do anything useful.
[[noreturn]] void ExitOnFatalError(std::string_view what);

}  // namespace platform
