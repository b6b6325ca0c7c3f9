#include <QtTest>

#include "builds/CurrentEdition.h"
#include "builds/LegacyEdition.h"
#include "session/SessionClient.h"
#include "support/FakeDesktop.h"
#include "support/MainWindowHarness.h"
#include "ui/MainDialog.h"

using control::AccessController;
using testing_support::FakeDesktop;
using testing_support::MainWindowHarness;
using ui::MainDialog;

namespace {

constexpr int kStartMilliseconds = 10000;
// More ticks than a loss takes: one answered keep-alive, then three unanswered waits.
constexpr int kTicksToLoss = 20;

// Keep-alives go unanswered until access is lost.
void LoseAccess(MainWindowHarness& harness) {
    for (int tick = 0; tick < kTicksToLoss && harness.window->shownConnected() == 1; ++tick) {
        harness.now += session::SessionClient::kKeepAliveInterval;
        harness.Tick();
    }
    QCOMPARE(harness.window->shownConnected(), 0);
}

}  // namespace

// Runs on a private session bus with a tray host on it (tests/desktop/run-desktop --tray sni),
// so the window hides into the tray.
class NotificationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QTRY_VERIFY_WITH_TIMEOUT(desktop_.Ready(), kStartMilliseconds); }

    void LossWhileHiddenIsNotifiedAndSoIsTheReturn_data() {
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QString>("lost");
        QTest::addColumn<QString>("restored");
        QTest::newRow("client") << false << "Соединение с сервером потеряно."
                                << "Соединение с сервером восстановлено.";
        QTest::newRow("marvo") << true << "The connection to the server is lost."
                               << "The connection to the server is restored.";
    }

    void LossWhileHiddenIsNotifiedAndSoIsTheReturn() {
        QFETCH(bool, legacy);
        QFETCH(QString, lost);
        QFETCH(QString, restored);
        const int before = desktop_.Notifications().size();
        MainWindowHarness harness(legacy ? builds::LegacyEdition() : builds::CurrentEdition(),
                                  {.keepConn = "1"}, {"--stop-after", "1"});
        harness.window->show();
        harness.LogIn(control::Direction::World);
        QVERIFY(harness.window->isHidden());

        LoseAccess(harness);
        // The automatic restart logs in again on the same tick; its access comes next.
        harness.Tick();
        QCOMPARE(harness.window->shownConnected(), 1);
        QTRY_COMPARE(desktop_.Notifications().mid(before), (QStringList{lost, restored}));
        QTest::qWait(kQuietMilliseconds);
        QCOMPARE(desktop_.Notifications().size(), before + 2);
    }

    void NothingIsNotifiedWhenTheWindowShowsItOrTheUserEndedIt() {
        const int before = desktop_.Notifications().size();
        // Each login has one answered keep-alive.
        MainWindowHarness harness(builds::CurrentEdition(), {}, {"--stop-after", "2"});
        MainDialog& window = *harness.window;
        window.show();
        harness.LogIn(control::Direction::World);
        QVERIFY(window.isHidden());
        window.DisconnectFromMenu();
        harness.Tick();
        QCOMPARE(window.shownConnected(), 0);

        window.trayIcon().RestoreWindow();
        harness.LogIn(control::Direction::Local);
        LoseAccess(harness);
        QTest::qWait(kQuietMilliseconds);
        QCOMPARE(desktop_.Notifications().size(), before);
    }

private:
    // Long enough for a notification sent in error to have reached the service.
    static constexpr int kQuietMilliseconds = 300;

    FakeDesktop desktop_;
};

QTEST_MAIN(NotificationTest)
#include "NotificationTest.moc"
