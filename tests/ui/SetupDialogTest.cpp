/*
 * Tests the setup dialog under Qt Test. Each test writes a cln.ini into a fresh scratch directory
 * and builds a LoadedSetup, which loads that file through an AccessController of the chosen
 * edition. The test then drives the dialog through RunModal, whose callback works the controls
 * that Controls looks up. The checks cover how the controls mirror the loaded values, the lock and
 * save-password rules, and how the port scroll bar steps the port text. They also cover when the
 * dialog pulls control contents into its values, how each way of closing ends, and what Store
 * writes back to the file.
 */
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "access/AccessController.h"
#include "access/Editions.h"
#include "builds/CurrentEdition.h"
#include "builds/LegacyEdition.h"
#include "platform/VolumeSerial.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsValues.h"
#include "support/MessageBoxes.h"
#include "support/ScratchDirectory.h"
#include "ui/SetupDialog.h"

using settings::Edition;
using testing_support::ScratchDirectory;
using testing_support::VisibleMessageBoxes;
using ui::SetupDialog;

namespace {

// A std::string copy of the store's file name, for ScratchDirectory's Write and Read.
const std::string kFile(settings::SettingsStore::kFileName);
// Any result other than QDialog::Accepted and Rejected; tests that leave the dialog open ignore
// what RunModal returns.
constexpr int kStillOpen = 99;

// cln.ini with every key the current edition keeps, so the start-up load adds nothing and
// the file keeps this order.
struct Ini {
    std::string savePassword = "1";
    std::string autoConnect = "1";
    std::string autoConnectRes = "2";
    std::string keepConn = "0";
    std::string ip = "10.0.0.1";
    std::string port = "5001";
    std::string login = "old";
    // Tests that call Store replace this with Scrambled(...), because the compared file then holds
    // a freshly scrambled password.
    std::string pass = "0011223344556677";

    // Builds one "Name = value" line per key, each ending in CRLF, in the fixed order of the
    // array; the defaults start with "SavePassword = 1\r\n". Tests compare files byte for byte
    // with this text, so order, spacing and line ending must match what Store writes.
    std::string Text() const {
        const std::pair<const char*, std::string> lines[] = {{"SavePassword", savePassword},
                                                             {"AutoConnect", autoConnect},
                                                             {"AutoConnectRes", autoConnectRes},
                                                             {"KeepConn", keepConn},
                                                             {"IP", ip},
                                                             {"Port", port},
                                                             {"Login", login},
                                                             {"Pass", pass}};
        std::string text;
        for (const auto& [name, value] : lines) {
            text += std::string(name) + " = " + value + "\r\n";
        }
        return text;
    }
};

// The "Pass" value that holds password under the key of the directory's volume.
std::string Scrambled(std::string_view password) {
    // Builds a throwaway store that holds only the Pass key, scrambles password with the key
    // derived from the volume serial and reads the text back. The result matches Store's output
    // only while both run on the same volume.
    settings::SettingsStore store;
    settings::ScrambleBuffer buffer{};
    store.Add(settings::SettingsValues::kPassKey, "");
    store.SetScrambled(settings::SettingsValues::kPassKey, password,
                       settings::SettingsValues::VolumeKeyFor(platform::VolumeSerial()), buffer);
    // Get is dereferenced without a check; the key was added just above.
    return *store.Get(settings::SettingsValues::kPassKey);
}

// The dialog over the settings of the directory as the program loads them, and the controller
// that keeps them, as the main window holds both.
class LoadedSetup : public SetupDialog {
public:
    // The build passed to the dialog and the controller's edition come from the same enum, so the
    // two always agree. The callable passed second always returns zero.
    explicit LoadedSetup(Edition edition)
        : SetupDialog(edition == Edition::Legacy ? builds::LegacyEdition()
                                                 : builds::CurrentEdition()),
          controller_(edition == Edition::Legacy ? control::Editions::Legacy()
                                                 : control::Editions::Current(),
                      [] { return std::int64_t{0}; }) {
        // The dialog shows and edits its public values, so they are copied from the controller
        // before any opening.
        values = controller_.setupValues();
    }

