#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "builds/CurrentEdition.h"
#include "platform/VolumeSerial.h"
#include "settings/SettingsValues.h"
#include "support/MessageBoxes.h"
#include "support/ScratchDirectory.h"
#include "tools/access-server/AccessServer.h"
#include "ui/MainDialog.h"

using session::SessionClient;
using session::SessionState;
using testing_support::ScratchDirectory;
using testing_support::VisibleMessageBoxes;
using ui::MainDialog;

namespace {

constexpr std::int64_t kStart = 1'700'000'000;
constexpr char kLogin[] = "alice";
constexpr char kPassword[] = "secret";

// What cln.ini holds before the program starts.
struct StoredSettings {
    std::string autoConnect = "0";
    std::string autoConnectRes = "-1";
    std::string keepConn = "0";
    std::string password = kPassword;
};

// A main window in a scratch directory, an access server in the same process and a clock
// that only moves when told.
class Harness {
public:
    explicit Harness(const StoredSettings& stored = {},
                     std::vector<std::string> serverOptions = {}) {
        std::vector<std::string> arguments = {"--account", std::string(kLogin) + ":" + kPassword,
                                              "--listen", "127.0.0.1:0"};
        arguments.insert(arguments.end(), serverOptions.begin(), serverOptions.end());
        server_.emplace(*access_server::AccessServer::Open(
            access_server::ServerOptions::Parse(arguments), log_, [] { return kStart; }));
        WriteSettings(stored);
        window = std::make_unique<MainDialog>(builds::CurrentEdition(), [this] { return now; });
        // The test drives every tick itself.
        window->findChild<QTimer*>()->stop();
    }

    ~Harness() {
        window.reset();
        for (QMessageBox* box : VisibleMessageBoxes()) {
            delete box;
        }
    }

    // Lets the server answer whatever has arrived; true when it handled something.
    bool Serve() {
        bool served = false;
        while (server_->ServeOne(20)) {
            served = true;
        }
        return served;
    }

    // A tick between two chances for the server to answer what has reached it.
    void Tick() {
        Serve();
        QTest::qWait(5);
        window->OnTick();
        Serve();
    }

    // Logs in in the direction of code and lets the first statistics arrive.
    void LogIn(int code) {
        window->ConnectDirection(code);
        Tick();
        QVERIFY(window->session.accessGranted == 1);
        Tick();
        Tick();
        QVERIFY(window->session.state == SessionState::WaitInterval);
    }

    std::string Log() const { return log_.str(); }
    bool Logged(const std::string& words) const { return Log().find(words) != std::string::npos; }

    QPushButton* Button(int id) const { return window->ControlAs<QPushButton>(id); }
    std::vector<bool> Buttons() const {
        return {Button(MainDialog::kLocalButtonId)->isEnabled(),
                Button(MainDialog::kCityButtonId)->isEnabled(),
                Button(MainDialog::kWorldButtonId)->isEnabled()};
    }

    std::uint16_t Port() const { return server_->LocalEndpoint().port; }

    std::int64_t now = kStart;
    std::unique_ptr<MainDialog> window;

private:
    void WriteSettings(const StoredSettings& stored) {
        settings::SettingsValues values;
        values.StartupLoad(settings::Edition::Current, platform::VolumeSerial());
        using Keys = settings::SettingsValues;
        values.store.Set(Keys::kIpKey, "127.0.0.1");
        values.store.Set(Keys::kPortKey, std::to_string(Port()));
        values.store.Set(Keys::kLoginKey, kLogin);
        values.store.Set(Keys::kAutoConnectKey, stored.autoConnect);
        values.store.Set(Keys::kAutoConnectResKey, stored.autoConnectRes);
        values.store.Set(Keys::kKeepConnKey, stored.keepConn);
        values.store.SetScrambled(Keys::kPassKey, stored.password, values.volumeKey,
                                  values.scrambleBuffer);
        values.store.Save();
    }

    ScratchDirectory directory_;
    std::ostringstream log_;
    std::optional<access_server::AccessServer> server_;
};

}  // namespace

