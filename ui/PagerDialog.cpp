#include "ui/PagerDialog.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPalette>
#include <QPlainTextDocumentLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QThread>

#include <algorithm>
#include <memory>

#include "ui/Cp1251.h"
#include "ui/LogCategories.h"

namespace ui {

PagerDialog::PagerDialog(std::string_view edition, history::PagerHistory& history,
                         const QString& moreMessagesNote)
    : TemplateDialog(DialogTemplate::Load(edition, kTemplateId)),
      history_(history),
      moreMessagesNote_(moreMessagesNote),
      textBox_(ControlAs<QPlainTextEdit>(kTextBoxId)) {
    QPalette palette = textBox_->palette();
    palette.setColor(QPalette::Base, QColor(kBackground));
    textBox_->setPalette(palette);
    textBox_->installEventFilter(this);
    textBox_->viewport()->installEventFilter(this);
    connect(ControlAs<QPushButton>(kOkButtonId), &QPushButton::clicked, this, &QDialog::accept);
}

PagerDialog::~PagerDialog() {
    // A layout still under way stops at its next slice.
    cancelled_.store(true);
    if (prepared_.valid()) {
        delete prepared_.get();
    }
    for (const QPointer<QMessageBox>& box : boxes_) {
        delete box.data();
    }
}

int PagerDialog::DoModal(QWidget* owner) {
    isOpen_ = 1;
    awaitingPaint_ = true;
    ShowHistory();
    textBox_->setFocus();
    const int result = ExecOver(owner);
    isOpen_ = 0;
    return result;
}

int PagerDialog::ShowMessage(std::int32_t time, std::string_view text) {
    const std::string entry = history_.AddMessage(time, text);
    // Saved as it comes, not once it has been read: a box left open when the power goes would
    // take its message with it.
    history_.SaveHistory();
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
    auto* box = new QMessageBox(QMessageBox::NoIcon, kMessageCaption,
                                WrappableText(Cp1251::ToQString(entry)), QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box waits for the user without holding up anything else: the main window, the tray
    // and further boxes stay usable.
    box->setWindowModality(Qt::NonModal);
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
    const std::string& text = history_.historyText();
    if (shownBytes_ != 0 || prepared_.valid() || text.empty()) {
        return;
    }
    preparedBytes_ = text.size();
    prepared_ = std::async(
        std::launch::async,
        [this, bytes = text, home = thread(), font = textBox_->font(),
         cancelled = &cancelled_]() -> QTextDocument* {
            auto document = std::make_unique<QTextDocument>();
            document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
            // The box's own font, so that taking the document over lays nothing out again.
            document->setDefaultFont(font);
            document->setUndoRedoEnabled(false);
            // In slices of whole lines, so that a program told to stop need not wait for a long
            // history.
            QTextCursor end(document.get());
            for (std::size_t at = 0; at < bytes.size();) {
                if (cancelled->load()) {
                    return nullptr;
                }
                const std::size_t lineEnd =
                    bytes.find('\n', std::min(at + kPreparedSlice, bytes.size()));
                const std::size_t next = lineEnd == std::string::npos ? bytes.size() : lineEnd + 1;
                end.insertText(Cp1251::ToPlainText(std::string_view(bytes).substr(at, next - at)));
                at = next;
            }
            document->moveToThread(home);
            // Taken over at the next idle moment, so that an opening finds it in place.
            QMetaObject::invokeMethod(this, &PagerDialog::AdoptPrepared, Qt::QueuedConnection);
            return document.release();
        });
}

void PagerDialog::AdoptPrepared() {
    if (!prepared_.valid()) {
        return;
    }
    QTextDocument* document = prepared_.get();
    if (document == nullptr) {
        return;
    }
    document->setParent(textBox_);
    ensurePolished();
    textBox_->setDocument(document);
    // Each resize of the box's viewport lays every block out again, which takes tens of
    // milliseconds with a long history. A hidden box keeps its resizes for its first showing,
    // the moment the user waits for: they are taken here instead, in the idle moment.
    for (QWidget* widget : {static_cast<QWidget*>(textBox_), textBox_->viewport()}) {
        if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
            widget->setAttribute(Qt::WA_PendingResizeEvent, false);
            QResizeEvent resize(widget->size(), QSize());
            QCoreApplication::sendEvent(widget, &resize);
        }
    }
    shownBytes_ = preparedBytes_;
}

void PagerDialog::ShowHistory() {
    const std::string& text = history_.historyText();
    // An opening before the background is done waits for it.
    AdoptPrepared();
    if (shownBytes_ == 0 || shownBytes_ > text.size()) {
        textBox_->setPlainText(Cp1251::ToQString(text));
    } else if (shownBytes_ < text.size()) {
        // Only what came since: the text box keeps what it shows between openings, and
        // laying out a long history again would take a noticeable while.
        QTextCursor end(textBox_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(Cp1251::ToPlainText(std::string_view(text).substr(shownBytes_)));
    }
    shownBytes_ = text.size();
}

void PagerDialog::ScrollToEnd() {
    QTextCursor cursor = textBox_->textCursor();
    cursor.movePosition(QTextCursor::Start);
    textBox_->setTextCursor(cursor);
    QScrollBar* scrollBar = textBox_->verticalScrollBar();
    scrollBar->setValue(scrollBar->maximum());
}

}  // namespace ui
