#pragma once

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRgb>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/PagerHistory.h"
#include "settings/Edition.h"
#include "ui/TemplateDialog.h"

namespace ui {

// The pager: keeps the operator's messages in history.ini and shows them, in its window while
// that is open, otherwise each in a message box of its own.
class PagerDialog : public TemplateDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 135;
    static constexpr int kTextBoxId = 1018;
    static constexpr int kOkButtonId = 1019;
    static constexpr QRgb kBackground = qRgb(228, 242, 255);
    static constexpr char kMessageCaption[] = "Internet access: Message";

    // Reads history.ini from the current directory.
    explicit PagerDialog(settings::Edition edition);
    // Message boxes still open go with the pager, and the history is saved once for them.
    ~PagerDialog() override;

    // Shows the window modally with the history so far; returns its result.
    int DoModal();

    // Adds a message that came at time (seconds since 1970 UTC); text ends at its first zero
    // byte or after 248 bytes. With the window open the entry appears at the bottom of it;
    // otherwise a message box shows it without blocking, and the history is saved once that
    // box is closed. Always 0.
    int ShowMessage(std::int32_t time, std::string_view text);

    int isOpen() const { return isOpen_; }
    const std::string& historyText() const { return history_.historyText(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the caret at the start with nothing selected and the newest entries in view.
    void ScrollToEnd();

    history::PagerHistory history_;
    QPlainTextEdit* textBox_;
    int isOpen_ = 0;
    std::vector<QPointer<QMessageBox>> boxes_;
};

}  // namespace ui
