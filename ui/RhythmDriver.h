#pragma once

#include <QObject>
#include <QTimer>

#include "access/AccessResults.h"
#include "access/SessionRhythm.h"

class QSocketNotifier;

namespace ui {

// The session's rhythm in Qt's event loop: a timer for the tick and a notifier for each
// descriptor worth waking for. It only waits and calls back.
class RhythmDriver : public QObject {
    Q_OBJECT

public:
    RhythmDriver(control::SessionRhythm& rhythm, QObject* parent);

    // Waits anew for what the rhythm names; also after a command that started a login.
    void Arm();
    // Waits no more, for good.
    void Stop();
    // Whether the timer brings the ticks; without it only Wake does, for a caller that steps
    // the session itself. The descriptors are watched either way.
    void SetOwnTicks(bool on);
    // Wakes the rhythm for the cause, tells what it changed and waits anew.
    void Wake(control::SessionRhythm::Cause cause);

signals:
    // What the wake-up changed, and what woke the rhythm.
    void woke(const control::TickOutcome& outcome, control::SessionRhythm::Cause cause);

private:
    void Unwatch();
    // Keeps notifier watching descriptor (none: -1), made anew when the descriptor changes.
    void Watch(QSocketNotifier*& notifier, int descriptor, control::SessionRhythm::Cause cause);

    control::SessionRhythm& rhythm_;
    QTimer timer_;
    QSocketNotifier* keyReply_ = nullptr;
    QSocketNotifier* sleepNews_ = nullptr;
    bool stopped_ = false;
    bool ownTicks_ = true;
};

}  // namespace ui
