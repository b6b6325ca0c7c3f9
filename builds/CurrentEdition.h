#pragma once

#include "ui/EditionDescription.h"

namespace builds {

// The current edition, `client`: Russian texts and the three direction buttons.
ui::EditionDescription CurrentEdition();

}  // namespace builds
