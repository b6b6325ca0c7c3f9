#include "ui/DBusMenuExporter.h"

#include <QAction>
#include <QDBusError>
#include <QGuiApplication>

#include "ui/LogCategories.h"

namespace ui {

namespace {

constexpr uint kProtocolVersion = 3;
constexpr int kRootId = 0;
constexpr char kClickedEvent[] = "clicked";

// The host reads an underscore as the mark of a mnemonic; an ampersand marks one here.
QString HostLabel(QString text) {
    text.replace('_', "__");
    text.replace("&&", QChar(0xE000));
    text.replace('&', '_');
    text.replace(QChar(0xE000), '&');
    return text;
}

}  // namespace

DBusMenuExporter::DBusMenuExporter(QObject* parent) : QObject(parent) {
    RegisterDBusTrayTypes();
}

bool DBusMenuExporter::Export(QDBusConnection connection) {
    return connection.registerObject(kObjectPath, this,
                                     QDBusConnection::ExportAllSlots |
                                         QDBusConnection::ExportScriptableSignals |
                                         QDBusConnection::ExportAllProperties);
}

void DBusMenuExporter::SetMenu(QMenu* menu) {
    if (menu_ == menu) {
        return;
    }
    menu_ = menu;
    // Separators carry no command. Each is numbered once, below any command id, so that no two
    // menus shown over a run share an id: hosts keep their items by id across layouts.
    if (menu != nullptr) {
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator() && !separatorIds_.contains(action)) {
                separatorIds_.insert(action, static_cast<int>(separatorIds_.size()) + 1);
            }
        }
    }
    ++revision_;
    emit LayoutUpdated(revision_, kRootId);
}

uint DBusMenuExporter::version() const {
    return kProtocolVersion;
}

QString DBusMenuExporter::textDirection() const {
    return QGuiApplication::isRightToLeft() ? "rtl" : "ltr";
}

QString DBusMenuExporter::status() const {
    return "normal";
}

QStringList DBusMenuExporter::iconThemePath() const {
    return {};
}

int DBusMenuExporter::ItemId(const QAction* action) const {
    return action->isSeparator() ? separatorIds_.value(action) : action->data().toInt();
}

QAction* DBusMenuExporter::ActionFor(int id) const {
    if (menu_.isNull() || id == kRootId) {
        return nullptr;
    }
    for (QAction* action : menu_->actions()) {
        if (ItemId(action) == id) {
            return action;
        }
    }
    return nullptr;
}

QVariantMap DBusMenuExporter::Properties(int id, const QStringList& names) const {
    QVariantMap properties;
    if (id == kRootId) {
        properties.insert("children-display", "submenu");
    } else if (const QAction* action = ActionFor(id)) {
        if (action->isSeparator()) {
            properties.insert("type", "separator");
        } else {
            properties.insert("label", HostLabel(action->text()));
        }
        properties.insert("enabled", action->isEnabled());
        properties.insert("visible", action->isVisible());
    }
    if (names.isEmpty()) {
        return properties;
    }
    QVariantMap wanted;
    for (const QString& name : names) {
        if (properties.contains(name)) {
            wanted.insert(name, properties.value(name));
        }
    }
    return wanted;
}

DBusMenuLayoutItem DBusMenuExporter::Layout(int id, const QStringList& names) const {
    DBusMenuLayoutItem item;
    item.id = id;
    item.properties = Properties(id, names);
    if (id == kRootId && !menu_.isNull()) {
        for (const QAction* action : menu_->actions()) {
            item.children.append(Layout(ItemId(action), names));
        }
    }
    return item;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayoutItem& layout) {
    // The menu is flat: below an item there is nothing, below the root its items.
    layout = Layout(parentId, propertyNames);
    if (recursionDepth == 0) {
        layout.children.clear();
    }
    return revision_;
}

DBusMenuItemPropertiesList DBusMenuExporter::GetGroupProperties(const QList<int>& ids,
                                                                const QStringList& propertyNames) {
    DBusMenuItemPropertiesList items;
    for (const int id : ids) {
        if (id == kRootId || ActionFor(id) != nullptr) {
            items.append({id, Properties(id, propertyNames)});
        }
    }
    return items;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name) {
    return QDBusVariant(Properties(id, {name}).value(name));
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (eventId != kClickedEvent) {
        return;
    }
    QAction* action = ActionFor(id);
    if (action == nullptr || action->isSeparator() || !action->isEnabled()) {
        qCDebug(lcUi) << "tray host chose an item the menu does not have:" << id;
        return;
    }
    qCDebug(lcUi) << "tray host chose" << action->data().toInt();
    // Handled once the host's call has its answer: the command may end the program.
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
}

QList<int> DBusMenuExporter::EventGroup(const DBusMenuEventList& events) {
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events) {
        if (ActionFor(event.id) == nullptr) {
            idErrors.append(event.id);
        } else {
            Event(event.id, event.eventId, event.data, event.timestamp);
        }
    }
    // The protocol answers a group none of whose ids exists with an error.
    if (!events.isEmpty() && idErrors.size() == events.size() && calledFromDBus()) {
        sendErrorReply(QDBusError::InvalidArgs, "the menu has none of these items");
    }
    return idErrors;
}

bool DBusMenuExporter::AboutToShow(int) {
    return false;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    for (const int id : ids) {
        if (id != kRootId && ActionFor(id) == nullptr) {
            idErrors.append(id);
        }
    }
    return {};
}

}  // namespace ui
