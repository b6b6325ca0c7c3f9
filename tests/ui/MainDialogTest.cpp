/*
 * Qt Test cases for the main window of the current edition: start-up texts, direction buttons,
 * menu commands, error and operator boxes, the state lamp, figures, traffic rows, header height,
 * and losing access. Each case builds a Harness that writes cln.ini and runs an access server. The
 * test's time moves only through harness.now; Tick steps the window and Serve lets the server
 * answer. The tests read Buttons() as the Local, City and World buttons in that order, with false
 * for the direction in use.
 */
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "builds/CurrentEdition.h"
#include "support/MainWindowHarness.h"
#include "support/MessageBoxes.h"
#include "support/ScratchDirectory.h"
#include "ui/MainDialog.h"
#include "ui/UiResources.h"

using session::SessionClient;
using session::SessionState;
using testing_support::kLogin;
using testing_support::kPassword;
using testing_support::ScratchDirectory;
using testing_support::StoredSettings;
using testing_support::VisibleMessageBoxes;

namespace {

// The current edition's window and its server.
class Harness : public testing_support::MainWindowHarness {
public:
    explicit Harness(const StoredSettings& stored = {},
                     const std::vector<std::string>& serverOptions = {})
        : MainWindowHarness(builds::CurrentEdition(), stored, serverOptions) {}
};

}  // namespace

using control::AccessController;
using ui::MainDialog;

