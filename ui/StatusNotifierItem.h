#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

#include "ui/DBusMenuExporter.h"
#include "ui/DBusTrayTypes.h"

class QDBusServiceWatcher;
class QMenu;

namespace ui {

// A tray icon on a StatusNotifierItem host (the panels of KDE Plasma, of GNOME with the
// AppIndicator extension, of Xfce and of most Wayland desktops): an item on the session bus
// that the host's watcher knows of, with its menu exported beside it. The host draws the icon
// and the menu; a click on an item triggers the menu's action here. Watchers and hosts come and
// go while the program runs (a panel starting late, a shell restarting, an extension switched
// on), so the item follows them for as long as it is registered and says whether one shows it.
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

    // Whether a host shows the item, as far as the watcher has said.
    enum class Hosting { Unknown, Hosted, NotHosted };

    // Takes a name on the session bus, exports the item and its menu and offers it to the
    // watcher, now and whenever a watcher starts; false when there is no bus or the export
    // fails. Whether a host shows it is told later, through hostingChanged().
    bool Register();
    // Leaves the host's tray: the name is given back and the item removed.
    void Unregister();

    // Hosts are told of the new icon; its images are made when one reads them.
    void SetIcon(const QIcon& icon);
    void SetMenu(QMenu* menu);
    bool isRegistered() const { return registered_; }
    Hosting hosting() const { return hosting_; }

    QString category() const;
    QString id() const { return id_; }
    QString title() const { return title_; }
    // Read by a host that shows the item: the proof that one does (below).
    QString status();
    int windowId() const;
    QString noName() const { return {}; }
    DBusImageList iconPixmap();
    DBusImageList noImages() const { return {}; }
    DBusToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu();

public slots:
    // The methods of the protocol, called by the host.
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);
    // The host's xdg-activation token for the activation that follows, on Wayland the only
    // way a program may raise its own window.
    void ProvideXdgActivationToken(const QString& token);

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
    void activationTokenProvided(const QString& token);
    void hostingChanged();

private slots:
    void OnWatcherOwnerChanged(const QString& name, const QString& oldOwner,
                               const QString& newOwner);
    void AskWhetherHosted();

private:
    void TellWatcher();
    // Runs handle with the answer to call, unless the item has left the bus meanwhile.
    void WhenAnswered(const QDBusPendingCall& call,
                      const std::function<void(const QDBusMessage&)>& handle);
    void SetHosting(Hosting hosting);
    // What the watcher says of its hosts, taken once a host has read the item: Plasma's watcher
    // says there is one while its panel is not running.
    void SetWatcherSaysHosted(bool hosted);
    // A host reads the item's icon, status or menu: it shows the item.
    void NoteReadByHost();
    // Whether the watcher's list of items holds this one.
    bool IsListed(const QStringList& items) const;

    QDBusConnection connection_;
    QString serviceName_;
    QString id_;
    QString title_;
    QString toolTip_;
    QIcon icon_;
    // The icon's images as hosts read them, made at the first read after SetIcon: rendering
    // them costs more than the rest of the item, and no host may ever ask.
    std::optional<DBusImageList> iconPixmap_;
    DBusMenuExporter menuExporter_;
    QDBusServiceWatcher* watcherFollower_ = nullptr;
    bool registered_ = false;
    Hosting hosting_ = Hosting::Unknown;
    bool watcherSaysHosted_ = false;
    // Since the item was last offered to a watcher.
    bool readByHost_ = false;
    // Registrations again since the watcher came, after it dropped the item.
    int reRegistrations_ = 0;
};

}  // namespace ui
