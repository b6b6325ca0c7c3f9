#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>
#include <string>
#include <string_view>

namespace ui {

// One running program per edition and working directory: both editions keep their files in
// the directory they run in, and two copies of one edition there would log in twice with the
// same account. A second start asks the first to come to the front and ends. The two meet at a
// Unix socket in the user's private folder.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // edition names the program among the copies running in a directory.
    explicit SingleInstance(std::string_view edition, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another copy already runs here; it has then been asked to show itself. Otherwise
    // this copy is now the one that later starts will find. A socket another user owns is
    // never taken for a running copy.
    bool HandOverToRunningCopy();

signals:
    void activationRequested();

private:
    // Becomes the copy that later starts find.
    void Listen();
    void OnPeer();

    // The meeting point's full path: per edition and canonical working directory, in a folder
    // only this user can write to; empty when there is none.
    std::string name_;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace ui
