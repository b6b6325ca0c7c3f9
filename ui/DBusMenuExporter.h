#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include "ui/DBusTrayTypes.h"

class QAction;

namespace ui {

// Offers a QMenu to a tray host over D-Bus (the dbusmenu protocol), so that the host draws the
// menu itself and reports the item chosen. An item chosen there triggers the menu's action, just
// as a click into the menu on screen does. The menu shown can be swapped at any time; the host
// is told to fetch the new layout.
class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    static constexpr char kObjectPath[] = "/MenuBar";

    explicit DBusMenuExporter(QObject* parent = nullptr);

    // Exports this object on the connection; false when the path is taken.
    bool Export(QDBusConnection connection);
    void SetMenu(QMenu* menu);

    uint version() const;
    QString textDirection() const;
    QString status() const;
    QStringList iconThemePath() const;

public slots:
    // The methods of the protocol.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   ui::DBusMenuLayoutItem& layout);
    ui::DBusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids,
                                                      const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const ui::DBusMenuEventList& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    Q_SCRIPTABLE void ItemsPropertiesUpdated(const ui::DBusMenuItemPropertiesList& updatedProps,
                                             const ui::DBusMenuItemKeysList& removedProps);
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);
    Q_SCRIPTABLE void ItemActivationRequested(int id, uint timestamp);

private:
    // The property names a caller asked for; none means all of them.
    using NameSet = QSet<QString>;

    // An item's id: the command id of an action, the number given to a separator.
    int ItemId(const QAction* action) const;
    // Null for the root and for ids the current menu does not have.
    QAction* ActionFor(int id) const;
    static NameSet Wanted(const QStringList& names);
    QVariantMap Properties(int id, const NameSet& wanted) const;
    DBusMenuLayoutItem Layout(int id, const NameSet& wanted) const;

    QPointer<QMenu> menu_;
    QHash<const QAction*, int> separatorIds_;
    // The current menu's items by id.
    QHash<int, QAction*> actionsById_;
    uint revision_ = 1;
};

}  // namespace ui
