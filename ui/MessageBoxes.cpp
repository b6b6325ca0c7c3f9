/*
 * Builds every message box with one OK button and text never read as markup. Make leaves a
 * self-deleting, non-modal box on the heap for the caller to show. Run keeps the box on the stack
 * and blocks in exec() until it closes.
 */
#include "ui/MessageBoxes.h"

namespace ui {

namespace {

void Shape(QMessageBox& box) {
    // Texts from the server and from files are shown as they are, markup or not.
    box.setTextFormat(Qt::PlainText);
}

}  // namespace

QMessageBox* MessageBoxes::Make(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                QWidget* owner) {
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok, owner);
    Shape(*box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    return box;
}

bool MessageBoxes::IsOpenOver(const QWidget* owner, const QString& text) {
    // Only direct children are searched, so boxes that Make gave this owner are found and
    // ownerless ones never are.
    for (const QMessageBox* open : owner->findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) {
        if (open->isVisible() && open->text() == text) {
            return true;
        }
    }
    return false;
}

void MessageBoxes::Run(QMessageBox::Icon icon, const QString& caption, const QString& text,
                       const std::function<void(QMessageBox&)>& prepare) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    Shape(box);
    if (prepare) {
        prepare(box);
    }
    box.exec();
}

}  // namespace ui
