#include "ui/PagerDialog.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

#include "ui/Cp1251.h"

namespace ui {

PagerDialog::PagerDialog(std::string_view edition, history::PagerHistory& history)
    : TemplateDialog(DialogTemplate::Load(edition, kTemplateId)),
      history_(history),
      textBox_(ControlAs<QPlainTextEdit>(kTextBoxId)) {
    QPalette palette = textBox_->palette();
    palette.setColor(QPalette::Base, QColor(kBackground));
    textBox_->setPalette(palette);
    textBox_->installEventFilter(this);
    connect(ControlAs<QPushButton>(kOkButtonId), &QPushButton::clicked, this, &QDialog::accept);
}

PagerDialog::~PagerDialog() {
    bool unsaved = false;
    for (const QPointer<QMessageBox>& box : boxes_) {
        if (!box.isNull()) {
            unsaved = true;
            box->disconnect(this);
            delete box.data();
        }
    }
    // The program is ending with messages on screen: what they showed is kept all the same.
    if (unsaved) {
        history_.SaveHistory();
    }
}

int PagerDialog::DoModal(QWidget* owner) {
    isOpen_ = 1;
    textBox_->setPlainText(Cp1251::ToQString(history_.historyText()));
    textBox_->setFocus();
    const int result = ExecOver(owner);
    isOpen_ = 0;
    return result;
}

int PagerDialog::ShowMessage(std::int32_t time, std::string_view text) {
    const std::string entry = history_.AddMessage(time, text);
    if (isOpen_ != 0) {
        textBox_->setPlainText(Cp1251::ToQString(history_.historyText()));
        ScrollToEnd();
        history_.SaveHistory();
        return 0;
    }
    // The caller is the main window's tick, which must not wait for the user: the box shows
    // without blocking, owned by no window, and saving waits for it to close.
    QMessageBox* box = MessageBox(entry);
    connect(box, &QMessageBox::finished, this, [this] { history_.SaveHistory(); });
    std::erase_if(boxes_, [](const QPointer<QMessageBox>& open) { return open.isNull(); });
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
    return TemplateDialog::eventFilter(watched, event);
}

void PagerDialog::ScrollToEnd() {
    QTextCursor cursor = textBox_->textCursor();
    cursor.movePosition(QTextCursor::Start);
    textBox_->setTextCursor(cursor);
    QScrollBar* scrollBar = textBox_->verticalScrollBar();
    scrollBar->setValue(scrollBar->maximum());
}

}  // namespace ui
