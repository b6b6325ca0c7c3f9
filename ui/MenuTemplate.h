#pragma once

#include <QByteArray>
#include <QMenu>
#include <QString>
#include <QWidget>

#include <optional>
#include <string_view>
#include <vector>

namespace ui {

// A pop-up menu resource: commands with their numeric ids, and separators. Stored as JSON:
//   {"id": 131, "items": [{"id": 32773, "text": "..."}, {"separator": true}, ...]}
struct MenuTemplate {
    struct Item {
        int id = 0;
        QString text;
        bool separator = false;
    };

    int id = 0;
    std::vector<Item> items;

    // None when json is not a valid menu; error then says why.
    static std::optional<MenuTemplate> Parse(const QByteArray& json, QString* error = nullptr);
    // A compiled-in menu; a missing or broken one ends the program with the reason.
    static MenuTemplate Load(std::string_view edition, int id);

    // The menu with one action per command, each carrying its command id as its data.
    QMenu* Build(QWidget* parent) const;
};

}  // namespace ui
