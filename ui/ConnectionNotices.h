#pragma once

#include <QString>

#include "ui/DesktopNotifier.h"
#include "ui/EditionDescription.h"

namespace ui {

// A connection lost, or restored after a loss, while the window is hidden is told on the
// desktop: nobody sees the window's face change then.
class ConnectionNotices {
public:
    ConnectionNotices(const QString& appName, const EditionDescription& edition);

    // The face has turned: to connected, or away from it (lost when the server went away).
    void FaceTurned(bool connected, bool lost, bool windowHidden);

private:
    DesktopNotifier notifier_;
    QString lostText_;
    QString restoredText_;
    // A loss was told; its end is told too.
    bool lossTold_ = false;
};

}  // namespace ui
