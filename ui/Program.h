#pragma once

#include "ui/EditionDescription.h"

namespace ui {

// One run of an edition: the application object, the main window and the event loop.
class Program {
public:
    // The exit status of the process.
    static int Run(int argc, char** argv, const EditionDescription& edition);
};

}  // namespace ui
