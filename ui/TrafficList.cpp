#include "ui/TrafficList.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTreeWidget>

#include "ui/Cp1251.h"

namespace ui {

namespace {

void SetTextIfChanged(QTreeWidgetItem* item, int column, const QString& text) {
    if (item->text(column) != text) {
        item->setText(column, text);
    }
}

}  // namespace

TrafficList::TrafficList(QTreeWidget* view, const EditionDescription& edition) : view_(view) {
    view_->setHeaderLabels({edition.trafficColumn, edition.totalColumn});
    view_->setColumnWidth(0, edition.trafficColumnWidth);
    view_->setColumnWidth(1, edition.totalColumnWidth);
    FixHeaderHeight();
}

void TrafficList::FixHeaderHeight() {
    // Left to itself the header measures its titles in a bold copy of the font, in case a
    // section is ever highlighted, which these never are: a font engine of its own, loaded
    // before the first paint. The same height comes from the list's own font.
    QHeaderView* header = view_->header();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.text = view_->headerItem()->text(0);
    const int height = header->style()
                           ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header)
                           .height();
    for (int column = 0; column < view_->columnCount(); ++column) {
        view_->headerItem()->setSizeHint(column, QSize(view_->columnWidth(column), height));
    }
}

void TrafficList::Show(const std::vector<control::TrafficRow>& rows) {
    if (view_->topLevelItemCount() != static_cast<int>(rows.size())) {
        view_->clear();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            view_->addTopLevelItem(new QTreeWidgetItem);
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem* item = view_->topLevelItem(static_cast<int>(i));
        SetTextIfChanged(item, 0, Cp1251::ToQString(rows[i].label));
        SetTextIfChanged(item, 1, Cp1251::ToQString(rows[i].megabytes));
    }
}

}  // namespace ui
