#pragma once

#include <string>
#include <vector>

namespace ui {

// The windows' command line, read before the display or any file is touched. They take no
// options of their own but --help (-h) and --version; Qt's display options pass on to Qt.
class CommandLine {
public:
    enum class Outcome { Run, Help, Version, Invalid };

    // Reads the arguments that follow the program name.
    static CommandLine Parse(const std::vector<std::string>& arguments);
    static std::string Usage(const std::string& program);

    Outcome outcome = Outcome::Run;
    std::string error;  // for Outcome::Invalid
    // Whether Qt's options name the platform or the X display to use.
    bool namesDisplay = false;
};

}  // namespace ui
