/*
 * Prints what through %.*s, because a string_view need not end in a zero byte.
 */
#include "platform/FatalError.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void ExitOnFatalError(std::string_view what) {
    std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::exit(1);
}

}  // namespace platform
