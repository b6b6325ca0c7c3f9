/*
 * Turns connection changes into desktop notifications while the window is hidden, so that a
 * restoration is told only after a told loss.
 */
#include "ui/ConnectionNotices.h"

namespace ui {

ConnectionNotices::ConnectionNotices(const QString& appName, const EditionDescription& edition)
    : notifier_(appName, edition.desktopFileName),
      lostText_(edition.connectionLostText),
      restoredText_(edition.connectionRestoredText) {}

void ConnectionNotices::FaceTurned(bool connected, bool lost, bool windowHidden) {
    if (lost && windowHidden) {
        notifier_.Notify(lostText_);
        lossTold_ = true;
    } else if (connected && lossTold_) {
        if (windowHidden) {
            notifier_.Notify(restoredText_);
        }
        // Cleared even when the window is shown, so a later hidden restoration with no told loss
        // stays silent.
        lossTold_ = false;
    }
}

}  // namespace ui
