/*
 * Qt Test cases for PagerDialog over a PagerHistory loaded from a scratch directory. They cover
 * messages arriving while the pager is open or closed, the bounded message boxes, background
 * layout, closing keys, and the two editions' layouts. Before each case, init writes a 60-line
 * history so the text box has something to scroll; cleanup deletes leftover boxes and then the
 * directory. LoadedPager derives from LoadedHistory first, so the history is loaded before
 * PagerDialog's constructor reads its text. RunModal runs each case's checks inside the modal
 * loop.
 */
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "history/PagerHistory.h"
#include "support/MessageBoxes.h"
#include "support/ScratchDirectory.h"
#include "ui/Cp1251.h"
#include "ui/PagerDialog.h"

using testing_support::ScratchDirectory;
using testing_support::VisibleMessageBoxes;
using ui::Cp1251;
using ui::PagerDialog;

namespace {

// A fixed time gives the same time line on every run; initTestCase sets the zone to UTC.
constexpr std::int32_t kTime = 1767261909;
const std::string kFile(history::PagerHistory::kFileName);
// A message in the single-byte encoding that Cp1251::ToQString converts for display.
const std::string kPrivet = "\xcf\xf0\xe8\xe2\xe5\xf2";
// RunModal returns this when whileOpen left the pager open; it is distinct from Accepted and
// Rejected.
constexpr int kStillOpen = 99;
// Long enough for a background layout of the test's history to be done and taken over.
constexpr int kSettleMilliseconds = 200;

std::string Entry(const std::string& text) {
    // The entry the history adds for one message: its time line, then the text, each ending in
    // CRLF.
    return history::PagerHistory::TimeLine(kTime) + "\r\n" + text + "\r\n";
}

// The longest message text a statistics reply carries.
constexpr std::size_t kLongestMessage = 248;

void CloseBox(QMessageBox* box) {
    box->button(QMessageBox::Ok)->click();
    // Runs deferred deletions now, so a box that deletes itself on closing is gone before the next
    // count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The text box shows the history, its end in view, nothing selected.
bool ShowsTheEnd(PagerDialog& pager) {
    auto* box = pager.ControlAs<QPlainTextEdit>(PagerDialog::kTextBoxId);
    const QScrollBar* scrollBar = box->verticalScrollBar();
    QString shown = Cp1251::ToQString(pager.historyText());
    // QPlainTextEdit reports line ends as "\n", so the CRLFs of the history are converted before
    // comparing.
    shown.replace("\r\n", "\n");
    // A maximum above 0 needs text taller than the box, which the 60 lines provide.
    return box->toPlainText() == shown && scrollBar->maximum() > 0 &&
           scrollBar->value() == scrollBar->maximum() && !box->textCursor().hasSelection();
}

// The history as the program loads it at start, kept for the pager over it.
class LoadedHistory {
protected:
    LoadedHistory() { loaded_.LoadHistory(); }

    history::PagerHistory loaded_;
};

// The pager of the named edition over the history in the current directory.
class LoadedPager : private LoadedHistory, public PagerDialog {
public:
    explicit LoadedPager(const std::string& edition, const QString& moreMessagesNote = {})
        : PagerDialog(edition, loaded_.historyText(), moreMessagesNote) {}

    // A message arrives: the history takes it, then the pager shows it.
    int Receive(std::int32_t time, std::string_view text) {
        // The history's return value is passed straight to ShowMessage; the tests expect 0.
        return ShowMessage(loaded_.AddMessage(time, text));
    }
};

// Runs the pager modally; whileOpen runs inside and should close it.
int RunModal(PagerDialog& pager, const std::function<void()>& whileOpen) {
    // A zero-delay timer fires only once DoModal's loop is running. If whileOpen does not close
    // the pager, done(kStillOpen) ends the loop so the test cannot hang.
    QTimer::singleShot(0, &pager, [&] {
        if (QTest::qWaitForWindowActive(&pager)) {
            whileOpen();
        }
        if (pager.isVisible()) {
            pager.done(kStillOpen);
        }
    });
    return pager.DoModal();
}

}  // namespace

class PagerDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Setting TZ and calling tzset make the local time of kTime the same on every machine.
        qputenv("TZ", "UTC0");
        ::tzset();
    }

    void init() {
        // Each case gets a fresh directory with a 60-line history file.
        directory_.emplace();
        std::string lines;
        for (int line = 0; line < 60; ++line) {
            lines += "older line " + std::to_string(line) + "\n";
        }
        ScratchDirectory::Write(kFile, lines);
    }

    void cleanup() {
        // Boxes have no parent, so cleanup deletes any that are left before the directory goes.
        for (QMessageBox* box : VisibleMessageBoxes()) {
            delete box;
        }
        directory_.reset();
    }

    void messageWhileOpenGoesToTheBottomOfTheWindow() {
        LoadedPager pager("current");
        const int result = RunModal(pager, [&] {
            QCOMPARE(pager.isOpen(), 1);
            QVERIFY(ShowsTheEnd(pager));
            // While the pager is open, a message goes into its text box and opens no box.
            QCOMPARE(pager.Receive(kTime, kPrivet), 0);
            QVERIFY(VisibleMessageBoxes().isEmpty());
            QVERIFY(pager.ControlAs<QPlainTextEdit>(PagerDialog::kTextBoxId)
                        ->toPlainText()
                        .endsWith(Cp1251::ToQString(Entry(kPrivet)).replace("\r\n", "\n") + "\n"));
            QVERIFY(ShowsTheEnd(pager));
            pager.ControlAs<QPushButton>(PagerDialog::kOkButtonId)->click();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        // After closing, isOpen drops back to 0.
        QCOMPARE(pager.isOpen(), 0);

        // Opened again, it shows the same history, again scrolled to its end.
        RunModal(pager, [&] {
            QVERIFY(ShowsTheEnd(pager));
            pager.reject();
        });
    }

    void messageWhileClosedShowsABox() {
        LoadedPager pager("current");
        // While the pager is closed, the same message opens a box instead.
        QCOMPARE(pager.Receive(kTime, kPrivet), 0);

        const QList<QMessageBox*> boxes = VisibleMessageBoxes();
        QCOMPARE(boxes.size(), 1);
        QMessageBox* box = boxes.first();
        QCOMPARE(box->windowTitle(), QString("Internet access: Message"));
        QCOMPARE(box->text(), Cp1251::ToQString(Entry(kPrivet)));
        QVERIFY(box->text().endsWith("Привет\r\n"));
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->buttons().size(), 1);
        QVERIFY(box->button(QMessageBox::Ok) != nullptr);
        // The box has no parent, so it does not depend on the pager being shown.
        QCOMPARE(box->parentWidget(), nullptr);

        CloseBox(box);
        QVERIFY(VisibleMessageBoxes().isEmpty());
    }

    // Laid out in the background, the history is whole at the opening, with what came after
    // the layout began; an opening before it is done waits for it.
    void aHistoryPreparedInTheBackgroundIsShownWhole() {
        // Two passes: one opens the pager before the background layout is done, the other waits
        // kSettleMilliseconds first. The message received after PrepareInBackground must appear
        // both times.
        for (const bool waited : {false, true}) {
            LoadedPager pager("current");
            pager.PrepareInBackground();
            pager.Receive(kTime, kPrivet);
            if (waited) {
                QTest::qWait(kSettleMilliseconds);
            }
            RunModal(pager, [&] {
                QVERIFY(ShowsTheEnd(pager));
                pager.reject();
            });
        }
    }

    // The window keeps its text between openings: what came while it was closed is added.
    void aMessageWhileClosedIsThereAtTheNextOpening() {
        LoadedPager pager("current");
        // Opened and closed once first, so the pager already has its text before the message
        // arrives.
        RunModal(pager, [&] { pager.reject(); });
        pager.Receive(kTime, kPrivet);
        RunModal(pager, [&] {
            QVERIFY(ShowsTheEnd(pager));
            pager.reject();
        });
    }

    void aLongWordWrapsInsideTheScreenAndTheCaptionFits() {
        LoadedPager pager("current");
        // A single 248-character word with no spaces to break at.
        const std::string word(kLongestMessage, 'x');
        pager.Receive(kTime, word);
        QMessageBox* box = VisibleMessageBoxes().value(0);
        QVERIFY(box != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QVERIFY(box->width() <= box->screen()->availableGeometry().width());
        // The text wraps within the box instead of running out of it.
        const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        QVERIFY(label != nullptr);
        // The label's minimum width fits inside it, so the word wraps rather than widening the
        // box.
        QVERIFY(label->minimumSizeHint().width() <= label->width());
        // The box is also wider than its caption's text.
        QVERIFY(box->width() > QFontMetrics(box->font()).horizontalAdvance(box->windowTitle()));
        // What the history keeps is the message as it came.
        QVERIFY(pager.historyText().find(word) != std::string::npos);
    }

    void boxesGoWithThePager() {
        {
            // The pager lives only inside this block.
            LoadedPager pager("current");
            pager.Receive(kTime, "last words");
            QCOMPARE(VisibleMessageBoxes().size(), 1);
        }
        // Destroying the pager takes its boxes with it.
        QVERIFY(VisibleMessageBoxes().isEmpty());
    }

    // Boxes open up to a bound; the newest then tells where further messages are, and once
    // one is closed the next message opens a box again.
    void messageBoxesAreBounded() {
        const QString note = "in the pager";
        LoadedPager pager("current", note);
        // Ten messages is more than the bound allows boxes for.
        for (int message = 0; message < 10; ++message) {
            pager.Receive(kTime, "message " + std::to_string(message));
        }
        QList<QMessageBox*> boxes = VisibleMessageBoxes();
        QCOMPARE(boxes.size(), static_cast<int>(PagerDialog::kMaxMessageBoxes));
        const auto noted = std::count_if(boxes.begin(), boxes.end(), [&](const QMessageBox* box) {
            return box->informativeText() == note;
        });
        QCOMPARE(noted, 1);
        // A message with no box of its own is still kept in the history.
        QVERIFY(pager.historyText().find("message 9") != std::string::npos);

        // Closing one box frees a slot, so the next message opens a box again and the count is
        // back at the bound.
        CloseBox(boxes.first());
        pager.Receive(kTime, "after a close");
        boxes = VisibleMessageBoxes();
        QCOMPARE(boxes.size(), static_cast<int>(PagerDialog::kMaxMessageBoxes));
        QVERIFY(std::any_of(boxes.begin(), boxes.end(), [](const QMessageBox* box) {
            return box->text().contains("after a close");
        }));
    }

    void closes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        // Key 0 stands for clicking the OK button; other rows press their key on the focused
        // widget.
        QTest::newRow("OK button") << 0 << int(QDialog::Accepted);
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }

    void closes() {
        QFETCH(int, key);
        QFETCH(int, result);
        LoadedPager pager("current");
        QCOMPARE(RunModal(pager,
                          [&] {
                              if (key == 0) {
                                  pager.ControlAs<QPushButton>(PagerDialog::kOkButtonId)->click();
                              } else {
                                  QTest::keyClick(QApplication::focusWidget(),
                                                  static_cast<Qt::Key>(key));
                              }
                          }),
                 result);
    }

    void followsTheEditionsTemplate_data() {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<int>("frame");
        // The editions differ in caption, line wrap, frame and horizontal scroll bar; geometry and
        // colour are the same for both.
        QTest::newRow("current") << QString("current") << "Пейджер" << true
                                 << int(QFrame::StyledPanel | QFrame::Sunken);
        QTest::newRow("legacy") << QString("legacy") << "Pager" << false
                                << int(QFrame::Box | QFrame::Plain);
    }

    void followsTheEditionsTemplate() {
        QFETCH(QString, edition);
        QFETCH(QString, caption);
        QFETCH(bool, wraps);
        QFETCH(int, frame);
        LoadedPager pager(edition.toStdString());
        auto* box = pager.ControlAs<QPlainTextEdit>(PagerDialog::kTextBoxId);
        QCOMPARE(pager.windowTitle(), caption);
        QCOMPARE(box->lineWrapMode() == QPlainTextEdit::WidgetWidth, wraps);
        QCOMPARE(box->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, !wraps);
        QCOMPARE(box->frameStyle(), frame);
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->palette().color(QPalette::Base), QColor(228, 242, 255));
        // Geometry is given in dialog units and converted through the pager's own units().
        QCOMPARE(box->geometry(), pager.units().ToPixels(QRect(7, 7, 215, 121)));
        QCOMPARE(pager.Control(PagerDialog::kOkButtonId)->geometry(),
                 pager.units().ToPixels(QRect(89, 134, 50, 14)));
    }

private:
    // Optional so that init and cleanup can create and destroy the directory around each case.
    std::optional<ScratchDirectory> directory_;
};

QTEST_MAIN(PagerDialogTest)
#include "PagerDialogTest.moc"
