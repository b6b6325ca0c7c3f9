#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace ui {

// Turns SIGTERM and SIGINT into a Qt signal on the user-interface thread, so that a stop
// from outside takes the same close path as the user's "Exit". One instance per process.
class StopSignals : public QObject {
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

signals:
    void stopRequested();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace ui
