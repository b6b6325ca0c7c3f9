#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing_support {

// The desktop's notification service and tray watcher (tests/desktop/fake_desktop.py) in a
// process of its own on the private session bus of the run, writing what it received to a log.
class FakeDesktop {
public:
    FakeDesktop();
    ~FakeDesktop();
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    // Both services have their names on the bus.
    bool Ready() const { return !Events().isEmpty(); }
    // The texts of the notifications shown so far.
    QStringList Notifications() const;

private:
    QList<QJsonObject> Events() const;

    QTemporaryDir directory_;
    QString log_;
    QProcess process_;
};

}  // namespace testing_support
