#pragma once

#include <QObject>
#include <QSocketNotifier>

#include "platform/StopSignalSet.h"

namespace ui {

// The stop signals as a Qt signal on the user-interface thread, so that a stop from outside
// takes the same close path as the user's "Exit". One instance per process.
class StopSignals : public QObject {
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);

signals:
    void stopRequested();

private:
    platform::StopSignalSet signals_;
    QSocketNotifier notifier_;
};

}  // namespace ui
