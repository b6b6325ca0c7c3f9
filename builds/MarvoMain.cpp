/*
 * Runs the program with the legacy edition's description.
 */
#include "builds/LegacyEdition.h"
#include "ui/Program.h"

int main(int argc, char** argv) {
    return ui::Program::Run(argc, argv, builds::LegacyEdition());
}
