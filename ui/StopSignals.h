#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace ui {

// Turns SIGTERM, SIGINT and SIGHUP (unless the program was started with it ignored, as nohup
// does) into a Qt signal on the user-interface thread, so that a stop from outside takes the
// same close path as the user's "Exit". Once the instance goes, the program is ending: the
// signals are ignored from then on, so that a second one cannot cut short what the close
// path still saves. One instance per process.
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
