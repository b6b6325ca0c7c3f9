#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <string_view>

namespace ui {

// One running program per edition and working directory: both editions keep their files in
// the directory they run in, and two copies of one edition there would log in twice with the
// same account. A second start asks the first to come to the front and ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // edition names the program among the copies running in a directory.
    explicit SingleInstance(std::string_view edition, QObject* parent = nullptr);

    // True when another copy already runs here; it has then been asked to show itself. Otherwise
    // this copy is now the one that later starts will find. A socket another user owns is
    // never taken for a running copy.
    bool HandOverToRunningCopy();

signals:
    void activationRequested();

private:
    // The meeting point's full path: per edition and canonical working directory, in a folder
    // only this user can write to; empty when there is none.
    static QString ServerName(std::string_view edition);

    QString name_;
    QLocalServer server_;
};

}  // namespace ui
