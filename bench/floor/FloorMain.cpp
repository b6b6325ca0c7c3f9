#include <QApplication>

#include "bench/floor/FloorWindow.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    FloorWindow window;
    window.show();
    return QApplication::exec();
}
