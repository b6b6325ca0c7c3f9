#pragma once

#include <QApplication>
#include <QList>
#include <QMessageBox>

namespace testing_support {

// The message boxes on screen: the ones the program opened without blocking.
inline QList<QMessageBox*> VisibleMessageBoxes() {
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            boxes.append(box);
        }
    }
    return boxes;
}

}  // namespace testing_support
