#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace ui {

// Every message box of the program, made one way: a caption, a plain text that is never read
// as markup, and one OK button.
class MessageBoxes {
public:
    // A box that, once shown, waits for the user without holding anything up, and is deleted
    // when closed. With an owner it stays over it; open() instead of show() holds up the owner
    // alone.
    static QMessageBox* Make(QMessageBox::Icon icon, const QString& caption, const QString& text,
                             QWidget* owner = nullptr);

    // A box with this text is on screen over owner.
    static bool IsOpenOver(const QWidget* owner, const QString& text);

    // Shows a box owned by no window and returns once it is closed; prepare, when given, adds
    // to it first (an icon, a signal that closes it).
    static void Run(QMessageBox::Icon icon, const QString& caption, const QString& text,
                    const std::function<void(QMessageBox&)>& prepare = {});
};

}  // namespace ui
