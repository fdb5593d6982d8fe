#include "app/qt/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace velmora {

namespace {

// The pipe's two ends, for the handler: static storage because a signal handler can reach nothing else.
int pipeEnds[2] = {-1, -1};

void WriteSignal(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);  // a full pipe has news enough
  errno = saved;
}

}  // namespace

SignalPipe::SignalPipe() {
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalPipe::Read);
  struct sigaction action {};
  action.sa_handler = WriteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

SignalPipe::~SignalPipe() {
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  notifier_.reset();
  for (int& end : pipeEnds) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

void SignalPipe::Read() {
  unsigned char byte = 0;
  while (::read(pipeEnds[0], &byte, 1) == 1) emit Signalled(byte);
}

}  // namespace velmora