    // What the main window does once the dialog is confirmed, with the login data typed.
    void Store(const std::string& login, const std::string& password) {
        // ApplySettings takes the dialog's current values, not the controls' contents, so only
        // what the dialog has pulled reaches the file.
        controller_.ApplySettings(values, {login, password});
    }
    // Read after Store to see which values the controller kept.
    control::SetupValues stored() const { return controller_.setupValues(); }

private:
    control::AccessController controller_;
};

// Runs the dialog modally; whileOpen runs inside it and may close it, else it is closed with
// kStillOpen.
int RunModal(SetupDialog& setup, const std::function<void()>& whileOpen, QWidget* owner = nullptr) {
    // A zero-delay single shot runs once the modal loop has started and the dialog is shown; with
    // setup as context, it is dropped if the dialog goes away. Capturing by reference holds
    // because DoModal blocks until the dialog closes.
    QTimer::singleShot(0, &setup, [&] {
        whileOpen();
        if (setup.isVisible()) {
            // Ends the loop when the callback did not close the dialog, so such a test cannot
            // hang.
            setup.done(kStillOpen);
        }
    });
    // owner reaches DoModal; runsOverItsOwnerOnlyWhileOpen checks that the parent is set only
    // during the run.
    return setup.DoModal(owner);
}

// The dialog's controls, looked up once.
struct Controls {
    // A control the edition lacks comes back as null, as the legacy test checks for the direction
    // list. The pointers are taken before the first opening, and everyOpeningStartsFromTheValues
    // relies on them staying valid across openings.
    explicit Controls(const SetupDialog& setup)
        : serverIp(setup.ControlAs<QLineEdit>(SetupDialog::kServerIpId)),
          savePassword(setup.ControlAs<QCheckBox>(SetupDialog::kSavePasswordId)),
          autoConnect(setup.ControlAs<QCheckBox>(SetupDialog::kAutoConnectId)),
          port(setup.ControlAs<QLineEdit>(SetupDialog::kPortId)),
          spin(setup.ControlAs<QScrollBar>(SetupDialog::kPortSpinId)),
          keepConn(setup.ControlAs<QCheckBox>(SetupDialog::kKeepConnId)),
          directions(setup.ControlAs<QComboBox>(SetupDialog::kDirectionListId)),
          ok(setup.ControlAs<QPushButton>(SetupDialog::kOkId)),
          cancel(setup.ControlAs<QPushButton>(SetupDialog::kCancelId)) {}

    QLineEdit* serverIp;
    QCheckBox* savePassword;
    QCheckBox* autoConnect;
    QLineEdit* port;
    QScrollBar* spin;
    QCheckBox* keepConn;
    QComboBox* directions;
    QPushButton* ok;
    QPushButton* cancel;
};

}  // namespace

// Each private slot is one test function; Qt Test runs a slot ending in _data first to supply the
// rows of the slot of the same name.
class SetupDialogTest : public QObject {
    Q_OBJECT

private slots:
    // init runs before every test function and every data row, so each starts with an empty
    // directory holding only the file it writes.
    void init() { directory_.emplace(); }
    void cleanup() { directory_.reset(); }

    // Rows: locking only makes the fields read-only and disables the spin. Connection at start
    // stays checked but is usable only with the password kept. The list is enabled only when
    // connection at start is ticked; it then shows the stored index 2, and with connection at
    // start off it shows no selection (-1), although AutoConnectRes is still 2.
    void opensWithTheValuesAndTheShowRules_data() {
        QTest::addColumn<int>("savePassword");
        QTest::addColumn<int>("autoConnect");
        QTest::addColumn<int>("locked");
        QTest::addColumn<bool>("autoConnectUsable");
        QTest::addColumn<bool>("listEnabled");
        QTest::addColumn<int>("listIndex");
        QTest::newRow("unlocked") << 1 << 1 << 0 << true << true << 2;
        QTest::newRow("access granted") << 1 << 1 << 1 << true << true << 2;
        QTest::newRow("no connection at start") << 1 << 0 << 0 << true << false << -1;
        QTest::newRow("connection at start, password not kept")
            << 0 << 1 << 0 << false << true << 2;
    }

