/*
 * Runs the program with the current edition's description.
 */
#include "builds/CurrentEdition.h"
#include "ui/Program.h"

int main(int argc, char** argv) {
    return ui::Program::Run(argc, argv, builds::CurrentEdition());
}
