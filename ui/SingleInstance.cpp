/*
 * Lets only one copy run per private socket path. A start first tries to connect to a Unix stream
 * socket at that path. If it connects, it sends one line and reports that a copy already runs.
 * Otherwise it removes any leftover socket file, binds its own, limits it to the owner and
 * listens. A QSocketNotifier then calls OnPeer for each later start, which emits
 * activationRequested. HandOverToRunningCopy is the only entry point, and the socket file is
 * removed at destruction only when this copy listened.
 */
#include "ui/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/PrivateDirectory.h"
#include "ui/LogCategories.h"

namespace ui {

namespace {

constexpr char kActivate[] = "activate\n";
constexpr int kBacklog = 4;
constexpr mode_t kOwnerOnly = 0600;

// The address of path; none when it does not fit into one.
std::optional<sockaddr_un> AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zero-filled address keeps the copied path terminated, so a path that fills sun_path
    // exactly is refused: it would leave no room for the terminating NUL.
    if (path.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    path.copy(address.sun_path, path.size());
    return address;
}

int StreamSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool ConnectTo(int fd, const sockaddr_un& address) {
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

SingleInstance::SingleInstance(std::string_view edition, QObject* parent)
    : QObject(parent), name_(platform::PrivateDirectory::PlaceFor(edition).value_or("")) {}

SingleInstance::~SingleInstance() {
    // The notifier goes first, so it never watches a descriptor that has already been closed.
    notifier_.reset();
    // Only the copy that listened removes the file; a copy that handed over leaves the running
    // copy's socket in place.
    if (listener_ >= 0) {
        ::close(listener_);
        ::unlink(name_.c_str());
    }
}

bool SingleInstance::HandOverToRunningCopy() {
    const std::optional<sockaddr_un> address = AddressOf(name_);
    if (name_.empty() || !address) {
        qCDebug(lcUi) << "cannot guard against a second start: no private folder";
        return false;
    }
    struct stat socket {};
    // lstat does not follow a symlink. A missing file fails here and falls through to the connect,
    // while a file owned by another uid is neither connected to nor unlinked.
    if (::lstat(name_.c_str(), &socket) == 0 && socket.st_uid != ::getuid()) {
        qCDebug(lcUi) << "cannot guard against a second start:" << name_.c_str()
                      << "belongs to another user";
        return false;
    }
    const int probe = StreamSocket();
    // The connection itself is the request, since OnPeer accepts and closes without reading.
    // MSG_NOSIGNAL makes a peer that already closed return an error instead of raising SIGPIPE.
    if (probe >= 0 && ConnectTo(probe, *address)) {
        [[maybe_unused]] const ssize_t sent =
            ::send(probe, kActivate, sizeof kActivate - 1, MSG_NOSIGNAL);
        ::close(probe);
        return true;
    }
    if (probe >= 0) {
        ::close(probe);
    }
    Listen();
    return false;
}

void SingleInstance::Listen() {
    // Nobody answers: whatever socket is left belongs to a copy that has ended.
    ::unlink(name_.c_str());
    const std::optional<sockaddr_un> address = AddressOf(name_);
    listener_ = StreamSocket();
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::chmod(name_.c_str(), kOwnerOnly) != 0 || ::listen(listener_, kBacklog) != 0) {
        qCDebug(lcUi) << "cannot guard against a second start:" << std::strerror(errno);
        if (listener_ >= 0) {
            ::close(listener_);
            listener_ = -1;
        }
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SingleInstance::OnPeer);
}

void SingleInstance::OnPeer() {
    const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) {
        return;
    }
    ::close(peer);
    qCDebug(lcUi) << "another start asked this copy to come to the front";
    emit activationRequested();
}

}  // namespace ui