    void opensWithTheValuesAndTheShowRules() {
        QFETCH(int, savePassword);
        QFETCH(int, autoConnect);
        QFETCH(int, locked);
        QFETCH(bool, autoConnectUsable);
        QFETCH(bool, listEnabled);
        QFETCH(int, listIndex);
        ScratchDirectory::Write(kFile, Ini{.savePassword = std::to_string(savePassword),
                                           .autoConnect = std::to_string(autoConnect),
                                           .keepConn = "1"}
                                           .Text());
        LoadedSetup setup(Edition::Current);
        setup.SetSessionLocked(locked == 1);
        const Controls controls(setup);
        RunModal(setup, [&] {
            // The limits of 15 and 5 characters are the ones the refusal messages in
            // refusesAnOverLongStoredText name.
            QCOMPARE(controls.serverIp->text(), QString("10.0.0.1"));
            QCOMPARE(controls.serverIp->maxLength(), 15);
            QCOMPARE(controls.port->text(), QString("5001"));
            QCOMPARE(controls.port->maxLength(), 5);
            QCOMPARE(controls.serverIp->isReadOnly(), locked == 1);
            QCOMPARE(controls.port->isReadOnly(), locked == 1);
            // Locked edits stay enabled but read-only, while the spin is disabled outright.
            QCOMPARE(controls.spin->isEnabled(), locked == 0);

            QCOMPARE(controls.savePassword->isChecked(), savePassword == 1);
            QVERIFY(controls.savePassword->isEnabled());
            QCOMPARE(controls.autoConnect->isChecked(), autoConnect == 1);
            QCOMPARE(controls.autoConnect->isEnabled(), autoConnectUsable);
            QVERIFY(controls.keepConn->isChecked());
            QVERIFY(controls.keepConn->isEnabled());
            QCOMPARE(controls.directions->isEnabled(), listEnabled);
            QCOMPARE(controls.directions->currentIndex(), listIndex);
            QCOMPARE(controls.directions->count(), 3);
        });
    }

    // The controls outlive an opening; the next one starts over from the values.
    void everyOpeningStartsFromTheValues() {
        ScratchDirectory::Write(kFile, Ini{}.Text());
        LoadedSetup setup(Edition::Current);
        const Controls controls(setup);
        // The lock is set before the first opening; unticking the password box there disables
        // connection at start, and Cancel then leaves the values untouched.
        setup.SetSessionLocked(true);
        RunModal(setup, [&] {
            controls.savePassword->click();
            QVERIFY(!controls.autoConnect->isEnabled());
            controls.cancel->click();
        });

        // The second opening must show the unlocked state and the ticked boxes of the values
        // again, not the first opening's leftover control states.
        setup.SetSessionLocked(false);
        RunModal(setup, [&] {
            QVERIFY(!controls.serverIp->isReadOnly());
            QVERIFY(!controls.port->isReadOnly());
            QVERIFY(controls.spin->isEnabled());
            QVERIFY(controls.savePassword->isChecked());
            QVERIFY(controls.autoConnect->isChecked());
            QVERIFY(controls.autoConnect->isEnabled());
            QVERIFY(controls.directions->isEnabled());
        });
    }

