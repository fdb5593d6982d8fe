// SIGTERM and SIGINT (the desktop session ending, Ctrl-C in a terminal) end the program through the same
// shutdown as closing its window. The handler only writes a byte into a pipe (the one thing a signal handler
// may safely do); the pipe's reading end is watched by a QSocketNotifier, so the window's close runs on the
// main thread, from its event loop. One per process (a signal handler can reach nothing but static storage).
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace velmora {

class SignalPipe : public QObject {
  Q_OBJECT
 public:
  SignalPipe();
  ~SignalPipe() override;
  bool Installed() const { return notifier_ != nullptr; }

 signals:
  void Signalled(int signal);

 private:
  void Read();

  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace velmora
