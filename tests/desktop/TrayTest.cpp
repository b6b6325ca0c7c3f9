#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QtTest>

#include "builds/CurrentEdition.h"
#include "support/MainWindowHarness.h"
#include "ui/MainDialog.h"
#include "ui/UiResources.h"

using testing_support::MainWindowHarness;
using ui::MainDialog;

namespace {

constexpr int kTrayImageSize = 16;
constexpr int kToolMilliseconds = 5000;
constexpr int kOpaque = 255;

// Moves the real pointer and clicks through the X server, as a user would.
void Xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start("xdotool", arguments);
    QVERIFY2(tool.waitForFinished(kToolMilliseconds), "xdotool did not finish");
    QCOMPARE(tool.exitCode(), 0);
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

// What the screen shows where the tray icon is: every opaque pixel of image id, wherever the
// tray placed the image inside the icon's area.
bool TrayShows(const QSystemTrayIcon& icon, int id) {
    const QRect area = icon.geometry();
    if (area.width() < kTrayImageSize || area.height() < kTrayImageSize) {
        return false;
    }
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    const QImage image = ui::UiResources::Icon(id)
                             .pixmap(kTrayImageSize)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    for (int top = 0; top + image.height() <= shown.height(); ++top) {
        for (int left = 0; left + image.width() <= shown.width(); ++left) {
            if (OpaquePixelsMatch(shown, image, left, top)) {
                return true;
            }
        }
    }
    return false;
}

// The current edition's window with a real system tray.
class Harness : public MainWindowHarness {
public:
    Harness() : MainWindowHarness(builds::CurrentEdition()) {}
};

}  // namespace

// Runs on a virtual X display with trayer as the system tray (tests/desktop/run-with-tray).
class TrayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QSystemTrayIcon::isSystemTrayAvailable()); }

    void IconFollowsTheLoginAndOffersTheConnectedMenu() {
        Harness harness;
        MainDialog& window = *harness.window;
        QVERIFY(window.trayIcon().isVisible());
        QTRY_VERIFY(TrayShows(window.trayIcon(), MainDialog::kNotConnectedIcon));

        harness.LogIn(MainDialog::kDirectionWorld);
        QTRY_VERIFY(TrayShows(window.trayIcon(), MainDialog::kConnectedIcon));
        QVERIFY(!TrayShows(window.trayIcon(), MainDialog::kNotConnectedIcon));

        ClickTrayIcon(window.trayIcon(), {"click", "3"});
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QCOMPARE(QApplication::activePopupWidget(), window.currentMenu());
        const QList<QAction*> actions = window.currentMenu()->actions();
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0]->text(), QString("Отключиться"));
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->text(), QString("Развернуть"));
        QCOMPARE(actions[3]->text(), QString("Выход"));
        window.currentMenu()->close();
        QCOMPARE(window.session.accessGranted, 1);
    }

    void HidesAtTheFirstGrantedAccessOnly() {
        Harness harness;
        MainDialog& window = *harness.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        harness.LogIn(MainDialog::kDirectionWorld);
        QVERIFY(!window.isVisible());

        window.RestoreWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.OnDisconnectButton();
        harness.Tick();
        QCOMPARE(window.shownConnected(), 0);
        harness.LogIn(MainDialog::kDirectionLocal);
        QCOMPARE(window.shownConnected(), 1);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }

    void MinimisingHidesAndDoubleClickRestores() {
        Harness harness;
        MainDialog& window = *harness.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(TrayShows(window.trayIcon(), MainDialog::kNotConnectedIcon));

        window.showMinimized();
        QTRY_VERIFY(!window.isVisible());

        ClickTrayIcon(window.trayIcon(), {"click", "--repeat", "2", "--delay", "100", "1"});
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.isMinimized());
    }
};

QTEST_MAIN(TrayTest)
#include "TrayTest.moc"
