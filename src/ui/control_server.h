// The control socket's server (app/control_socket.h has the path, the line format and the client): a
// QLocalServer only the user can reach, in the user's private runtime folder. Each line a client writes is
// answered; a message the window accepts from other programs is posted to it, as other programs once posted
// it to the window. A socket another running Velmora listens on is left to it (this one then serves none);
// one left behind by a program that ended is replaced. Main thread.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include "core/ports.h"

namespace velmora {

class ControlServer : public QObject {
  Q_OBJECT
 public:
  // Lines longer than this are not control lines: the connection is closed.
  static constexpr qsizetype kMaxLine = 256;

  // Messages go to `window`, which must outlive the server.
  explicit ControlServer(MainWindowPort& window, QObject* parent = nullptr);
  ~ControlServer() override;

  // Listens on `path`; false with the reason in `error` when it cannot.
  bool Listen(const QString& path, QString& error);
  QString path() const { return server_.fullServerName(); }

 private:
  void Accept();

  MainWindowPort& window_;
  QLocalServer server_;
};

}  // namespace velmora
