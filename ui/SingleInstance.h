#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include "settings/Edition.h"

namespace ui {

// One running program per edition and working directory: both editions keep their files in
// the directory they run in, and two copies of one edition there would log in twice with the
// same account. A second start asks the first to come to the front and ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(settings::Edition edition, QObject* parent = nullptr);

    // True when another copy already runs here; it has then been asked to show itself. Otherwise
    // this copy is now the one that later starts will find.
    bool HandOverToRunningCopy();

signals:
    void activationRequested();

private:
    // The name of the meeting point: per user, edition and canonical working directory.
    static QString ServerName(settings::Edition edition);

    QString name_;
    QLocalServer server_;
};

}  // namespace ui
