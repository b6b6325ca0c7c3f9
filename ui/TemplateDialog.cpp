#include "ui/TemplateDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTreeWidget>

#include <cstddef>
#include <vector>

namespace ui {

namespace {

using Kind = ControlTemplate::Kind;

// The template's face is taken only where it is installed under its own name. Asking for a
// face this system lacks runs fontconfig's substitution rules, a third of the instructions of
// the whole start-up, and every engine of that face searches the fallbacks again; the search
// ends in the desktop's own face, which the application font names at once.
QFont TemplateFont(const DialogTemplate& dialogTemplate) {
    QFont font = QFontDatabase::families().contains(dialogTemplate.fontFamily, Qt::CaseInsensitive)
                     ? QFont(dialogTemplate.fontFamily)
                     : QGuiApplication::font();
    font.setPointSize(dialogTemplate.fontPointSize);
    return font;
}

Qt::WindowFlags WindowFlags(const DialogTemplate& dialogTemplate) {
    Qt::WindowFlags flags = dialogTemplate.Has(u"appWindow") ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if (dialogTemplate.Has(u"caption")) {
        flags |= Qt::WindowTitleHint;
    }
    if (dialogTemplate.Has(u"sysMenu")) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if (dialogTemplate.Has(u"minimizeBox")) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    return flags;
}

// The frame of a scrolling control: sunken for a static edge, a plain line for a border.
void SetFrame(QFrame* frame, const ControlTemplate& control) {
    if (control.Has(u"staticEdge")) {
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    } else if (control.Has(u"border")) {
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    } else {
        frame->setFrameStyle(QFrame::NoFrame);
    }
}

// Screen readers name a control by the text that labels it on screen. A text label also
// becomes the control's buddy, which gives them the label relation as well.
void NameByLabel(QWidget* control, const QString& text, QWidget* label) {
    control->setAccessibleName(text);
    if (auto* textLabel = qobject_cast<QLabel*>(label)) {
        textLabel->setBuddy(control);
    }
}

}  // namespace

TemplateDialog::TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : TemplateDialog(dialogTemplate, TemplateFont(dialogTemplate), parent) {}

TemplateDialog::TemplateDialog(const DialogTemplate& dialogTemplate, const QFont& font,
                               QWidget* parent)
    : QDialog(parent, WindowFlags(dialogTemplate)),
      units_(DialogUnits::FromFontMetrics(QFontMetrics(font))) {
    setFont(font);
    setWindowTitle(dialogTemplate.caption);
    setFixedSize(units_.ToPixels(dialogTemplate.rect).size());
    std::vector<QWidget*> widgets;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = CreateControl(control);
        widgets.push_back(widget);
        QRect geometry = units_.ToPixels(control.rect);
        if (control.kind == Kind::ComboBox) {
            // The template's height is that of the dropped list; the box itself is as high
            // as its font needs.
            geometry.setHeight(widget->sizeHint().height());
        }
        widget->setGeometry(geometry);
        if (control.Has(u"tabStop")) {
            widget->setFocusPolicy(Qt::StrongFocus);
        } else if (widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        if (control.id != ControlTemplate::kNoId) {
            controls_[control.id] = widget;
        }
    }
    // Once every control exists, since a label may come before or after the one it names.
    for (std::size_t index = 0; index < widgets.size(); ++index) {
        const ControlTemplate& control = dialogTemplate.controls[index];
        if (control.labelFor != ControlTemplate::kNoId) {
            NameByLabel(Control(control.labelFor), control.text, widgets[index]);
        }
    }
    if (dialogTemplate.labelFor != ControlTemplate::kNoId) {
        NameByLabel(Control(dialogTemplate.labelFor), dialogTemplate.caption, this);
    }
}

QWidget* TemplateDialog::Control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void TemplateDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter =
        (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) ||
        (event->key() == Qt::Key_Enter && (event->modifiers() & ~Qt::KeypadModifier) == 0);
    if (!enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
        focused->click();
    } else if (defaultButton_ != nullptr) {
        defaultButton_->click();
    } else {
        accept();
    }
}

QWidget* TemplateDialog::CreateControl(const ControlTemplate& control) {
    switch (control.kind) {
        case Kind::Button:
            return CreateButton(control);
        case Kind::Edit:
            return CreateEdit(control);
        case Kind::Static: {
            auto* label = new QLabel(control.text, this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(!control.Has(u"noWordWrap"));
            if (control.Has(u"blackFrame")) {
                label->setFrameStyle(QFrame::Box | QFrame::Plain);
            }
            return label;
        }
        case Kind::CheckBox:
            return new QCheckBox(control.text, this);
        case Kind::ComboBox: {
            auto* comboBox = new QComboBox(this);
            comboBox->setEditable(!control.Has(u"dropDownList"));
            comboBox->addItems(control.items);
            return comboBox;
        }
        case Kind::ScrollBar:
            return new QScrollBar(control.Has(u"vertical") ? Qt::Vertical : Qt::Horizontal, this);
        case Kind::ListView: {
            auto* list = new QTreeWidget(this);
            // Columns are the owner's to add.
            list->setColumnCount(0);
            list->setRootIsDecorated(false);
            SetFrame(list, control);
            return list;
        }
        case Kind::GroupBox: {
            // Drawn beneath the controls it frames and, like the original, transparent to
            // the mouse, so it never hides them.
            auto* group = new QGroupBox(control.text, this);
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            group->lower();
            return group;
        }
    }
    return nullptr;
}

QWidget* TemplateDialog::CreateButton(const ControlTemplate& control) {
    auto* button = new QPushButton(control.text, this);
    // Enter is dispatched by keyPressEvent, the way the original dialogs do it.
    button->setAutoDefault(false);
    if (control.Has(u"default")) {
        button->setDefault(true);
        defaultButton_ = button;
    }
    if (control.id == kOkId) {
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
    } else if (control.id == kCancelId) {
        connect(button, &QPushButton::clicked, this, &QDialog::reject);
    }
    return button;
}

QWidget* TemplateDialog::CreateEdit(const ControlTemplate& control) {
    if (!control.Has(u"multiLine")) {
        auto* edit = new QLineEdit(this);
        edit->setFrame(control.Has(u"staticEdge") || control.Has(u"border"));
        edit->setReadOnly(control.Has(u"readOnly"));
        if (control.Has(u"password")) {
            edit->setEchoMode(QLineEdit::Password);
        }
        edit->setText(control.text);
        return edit;
    }
    auto* box = new QPlainTextEdit(this);
    SetFrame(box, control);
    box->setReadOnly(control.Has(u"readOnly"));
    // A read-only box still has a caret to move and select with.
    box->setTextInteractionFlags(box->isReadOnly()
                                     ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                     : Qt::TextEditorInteraction);
    // Without horizontal auto-scrolling long lines wrap at the box's edge.
    box->setLineWrapMode(control.Has(u"autoHScroll") ? QPlainTextEdit::NoWrap
                                                     : QPlainTextEdit::WidgetWidth);
    box->setVerticalScrollBarPolicy(control.Has(u"vScroll") ? Qt::ScrollBarAlwaysOn
                                                            : Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(control.Has(u"hScroll") ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAlwaysOff);
    box->setPlainText(control.text);
    return box;
}

int TemplateDialog::ExecOver(QWidget* owner) {
    setParent(owner, windowFlags());
    setWindowModality(Qt::WindowModal);
    const int result = exec();
    setParent(nullptr, windowFlags());
    return result;
}

}  // namespace ui