class MainDialogTest : public QObject {
    Q_OBJECT

private slots:
    void StartsFromTheStoredLoginWithoutConnecting() {
        Harness harness;
        MainDialog& window = *harness.window;
        QCOMPARE(window.ControlAs<QLineEdit>(MainDialog::kLoginId)->text(), QString(kLogin));
        QCOMPARE(window.ControlAs<QLineEdit>(MainDialog::kPasswordId)->text(), QString(kPassword));
        QCOMPARE(window.ControlAs<QLabel>(MainDialog::kBalanceId)->text(), QString("0.0"));
        QCOMPARE(window.ControlAs<QLabel>(MainDialog::kQuotaId)->text(), QString("0.0"));
        QCOMPARE(window.trayIcon().toolTip(), QString("Internet client"));
        const auto* list = window.ControlAs<QTreeWidget>(MainDialog::kTrafficListId);
        QCOMPARE(list->headerItem()->text(0), QString("Трафик "));
        QCOMPARE(list->headerItem()->text(1), QString("Всего (MB)"));
        QCOMPARE(window.currentMenu()->actions().size(), 4);
        QCOMPARE(window.currentMenu()->actions()[0]->text(), QString("Подключиться"));
        QVERIFY(!harness.Serve());
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, true}));
    }

    void OpensWithoutFocusInAnyControl() {
        Harness harness;
        harness.window->show();
        QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
        QCOMPARE(QApplication::focusWidget(), harness.window.get());
    }

    void ConnectsAtStartInTheStoredDirection_data() {
        QTest::addColumn<QString>("index");
        QTest::addColumn<int>("direction");
        QTest::addColumn<std::vector<bool>>("buttons");
        QTest::newRow("none") << "-1" << 17 << std::vector<bool>{true, true, true};
        QTest::newRow("local") << "0" << 18 << std::vector<bool>{false, true, true};
        QTest::newRow("city") << "1" << 19 << std::vector<bool>{true, false, true};
        QTest::newRow("world") << "2" << 20 << std::vector<bool>{true, true, false};
        QTest::newRow("other") << "7" << 17 << std::vector<bool>{true, true, true};
    }

    void ConnectsAtStartInTheStoredDirection() {
        QFETCH(QString, index);
        QFETCH(int, direction);
        QFETCH(std::vector<bool>, buttons);
        Harness harness({.autoConnect = "1", .autoConnectRes = index.toStdString()});
        QCOMPARE(harness.window->session.direction, direction);
        QCOMPARE(harness.Buttons(), buttons);
        harness.Tick();
        QVERIFY(harness.Logged("in AccessRequest length=32 peer=127.0.0.1"));
        QVERIFY(harness.Logged("direction=" + std::to_string(direction)));
    }

    void DirectionButtonsLogInAndSwitch() {
        Harness harness;
        MainDialog& window = *harness.window;
        QTest::mouseClick(harness.Button(MainDialog::kCityButtonId), Qt::LeftButton);
        QCOMPARE(window.session.state, SessionState::WaitKeyReply);
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, false, true}));
        QVERIFY(ScratchDirectory::Read("cln.ini")->find("Login = alice\r\n") != std::string::npos);
        harness.Tick();
        QCOMPARE(window.shownConnected(), 1);
        harness.Tick();
        harness.Tick();

        // The direction in use: nothing is sent or written.
        ScratchDirectory::Write("cln.ini", "untouched");
        window.ConnectDirection(MainDialog::kDirectionCity);
        QVERIFY(!harness.Serve());
        QCOMPARE(*ScratchDirectory::Read("cln.ini"), std::string("untouched"));

        // Another direction: log out, store, log in again.
        window.ConnectDirection(MainDialog::kDirectionWorld);
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, false}));
        QVERIFY(ScratchDirectory::Read("cln.ini")->find("IP = 127.0.0.1\r\n") != std::string::npos);
        harness.Tick();
        QVERIFY(harness.Logged("in Logout length=24"));
        QVERIFY(harness.Logged("direction=20"));
        QCOMPARE(window.session.accessGranted, 1);
    }

    void DirectionWhileLoggingInReplacesTheDirection() {
        Harness harness;
        harness.window->ConnectDirection(MainDialog::kDirectionLocal);
        harness.window->ConnectDirection(MainDialog::kDirectionWorld);
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, false}));
        harness.Tick();
        QVERIFY(harness.Logged("direction=20"));
        QVERIFY(!harness.Logged("direction=18"));
    }

    void DisconnectButtonActsOnlyWithAccess() {
        Harness harness;
        MainDialog& window = *harness.window;
        window.ConnectDirection(MainDialog::kDirectionLocal);
        QTest::mouseClick(harness.Button(MainDialog::kDisconnectButtonId), Qt::LeftButton);
        QCOMPARE(harness.Buttons(), (std::vector<bool>{false, true, true}));
        QCOMPARE(window.session.state, SessionState::WaitKeyReply);

        harness.Tick();
        harness.Tick();
        QTest::mouseClick(harness.Button(MainDialog::kDisconnectButtonId), Qt::LeftButton);
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, true}));
        harness.Serve();
        QVERIFY(harness.Logged("in Logout length=24"));
        harness.Tick();
        QCOMPARE(window.shownConnected(), 0);
        QCOMPARE(window.currentMenu()->actions()[0]->text(), QString("Подключиться"));
    }

    void MenuConnectsInTheLastDirectionAndDisconnects() {
        Harness harness;
        MainDialog& window = *harness.window;
        harness.LogIn(MainDialog::kDirectionWorld);
        QCOMPARE(window.currentMenu()->actions()[0]->text(), QString("Отключиться"));
        window.OnMenuCommand(MainDialog::kDisconnectCommand);
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, true}));
        QCOMPARE(window.session.state, SessionState::Idle);

        ScratchDirectory::Write("cln.ini", "");
        window.OnMenuCommand(MainDialog::kConnectCommand);
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, false}));
        QVERIFY(ScratchDirectory::Read("cln.ini")->find("Login = alice") != std::string::npos);

        // Before the key reply is read access is not granted: the menu sends nothing, and the
        // login goes on.
        window.DisconnectFromMenu();
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, true}));
        harness.Tick();
        QCOMPARE(window.session.accessGranted, 1);
    }

    void CloseWhileConnectedLogsOut() {
        Harness harness;
        harness.LogIn(MainDialog::kDirectionLocal);
        QSignalSpy closed(harness.window.get(), &MainDialog::closed);
        harness.window->close();
        QCOMPARE(closed.size(), 1);
        QVERIFY(!harness.window->trayIcon().isVisible());
        harness.Serve();
        QVERIFY(harness.Logged("in Logout length=24"));
    }

    void EnterAndEscapeDoNothing() {
        Harness harness;
        QSignalSpy closed(harness.window.get(), &MainDialog::closed);
        harness.window->show();
        QTest::keyClick(harness.window.get(), Qt::Key_Escape);
        QTest::keyClick(harness.window.get(), Qt::Key_Return);
        QVERIFY(harness.window->isVisible());
        QCOMPARE(closed.size(), 0);
    }

    void ErrorBoxesKeepButtonsUntilClosed_data() {
        QTest::addColumn<std::string>("password");
        QTest::addColumn<QStringList>("serverOptions");
        QTest::addColumn<std::int64_t>("wait");
        QTest::addColumn<QString>("text");
        QTest::newRow("silent") << std::string(kPassword) << QStringList{"--silent"}
                                << std::int64_t{4} << "Сервер не отвечает.";
        QTest::newRow("wrong password") << std::string("wrong") << QStringList{} << std::int64_t{0}
                                        << "Неверный пароль (логин)";
    }

    void ErrorBoxesKeepButtonsUntilClosed() {
        QFETCH(std::string, password);
        QFETCH(QStringList, serverOptions);
        QFETCH(std::int64_t, wait);
        QFETCH(QString, text);
        std::vector<std::string> options;
        for (const QString& option : serverOptions) {
            options.push_back(option.toStdString());
        }
        Harness harness({.password = password}, options);
        harness.window->ConnectDirection(MainDialog::kDirectionCity);
        harness.now += wait;
        harness.Tick();
        const QList<QMessageBox*> boxes = VisibleMessageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->windowTitle(), QString("Error"));
        QCOMPARE(boxes[0]->text(), text);
        QCOMPARE(boxes[0]->icon(), QMessageBox::Critical);
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, false, true}));
        boxes[0]->button(QMessageBox::Ok)->click();
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, true}));
    }

    void ShowsFiguresAndTrafficRows() {
        Harness harness({}, {"--balance", "-500", "--quota", "0", "--class", "7::1572864",
                             "--class", "8:Zero:0", "--class", "9:World:5242880"});
        harness.LogIn(MainDialog::kDirectionLocal);
        harness.Tick();
        MainDialog& window = *harness.window;
        QCOMPARE(window.ControlAs<QLabel>(MainDialog::kBalanceId)->text(), QString("-0.500"));
        QCOMPARE(window.ControlAs<QLabel>(MainDialog::kQuotaId)->text(), QString("0.00 (M)"));
        const auto* list = window.ControlAs<QTreeWidget>(MainDialog::kTrafficListId);
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(0)->text(0), QString("traffic 7"));
        QCOMPARE(list->topLevelItem(0)->text(1), QString("1.50"));
        QCOMPARE(list->topLevelItem(1)->text(0), QString("World"));
        QCOMPARE(list->topLevelItem(1)->text(1), QString("5.00"));
    }

    void FaceFollowsAccessOnTheTickThatSeesIt() {
        Harness harness({}, {"--stop-after", "1"});
        MainDialog& window = *harness.window;
        window.show();
        window.ConnectDirection(MainDialog::kDirectionWorld);
        harness.Tick();
        QCOMPARE(window.session.accessGranted, 1);
        QCOMPARE(window.shownConnected(), 1);
        QVERIFY(window.ControlAs<QLineEdit>(MainDialog::kLoginId)->isReadOnly());
        QCOMPARE(window.setup.values.sessionLocked, 1);
        QCOMPARE(window.currentMenu()->actions()[0]->data().toInt(),
                 MainDialog::kDisconnectCommand);
        // Without a system tray the window is never hidden where it could not come back.
        QVERIFY(window.isVisible());

        // The one answered keep-alive, then three waits in vain.
        for (int tick = 0; tick < 20 && window.session.accessGranted == 1; ++tick) {
            harness.now += SessionClient::kKeepAliveInterval;
            harness.Tick();
        }
        QCOMPARE(window.session.accessGranted, 0);
        QCOMPARE(window.shownConnected(), 0);
        QVERIFY(!window.ControlAs<QLineEdit>(MainDialog::kLoginId)->isReadOnly());
        QCOMPARE(window.setup.values.sessionLocked, 0);
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, true}));
        QCOMPARE(VisibleMessageBoxes().size(), 0);
    }

    void KeepConnRestartsAfterMoreThanThirtySeconds() {
        Harness harness({.keepConn = "1"});
        harness.now += MainDialog::kRetryDelay;
        harness.Tick();
        QVERIFY(!harness.Serve());
        harness.now += 1;
        harness.Tick();
        QCOMPARE(harness.window->session.state, SessionState::WaitKeyReply);
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, true}));
    }

    void MessageIsShownOnceWhileItsBoxStaysOpen() {
        Harness harness({}, {"--message", "Maintenance tonight"});
        harness.LogIn(MainDialog::kDirectionLocal);
        harness.Tick();
        harness.Tick();
        harness.Tick();
        const QList<QMessageBox*> boxes = VisibleMessageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->windowTitle(), QString("Internet access: Message"));
        QVERIFY(boxes[0]->text().endsWith("Maintenance tonight\r\n"));
    }
};

QTEST_MAIN(MainDialogTest)
#include "MainDialogTest.moc"
