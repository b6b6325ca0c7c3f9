/*
 * Reads a menu template from JSON: an id and a list of items, each either a separator or a command
 * with an id and text. Build turns the template into a QMenu whose actions carry their command id
 * as data, so a handler can tell which command was chosen. Load fetches a built-in template by
 * edition and id through UiResources.
 */
#include "ui/MenuTemplate.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ui/UiResources.h"

namespace ui {

std::optional<MenuTemplate> MenuTemplate::Parse(const QByteArray& json, QString* error) {
    const auto fail = [error](const QString& reason) -> std::optional<MenuTemplate> {
        if (error != nullptr) {
            *error = reason;
        }
        return std::nullopt;
    };
    // Invalid JSON gives a document that is not an object, so it fails with the same message as a
    // wrong shape.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject() || !document.object().value("id").isDouble() ||
        !document.object().value("items").isArray()) {
        return fail("not a menu with an id and items");
    }
    MenuTemplate menu;
    menu.id = document.object().value("id").toInt();
    for (const QJsonValue value : document.object().value("items").toArray()) {
        // An item that is not an object becomes an empty object. It counts as a command and fails
        // for lack of an id.
        const QJsonObject object = value.toObject();
        Item item;
        // A missing "separator" reads as false. A separator keeps Item's default id and text, and
        // its other keys are ignored.
        item.separator = object.value("separator").toBool();
        if (!item.separator) {
            if (!object.value("id").isDouble() || !object.value("text").isString()) {
                return fail("a command without id or text");
            }
            item.id = object.value("id").toInt();
            item.text = object.value("text").toString();
        }
        menu.items.push_back(item);
    }
    return menu;
}

MenuTemplate MenuTemplate::Load(std::string_view edition, int id) {
    return UiResources::LoadTemplate<MenuTemplate>(UiResources::MenuPath(edition, id), id);
}

QMenu* MenuTemplate::Build(QWidget* parent) const {
    // The menu belongs to parent through Qt's object tree. With a null parent, the caller must
    // delete it.
    auto* menu = new QMenu(parent);
    for (const Item& item : items) {
        if (item.separator) {
            menu->addSeparator();
        } else {
            // A triggered action's data() holds the command id.
            menu->addAction(item.text)->setData(item.id);
        }
    }
    return menu;
}

}  // namespace ui
