#include "ui/TrafficList.h"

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
