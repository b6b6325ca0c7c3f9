#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>

#include "builds/CurrentEdition.h"
#include "support/MainWindowHarness.h"
#include "support/MessageBoxes.h"
#include "ui/MainDialog.h"
#include "ui/ResourceIconEngine.h"
#include "ui/UiResources.h"

using control::AccessController;
using testing_support::MainWindowHarness;
using ui::MainDialog;

namespace {

constexpr int kToolMilliseconds = 5000;
constexpr int kOpaque = 255;
constexpr int kPaintProbeStep = 8;
// Long enough for a window manager to have acted on whatever the program asked of it.
constexpr int kSettleMilliseconds = 300;

// Moves the real pointer and clicks through the X server, as a user would.
void Xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start("xdotool", arguments);
    QVERIFY2(tool.waitForFinished(kToolMilliseconds), "xdotool did not finish");
    QCOMPARE(tool.exitCode(), 0);
}

QString Tool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(kToolMilliseconds);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// What the X server says of the window, not what Qt believes: mapped on screen, or withdrawn
// (unmapped, and no window manager keeps it as a normal or minimised window).
bool IsMapped(const QWidget& window) {
    return Tool("xwininfo", {"-id", QString::number(window.winId())})
        .contains("Map State: IsViewable");
}

bool WindowManagerRuns() {
    return Tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
}

bool IsWithdrawn(const QWidget& window) {
    const QString state = Tool("xprop", {"-id", QString::number(window.winId()), "WM_STATE"});
    return !IsMapped(window) && !state.contains("Normal") && !state.contains("Iconic");
}

// A window mapped before it painted shows black.
bool IsPainted(const QWidget& window) {
    const QImage shown =
        QGuiApplication::primaryScreen()
            ->grabWindow(0, window.x(), window.y(), window.width(), window.height())
            .toImage();
    for (int y = 0; y < shown.height(); y += kPaintProbeStep) {
        for (int x = 0; x < shown.width(); x += kPaintProbeStep) {
            if (qGray(shown.pixel(x, y)) != 0) {
                return true;
            }
        }
    }
    return false;
}

bool IsShownPainted(const QWidget& window) {
    return IsMapped(window) && IsPainted(window);
}

// A left click into the middle of a control of the window, through the X server.
void ClickControl(const MainDialog& window, int id) {
    const QPoint centre = window.mapToGlobal(window.Control(id)->geometry().center());
    Xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
}

void ClickTrayIcon(const QSystemTrayIcon& icon, const QStringList& click) {
    const QPoint centre = icon.geometry().center();
    Xdotool(QStringList{"mousemove", QString::number(centre.x()), QString::number(centre.y())} +
            click);
}

bool OpaquePixelsMatch(const QImage& shown, const QImage& image, int left, int top) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == kOpaque && shown.pixel(left + x, top + y) != pixel) {
                return false;
            }
        }
    }
    return true;
}

// What the screen shows where the tray icon is: every opaque pixel of image id at one of its
// sizes, wherever the tray placed the image inside the icon's area.
bool TrayShows(const QSystemTrayIcon& icon, int id) {
    const QRect area = icon.geometry();
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    // The tray draws whichever of the icon's sizes fits its place best.
    for (const int size : ui::UiResources::kIconSizes) {
        const QImage image = ui::ResourceIconEngine::Icon(id)
                                 .pixmap(QSize(size, size), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        for (int top = 0; top + image.height() <= shown.height(); ++top) {
            for (int left = 0; left + image.width() <= shown.width(); ++left) {
                if (OpaquePixelsMatch(shown, image, left, top)) {
                    return true;
                }
            }
        }
    }
    return false;
}

const QSystemTrayIcon& Icon(MainDialog& window) {
    return *window.trayIcon().systemTrayIcon();
}

// The current edition's window with a real system tray.
class Harness : public MainWindowHarness {
public:
    Harness() : MainWindowHarness(builds::CurrentEdition()) {}
};

}  // namespace

