#include "ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

#include "ui/LogCategories.h"

namespace ui {

namespace {

constexpr int kConnectMilliseconds = 1000;
constexpr char kActivate[] = "activate\n";
constexpr mode_t kPrivateMode = 0700;

// A folder, not a link, that belongs to this user and that nobody else may enter.
bool IsPrivateDirectory(const QByteArray& path) {
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

}  // namespace

SingleInstance::SingleInstance(std::string_view edition, QObject* parent)
    : QObject(parent), name_(ServerName(edition)) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            qCDebug(lcUi) << "another start asked this copy to come to the front";
            emit activationRequested();
        }
    });
}

QString SingleInstance::PrivateDirectory() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateDirectory(runtime)) {
        return QString::fromLocal8Bit(runtime);
    }
    // The temporary directory is everyone's: the folder in it must be made by this user and
    // stay this user's alone, or somebody else could stand in for the running copy.
    const QByteArray own =
        QFile::encodeName(QDir::tempPath() + QString("/access-client-%1").arg(::getuid()));
    ::mkdir(own.constData(), kPrivateMode);
    return IsPrivateDirectory(own) ? QString::fromLocal8Bit(own) : QString();
}

QString SingleInstance::ServerName(std::string_view edition) {
    const QString folder = PrivateDirectory();
    if (folder.isEmpty()) {
        return {};
    }
    const QByteArray directory = QDir::current().canonicalPath().toUtf8();
    const QByteArray digest =
        QCryptographicHash::hash(directory, QCryptographicHash::Sha256).toHex().left(16);
    const QString editionName = QString::fromUtf8(edition.data(), qsizetype(edition.size()));
    return QString("%1/access-client-%2-%3").arg(folder, editionName, digest);
}

bool SingleInstance::HandOverToRunningCopy() {
    if (name_.isEmpty()) {
        qCDebug(lcUi) << "cannot guard against a second start: no private folder";
        return false;
    }
    struct stat socket {};
    if (::lstat(QFile::encodeName(name_).constData(), &socket) == 0 &&
        socket.st_uid != ::getuid()) {
        qCDebug(lcUi) << "cannot guard against a second start:" << name_
                      << "belongs to another user";
        return false;
    }
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(kConnectMilliseconds)) {
        probe.write(kActivate);
        probe.waitForBytesWritten(kConnectMilliseconds);
        probe.disconnectFromServer();
        return true;
    }
    // Nobody answers: whatever socket is left belongs to a copy that has ended.
    QLocalServer::removeServer(name_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(name_)) {
        qCDebug(lcUi) << "cannot guard against a second start:" << server_.errorString();
    }
    return false;
}

}  // namespace ui
