/*
 * Qt Test cases for the main window of the legacy edition, each built through a Harness that also
 * runs the access server. The test's clock moves only through harness.now, and Tick and Serve step
 * the window and the server. The cases check the English texts, the menu, initial focus, the
 * single connect button, the login error box, and the window after access is lost. ActionTexts
 * flattens a menu into one list of texts so a whole menu compares in one QCOMPARE.
 */
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <string>
#include <vector>

#include "builds/LegacyEdition.h"
#include "support/MainWindowHarness.h"
#include "support/MessageBoxes.h"
#include "support/ScratchDirectory.h"
#include "ui/MainDialog.h"

using session::SessionState;
using testing_support::ScratchDirectory;
using testing_support::StoredSettings;
using testing_support::VisibleMessageBoxes;
using ui::MainDialog;

namespace {

// The legacy edition's window and its server.
class Harness : public testing_support::MainWindowHarness {
public:
    explicit Harness(const StoredSettings& stored = {},
                     const std::vector<std::string>& serverOptions = {})
        : MainWindowHarness(builds::LegacyEdition(), stored, serverOptions) {}

    bool Contains(const std::string& text) const {
        // cln.ini is read again on every call, so the check sees the latest saved contents.
        return ScratchDirectory::Read("cln.ini")->find(text) != std::string::npos;
    }
};

QStringList ActionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        // A separator is written as "-" so that it keeps its place in the list being compared.
        texts.append(action->isSeparator() ? QString("-") : action->text());
    }
    return texts;
}

}  // namespace

class LegacyMainDialogTest : public QObject {
    Q_OBJECT

private slots:
    void OpensInEnglishWithTheFocusInTheLoginBox() {
        Harness harness;
        MainDialog& window = *harness.window;
        QCOMPARE(window.windowTitle(), QString("Internet access"));
        QCOMPARE(window.trayIcon().toolTip(), QString("Internet access"));
        const auto* list = window.ControlAs<QTreeWidget>(MainDialog::kTrafficListId);
        QCOMPARE(list->headerItem()->text(0), QString("Traffic"));
        QCOMPARE(list->headerItem()->text(1), QString("Total (M)"));
        QCOMPARE(list->columnWidth(0), 100);
        QCOMPARE(list->columnWidth(1), 55);
        QCOMPARE(ActionTexts(window.currentMenu()), QStringList({"Exit", "Restore", "Connect"}));
        // The legacy window has just one button in the harness's list, and it is enabled before
        // any login.
        QCOMPARE(harness.Buttons(), std::vector<bool>{true});
        window.show();
        // The focus is checked only after the window is active, when the focus widget has settled.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusWidget(), window.Control(MainDialog::kLoginId));
    }

    // The single connect button is the menu's command: while connected it only clears the
    // statistics, and the face stays connected.
    void ConnectButtonWhileConnectedKeepsTheFace() {
        Harness harness;
        MainDialog& window = *harness.window;
        harness.LogIn();
        QTest::mouseClick(harness.Button(MainDialog::kLocalButtonId), Qt::LeftButton);
        // False here means the click sent nothing for the server to answer.
        QVERIFY(!harness.Serve());
        QCOMPARE(window.controller().sessionState(), session::SessionState::WaitInterval);
        // After a tick the menu still offers Disconnect: the face stays connected.
        harness.Tick();
        QCOMPARE(ActionTexts(window.currentMenu()), QStringList({"Exit", "Restore", "Disconnect"}));
    }

    void FailedLoginLeavesEveryButtonEnabled() {
        // The stored password differs from the account's, so the server rejects the login.
        Harness harness({.password = "wrong"});
        harness.window->ConnectFromMenu();
        harness.Tick();
        const QList<QMessageBox*> boxes = VisibleMessageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->text(), QString("Wrong login or password"));
        QCOMPARE(boxes[0]->windowTitle(), QString("Error"));
        QCOMPARE(harness.Buttons(), std::vector<bool>{true});
    }

    void LostAccessEnablesNothing() {
        // With --stop-after 1 the server stops answering partway, so the session loses access.
        Harness harness({}, {"--stop-after", "1"});
        MainDialog& window = *harness.window;
        harness.LogIn();
        // Each pass moves the clock by one keep-alive interval. The loop stops as soon as the
        // controller reports it is disconnected, or after 20 passes.
        for (int tick = 0; tick < 20 && window.controller().connected(); ++tick) {
            harness.now += session::SessionClient::kKeepAliveInterval;
            harness.Tick();
        }
        QCOMPARE(window.shownConnected(), 0);
        QVERIFY(!window.ControlAs<QLineEdit>(MainDialog::kLoginId)->isReadOnly());
        QCOMPARE(ActionTexts(window.currentMenu()), QStringList({"Exit", "Restore", "Connect"}));
        // Every push button in the window is checked, not only those in the harness's list.
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            QVERIFY(button->isEnabled());
        }
    }
};

QTEST_MAIN(LegacyMainDialogTest)
#include "LegacyMainDialogTest.moc"
