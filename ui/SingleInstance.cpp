#include "ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/PrivateDirectory.h"
#include "ui/LogCategories.h"

namespace ui {

namespace {

constexpr int kConnectMilliseconds = 1000;
constexpr char kActivate[] = "activate\n";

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

QString SingleInstance::ServerName(std::string_view edition) {
    const std::optional<std::string> folder = platform::PrivateDirectory::Path();
    if (!folder) {
        return {};
    }
    const QByteArray directory = QDir::current().canonicalPath().toUtf8();
    const QByteArray digest =
        QCryptographicHash::hash(directory, QCryptographicHash::Sha256).toHex().left(16);
    const QString editionName = QString::fromUtf8(edition.data(), qsizetype(edition.size()));
    return QString("%1/access-client-%2-%3")
        .arg(QString::fromLocal8Bit(folder->c_str()), editionName, digest);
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
