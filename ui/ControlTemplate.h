#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace ui {

// One control of a dialog template, as the dialog resource describes it.
//
// Kinds: button (push button), edit, static (text or, with blackFrame, a black frame),
// checkBox (automatic check box), comboBox, scrollBar, listView (report view), groupBox.
// Styles name the original style bits; the builder gives each the Qt behaviour it has and
// keeps the rest as a record of the resource:
//   all:      tabStop, staticEdge, border
//   button:   default
//   edit:     multiLine, readOnly, password, autoHScroll, autoVScroll, hScroll, vScroll,
//             noHideSel, oemConvert
//   static:   left, noWordWrap, blackFrame
//   comboBox: dropDownList, vScroll (and items, the initial list)
//   scrollBar: vertical
//   listView: report
// labelFor names the id of the control whose label this one is on screen (a text beside it, a
// group box around it, a check box above it); screen readers then name that control by this
// one's text.
struct ControlTemplate {
    enum class Kind { Button, Edit, Static, CheckBox, ComboBox, ScrollBar, ListView, GroupBox };

    // Labels and frames that nothing refers to have no id.
    static constexpr int kNoId = -1;

    int id = kNoId;
    Kind kind = Kind::Static;
    QString text;
    // Position and size in dialog units.
    QRect rect;
    QStringList styles;
    QStringList items;
    int labelFor = kNoId;

    bool Has(QStringView style) const { return styles.contains(style); }
};

}  // namespace ui
