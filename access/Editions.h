#pragma once

#include <string_view>

#include "access/EditionRules.h"

namespace control {

// The editions of the family, looked up by the name their users call the program by.
class Editions {
public:
    static const EditionRules& Current();
    static const EditionRules& Legacy();
    // Null for a name that is no edition's program.
    static const EditionRules* ByProgram(std::string_view program);
};

}  // namespace control