    void spin_data() {
        QTest::addColumn<QString>("portText");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("result");
        // The upper arrow of the bar sends SliderSingleStepSub, which raises the port. Single
        // steps add or subtract one and then clamp to 0..65535: "70000" up gives 70001, then
        // 65535; "-5" up gives -4, then 0; empty or "abc" counts as 0, so up gives 1.
        const int up = QAbstractSlider::SliderSingleStepSub;
        const int down = QAbstractSlider::SliderSingleStepAdd;
        QTest::newRow("up") << "5001" << up << "5002";
        QTest::newRow("down") << "5001" << down << "5000";
        QTest::newRow("up at the top") << "65535" << up << "65535";
        QTest::newRow("down at the bottom") << "0" << down << "0";
        QTest::newRow("up from empty") << "" << up << "1";
        QTest::newRow("down from empty") << "" << down << "0";
        QTest::newRow("up from non-numeric") << "abc" << up << "1";
        QTest::newRow("down from non-numeric") << "abc" << down << "0";
        QTest::newRow("up above the range") << "70000" << up << "65535";
        QTest::newRow("up below the range") << "-5" << up << "0";
        // Page and thumb actions keep the number but still rewrite the text from it; only leading
        // digits are read, so "007x" becomes "7".
        QTest::newRow("page up") << "5001" << int(QAbstractSlider::SliderPageStepSub) << "5001";
        QTest::newRow("page down") << "5001" << int(QAbstractSlider::SliderPageStepAdd) << "5001";
        QTest::newRow("thumb") << "5001" << int(QAbstractSlider::SliderMove) << "5001";
        QTest::newRow("page rewrites the number")
            << "007x" << int(QAbstractSlider::SliderPageStepAdd) << "7";
    }

    void spin() {
        QFETCH(QString, portText);
        QFETCH(int, action);
        QFETCH(QString, result);
        ScratchDirectory::Write(kFile, Ini{}.Text());
        LoadedSetup setup(Edition::Current);
        const Controls controls(setup);
        RunModal(setup, [&] {
            controls.port->setText(portText);
            // Setting the port text alone updates values at once; every port change pulls the
            // controls into the dialog's values.
            QCOMPARE(setup.values.portText, portText.toStdString());
            // The bar's own position must be back where it started after the action, so the arrows
            // can step any number of times.
            const int rest = controls.spin->value();
            controls.spin->triggerAction(static_cast<QAbstractSlider::SliderAction>(action));
            QCOMPARE(setup.values.portText, result.toStdString());
            QCOMPARE(controls.port->text(), result);
            QCOMPARE(controls.spin->value(), rest);
        });
    }

    void arrowsStepThePortAgainAndAgain() {
        ScratchDirectory::Write(kFile, Ini{}.Text());
        LoadedSetup setup(Edition::Current);
        const Controls controls(setup);
        RunModal(setup, [&] {
            // Points one pixel inside the top and bottom edges hit the arrow buttons of the
            // vertical bar.
            const QPoint upperArrow(controls.spin->width() / 2, 1);
            const QPoint lowerArrow(controls.spin->width() / 2, controls.spin->height() - 2);
            // Three ups from 5001 give 5004 and one down gives 5003, so repeated clicks keep
            // stepping rather than stopping at the bar's own limit.
            for (int click = 0; click < 3; ++click) {
                QTest::mouseClick(controls.spin, Qt::LeftButton, {}, upperArrow);
            }
            QCOMPARE(controls.port->text(), QString("5004"));
            QTest::mouseClick(controls.spin, Qt::LeftButton, {}, lowerArrow);
            QCOMPARE(setup.values.portText, std::string("5003"));
        });
    }

    void spinPushesEveryValue() {
        ScratchDirectory::Write(kFile, Ini{}.Text());
        LoadedSetup setup(Edition::Current);
        const Controls controls(setup);
        RunModal(setup, [&] {
            controls.serverIp->clear();
            QTest::keyClicks(controls.serverIp, "192.168.0.9");
            controls.keepConn->click();
            controls.directions->setCurrentIndex(0);
            // A spin step pushes every value back into the controls, so the typed address, the
            // keep-connection click and the list choice all revert to what values hold.
            controls.spin->triggerAction(QAbstractSlider::SliderSingleStepSub);
            QCOMPARE(controls.serverIp->text(), QString("10.0.0.1"));
            QVERIFY(!controls.keepConn->isChecked());
            QCOMPARE(controls.directions->currentIndex(), 2);
            QCOMPARE(setup.values.serverIp, std::string("10.0.0.1"));
            QCOMPARE(controls.port->text(), QString("5002"));
        });
    }

