#include "ui/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

#include "ui/LogCategories.h"

namespace ui {

namespace {

constexpr char kWatcherService[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kWatcherInterface[] = "org.kde.StatusNotifierWatcher";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr int kWatcherTimeoutMilliseconds = 1000;

DBusImageList IconImages(const QIcon& icon) {
    DBusImageList images;
    for (const QSize& size : icon.availableSizes()) {
        const QImage image =
            icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        DBusImage wire{image.width(), image.height(), QByteArray()};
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
    static int itemCount = 0;
    serviceName_ = QString("org.kde.StatusNotifierItem-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(++itemCount);
    RegisterDBusTrayTypes();
}

StatusNotifierItem::~StatusNotifierItem() {
    Unregister();
}

bool StatusNotifierItem::HostAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcherService)) {
        return false;
    }
    QDBusMessage get =
        QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kPropertiesInterface, "Get");
    get << QString(kWatcherInterface) << QString("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kWatcherTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCDebug(lcUi) << "tray: the watcher did not answer:" << reply.errorMessage();
        return false;
    }
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool StatusNotifierItem::Register() {
    if (registered_) {
        return true;
    }
    if (!connection_.isConnected() || !connection_.registerService(serviceName_)) {
        qCDebug(lcUi) << "tray: no name on the session bus";
        return false;
    }
    if (!connection_.registerObject(kObjectPath, this,
                                    QDBusConnection::ExportAllSlots |
                                        QDBusConnection::ExportScriptableSignals |
                                        QDBusConnection::ExportAllProperties) ||
        !menuExporter_.Export(connection_)) {
        qCDebug(lcUi) << "tray: the item could not be exported";
        connection_.unregisterObject(kObjectPath);
        connection_.unregisterService(serviceName_);
        return false;
    }
    registered_ = true;
    auto* watcher = new QDBusServiceWatcher(kWatcherService, connection_,
                                            QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &StatusNotifierItem::TellWatcher);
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
}

void StatusNotifierItem::TellWatcher() {
    if (!registered_) {
        return;
    }
    qCDebug(lcUi) << "tray: registering" << serviceName_;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, kWatcherInterface, "RegisterStatusNotifierItem");
    call << serviceName_;
    // Not waited for: the tick must not wait on a panel.
    connection_.send(call);
}

void StatusNotifierItem::SetIcon(const QIcon& icon) {
    iconPixmap_ = IconImages(icon);
    emit NewIcon();
}

void StatusNotifierItem::SetMenu(QMenu* menu) {
    menuExporter_.SetMenu(menu);
}

QString StatusNotifierItem::category() const {
    return "ApplicationStatus";
}

QString StatusNotifierItem::status() const {
    return "Active";
}

int StatusNotifierItem::windowId() const {
    return 0;
}

DBusToolTip StatusNotifierItem::toolTip() const {
    return {QString(), {}, toolTip_, QString()};
}

QDBusObjectPath StatusNotifierItem::menu() const {
    return QDBusObjectPath(DBusMenuExporter::kObjectPath);
}

void StatusNotifierItem::ContextMenu(int x, int y) {
    emit contextMenuRequested(QPoint(x, y));
}

void StatusNotifierItem::Activate(int, int) {
    emit activated();
}

void StatusNotifierItem::SecondaryActivate(int, int) {}

void StatusNotifierItem::Scroll(int, const QString&) {}

}  // namespace ui
