#pragma once

#include "ui/EditionDescription.h"

namespace builds {

// The legacy edition, `marvo`: English texts, one connect button, no directions.
ui::EditionDescription LegacyEdition();

}  // namespace builds
