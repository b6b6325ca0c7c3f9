#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string_view>
#include <vector>

#include "ui/ControlTemplate.h"

namespace ui {

// A dialog resource: the window and its controls in tab order. Stored as JSON, one file per
// dialog and edition:
//   {"id": 135, "caption": "...", "x": 0, "y": 0, "width": 229, "height": 155,
//    "font": {"family": "MS Sans Serif", "pointSize": 8},
//    "styles": ["popup", "caption", "sysMenu", "modalFrame"],
//    "controls": [{"id": 1018, "kind": "edit", "text": "", "x": 7, "y": 7, "width": 215,
//                  "height": 121, "styles": ["multiLine", "readOnly"]}, ...]}
// Window styles: popup, caption, sysMenu, modalFrame, minimizeBox, appWindow. A control's id
// and text, and any styles or items, may be left out. "labelFor" on a control names the
// control it labels, and on the dialog the control its caption names. Unknown keys, kinds and
// styles are refused, and so is a label for no control, so a misspelt name cannot pass
// unnoticed.
struct DialogTemplate {
    int id = 0;
    QString caption;
    // Position and size in dialog units. The position is recorded only: a dialog opens
    // centred over its owner.
    QRect rect;
    QString fontFamily;
    int fontPointSize = 0;
    QStringList styles;
    std::vector<ControlTemplate> controls;
    // The control the caption names, in a dialog that is little more than that control.
    int labelFor = ControlTemplate::kNoId;

    bool Has(QStringView style) const { return styles.contains(style); }

    // None when json is not a valid template; error then says why.
    static std::optional<DialogTemplate> Parse(const QByteArray& json, QString* error = nullptr);
    // A compiled-in template. A missing or broken one is a defect of the build itself, so it
    // ends the program with the reason.
    static DialogTemplate Load(std::string_view edition, int id);
};

}  // namespace ui