class MainDialogTest : public QObject {
    Q_OBJECT

private slots:
    void StartsFromTheStoredLoginWithoutConnecting() {
        Harness harness;
        MainDialog& window = *harness.window;
        // Login and password come from the cln.ini the harness wrote, not from user input.
        QCOMPARE(window.ControlAs<QLineEdit>(MainDialog::kLoginId)->text(), QString(kLogin));
        QCOMPARE(window.ControlAs<QLineEdit>(MainDialog::kPasswordId)->text(), QString(kPassword));
        QCOMPARE(window.ControlAs<QLabel>(MainDialog::kBalanceId)->text(), QString("0.0"));
        QCOMPARE(window.ControlAs<QLabel>(MainDialog::kQuotaId)->text(), QString("0.0"));
        QCOMPARE(window.trayIcon().toolTip(), QString("Internet client"));
        const auto* list = window.ControlAs<QTreeWidget>(MainDialog::kTrafficListId);
        QCOMPARE(list->headerItem()->text(0), QString("Трафик "));
        QCOMPARE(list->headerItem()->text(1), QString("Всего (MB)"));
        // The first of the menu's four actions is the connect command while nothing is connected.
        QCOMPARE(window.currentMenu()->actions().size(), 4);
        QCOMPARE(window.currentMenu()->actions()[0]->text(), QString("Подключиться"));
        // Start-up sent nothing, so the server has nothing to handle.
        QVERIFY(!harness.Serve());
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, true}));
    }

    void OpensWithoutFocusInAnyControl() {
        Harness harness;
        harness.window->show();
        QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
        // Unlike the legacy window, the focus sits on the window itself rather than on a control.
        QCOMPARE(QApplication::focusWidget(), harness.window.get());
    }

    // The buttons forward to the controller and show which directions it leaves open.
    void DirectionButtonsShowTheDirectionInUse() {
        Harness harness;
        MainDialog& window = *harness.window;
        QTest::mouseClick(harness.Button(MainDialog::kCityButtonId), Qt::LeftButton);
        // City is disabled at once, before any tick, because it is now the direction in use.
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, false, true}));
        harness.Tick();
        // A single tick is enough for the server's answers to turn the face connected.
        QCOMPARE(window.shownConnected(), 1);
        QTest::mouseClick(harness.Button(MainDialog::kWorldButtonId), Qt::LeftButton);
        // Switching to World re-enables City and disables World.
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, false}));
        harness.Tick();
        // This is the log line the server writes for the World request sent on the tick.
        QVERIFY(harness.Logged("direction=20"));
    }

    void DisconnectButtonActsOnlyWithAccess() {
        Harness harness;
        MainDialog& window = *harness.window;
        window.ConnectDirection(control::Direction::Local);
        QTest::mouseClick(harness.Button(MainDialog::kDisconnectButtonId), Qt::LeftButton);
        // Before access is granted, the Disconnect click does nothing: Local is still the
        // direction in use.
        QCOMPARE(harness.Buttons(), (std::vector<bool>{false, true, true}));

        // Two ticks bring access, after which Disconnect does act.
        harness.Tick();
        harness.Tick();
        QTest::mouseClick(harness.Button(MainDialog::kDisconnectButtonId), Qt::LeftButton);
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, true}));
        harness.Tick();
        // The face turns disconnected only on the tick after the click, even though the buttons
        // changed at once.
        QCOMPARE(window.shownConnected(), 0);
        QCOMPARE(window.currentMenu()->actions()[0]->text(), QString("Подключиться"));
    }

    void MenuCommandsConnectAndDisconnect() {
        Harness harness;
        MainDialog& window = *harness.window;
        harness.LogIn(control::Direction::World);
        QCOMPARE(window.currentMenu()->actions()[0]->text(), QString("Отключиться"));
        window.DisconnectFromMenu();
        // The buttons change at the menu command itself; the menu text waits for the next tick.
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, true}));
        harness.Tick();
        QCOMPARE(window.currentMenu()->actions()[0]->text(), QString("Подключиться"));
        window.ConnectFromMenu();
        // Connect from the menu reuses the last direction, World.
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, false}));
        harness.Tick();
        QCOMPARE(window.shownConnected(), 1);
    }

    // The key reply is read when it arrives, not at the next tick: no tick runs here.
    void ReadsTheKeyReplyTheMomentItArrives() {
        Harness harness;
        MainDialog& window = *harness.window;
        window.ConnectDirection(control::Direction::World);
        harness.Serve();
        // QTRY_COMPARE spins the event loop until its timeout, so the reply is handled as soon as
        // it arrives rather than by a Tick.
        QTRY_COMPARE(window.shownConnected(), 1);
        // This handles the request sent once the key reply was read.
        harness.Serve();
        QVERIFY(harness.Logged("in AccessRequest"));
        // No keep-alive went out, which shows no tick ran.
        QVERIFY(!harness.Logged("in KeepAlive"));
    }

    void CloseWhileConnectedLogsOut() {
        Harness harness;
        harness.LogIn(control::Direction::Local);
        QSignalSpy closed(harness.window.get(), &MainDialog::closed);
        harness.window->close();
        // Closing emits closed once, hides the tray icon, and sends a logout, which the next Serve
        // picks up.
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
        // Neither key closes the window or emits closed.
        QCOMPARE(closed.size(), 0);
    }

    void ErrorBoxesKeepButtonsUntilClosed_data() {
        QTest::addColumn<std::string>("password");
        QTest::addColumn<QStringList>("serverOptions");
        QTest::addColumn<std::int64_t>("wait");
        QTest::addColumn<QString>("text");
        // The silent row moves the clock by 4 before the tick so the no-answer error can fire; the
        // wrong-password row needs no wait.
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
        // The rows carry the options as a QStringList, but the harness takes std::string.
        for (const QString& option : serverOptions) {
            options.push_back(option.toStdString());
        }
        Harness harness({.password = password}, options);
        harness.window->ConnectDirection(control::Direction::City);
        harness.now += wait;
        harness.Tick();
        const QList<QMessageBox*> boxes = VisibleMessageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->windowTitle(), QString("Error"));
        QCOMPARE(boxes[0]->text(), text);
        QCOMPARE(boxes[0]->icon(), QMessageBox::Critical);
        // While the box is open, City stays disabled as the direction in use.
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, false, true}));
        boxes[0]->button(QMessageBox::Ok)->click();
        // Only the OK click on the box re-enables City.
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, true}));
    }

    void ARepeatedErrorJoinsNoBoxOfTheSameText() {
        // keepConn "1" makes the controller retry after each failure, and --silent makes every
        // attempt fail.
        Harness harness({.keepConn = "1"}, {"--silent"});
        MainDialog& window = *harness.window;
        window.ConnectDirection(control::Direction::City);
        // A weekend of restarts, each ending without an answer.
        for (int restart = 0; restart < 20; ++restart) {
            // Each pass waits past the retry delay so a restart begins, then past the key reply
            // timeout so that attempt fails.
            harness.now += AccessController::kRetryDelay + 1;
            harness.Tick();
            harness.now += SessionClient::kKeyReplyTimeout + 1;
            harness.Tick();
        }
        // Twenty failures with the same text still leave only one box open.
        QCOMPARE(VisibleMessageBoxes().size(), 1);
        // Once it is closed, the next failure shows again.
        VisibleMessageBoxes()[0]->button(QMessageBox::Ok)->click();
        harness.now += AccessController::kRetryDelay + 1;
        harness.Tick();
        harness.now += SessionClient::kKeyReplyTimeout + 1;
        harness.Tick();
        // After the box is closed, the next failure opens exactly one new box.
        QCOMPARE(VisibleMessageBoxes().size(), 1);
    }

    // Neither the operator's box nor an error box holds up the window: a click on a direction
    // button while one is open goes through.
    void BoxesLeaveTheWindowUsable_data() {
        QTest::addColumn<QStringList>("serverOptions");
        QTest::addColumn<QString>("caption");
        QTest::newRow("operator message")
            << QStringList{"--message", "Maintenance tonight"} << "Internet access: Message";
        QTest::newRow("error") << QStringList{"--silent"} << "Error";
    }

    void BoxesLeaveTheWindowUsable() {
        QFETCH(QStringList, serverOptions);
        QFETCH(QString, caption);
        std::vector<std::string> options;
        for (const QString& option : serverOptions) {
            options.push_back(option.toStdString());
        }
        Harness harness({}, options);
        MainDialog& window = *harness.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.ConnectDirection(control::Direction::World);
        // At most 8 ticks, each one moving the clock by 1, stopping at the first visible box.
        for (int tick = 0; tick < 8 && VisibleMessageBoxes().isEmpty(); ++tick) {
            harness.now += 1;
            harness.Tick();
        }
        const QList<QMessageBox*> boxes = VisibleMessageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->windowTitle(), caption);
        QVERIFY(QTest::qWaitForWindowExposed(boxes[0]));
        // No modal widget is active, so the window still takes input while the box is shown.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // Every window carries the program's icon, at the sizes title bars and task bars draw.
        const QList<QSize> listed = {QSize(16, 16), QSize(22, 22), QSize(24, 24),
                                     QSize(32, 32), QSize(48, 48), QSize(64, 64)};
        // The pager window is checked too, even though it is not shown.
        const QList<const QWidget*> windows = {&window, &window.pager(), boxes[0]};
        for (const QWidget* shown : windows) {
            QCOMPARE(shown->windowIcon().availableSizes(), listed);
        }

        QTest::mouseClick(window.ControlAs<QPushButton>(MainDialog::kLocalButtonId),
                          Qt::LeftButton);
        QCOMPARE(window.controller().direction(), control::Direction::Local);
        // The click changed the direction, and the box is still open.
        QVERIFY(boxes[0]->isVisible());
    }

    void StateLampSaysTheStateInWords() {
        Harness harness;
        MainDialog& window = *harness.window;
        const auto lampName = [&window] {
            QAccessibleInterface* lamp =
                QAccessible::queryAccessibleInterface(window.Control(MainDialog::kStateLampId));
            return lamp->text(QAccessible::Name);
        };
        QCOMPARE(lampName(), QString("Состояние: не подключено"));
        harness.LogIn(control::Direction::World);
        QCOMPARE(lampName(), QString("Состояние: подключено"));
        // The face follows only on the next tick.
        window.OnDisconnectButton();
        harness.Tick();
        QCOMPARE(lampName(), QString("Состояние: не подключено"));
    }

    void ShowsFiguresAndTrafficRows() {
        // Balance -500 shows as "-0.500", a thousandth with three decimals. Class 7 has no name
        // and shows as "traffic 7", with 1572864 bytes giving 1.50 (a 1048576 divisor). Class 8
        // has zero bytes and is left out. Class 9 with 5242880 bytes gives 5.00.
        Harness harness({}, {"--balance", "-500", "--quota", "0", "--class", "7::1572864",
                             "--class", "8:Zero:0", "--class", "9:World:5242880"});
        harness.LogIn(control::Direction::Local);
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

    // The list's header is as high as Qt would make it by measuring its titles in bold, which
    // the window no longer asks it to do.
    void TrafficHeaderKeepsItsHeight() {
        Harness harness;
        const auto* list = harness.window->ControlAs<QTreeWidget>(MainDialog::kTrafficListId);
        QHeaderView* header = list->header();
        // The expected height is rebuilt the way the style measures a header section, using the
        // first title in bold font metrics.
        QStyleOptionHeader option;
        option.initFrom(header);
        option.text = list->headerItem()->text(0);
        QFont bold = header->font();
        bold.setBold(true);
        option.fontMetrics = QFontMetrics(bold);
        QCOMPARE(header->sizeHint().height(),
                 header->style()
                     ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header)
                     .height());
    }

    void FaceFollowsAccessOnTheTickThatSeesIt() {
        Harness harness({}, {"--stop-after", "1"});
        MainDialog& window = *harness.window;
        window.show();
        window.ConnectDirection(control::Direction::World);
        harness.Tick();
        // With --stop-after 1 the first tick still brings access, locking the login box and the
        // setup.
        QVERIFY(window.controller().connected());
        QCOMPARE(window.shownConnected(), 1);
        QVERIFY(window.ControlAs<QLineEdit>(MainDialog::kLoginId)->isReadOnly());
        QCOMPARE(window.setup().sessionLocked(), true);
        // The menu command is checked by its data, so the check does not depend on its text.
        QCOMPARE(window.currentMenu()->actions()[0]->data().toInt(),
                 ui::TrayIcon::kDisconnectCommand);
        // Without a system tray the window is never hidden where it could not come back.
        QVERIFY(window.isVisible());

        // The one answered keep-alive, then three waits in vain.
        for (int tick = 0; tick < 20 && window.controller().connected(); ++tick) {
            // Each pass moves one keep-alive interval ahead, so each tick sends a keep-alive; the
            // 20-pass bound ends the loop even if access never drops.
            harness.now += SessionClient::kKeepAliveInterval;
            harness.Tick();
        }
        QVERIFY(!window.controller().connected());
        QCOMPARE(window.shownConnected(), 0);
        QVERIFY(!window.ControlAs<QLineEdit>(MainDialog::kLoginId)->isReadOnly());
        QCOMPARE(window.setup().sessionLocked(), false);
        QCOMPARE(harness.Buttons(), (std::vector<bool>{true, true, true}));
        // Losing access this way raises no error box.
        QCOMPARE(VisibleMessageBoxes().size(), 0);
    }

    void MessageIsShownOnceWhileItsBoxStaysOpen() {
        Harness harness({}, {"--message", "Maintenance tonight"});
        harness.LogIn(control::Direction::Local);
        harness.Tick();
        // Three ticks bring three replies, yet only one box opens while the first stays open.
        harness.Tick();
        harness.Tick();
        const QList<QMessageBox*> boxes = VisibleMessageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->windowTitle(), QString("Internet access: Message"));
        QVERIFY(boxes[0]->text().endsWith("Maintenance tonight\r\n"));
    }

    // A server sending a message with every reply: a few boxes at most, the newest saying
    // where the rest are, and every message in history.ini the moment it comes, so that a
    // kill at any moment loses none.
    void ManyMessagesOpenFewBoxesAndEachIsSavedAsItComes() {
        Harness harness({}, {"--message", "Maintenance tonight", "--message-every-reply"});
        harness.LogIn(control::Direction::Local);
        // Counts every "Maintenance" in history.ini straight from disk, so what it sees is what a
        // kill would leave behind.
        const auto saved = [] {
            const std::string history = ScratchDirectory::Read("history.ini").value_or("");
            int count = 0;
            for (auto at = history.find("Maintenance"); at != std::string::npos;
                 at = history.find("Maintenance", at + 1)) {
                ++count;
            }
            return count;
        };
        for (int message = 1; message <= 50; ++message) {
            // Up to 4 ticks are given for message number `message` to reach the file; after that
            // the clock moves one keep-alive interval so the next reply brings another message.
            for (int tick = 0; tick < 4 && saved() < message; ++tick) {
                harness.Tick();
            }
            QCOMPARE(saved(), message);
            harness.now += session::SessionClient::kKeepAliveInterval;
        }
        const QList<QMessageBox*> boxes = VisibleMessageBoxes();
        // Fifty messages open only the bounded number of boxes.
        QCOMPARE(boxes.size(), static_cast<int>(ui::PagerDialog::kMaxMessageBoxes));
        QVERIFY(std::any_of(boxes.begin(), boxes.end(), [](const QMessageBox* box) {
            return box->informativeText() == "Следующие сообщения — в окне «Пейджер».";
        }));
    }
};

QTEST_MAIN(MainDialogTest)
#include "MainDialogTest.moc"
