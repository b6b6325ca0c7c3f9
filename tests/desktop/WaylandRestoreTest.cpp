#include <QProcess>
#include <QWindow>
#include <QtTest>

#include "builds/CurrentEdition.h"
#include "support/FakeDesktop.h"
#include "support/MainWindowHarness.h"
#include "ui/MainDialog.h"

using testing_support::FakeDesktop;
using testing_support::MainWindowHarness;
using ui::MainDialog;

namespace {

constexpr int kStartMilliseconds = 10000;
constexpr int kToolMilliseconds = 5000;

// Whether the compositor has a view of a top-level window with that caption, as its scene
// graph says: on Wayland only the compositor knows what is on screen.
bool ShownByCompositor(const QString& caption) {
    QProcess tool;
    tool.start("timeout", {"2", "weston-debug", "scene-graph"});
    tool.waitForFinished(kToolMilliseconds);
    return QString::fromUtf8(tool.readAllStandardOutput())
        .contains(QString("top-level window '%1'").arg(caption));
}

}  // namespace

// Runs in a headless weston with a tray host on the session bus (tests/desktop/run-wayland).
class WaylandRestoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QTRY_VERIFY_WITH_TIMEOUT(desktop_.Ready(), kStartMilliseconds); }

    // A compositor minimises a window from its own title bar or task bar and never tells the
    // program: the program still holds the window for shown. The tray's restore brings it back
    // all the same.
    void WindowMinimisedByTheCompositorComesBack() {
        MainWindowHarness harness(builds::CurrentEdition());
        MainDialog& window = *harness.window;
        const QString caption = window.windowTitle();
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(ShownByCompositor(caption), kStartMilliseconds);
        QTRY_VERIFY_WITH_TIMEOUT(window.trayIcon().IsAvailable(), kStartMilliseconds);

        // What the compositor does, asked for past the widget so that the program hears nothing.
        window.windowHandle()->setWindowStates(Qt::WindowMinimized);
        QTRY_VERIFY_WITH_TIMEOUT(!ShownByCompositor(caption), kStartMilliseconds);
        QVERIFY(window.isVisible());

        window.trayIcon().RestoreWindow();
        QTRY_VERIFY_WITH_TIMEOUT(ShownByCompositor(caption), kStartMilliseconds);
        QVERIFY(window.isVisible());
    }

private:
    FakeDesktop desktop_;
};

QTEST_MAIN(WaylandRestoreTest)
#include "WaylandRestoreTest.moc"