    // Cancel undoes nothing, but writes nothing either.
    void portChangePullsEveryValue() {
        const std::string before = Ini{}.Text();
        ScratchDirectory::Write(kFile, before);
        LoadedSetup setup(Edition::Current);
        const Controls controls(setup);
        const int result = RunModal(setup, [&] {
            controls.serverIp->clear();
            QTest::keyClicks(controls.serverIp, "192.168.0.9");
            controls.keepConn->click();
            controls.directions->setCurrentIndex(0);
            // Edits to the other controls have not reached values yet.
            QCOMPARE(setup.values.serverIp, std::string("10.0.0.1"));
            QTest::keyClick(controls.port, Qt::Key_End);
            // Appending 7 gives "50017", exactly five characters, and this port change pulls every
            // control into values.
            QTest::keyClick(controls.port, Qt::Key_7);
            controls.cancel->click();
        });
        // Cancel keeps what the port change pulled, and the file is unchanged because only Store
        // writes it.
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(setup.values.serverIp, std::string("192.168.0.9"));
        QCOMPARE(setup.values.portText, std::string("50017"));
        QCOMPARE(setup.values.keepConnOn, 1);
        QCOMPARE(setup.values.autoConnectIndex, 0);
        QCOMPARE(ScratchDirectory::Read(kFile), before);
    }

