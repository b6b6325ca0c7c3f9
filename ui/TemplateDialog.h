#pragma once

#include <QDialog>
#include <QFont>
#include <QPushButton>
#include <QWidget>

#include <map>

#include "ui/DialogTemplate.h"
#include "ui/DialogUnits.h"

class QKeyEvent;

namespace ui {

// A dialog whose window and controls are built from a dialog template. Controls are found by
// their numeric ids. As in the dialogs the templates were made for, button 1 accepts and
// button 2 rejects the dialog, Esc and the close box reject it, and Enter presses the focused
// push button, else the default one, else acts as OK.
class TemplateDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    explicit TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);

    // Null when the template has no control with that id.
    QWidget* Control(int id) const;
    template <typename Widget>
    Widget* ControlAs(int id) const {
        return qobject_cast<Widget*>(Control(id));
    }

    const DialogUnits& units() const { return units_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Runs the dialog owned by owner and modal to it alone, so that the tray's menu and the
    // message boxes stay usable; owned only while it runs, so that it opens over the owner and
    // the owner's end never deletes it. Returns the dialog's result.
    int ExecOver(QWidget* owner);

private:
    // The template's font is resolved once: the dialog units are measured in it and the
    // controls drawn in it.
    TemplateDialog(const DialogTemplate& dialogTemplate, const QFont& font, QWidget* parent);

    QWidget* CreateControl(const ControlTemplate& control);
    QWidget* CreateButton(const ControlTemplate& control);
    QWidget* CreateEdit(const ControlTemplate& control);

    DialogUnits units_;
    std::map<int, QWidget*> controls_;
    QPushButton* defaultButton_ = nullptr;
};

}  // namespace ui
