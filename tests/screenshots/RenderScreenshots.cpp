// Renders each edition's main window (logged in, with traffic rows), setup dialog, pager and
// tray menu into PNG files, for the documentation. Usage: render-screenshots OUTPUT_DIRECTORY
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "builds/CurrentEdition.h"
#include "builds/LegacyEdition.h"
#include "support/MainWindowHarness.h"
#include "support/MessageBoxes.h"

namespace {

constexpr int kMenuPlace = 100;
constexpr int kMenuMilliseconds = 200;

// The operator's figures the pictures show. Class names are Windows-1251 bytes.
std::vector<std::string> ServerOptions(bool russian) {
    return {"--balance", "152500",
            "--quota",   "1073741824",
            "--class",   russian ? "1:Локальный:15728640" : "1:Local:15728640",
            "--class",   russian ? "2:Город:5242880" : "2:City:5242880",
            "--class",   "3:World:104857600",
            "--message", "Maintenance tonight from 2 to 3 a.m."};
}

bool Save(QWidget& widget, const QDir& directory, const QString& name) {
    const QString path = directory.filePath(name);
    const bool saved = widget.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// Opens a modal dialog, photographs it once it is on screen, and closes it.
bool SaveModal(QDialog& dialog, const std::function<void()>& open, const QDir& directory,
               const QString& name) {
    bool saved = false;
    QTimer::singleShot(200, &dialog, [&] {
        saved = Save(dialog, directory, name);
        dialog.reject();
    });
    open();
    return saved;
}

bool Render(const ui::EditionDescription& edition, const QString& prefix, const QDir& directory) {
    testing_support::MainWindowHarness harness(edition, {},
                                               ServerOptions(edition.rules.hasDirections));
    ui::MainDialog& window = *harness.window;
    window.show();
    harness.LogIn(control::Direction::World);
    harness.Tick();
    for (QMessageBox* box : testing_support::VisibleMessageBoxes()) {
        box->accept();
    }
    QApplication::processEvents();
    bool saved = Save(window, directory, prefix + "-main.png");
    saved = SaveModal(
                window.setup(), [&] { window.setup().DoModal(&window); }, directory,
                prefix + "-setup.png") &&
            saved;
    saved =
        SaveModal(
            window.pager(), [&] { window.pager().DoModal(); }, directory, prefix + "-pager.png") &&
        saved;
    // The tray's menu of the connected face, as it opens at the tray icon.
    QMenu* menu = window.currentMenu();
    menu->popup(QPoint(kMenuPlace, kMenuPlace));
    QTest::qWait(kMenuMilliseconds);
    saved = Save(*menu, directory, prefix + "-tray-menu.png") && saved;
    menu->close();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render-screenshots OUTPUT_DIRECTORY\n");
        return 2;
    }
    const QDir directory(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1])));
    if (!directory.exists()) {
        std::fprintf(stderr, "render-screenshots: %s does not exist\n", argv[1]);
        return 2;
    }
    const bool current = Render(builds::CurrentEdition(), "client", directory);
    const bool legacy = Render(builds::LegacyEdition(), "marvo", directory);
    return current && legacy ? 0 : 1;
}