// Runs on a virtual X display with trayer as the system tray (tests/desktop/run-desktop), under
// each window manager and none.
class TrayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QSystemTrayIcon::isSystemTrayAvailable()); }

    void IconFollowsTheLoginAndOffersTheConnectedMenu() {
        Harness harness;
        MainDialog& window = *harness.window;
        QVERIFY(Icon(window).isVisible());
        QTRY_VERIFY(TrayShows(Icon(window), MainDialog::kNotConnectedIcon));

        harness.LogIn(control::Direction::World);
        QTRY_VERIFY(TrayShows(Icon(window), MainDialog::kConnectedIcon));
        QVERIFY(!TrayShows(Icon(window), MainDialog::kNotConnectedIcon));

        ClickTrayIcon(Icon(window), {"click", "3"});
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QCOMPARE(QApplication::activePopupWidget(), window.currentMenu());
        const QList<QAction*> actions = window.currentMenu()->actions();
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0]->text(), QString("Отключиться"));
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->text(), QString("Развернуть"));
        QCOMPARE(actions[3]->text(), QString("Выход"));
        window.currentMenu()->close();
        QVERIFY(window.controller().connected());
    }

    void HidesAtTheFirstGrantedAccessOnly() {
        Harness harness;
        MainDialog& window = *harness.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTRY_VERIFY(IsShownPainted(window));

        harness.LogIn(control::Direction::World);
        QTRY_VERIFY(IsWithdrawn(window));
        // And it stays so, whatever the window manager does with it afterwards.
        QTest::qWait(kSettleMilliseconds);
        QVERIFY(IsWithdrawn(window));

        window.trayIcon().RestoreWindow();
        QTRY_VERIFY(IsShownPainted(window));
        window.OnDisconnectButton();
        harness.Tick();
        QCOMPARE(window.shownConnected(), 0);
        harness.LogIn(control::Direction::Local);
        QCOMPARE(window.shownConnected(), 1);
        QTest::qWait(kSettleMilliseconds);
        QVERIFY(IsShownPainted(window));
    }

    void AMessageBoxLeavesTheTrayAndTheWindowUsable() {
        MainWindowHarness harness(builds::CurrentEdition(), {},
                                  {"--message", "Maintenance tonight"});
        MainDialog& window = *harness.window;
        window.show();
        QTRY_VERIFY(IsShownPainted(window));
        harness.LogIn(control::Direction::World);
        QTRY_VERIFY(IsWithdrawn(window));
        QTRY_COMPARE(testing_support::VisibleMessageBoxes().size(), 1);

        ClickTrayIcon(Icon(window), {"click", "--repeat", "2", "--delay", "100", "1"});
        QTRY_VERIFY(IsShownPainted(window));
        QTest::qWait(kSettleMilliseconds);
        ClickControl(window, MainDialog::kLocalButtonId);
        QTRY_COMPARE(window.controller().direction(), control::Direction::Local);
        QCOMPARE(testing_support::VisibleMessageBoxes().size(), 1);
    }

    void TheTrayMenuOpensWhileTheSetupDialogIsOpen() {
        Harness harness;
        MainDialog& window = *harness.window;
        window.show();
        QTRY_VERIFY(IsShownPainted(window));
        QTRY_VERIFY(TrayShows(Icon(window), MainDialog::kNotConnectedIcon));
        bool menuOpened = false;
        QTimer::singleShot(0, &window, [&] {
            QTRY_VERIFY(window.setup().isVisible());
            ClickTrayIcon(Icon(window), {"click", "3"});
            QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
            menuOpened = QApplication::activePopupWidget() == window.currentMenu();
            window.currentMenu()->close();
            window.setup().reject();
        });
        window.OnSettingsButton();
        QVERIFY(menuOpened);
    }

    void MinimisingHidesAndDoubleClickRestores() {
        Harness harness;
        MainDialog& window = *harness.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(TrayShows(Icon(window), MainDialog::kNotConnectedIcon));

        QTRY_VERIFY(IsShownPainted(window));

        if (!WindowManagerRuns()) {
            QSKIP("only a window manager minimises a window");
        }
        for (int round = 0; round < 2; ++round) {
            // As the user does it, once the window manager has settled the window: its own
            // minimise, which it then reports.
            QTest::qWait(kSettleMilliseconds);
            Xdotool({"windowminimize", QString::number(window.winId())});
            QTRY_VERIFY(IsWithdrawn(window));
            QTest::qWait(kSettleMilliseconds);
            QVERIFY(IsWithdrawn(window));

            ClickTrayIcon(Icon(window), {"click", "--repeat", "2", "--delay", "100", "1"});
            QTRY_VERIFY(IsShownPainted(window));
            QVERIFY(!window.isMinimized());
        }
    }
};

QTEST_MAIN(TrayTest)
#include "TrayTest.moc"
