#include "app/event_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <system_error>
#include <utility>

namespace velmora {

namespace {

// The byte that only wakes the loop; a caught signal writes its own number, which is never 0.
constexpr char kWakeByte = 0;
constexpr int kCaughtSignals[] = {SIGINT, SIGTERM};

// The write end of the self-pipe of the loop that catches the termination signals. A signal handler can reach
// nothing but process-wide state, so this one value is global; it is set while that loop lives.
std::atomic<int> signalPipe{-1};
struct sigaction previousActions[std::size(kCaughtSignals)];

void OnTerminationSignal(int signal) {
  const int saved = errno;  // the interrupted code may be about to read errno
  const char byte = static_cast<char>(signal);
  const int fd = signalPipe.load();
  if (fd >= 0) [[maybe_unused]]
    const ssize_t n = ::write(fd, &byte, 1);
  errno = saved;
}

}  // namespace

EventLoop::EventLoop() {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe");
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
}

EventLoop::~EventLoop() {
  if (catchingSignals_) {
    for (size_t i = 0; i < std::size(kCaughtSignals); ++i)
      ::sigaction(kCaughtSignals[i], &previousActions[i], nullptr);
    signalPipe = -1;
  }
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

int64_t EventLoop::NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void EventLoop::PostMessage(int message) {
  bool wasEmpty;
  {
    std::lock_guard lock(queueLock_);
    wasEmpty = queue_.empty();
    queue_.push_back(message);
  }
  // One wake byte per empty-to-waiting change: the pipe cannot fill up with them. A full pipe (signals
  // arriving by the thousand) already wakes the loop, so a failed write loses nothing.
  if (wasEmpty) [[maybe_unused]]
    const ssize_t n = ::write(wakeWrite_, &kWakeByte, 1);
}

int EventLoop::PendingMessages() const {
  std::lock_guard lock(queueLock_);
  return static_cast<int>(queue_.size());
}

void EventLoop::CatchTerminationSignals(SignalHandler handler) {
  onSignal_ = std::move(handler);
  if (catchingSignals_) return;
  catchingSignals_ = true;
  signalPipe = wakeWrite_;
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // other threads' system calls go on; the loop's poll sees the pipe
  for (size_t i = 0; i < std::size(kCaughtSignals); ++i)
    ::sigaction(kCaughtSignals[i], &action, &previousActions[i]);
}

void EventLoop::Watch(int fd, std::function<bool()> wanted, std::function<void()> onReady) {
  watched_.push_back({fd, std::move(wanted), std::move(onReady)});
}

void EventLoop::SetTimer(int periodMs, std::function<void()> onTick) {
  periodMs_ = std::clamp(periodMs, 1, 60000);
  nextTickMs_ = NowMs() + periodMs_;
  onTick_ = std::move(onTick);
}

void EventLoop::Run() {
  constexpr int kLongestWaitMs = 1000;  // without a timer the loop still looks round now and then
  while (!quit_) RunOnce(kLongestWaitMs);
}

void EventLoop::DrainWakePipe() {
  char bytes[64];
  for (;;) {
    const ssize_t n = ::read(wakeRead_, bytes, sizeof bytes);
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] != kWakeByte) caughtSignals_.push_back(bytes[i]);
    }
  }
}

void EventLoop::HandleMessages() {
  std::deque<int> messages;
  {
    std::lock_guard lock(queueLock_);
    messages.swap(queue_);
  }
  for (const int message : messages) {
    if (onMessage_) onMessage_(message);
  }
}

void EventLoop::RunOnce(int maxWaitMs) {
  int waitMs = std::max(0, maxWaitMs);
  if (onTick_) waitMs = static_cast<int>(std::clamp<int64_t>(nextTickMs_ - NowMs(), 0, waitMs));
  if (PendingMessages() > 0) waitMs = 0;

  std::vector<pollfd> fds{{wakeRead_, POLLIN, 0}};
  std::vector<size_t> polled;  // index into watched_ of fds[1..]
  for (size_t i = 0; i < watched_.size(); ++i) {
    if (watched_[i].wanted && !watched_[i].wanted()) continue;
    fds.push_back({watched_[i].fd, POLLIN, 0});
    polled.push_back(i);
  }
  if (::poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR) return;

  if (fds[0].revents != 0) DrainWakePipe();
  std::vector<int> signals;
  signals.swap(caughtSignals_);
  for (const int signal : signals) {
    if (onSignal_) onSignal_(signal);
  }
  HandleMessages();
  for (size_t k = 0; k < polled.size(); ++k) {
    if ((fds[k + 1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) watched_[polled[k]].onReady();
  }
  if (onTick_ && NowMs() >= nextTickMs_) {
    // A late round (a slow handler, a loaded machine) fires once and keeps the cadence; missed ticks are not
    // made up in a burst.
    const int64_t now = NowMs();
    nextTickMs_ += periodMs_;
    if (nextTickMs_ <= now) nextTickMs_ = now + periodMs_;
    onTick_();
  }
}

}  // namespace velmora
