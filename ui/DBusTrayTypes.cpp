/*
 * Registers the tray and dbusmenu structures with Qt's D-Bus type system and marshals each one as
 * a D-Bus structure of its fields. Each reader takes the same fields in the same order as its
 * writer puts them, so a field added to one side must be added to the other or the signature no
 * longer matches. RegisterDBusTrayTypes must run before an object using these types is exported,
 * and repeated calls register only once.
 */
#include "ui/DBusTrayTypes.h"

#include <QDBusMetaType>

namespace ui {

namespace {

// Qt's D-Bus layer finds a method's types by the names the method's signature spells, so a
// list is registered under its alias as well; a method whose type it cannot find is left out
// of the object, and hosts calling it get UnknownMethod.
template <typename List>
void RegisterList(const char* alias) {
    qDBusRegisterMetaType<List>();
    qRegisterMetaType<List>(alias);
}

}  // namespace

void RegisterDBusTrayTypes() {
    // A function-local static is initialised once, and C++ makes that first run thread-safe, so
    // several exporters calling this register nothing twice.
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusImage>();
        RegisterList<DBusImageList>("ui::DBusImageList");
        qDBusRegisterMetaType<DBusToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        RegisterList<DBusMenuItemPropertiesList>("ui::DBusMenuItemPropertiesList");
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        RegisterList<DBusMenuItemKeysList>("ui::DBusMenuItemKeysList");
        qDBusRegisterMetaType<DBusMenuEvent>();
        RegisterList<DBusMenuEventList>("ui::DBusMenuEventList");
        return true;
    }();
    static_cast<void>(registered);
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusImage& image) {
    argument.beginStructure();
    // Goes as (iiay): width, height, then the raw pixel bytes.
    argument << image.width << image.height << image.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusImage& image) {
    argument.beginStructure();
    argument >> image.width >> image.height >> image.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusToolTip& toolTip) {
    argument.beginStructure();
    // Goes as (sa(iiay)ss): the icon name, its pictures, the title and the description.
    argument << toolTip.iconName << toolTip.images << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusToolTip& toolTip) {
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.images >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

// The children travel as variants, each holding an item of the same structure.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    // The element type is given explicitly so that an empty children list still carries the av
    // signature, and the item goes as (ia{sv}av).
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : item.children) {
        // A variant lets the structure contain itself, which a D-Bus signature cannot spell
        // directly; each child recurses through this same operator.
        argument << QDBusVariant(QVariant::fromValue(child));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    // Cleared first, so reading into a reused item keeps no children from an earlier read.
    item.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // The received variant still holds the child as a QDBusArgument, so qdbus_cast unpacks it,
        // recursing into this operator for deeper levels.
        item.children.append(
            qdbus_cast<DBusMenuLayoutItem>(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item) {
    argument.beginStructure();
    // Goes as (ia{sv}): one item's id with its properties.
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item) {
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item) {
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    argument.beginStructure();
    // Goes as (isvu): the item id, the event name, the event's data variant and the timestamp.
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

}  // namespace ui
