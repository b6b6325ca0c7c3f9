#include <QApplication>

#include <string_view>

#include "bench/floor/FloorWindow.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // --traffic: as a logged-in client on a line in use.
    FloorWindow window(argc > 1 && std::string_view(argv[1]) == "--traffic");
    window.show();
    return QApplication::exec();
}
