/*
 * Publishes a tray icon as a StatusNotifierItem on the session bus and tracks whether a host shows
 * it. Register takes a bus name, exports the item and its menu, follows the watcher's owner
 * changes and host signals, and offers the item through TellWatcher. After each accepted offer,
 * AskWhetherHosted reads the watcher's properties right away and again two seconds later,
 * re-offering an item the watcher dropped. The state becomes Hosted only once a host has read the
 * icon, status or menu since the last offer. Every bus answer passes through WhenAnswered, which
 * ignores answers that arrive after Unregister. hostingChanged fires only on a real change.
 */
#include "ui/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QtEndian>

#include "ui/LogCategories.h"

namespace ui {

namespace {

constexpr char kWatcherService[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kWatcherInterface[] = "org.kde.StatusNotifierWatcher";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr int kWatcherTimeoutMilliseconds = 1000;
// How long after its registration the watcher is asked again whether it still lists the item,
// and how often it may drop it before the item stops registering again.
constexpr int kRecheckMilliseconds = 2000;
constexpr int kMaxReRegistrations = 3;

// Each available size becomes one image of width×height×4 bytes. Every QRgb 0xAARRGGBB is stored
// big-endian as the bytes AA RR GG BB, so a 16×16 icon yields 1024 bytes.
DBusImageList IconImages(const QIcon& icon) {
    DBusImageList images;
    for (const QSize& size : icon.availableSizes()) {
        const QImage image =
            icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        DBusImage wire{image.width(), image.height(), QByteArray()};
        // Widening to qsizetype before multiplying keeps the byte count out of int arithmetic.
        wire.pixels.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto* pixel = reinterpret_cast<uchar*>(wire.pixels.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x, pixel += 4) {
                qToBigEndian<quint32>(line[x], pixel);
            }
        }
        images.append(wire);
    }
    return images;
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(const QString& id, const QString& title,
                                       const QString& toolTip, QObject* parent)
    : QObject(parent),
      connection_(QDBusConnection::sessionBus()),
      id_(id),
      title_(title),
      toolTip_(toolTip),
      menuExporter_(this) {
    // The counter is shared by every item in the process, so pid 4242's second item is named
    // org.kde.StatusNotifierItem-4242-2 and no two items clash.
    static int itemCount = 0;
    serviceName_ = QString("org.kde.StatusNotifierItem-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(++itemCount);
    RegisterDBusTrayTypes();
}

StatusNotifierItem::~StatusNotifierItem() {
    Unregister();
}

bool StatusNotifierItem::Register() {
    // Registering again is a no-op that still reports success.
    if (registered_) {
        return true;
    }
    if (!connection_.isConnected() || !connection_.registerService(serviceName_)) {
        qCDebug(lcUi) << "tray: no name on the session bus";
        SetHosting(Hosting::NotHosted);
        return false;
    }
    if (!connection_.registerObject(kObjectPath, this,
                                    QDBusConnection::ExportAllSlots |
                                        QDBusConnection::ExportScriptableSignals |
                                        QDBusConnection::ExportAllProperties) ||
        !menuExporter_.Export(connection_)) {
        qCDebug(lcUi) << "tray: the item could not be exported";
        // A failed export gives back the object and the name, so the item is off the bus again.
        connection_.unregisterObject(kObjectPath);
        connection_.unregisterService(serviceName_);
        SetHosting(Hosting::NotHosted);
        return false;
    }
    registered_ = true;
    // The follower is created only once and survives Unregister, so a later Register does not
    // connect these signals a second time.
    if (watcherFollower_ == nullptr) {
        // Qt matches these signals against the watcher's present owner, so another program
        // cannot speak for it.
        watcherFollower_ = new QDBusServiceWatcher(kWatcherService, connection_,
                                                   QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcherFollower_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                &StatusNotifierItem::OnWatcherOwnerChanged);
        for (const char* signal :
             {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
            // A host appearing or leaving makes the item ask again whether it is shown.
            connection_.connect(kWatcherService, kWatcherPath, kWatcherInterface, signal, this,
                                SLOT(AskWhetherHosted()));
        }
    }
    TellWatcher();
    return true;
}

void StatusNotifierItem::Unregister() {
    if (!registered_) {
        return;
    }
    registered_ = false;
    connection_.unregisterObject(DBusMenuExporter::kObjectPath);
    connection_.unregisterObject(kObjectPath);
    connection_.unregisterService(serviceName_);
    SetHosting(Hosting::NotHosted);
}

void StatusNotifierItem::OnWatcherOwnerChanged(const QString&, const QString&,
                                               const QString& newOwner) {
    // An empty new owner means the watcher is gone. A new owner resets the re-registration count
    // and receives the item again.
    if (newOwner.isEmpty()) {
        qCDebug(lcUi) << "tray: the watcher left";
        SetHosting(Hosting::NotHosted);
    } else {
        reRegistrations_ = 0;
        TellWatcher();
    }
}

void StatusNotifierItem::TellWatcher() {
    if (!registered_) {
        return;
    }
    qCDebug(lcUi) << "tray: registering" << serviceName_;
    // Cleared on every offer, so Hosted needs a host read that follows this offer.
    readByHost_ = false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, kWatcherInterface, "RegisterStatusNotifierItem");
    call << serviceName_;
    // No watcher is started for the item: a panel that comes later is followed instead.
    call.setAutoStartService(false);
    // Answered later: the tick must not wait on a panel.
    WhenAnswered(connection_.asyncCall(call, kWatcherTimeoutMilliseconds),
                 [this](const QDBusMessage& reply) {
                     // A timeout after kWatcherTimeoutMilliseconds also arrives here as an error
                     // reply.
                     if (reply.type() == QDBusMessage::ErrorMessage) {
                         qCDebug(lcUi) << "tray: no watcher took the item:" << reply.errorMessage();
                         SetHosting(Hosting::NotHosted);
                     } else {
                         AskWhetherHosted();
                         // A host draws the item a moment after the watcher took it.
                         QTimer::singleShot(kRecheckMilliseconds, this,
                                            &StatusNotifierItem::AskWhetherHosted);
                     }
                 });
}

void StatusNotifierItem::AskWhetherHosted() {
    if (!registered_) {
        return;
    }
    QDBusMessage getAll = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                         kPropertiesInterface, "GetAll");
    getAll << QString(kWatcherInterface);
    getAll.setAutoStartService(false);
    WhenAnswered(
        connection_.asyncCall(getAll, kWatcherTimeoutMilliseconds),
        [this](const QDBusMessage& reply) {
            // An error or an empty answer yields an empty map, which reads as not hosted.
            const QVariantMap properties =
                reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                    ? qdbus_cast<QVariantMap>(reply.arguments().first())
                    : QVariantMap();
            const bool hosted = properties.value("IsStatusNotifierHostRegistered").toBool();
            // A host may drop an item it failed to draw (GNOME's extension now and then, when
            // it is switched on): an item the watcher no longer lists registers again.
            if (hosted && properties.contains("RegisteredStatusNotifierItems") &&
                !IsListed(properties.value("RegisteredStatusNotifierItems").toStringList()) &&
                reRegistrations_ < kMaxReRegistrations) {
                // After three re-offers since the last watcher change, a drop is accepted and
                // falls through to SetWatcherSaysHosted. A watcher that does not publish its item
                // list is never re-offered.
                ++reRegistrations_;
                qCDebug(lcUi) << "tray: the watcher dropped the item";
                TellWatcher();
                return;
            }
            SetWatcherSaysHosted(hosted);
        });
}

void StatusNotifierItem::SetWatcherSaysHosted(bool hosted) {
    // No host gives NotHosted, a host with a read gives Hosted, and a host without a read yet
    // gives Unknown.
    watcherSaysHosted_ = hosted;
    // Until a host has read the item, whether one shows it is not known: no stand-in icon yet,
    // and no window hidden into it.
    SetHosting(!hosted ? Hosting::NotHosted : readByHost_ ? Hosting::Hosted : Hosting::Unknown);
}

void StatusNotifierItem::NoteReadByHost() {
    // Only the first read after an offer queues the update; later reads change nothing.
    if (registered_ && !readByHost_) {
        readByHost_ = true;
        // Not from inside the host's call, which is still being answered.
        QMetaObject::invokeMethod(
            this, [this] { SetWatcherSaysHosted(watcherSaysHosted_); }, Qt::QueuedConnection);
    }
}

bool StatusNotifierItem::IsListed(const QStringList& items) const {
    // Watchers list an item by the name it gave, or by its connection, some with its path.
    for (const QString& name : {serviceName_, connection_.baseService()}) {
        for (const QString& item : items) {
            if (item == name || item.startsWith(name + '/')) {
                return true;
            }
        }
    }
    return false;
}

void StatusNotifierItem::WhenAnswered(const QDBusPendingCall& call,
                                      const std::function<void(const QDBusMessage&)>& handle) {
    // The watcher is parented to the item and deleted after its answer, so pending calls never
    // outlive the item.
    auto* answer = new QDBusPendingCallWatcher(call, this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this, handle](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // An answer to an item since taken off the bus changes nothing.
                if (registered_) {
                    handle(finished->reply());
                }
            });
}

void StatusNotifierItem::SetHosting(Hosting hosting) {
    // Repeated checks that reach the same state emit nothing.
    if (hosting == hosting_) {
        return;
    }
    hosting_ = hosting;
    qCDebug(lcUi) << "tray: shown by a host:" << (hosting == Hosting::Hosted);
    emit hostingChanged();
}

void StatusNotifierItem::SetIcon(const QIcon& icon) {
    icon_ = icon;
    // The images are rebuilt on the next read of IconPixmap.
    iconPixmap_.reset();
    emit NewIcon();
}

void StatusNotifierItem::SetMenu(QMenu* menu) {
    menuExporter_.SetMenu(menu);
}

QString StatusNotifierItem::category() const {
    return "ApplicationStatus";
}

DBusImageList StatusNotifierItem::iconPixmap() {
    NoteReadByHost();
    if (!iconPixmap_) {
        // Built once per icon, then served from the cache until SetIcon clears it.
        iconPixmap_ = IconImages(icon_);
    }
    return *iconPixmap_;
}

QString StatusNotifierItem::status() {
    NoteReadByHost();
    return "Active";
}

int StatusNotifierItem::windowId() const {
    return 0;
}

// Only the third field carries the tooltip text; the others stay empty.
DBusToolTip StatusNotifierItem::toolTip() const {
    return {QString(), {}, toolTip_, QString()};
}

QDBusObjectPath StatusNotifierItem::menu() {
    NoteReadByHost();
    return QDBusObjectPath(DBusMenuExporter::kObjectPath);
}

void StatusNotifierItem::ContextMenu(int x, int y) {
    emit contextMenuRequested(QPoint(x, y));
}

// The host's click position is not passed on.
void StatusNotifierItem::Activate(int, int) {
    emit activated();
}

void StatusNotifierItem::SecondaryActivate(int, int) {}

void StatusNotifierItem::Scroll(int, const QString&) {}

void StatusNotifierItem::ProvideXdgActivationToken(const QString& token) {
    emit activationTokenProvided(token);
}

}  // namespace ui
