#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

#include "ui/DBusMenuExporter.h"
#include "ui/DBusTrayTypes.h"

class QMenu;

namespace ui {

// A tray icon on a StatusNotifierItem host (the panels of KDE Plasma, of GNOME with the
// AppIndicator extension and of most Wayland desktops): an item on the session bus that the
// host's watcher knows of, with its menu exported beside it. The host draws the icon and the
// menu; a click on an item triggers the menu's action here.
class StatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ noName)
    Q_PROPERTY(QString IconName READ noName)
    Q_PROPERTY(ui::DBusImageList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ noName)
    Q_PROPERTY(ui::DBusImageList OverlayIconPixmap READ noImages)
    Q_PROPERTY(QString AttentionIconName READ noName)
    Q_PROPERTY(ui::DBusImageList AttentionIconPixmap READ noImages)
    Q_PROPERTY(QString AttentionMovieName READ noName)
    Q_PROPERTY(ui::DBusToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    static constexpr char kObjectPath[] = "/StatusNotifierItem";

    // id names the program to the host, title is what the host shows as the item's name.
    StatusNotifierItem(const QString& id, const QString& title, const QString& toolTip,
                       QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Whether the session bus has a watcher with a host that shows items.
    static bool HostAvailable();

    // Takes a name on the session bus, exports the item and its menu and tells the watcher;
    // false when any of that fails. A watcher that starts later (a panel restarting) is told
    // again.
    bool Register();
    // Leaves the host's tray: the name is given back and the item removed.
    void Unregister();

    void SetIcon(const QIcon& icon);
    void SetMenu(QMenu* menu);
    bool isRegistered() const { return registered_; }

    QString category() const;
    QString id() const { return id_; }
    QString title() const { return title_; }
    QString status() const;
    int windowId() const;
    QString noName() const { return {}; }
    DBusImageList iconPixmap() const { return iconPixmap_; }
    DBusImageList noImages() const { return {}; }
    DBusToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const;

public slots:
    // The methods of the protocol, called by the host.
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewAttentionIcon();
    Q_SCRIPTABLE void NewOverlayIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString& status);

    // The host's primary action (a left or double click, as the host has it).
    void activated();
    // A host that draws no menu of its own asks for one at a place on the screen.
    void contextMenuRequested(const QPoint& position);

private:
    void TellWatcher();

    QDBusConnection connection_;
    QString serviceName_;
    QString id_;
    QString title_;
    QString toolTip_;
    DBusImageList iconPixmap_;
    DBusMenuExporter menuExporter_;
    bool registered_ = false;
};

}  // namespace ui
