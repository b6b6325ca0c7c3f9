/*
 * Drives a SessionRhythm from Qt's event loop. Arm asks the rhythm what to wait for and sets a
 * single-shot timer and up to two read notifiers. Whichever fires calls Wake, which disables the
 * notifiers, passes the cause to the rhythm, logs sleep changes, emits woke and arms again. After
 * Stop, Arm does nothing, so the cycle ends.
 */
#include "ui/RhythmDriver.h"

#include <QSocketNotifier>

#include <algorithm>
#include <chrono>

#include "ui/LogCategories.h"

namespace ui {

using Cause = control::SessionRhythm::Cause;

RhythmDriver::RhythmDriver(control::SessionRhythm& rhythm, QObject* parent)
    : QObject(parent), rhythm_(rhythm) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Wake(Cause::Tick); });
}

void RhythmDriver::Arm() {
    if (stopped_) {
        return;
    }
    const control::SessionRhythm::Wait wait = rhythm_.Next();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        wait.tickAt - std::chrono::steady_clock::now());
    if (ownTicks_) {
        // A tick already due gives a negative wait, which is clamped to zero so the timer fires on
        // the next loop pass.
        timer_.start(std::max(left, std::chrono::milliseconds::zero()));
    }
    Watch(keyReply_, wait.keyReply, Cause::KeyReply);
    Watch(sleepNews_, wait.sleepNews, Cause::SleepNews);
}

void RhythmDriver::Stop() {
    stopped_ = true;
    timer_.stop();
    Unwatch();
}

void RhythmDriver::SetOwnTicks(bool on) {
    ownTicks_ = on;
    if (!on) {
        timer_.stop();
    }
}

void RhythmDriver::Wake(Cause cause) {
    // A descriptor that stays readable must not wake the rhythm again before it is asked.
    Unwatch();
    const control::TickOutcome outcome = rhythm_.Wake(cause);
    if (outcome.sleep.sleeping) {
        qCDebug(lcUi) << (outcome.sleep.loggedOut ? "sleeping: logged out" : "sleeping");
    }
    if (outcome.sleep.resumed) {
        qCDebug(lcUi) << (outcome.sleep.loggingIn ? "resumed: logging in" : "resumed");
    }
    emit woke(outcome, cause);
    Arm();
}

void RhythmDriver::Unwatch() {
    for (QSocketNotifier* notifier : {keyReply_, sleepNews_}) {
        if (notifier != nullptr) {
            notifier->setEnabled(false);
        }
    }
}

void RhythmDriver::Watch(QSocketNotifier*& notifier, int descriptor, Cause cause) {
    // A notifier is rebuilt only when the descriptor differs from the one it watches. With -1 the
    // old notifier is kept but disabled.
    if (descriptor >= 0 && (notifier == nullptr || notifier->socket() != descriptor)) {
        delete notifier;
        notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, cause] { Wake(cause); });
    }
    if (notifier != nullptr) {
        notifier->setEnabled(descriptor >= 0);
    }
}

}  // namespace ui
