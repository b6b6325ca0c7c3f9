#pragma once

#include <vector>

#include "access/AccessResults.h"
#include "ui/EditionDescription.h"

class QTreeWidget;

namespace ui {

// The main window's traffic list: one line per traffic class, its name and its megabytes.
class TrafficList {
public:
    // Over the window's list control, with the edition's column titles and widths.
    TrafficList(QTreeWidget* view, const EditionDescription& edition);

    // The same number of lines as before are updated where they stand, and only texts that
    // changed are set, so that nothing repaints for figures that stayed; another number
    // rebuilds the list.
    void Show(const std::vector<control::TrafficRow>& rows);

private:
    void FixHeaderHeight();

    QTreeWidget* view_;
};

}  // namespace ui
