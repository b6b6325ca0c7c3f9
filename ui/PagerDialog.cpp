#include "ui/PagerDialog.h"

#include <QColor>
#include <QEvent>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

#include "ui/Cp1251.h"

namespace ui {

PagerDialog::PagerDialog(settings::Edition edition)
    : TemplateDialog(DialogTemplate::Load(edition, kTemplateId)),
      textBox_(ControlAs<QPlainTextEdit>(kTextBoxId)) {
    QPalette palette = textBox_->palette();
    palette.setColor(QPalette::Base, QColor(kBackground));
    textBox_->setPalette(palette);
    textBox_->installEventFilter(this);
    connect(ControlAs<QPushButton>(kOkButtonId), &QPushButton::clicked, this, &QDialog::accept);
    history_.LoadHistory();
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

int PagerDialog::DoModal() {
    isOpen_ = 1;
    textBox_->setPlainText(Cp1251::ToQString(history_.historyText()));
    textBox_->setFocus();
    const int result = exec();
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
    auto* box = new QMessageBox(QMessageBox::NoIcon, kMessageCaption, Cp1251::ToQString(entry),
                                QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this] { history_.SaveHistory(); });
    std::erase_if(boxes_, [](const QPointer<QMessageBox>& open) { return open.isNull(); });
    boxes_.emplace_back(box);
    box->show();
    return 0;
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
