#pragma once

#include <optional>
#include <string>
#include <vector>

#include "access/Directions.h"
#include "access/EditionRules.h"

namespace access_session {

// The command line of access-session, the session without a window. Parsing never exits: it
// says what to do and, for a bad command line, why.
class SessionOptions {
public:
    enum class Outcome { Run, Help, Version, Invalid };

    // Reads the arguments that follow the program name.
    static SessionOptions Parse(const std::vector<std::string>& arguments);
    static std::string Usage();

    Outcome outcome = Outcome::Run;
    std::string error;  // for Outcome::Invalid

    // The folder that holds cln.ini and history.ini.
    std::string directory = ".";
    // Whose settings are read, and how the access request looks.
    control::EditionRules edition;
    // The direction to log in with; none: the stored one.
    std::optional<control::Direction> direction;
    // Log in, report the first statistics, log out.
    bool once = false;
    bool json = false;
    // Check the settings and end, without logging in.
    bool check = false;
    // Print the status of the folder's session, as the program that runs it publishes it;
    // with watch, again at each change until a stop signal.
    bool status = false;
    bool watch = false;
    // Every layer's trace lines on the standard error.
    bool verbose = false;
};

}  // namespace access_session
