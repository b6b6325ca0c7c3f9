#pragma once

#include <QString>

namespace ui {

// Desktop notifications through the session's notification service, where there is one. A
// notification is sent and forgotten: without a service, or on any failure, nothing shows and
// nothing waits.
class DesktopNotifier {
public:
    // appName and the desktop entry's id tell the service whose notification it is.
    DesktopNotifier(const QString& appName, const QString& desktopEntry);

    void Notify(const QString& text) const;

private:
    QString appName_;
    QString desktopEntry_;
};

}  // namespace ui
