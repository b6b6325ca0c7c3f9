#pragma once

#include "access/EditionRules.h"

namespace builds {

// What every front end of the current edition follows: its settings keys, its directions.
control::EditionRules CurrentRules();

}  // namespace builds
