#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/TextOut.h"

namespace tools {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The start every tool shares: reads the command line into Options, answers --help with the
// usage, --version with the project's version and a bad command line with the reason and the
// usage, and otherwise returns what run makes of the options.
template <typename Options, typename Run>
int ToolMain(const char* name, int argc, char** argv, Run run) {
    const Options options = Options::Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (options.outcome == Options::Outcome::Help) {
        TextOut(stdout) << Options::Usage();
        return kExitSuccess;
    }
    if (options.outcome == Options::Outcome::Version) {
        TextOut(stdout).Line(std::string(name) + " " + ACCESS_VERSION);
        return kExitSuccess;
    }
    if (options.outcome == Options::Outcome::Invalid) {
        TextOut(stderr) << name << ": " << options.error << "\n" << Options::Usage();
        return kExitUsage;
    }
    return run(options);
}

}  // namespace tools
