/*
 * Makes the socket's folder private, clears a socket left by an ended program and then listens;
 * every line a connected client writes is parsed, a valid one is posted to the window as a message
 * and each line gets a reply. The constructor connects Accept before Listen is called, so
 * connections are handled from the first one on.
 */
#include "ui/control_server.h"

#include <QFileInfo>
#include <QLocalSocket>

#include "app/control_socket.h"

namespace velmora {

ControlServer::ControlServer(MainWindowPort& window, QObject* parent) : QObject(parent), window_(window) {
  // Set before listen so that the socket is created for the current user only.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &ControlServer::Accept);
}

ControlServer::~ControlServer() {
  server_.close();  // removes the socket file
}

bool ControlServer::Listen(const QString& path, QString& error) {
  std::string folderError;
  if (!MakePrivateFolder(QFileInfo(path).absolutePath().toStdString(), folderError)) {
    error = QString::fromStdString(folderError);
    return false;
  }
  switch (ProbeSocketPath(path.toStdString())) {
    case SocketPathState::kFree:
      break;
    case SocketPathState::kStale:
      QLocalServer::removeServer(path);  // left behind by a program that has ended
      break;
    case SocketPathState::kLive:
      error = QStringLiteral("another Velmora listens on ") + path;
      return false;
    case SocketPathState::kOther:
      error = path + QStringLiteral(" is in the way (not a socket this program may replace)");
      return false;
  }
  if (!server_.listen(path)) {
    error = server_.errorString();
    return false;
  }
  return true;
}

void ControlServer::Accept() {
  // One newConnection signal can stand for several clients, so the loop takes every pending one.
  while (QLocalSocket* client = server_.nextPendingConnection()) {
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client] {
      while (client->canReadLine()) {
        const QByteArray line = client->readLine();
        const std::optional<int> message = ParseControlLine(std::string_view(line.constData(), line.size()));
        if (message) window_.PostMessage(*message);
        // An unparsable line is still answered, with the reply ControlReply gives for no message.
        client->write(QByteArray::fromStdString(ControlReply(message)));
      }
      // What is left has no line break yet; 300 such bytes exceed kMaxLine and close the
      // connection.
      if (client->bytesAvailable() > kMaxLine) client->disconnectFromServer();
    });
  }
}

}  // namespace velmora
