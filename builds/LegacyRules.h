#pragma once

#include "access/EditionRules.h"

namespace builds {

// What every front end of the legacy edition follows: no directions, English failures.
control::EditionRules LegacyRules();

}  // namespace builds
