#include "app/SingleInstance.h"

#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace zelbrin {

SingleInstance::SingleInstance(const QString& key_, const QString& folder_, QObject* parent)
    : QObject(parent), key(key_), folder(folder_) {
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  connect(&server, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::ServerName() const {
  // A full path keeps the socket per user and beside the lock.
  return QDir(folder).filePath(key + QStringLiteral("-") + QString::number(getuid()) +
                               QStringLiteral(".sock"));
}

namespace {
bool HandOver(const QString& serverName, const QList<QByteArray>& arguments, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(serverName);
  if (!socket.waitForConnected(timeoutMs)) return false;
  QByteArray payload;
  QDataStream out(&payload, QIODevice::WriteOnly);
  out << arguments;
  QDataStream framed(&socket);
  framed << payload;
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  // The running instance closes the connection once it has the message.
  socket.waitForDisconnected(timeoutMs);
  return true;
}
}  // namespace

SingleInstance::Role SingleInstance::Start(const QList<QByteArray>& arguments, int answerTimeoutMs) {
  QDir().mkpath(folder);
  lock = std::make_unique<QLockFile>(
      QDir(folder).filePath(key + QStringLiteral("-") + QString::number(getuid()) + QStringLiteral(".lock")));
  // QLockFile removes a lock whose owner process no longer exists.
  QElapsedTimer waited;
  waited.start();
  while (true) {
    if (lock->tryLock(0)) {
      // A socket file left by a crashed instance would make listen() fail.
      QLocalServer::removeServer(ServerName());
      server.setSocketOptions(QLocalServer::UserAccessOption);
      if (server.listen(ServerName())) return Role::First;
      return Role::Alone;
    }
    const int left = answerTimeoutMs - static_cast<int>(waited.elapsed());
    if (HandOver(ServerName(), arguments, std::max(left, 100))) return Role::HandedOver;
    // The owner may still be starting up, or have just ended; try again until the time is up.
    if (waited.elapsed() >= answerTimeoutMs) return Role::Alone;
    QThread::msleep(50);
  }
}

void SingleInstance::OnConnection() {
  while (QLocalSocket* socket = server.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      QDataStream in(socket);
      in.startTransaction();
      QByteArray payload;
      in >> payload;
      if (!in.commitTransaction()) return;  // not complete yet
      QDataStream body(payload);
      QList<QByteArray> arguments;
      body >> arguments;
      socket->disconnectFromServer();
      if (body.status() == QDataStream::Ok) emit OtherInstance(arguments);
    });
  }
}

}  // namespace zelbrin
