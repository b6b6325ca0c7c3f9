#include "ui/PagerDialog.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include "ui/Cp1251.h"
#include "ui/LogCategories.h"
#include "ui/MessageBoxes.h"

namespace ui {

PagerDialog::PagerDialog(std::string_view edition, const std::string& historyText,
                         const QString& moreMessagesNote)
    : TemplateDialog(DialogTemplate::Load(edition, kTemplateId)),
      historyText_(historyText),
      moreMessagesNote_(moreMessagesNote),
      textBox_(ControlAs<QPlainTextEdit>(kTextBoxId)) {
    QPalette palette = textBox_->palette();
    palette.setColor(QPalette::Base, QColor(kBackground));
    textBox_->setPalette(palette);
    textBox_->setUndoRedoEnabled(false);
    textBox_->installEventFilter(this);
    textBox_->viewport()->installEventFilter(this);
    connect(ControlAs<QPushButton>(kOkButtonId), &QPushButton::clicked, this, &QDialog::accept);
}

PagerDialog::~PagerDialog() {
    for (const QPointer<QMessageBox>& box : boxes_) {
        delete box.data();
    }
}

int PagerDialog::DoModal(QWidget* owner) {
    isOpen_ = 1;
    awaitingPaint_ = true;
    preparing_ = false;
    ShowHistory();
    textBox_->setFocus();
    const int result = ExecOver(owner);
    isOpen_ = 0;
    return result;
}

int PagerDialog::ShowMessage(const std::string& entry) {
    if (isOpen_ != 0) {
        ShowHistory();
        ScrollToEnd();
        return 0;
    }
    std::erase_if(boxes_, [](const QPointer<QMessageBox>& open) { return open.isNull(); });
    if (boxes_.size() >= kMaxMessageBoxes) {
        // A server sending a message with every reply would otherwise pile boxes up without
        // end; the window has every message.
        boxes_.back()->setInformativeText(moreMessagesNote_);
        return 0;
    }
    // The caller is the main window's tick, which must not wait for the user: the box shows
    // without blocking, owned by no window.
    QMessageBox* box = MessageBox(entry);
    boxes_.emplace_back(box);
    box->show();
    return 0;
}

QMessageBox* PagerDialog::MessageBox(const std::string& entry) {
    // The box waits for the user without holding up anything else: the main window, the tray
    // and further boxes stay usable.
    QMessageBox* box = MessageBoxes::Make(QMessageBox::NoIcon, kMessageCaption,
                                          WrappableText(Cp1251::ToQString(entry)));
    // Wide enough for its whole caption in the window manager's title font, which is often
    // bold, beside the title bar's buttons.
    QFont titleFont = box->font();
    titleFont.setBold(true);
    const int captionWidth =
        QFontMetrics(titleFont).horizontalAdvance(kMessageCaption) + kTitleBarAllowance;
    auto* layout = qobject_cast<QGridLayout*>(box->layout());
    if (layout != nullptr) {
        layout->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum), layout->rowCount(),
                        0, 1, layout->columnCount());
    }
    return box;
}

QString PagerDialog::WrappableText(const QString& text) {
    // A run without any space could not wrap and would reach past the screen; an invisible
    // break opportunity inside every long run lets it wrap.
    QString wrappable;
    int run = 0;
    for (const QChar character : text) {
        run = character.isSpace() ? 0 : run + 1;
        if (run > kLongestUnbrokenRun) {
            wrappable.append(kZeroWidthSpace);
            run = 1;
        }
        wrappable.append(character);
    }
    return wrappable;
}

bool PagerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textBox_ && event->type() == QEvent::FocusIn) {
        ScrollToEnd();
    }
    if (watched == textBox_->viewport() && event->type() == QEvent::Paint && awaitingPaint_) {
        // The moment the user sees the history, which measurements of the opening time.
        awaitingPaint_ = false;
        qCDebug(lcUi) << "pager shown";
    }
    return TemplateDialog::eventFilter(watched, event);
}

void PagerDialog::PrepareInBackground() {
    if (!preparing_ && shownBytes_ < historyText_.size()) {
        preparing_ = true;
        QTimer::singleShot(0, this, &PagerDialog::PrepareSlice);
    }
}

void PagerDialog::PrepareSlice() {
    // An opening meanwhile has shown the rest.
    if (!preparing_) {
        return;
    }
    ShowHistory(kPreparedSlice);
    if (shownBytes_ < historyText_.size()) {
        QTimer::singleShot(0, this, &PagerDialog::PrepareSlice);
    } else {
        preparing_ = false;
        qCDebug(lcUi) << "pager laid out";
    }
}

void PagerDialog::ShowHistory(std::size_t most) {
    const std::string_view text = historyText_;
    // Whole lines, so that no CR LF is split between two slices.
    const std::size_t lineEnd =
        most < text.size() - shownBytes_ ? text.find('\n', shownBytes_ + most) : text.npos;
    const std::size_t upTo = lineEnd == text.npos ? text.size() : lineEnd + 1;
    QTextCursor end(textBox_->document());
    end.movePosition(QTextCursor::End);
    AppendText(end, text.substr(shownBytes_, upTo - shownBytes_));
    shownBytes_ = upTo;
}

void PagerDialog::AppendText(QTextCursor& end, std::string_view bytes) {
    QString text = Cp1251::ToPlainText(bytes);
    qsizetype run = end.block().length() - 1;
    for (QChar& character : text) {
        if (character != u'\n') {
            ++run;
        } else if (run < kBlockCharacters) {
            character = QChar::LineSeparator;
            ++run;
        } else {
            run = 0;
        }
    }
    end.insertText(text);
}

void PagerDialog::ScrollToEnd() {
    QTextCursor cursor = textBox_->textCursor();
    cursor.movePosition(QTextCursor::Start);
    textBox_->setTextCursor(cursor);
    QScrollBar* scrollBar = textBox_->verticalScrollBar();
    scrollBar->setValue(scrollBar->maximum());
}

}  // namespace ui
