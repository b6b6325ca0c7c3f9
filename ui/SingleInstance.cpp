#include "ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

#include "ui/LogCategories.h"

namespace ui {

namespace {

constexpr int kConnectMilliseconds = 1000;
constexpr char kActivate[] = "activate\n";

}  // namespace

SingleInstance::SingleInstance(settings::Edition edition, QObject* parent)
    : QObject(parent), name_(ServerName(edition)) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            qCDebug(lcUi) << "another start asked this copy to come to the front";
            emit activationRequested();
        }
    });
}

QString SingleInstance::ServerName(settings::Edition edition) {
    const QByteArray directory = QDir::current().canonicalPath().toUtf8();
    const QByteArray digest =
        QCryptographicHash::hash(directory, QCryptographicHash::Sha256).toHex().left(16);
    const char* editionName = edition == settings::Edition::Legacy ? "legacy" : "current";
    return QString("access-client-%1-%2-%3").arg(::getuid()).arg(editionName, digest);
}

bool SingleInstance::HandOverToRunningCopy() {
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
