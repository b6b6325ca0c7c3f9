#include "ui/DBusMenuExporter.h"

#include <QAction>
#include <QDBusError>
#include <QGuiApplication>
#include <QSet>

#include <algorithm>
#include <span>

#include "ui/LogCategories.h"

namespace ui {

namespace {

constexpr uint kProtocolVersion = 3;
constexpr int kRootId = 0;
// Any process on the session bus may call; a call's lists are read only this far, which is far
// more than any host sends (a menu has a handful of items and a dozen property names), so that
// no call holds the window for longer than a well-formed one.
constexpr qsizetype kMaxIdsRead = 256;
constexpr qsizetype kMaxNamesRead = 64;

// The part of a caller's list that is read.
template <typename T>
std::span<const T> Head(const QList<T>& list, qsizetype limit) {
    return {list.constData(), static_cast<std::size_t>(std::min(list.size(), limit))};
}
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
    actionsById_.clear();
    if (menu != nullptr) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() && !separatorIds_.contains(action)) {
                separatorIds_.insert(action, static_cast<int>(separatorIds_.size()) + 1);
            }
            actionsById_.insert(ItemId(action), action);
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
    return menu_.isNull() ? nullptr : actionsById_.value(id);
}

DBusMenuExporter::NameSet DBusMenuExporter::Wanted(const QStringList& names) {
    NameSet wanted;
    for (const QString& name : Head(names, kMaxNamesRead)) {
        wanted.insert(name);
    }
    return wanted;
}

QVariantMap DBusMenuExporter::Properties(int id, const NameSet& wanted) const {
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
    // An empty list asks for every property.
    if (!wanted.isEmpty()) {
        properties.removeIf(
            [&wanted](const auto& property) { return !wanted.contains(property.key()); });
    }
    return properties;
}

DBusMenuLayoutItem DBusMenuExporter::Layout(int id, const NameSet& wanted) const {
    DBusMenuLayoutItem item;
    item.id = id;
    item.properties = Properties(id, wanted);
    if (id == kRootId && !menu_.isNull()) {
        for (const QAction* action : menu_->actions()) {
            item.children.append(Layout(ItemId(action), wanted));
        }
    }
    return item;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayoutItem& layout) {
    // The menu is flat: below an item there is nothing, below the root its items.
    layout = Layout(parentId, Wanted(propertyNames));
    if (recursionDepth == 0) {
        layout.children.clear();
    }
    return revision_;
}

DBusMenuItemPropertiesList DBusMenuExporter::GetGroupProperties(const QList<int>& ids,
                                                                const QStringList& propertyNames) {
    const NameSet wanted = Wanted(propertyNames);
    DBusMenuItemPropertiesList items;
    QSet<int> seen;
    for (const int id : Head(ids, kMaxIdsRead)) {
        if ((id == kRootId || ActionFor(id) != nullptr) && !seen.contains(id)) {
            seen.insert(id);
            items.append({id, Properties(id, wanted)});
        }
    }
    return items;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name) {
    const QVariant value = Properties(id, {name}).value(name);
    // A variant with nothing in it cannot be sent: the caller would wait for its time-out.
    if (!value.isValid()) {
        if (calledFromDBus()) {
            sendErrorReply(QDBusError::InvalidArgs, "the menu has no such item or property");
        }
        return QDBusVariant(QString());
    }
    return QDBusVariant(value);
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
    // One click is one choice: an item named twice in a group is chosen once.
    QSet<int> chosen;
    const std::span<const DBusMenuEvent> read = Head(events, kMaxIdsRead);
    for (const DBusMenuEvent& event : read) {
        if (ActionFor(event.id) == nullptr) {
            idErrors.append(event.id);
        } else if (!chosen.contains(event.id)) {
            chosen.insert(event.id);
            Event(event.id, event.eventId, event.data, event.timestamp);
        }
    }
    // The protocol answers a group none of whose ids exists with an error.
    if (!read.empty() && chosen.isEmpty() && calledFromDBus()) {
        sendErrorReply(QDBusError::InvalidArgs, "the menu has none of these items");
    }
    return idErrors;
}

bool DBusMenuExporter::AboutToShow(int) {
    return false;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    for (const int id : Head(ids, kMaxIdsRead)) {
        if (id != kRootId && ActionFor(id) == nullptr) {
            idErrors.append(id);
        }
    }
    return {};
}

}  // namespace ui
