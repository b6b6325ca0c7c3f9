/*
 * Sends a desktop notification through the freedesktop Notifications service on the session bus,
 * naming the application and its desktop entry.
 */
#include "ui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "ui/LogCategories.h"

namespace ui {

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
// The service's own choice of how long a notification stays.
constexpr int kDefaultTimeout = -1;

}  // namespace

DesktopNotifier::DesktopNotifier(const QString& appName, const QString& desktopEntry)
    : appName_(appName), desktopEntry_(desktopEntry) {}

void DesktopNotifier::Notify(const QString& text) const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCDebug(lcUi) << "notification not sent: no session bus";
        return;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    const uint replacesNone = 0;
    // These are in the order Notify takes them: app name, replaced id (zero asks for a new
    // notification), icon as the desktop entry, summary as the app name, body, no actions, hints
    // and timeout.
    notify << appName_ << replacesNone << desktopEntry_ << appName_ << text << QStringList()
           << QVariantMap{{"desktop-entry", desktopEntry_}} << kDefaultTimeout;
    qCDebug(lcUi) << "notification:" << text;
    // send does not wait for a reply, so the id the service returns is never read.
    bus.send(notify);
}

}  // namespace ui
