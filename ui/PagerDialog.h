#pragma once

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRgb>
#include <QTextCursor>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/TemplateDialog.h"

namespace ui {

// The pager: shows the message history it is given and each message added to it: in its
// window while that is open, otherwise each in a message box of its own, up to a few boxes at
// a time; the messages that come while those are open are in the window, and the newest box
// says so.
class PagerDialog : public TemplateDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 135;
    static constexpr int kTextBoxId = 1018;
    static constexpr int kOkButtonId = 1019;
    static constexpr QRgb kBackground = qRgb(228, 242, 255);
    static constexpr char kMessageCaption[] = "Internet access: Message";

    // However many messages come, no more boxes than this are open at a time.
    static constexpr std::size_t kMaxMessageBoxes = 3;

    // With the templates of the named edition, over the text of a history (Windows-1251, CR LF
    // lines) that outlives the pager and only ever grows; moreMessagesNote is the line that
    // tells where the messages beyond the boxes are.
    PagerDialog(std::string_view edition, const std::string& historyText,
                const QString& moreMessagesNote = {});
    // Message boxes still open go with the pager.
    ~PagerDialog() override;

    // Lays the history out for the window a slice at a time while the program is idle, so that
    // opening it later is quick however long the history is; an opening before it is done
    // lays out the rest.
    void PrepareInBackground();

    // Shows the window with the history so far, modal to owner (none: to no window); returns its
    // result.
    int DoModal(QWidget* owner = nullptr);

    // Shows a message the history has just taken, entry being its time line and text. With
    // the window open it appears at the bottom of it; otherwise a message box shows it without
    // blocking, or, with the most boxes already open, the newest of them tells where to read
    // it. Always 0.
    int ShowMessage(const std::string& entry);

    int isOpen() const { return isOpen_; }
    const std::string& historyText() const { return historyText_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One slice of the layout in the background, and the next one queued.
    void PrepareSlice();
    // Brings the text box up to the history, at most about most bytes of it (whole lines): the
    // text box keeps what it shows, and only what is not in it yet is added.
    void ShowHistory(std::size_t most = std::string::npos);
    // Adds history bytes at the document's end. A block takes many lines: the text box costs
    // memory by the block, which with a block per line was many times the history's size.
    static void AppendText(QTextCursor& end, std::string_view bytes);
    // Puts the caret at the start with nothing selected and the newest entries in view.
    void ScrollToEnd();
    // The box of a message that came while the window was closed.
    QMessageBox* MessageBox(const std::string& entry);
    // The text with a break opportunity in every run of characters too long for one line.
    static QString WrappableText(const QString& text);

    static constexpr int kLongestUnbrokenRun = 40;
    // Lines join a block until it holds this many characters.
    static constexpr qsizetype kBlockCharacters = 1024;
    // How much of the history the background layout takes at a time, in bytes: a slice keeps
    // the program busy for about a millisecond.
    static constexpr std::size_t kPreparedSlice = 64 * 1024;
    static constexpr QChar kZeroWidthSpace{0x200B};
    // The title bar's icon and buttons beside the caption.
    static constexpr int kTitleBarAllowance = 120;

    const std::string& historyText_;
    QString moreMessagesNote_;
    QPlainTextEdit* textBox_;
    int isOpen_ = 0;
    // How much of the history's text the text box holds.
    std::size_t shownBytes_ = 0;
    // The layout in the background is under way.
    bool preparing_ = false;
    // Opened, and its text not yet painted.
    bool awaitingPaint_ = false;
    std::vector<QPointer<QMessageBox>> boxes_;
};

}  // namespace ui