    // OK and Enter accept; Cancel, Esc and the close box reject.
    void closing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "ok" << int(QDialog::Accepted);
        QTest::newRow("Enter") << "enter" << int(QDialog::Accepted);
        QTest::newRow("Cancel") << "cancel" << int(QDialog::Rejected);
        QTest::newRow("Esc") << "esc" << int(QDialog::Rejected);
        QTest::newRow("close box") << "close" << int(QDialog::Rejected);
    }

    void closing() {
        QFETCH(QString, how);
        QFETCH(int, result);
        const std::string before = Ini{}.Text();
        ScratchDirectory::Write(kFile, before);
        LoadedSetup setup(Edition::Current);
        const Controls controls(setup);
        const int closedWith = RunModal(setup, [&] {
            controls.serverIp->clear();
            // Non-ASCII text, so that an accept shows the conversion the dialog applies when
            // pulling the address.
            controls.serverIp->insert("сервер");
            controls.keepConn->click();
            if (how == "ok") {
                controls.ok->click();
            } else if (how == "enter") {
                QTest::keyClick(controls.serverIp, Qt::Key_Return);
            } else if (how == "cancel") {
                controls.cancel->click();
            } else if (how == "esc") {
                QTest::keyClick(controls.serverIp, Qt::Key_Escape);
            } else {
                // close() goes through the close event, the same path as the title bar's close
                // box.
                setup.close();
            }
        });
        QCOMPARE(closedWith, result);
        // Only an accepted close pulls the controls into values; a rejected one leaves the loaded
        // address and keep-connection value.
        const bool pulled = result == QDialog::Accepted;
        QCOMPARE(setup.values.serverIp,
                 pulled ? std::string("\xf1\xe5\xf0\xe2\xe5\xf0") : std::string("10.0.0.1"));
        QCOMPARE(setup.values.keepConnOn, pulled ? 1 : 0);
        // No way of closing writes the file.
        QCOMPARE(ScratchDirectory::Read(kFile), before);
    }

    void runsOverItsOwnerOnlyWhileOpen() {
        ScratchDirectory::Write(kFile, Ini{}.Text());
        QWidget owner;
        // The owner has a known geometry, so centring can be checked against it.
        owner.setGeometry(100, 50, 600, 500);
        owner.show();
        LoadedSetup setup(Edition::Current);
        RunModal(
            setup,
            [&] {
                QCOMPARE(setup.parentWidget(), &owner);
                QVERIFY(setup.isWindow());
                // The dialog must be centred on its owner within two pixels while it runs as a
                // separate window over it.
                QVERIFY((setup.frameGeometry().center() - owner.frameGeometry().center())
                            .manhattanLength() <= 2);
            },
            &owner);
        // After the run the dialog is detached from the owner again and is still a top-level
        // window.
        QCOMPARE(setup.parentWidget(), nullptr);
        QVERIFY(setup.isWindow());
    }

    // Only a hand-edited file holds such a text: it is shown whole, but OK refuses it until
    // the user has shortened it.
    void refusesAnOverLongStoredText_data() {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<bool>("address");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        // Sixteen characters, one over the address limit of 15; the port text of six characters is
        // one over its limit of 5. Each edition shows the message in its own language.
        const QString ip = "127.000.000.0001";
        const QString port = "500010";
        QTest::newRow("current, address")
            << Edition::Current << true << ip << "Введите не более 15 символов.";
        QTest::newRow("current, port")
            << Edition::Current << false << port << "Введите не более 5 символов.";
        QTest::newRow("legacy, address")
            << Edition::Legacy << true << ip << "Please enter no more than 15 characters.";
        QTest::newRow("legacy, port")
            << Edition::Legacy << false << port << "Please enter no more than 5 characters.";
    }

    void refusesAnOverLongStoredText() {
        QFETCH(Edition, edition);
        QFETCH(bool, address);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        Ini ini;
        (address ? ini.ip : ini.port) = stored.toStdString();
        const std::string before = ini.Text();
        ScratchDirectory::Write(kFile, before);
        LoadedSetup setup(edition);
        const Controls controls(setup);
        QLineEdit* edit = address ? controls.serverIp : controls.port;
        // Dropping the last character reaches the limit exactly, which the field then accepts on
        // OK.
        const QString shortened = stored.chopped(1);
        const int result = RunModal(setup, [&] {
            QCOMPARE(edit->text(), stored);
            // Typing at the end of an over-long text is refused by the length limit, so the text
            // stays as loaded.
            QTest::keyClick(edit, Qt::Key_End);
            QTest::keyClick(edit, Qt::Key_9);
            QCOMPARE(edit->text(), stored);

            // Ticking keep connection before the refused OK shows, through keepConnOn staying 0,
            // that a refusal pulls nothing.
            controls.keepConn->click();
            controls.ok->click();
            QVERIFY(setup.isVisible());
            // Exactly one warning must be open, window-modal over the dialog, while the dialog
            // stays visible.
            const QList<QMessageBox*> boxes = VisibleMessageBoxes();
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.first()->text(), message);
            QCOMPARE(boxes.first()->icon(), QMessageBox::Warning);
            QCOMPARE(boxes.first()->parentWidget(), &setup);
            QCOMPARE(boxes.first()->windowModality(), Qt::WindowModal);
            QCOMPARE(setup.values.keepConnOn, 0);
            QCOMPARE(address ? setup.values.serverIp : setup.values.portText, stored.toStdString());

            // Dismissing the warning returns focus to the offending field with its whole text
            // selected, ready to be shortened.
            QTest::mouseClick(boxes.first()->button(QMessageBox::Ok), Qt::LeftButton);
            QVERIFY(VisibleMessageBoxes().isEmpty());
            QVERIFY(setup.isVisible());
            QCOMPARE(setup.focusWidget(), edit);
            QCOMPARE(edit->selectedText(), stored);

            QTest::keyClick(edit, Qt::Key_End);
            // Backspace brings the text down to the limit, so the following 9 is refused again and
            // the text equals shortened.
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClick(edit, Qt::Key_9);
            QCOMPARE(edit->text(), shortened);
            controls.ok->click();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(VisibleMessageBoxes().isEmpty());
        // Accepting alone writes nothing; the file changes only with Store.
        QCOMPARE(ScratchDirectory::Read(kFile), before);

        // Store writes the shortened field, KeepConn 1 pulled by the accepted OK, and the
        // scrambled "secret" because SavePassword is 1.
        setup.Store("old", "secret");
        Ini after = ini;
        (address ? after.ip : after.port) = shortened.toStdString();
        after.keepConn = "1";
        after.pass = Scrambled("secret");
        QCOMPARE(*ScratchDirectory::Read(kFile), after.Text());
    }

    // The pull on every change of the port text refuses nothing: a field over its limit keeps
    // the value it had.
    void portChangeKeepsTheValueOfAnOverLongField() {
        // Seventeen address characters and seven port characters, both over their limits.
        ScratchDirectory::Write(kFile, Ini{.ip = "127.000.000.00001", .port = "5000100"}.Text());
        LoadedSetup setup(Edition::Current);
        const Controls controls(setup);
        RunModal(setup, [&] {
            controls.serverIp->setCursorPosition(0);
            QTest::keyClick(controls.serverIp, Qt::Key_Delete);
            // Still sixteen characters after the delete, and nothing is pulled because address
            // edits do not pull.
            QCOMPARE(controls.serverIp->text(), QString("27.000.000.00001"));

            controls.port->setCursorPosition(2);
            QTest::keyClick(controls.port, Qt::Key_Delete);
            // Six characters are still over the limit, so the pull keeps the previous port value;
            // the text and cursor are left as the user made them.
            QCOMPARE(controls.port->text(), QString("500100"));
            QCOMPARE(controls.port->cursorPosition(), 2);
            QCOMPARE(setup.values.portText, std::string("5000100"));

            QTest::keyClick(controls.port, Qt::Key_Delete);
            // Five characters fit, so this pull takes the new text.
            QCOMPARE(controls.port->text(), QString("50100"));
            QCOMPARE(controls.port->cursorPosition(), 2);
            QCOMPARE(setup.values.portText, std::string("50100"));
            QTest::keyClick(controls.port, Qt::Key_7);
            // At the limit the typed 7 is refused.
            QCOMPARE(controls.port->text(), QString("50100"));

            // The address field, still at sixteen characters, keeps the value it had, and no
            // warning appears.
            QCOMPARE(setup.values.serverIp, std::string("127.000.000.00001"));
            QVERIFY(VisibleMessageBoxes().isEmpty());
        });
    }

    void savePasswordRule() {
        ScratchDirectory::Write(kFile, Ini{}.Text());
        LoadedSetup setup(Edition::Current);
        const Controls controls(setup);
        RunModal(setup, [&] {
            // Unticking the password box clears and disables connection at start and disables the
            // list.
            controls.savePassword->click();
            QVERIFY(!controls.autoConnect->isChecked());
            QVERIFY(!controls.autoConnect->isEnabled());
            QVERIFY(!controls.directions->isEnabled());

            // Ticking it again re-enables connection at start but leaves it unticked, so the list
            // stays disabled until connection at start is ticked.
            controls.savePassword->click();
            QVERIFY(!controls.autoConnect->isChecked());
            QVERIFY(controls.autoConnect->isEnabled());
            QVERIFY(!controls.directions->isEnabled());

            controls.autoConnect->click();
            QVERIFY(controls.directions->isEnabled());
            controls.autoConnect->click();
            QVERIFY(!controls.directions->isEnabled());
        });
    }

    void savePasswordTickedWithConnectionAtStartEnablesTheList() {
        // With the password not kept, connection at start loads checked but disabled.
        ScratchDirectory::Write(kFile, Ini{.savePassword = "0"}.Text());
        LoadedSetup setup(Edition::Current);
        const Controls controls(setup);
        RunModal(setup, [&] {
            // Ticking the password box keeps the loaded tick of connection at start and enables
            // the list at once.
            controls.savePassword->click();
            QVERIFY(controls.autoConnect->isEnabled());
            QVERIFY(controls.autoConnect->isChecked());
            QVERIFY(controls.directions->isEnabled());
        });
    }

    void connectionAtStartWithNothingChosen() {
        // AutoConnectRes -1 means no direction is chosen.
        ScratchDirectory::Write(kFile, Ini{.autoConnect = "0", .autoConnectRes = "-1"}.Text());
        LoadedSetup setup(Edition::Current);
        const Controls controls(setup);
        const int result = RunModal(setup, [&] {
            controls.autoConnect->click();
            QVERIFY(controls.directions->isEnabled());
            QCOMPARE(controls.directions->currentIndex(), -1);
            // OK accepts with the list still at no selection, and Store writes AutoConnect 1 next
            // to the unchanged -1.
            controls.ok->click();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        setup.Store("old", "secret");
        QCOMPARE(
            *ScratchDirectory::Read(kFile),
            (Ini{.autoConnect = "1", .autoConnectRes = "-1", .pass = Scrambled("secret")}.Text()));
    }

    void legacyKeepsOnlyTheLockRuleAndLeavesTheStartupDirection() {
        // A file the current edition wrote: its start-up direction is foreign to the legacy one.
        ScratchDirectory::Write(kFile, Ini{.savePassword = "0", .autoConnect = "1"}.Text());
        LoadedSetup setup(Edition::Legacy);
        const Controls controls(setup);
        // The legacy edition has no direction list, so its lookup gives null.
        QVERIFY(controls.directions == nullptr);
        setup.SetSessionLocked(true);
        const int result = RunModal(setup, [&] {
            QVERIFY(controls.serverIp->isReadOnly());
            QVERIFY(controls.port->isReadOnly());
            // The lock rule still holds in legacy: read-only fields and a disabled spin.
            QVERIFY(!controls.spin->isEnabled());
            QVERIFY(controls.autoConnect->isEnabled());
            controls.savePassword->click();
            controls.savePassword->click();
            // The save-password rule does not hold in legacy: connection at start stays enabled
            // and ticked through both clicks.
            QVERIFY(controls.autoConnect->isEnabled());
            QVERIFY(controls.autoConnect->isChecked());
            controls.ok->click();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        // With the password box back to unticked, Pass holds the scrambled empty text, and
        // AutoConnectRes keeps its loaded 2.
        setup.Store("old", "");
        QCOMPARE(*ScratchDirectory::Read(kFile),
                 (Ini{.savePassword = "0", .autoConnect = "1", .pass = Scrambled("")}.Text()));
    }

    void applySettings_data() {
        QTest::addColumn<int>("savePasswordOn");
        QTest::addColumn<int>("autoConnectOn");
        QTest::addColumn<int>("keepConnOn");
        QTest::addColumn<int>("autoConnectRes");
        QTest::addColumn<QString>("storedPassword");
        // With connection at start on, the index 1 set below is written; with it off, -1 is
        // written instead, and with the password not kept, the scrambled empty text is written
        // instead of "secret".
        QTest::newRow("all on") << 1 << 1 << 1 << 1 << "secret";
        QTest::newRow("all off") << 0 << 0 << 0 << -1 << "";
    }

    void applySettings() {
        QFETCH(int, savePasswordOn);
        QFETCH(int, autoConnectOn);
        QFETCH(int, keepConnOn);
        QFETCH(int, autoConnectRes);
        QFETCH(QString, storedPassword);
        ScratchDirectory::Write(kFile, Ini{}.Text());
        LoadedSetup setup(Edition::Current);
        // Values are set directly without opening the dialog, so Store is tested apart from the
        // controls.
        setup.values.savePasswordOn = savePasswordOn;
        setup.values.autoConnectOn = autoConnectOn;
        setup.values.autoConnectIndex = 1;
        setup.values.keepConnOn = keepConnOn;
        setup.values.serverIp = "192.168.0.9";
        setup.values.portText = "6000";

        setup.Store("user", "secret");

        const auto flag = [](int on) { return std::string(on == 1 ? "1" : "0"); };
        QCOMPARE(*ScratchDirectory::Read(kFile),
                 (Ini{.savePassword = flag(savePasswordOn),
                      .autoConnect = flag(autoConnectOn),
                      .autoConnectRes = std::to_string(autoConnectRes),
                      .keepConn = flag(keepConnOn),
                      .ip = "192.168.0.9",
                      .port = "6000",
                      .login = "user",
                      .pass = Scrambled(storedPassword.toStdString())}
                      .Text()));
        // The controller's own values follow what was written, including the -1 when connection at
        // start is off.
        QCOMPARE(setup.stored().autoConnectIndex, autoConnectRes);
    }

private:
    // An optional so that init and cleanup can create and destroy one scratch directory per test
    // function and per row.
    std::optional<ScratchDirectory> directory_;
};

// QTEST_MAIN creates the application object that widgets need and runs every slot; the moc include
// is needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(SetupDialogTest)
#include "SetupDialogTest.moc"
