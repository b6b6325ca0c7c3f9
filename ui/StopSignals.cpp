/*
 * Watches the stop signal set's descriptor and emits stopRequested when a readable wake-up reports
 * Requested().
 */
#include "ui/StopSignals.h"

namespace ui {

StopSignals::StopSignals(QObject* parent)
    : QObject(parent), notifier_(signals_.descriptor(), QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] {
        if (signals_.Requested()) {
            emit stopRequested();
        }
    });
}

}  // namespace ui
