// A message loop without a window toolkit, for the programs that run the engine without a window (velmora-cli
// terminal): the main window's message queue (MainWindowPort), the 100 ms timer, SIGINT and SIGTERM, and the
// file descriptors the program serves (standard input, the control socket), all waited on in one poll().
//
// Posted messages and caught signals both reach the loop through one self-pipe: PostMessage queues the
// message and writes a byte to wake the loop when the queue was empty; the signal handler writes the signal's
// number. Each round hands back the messages that were queued when it began (those they post wait for the
// next round), so a message storm never starves the timer or the descriptors. Everything but PostMessage runs
// on the thread that calls Run or RunOnce.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "core/ports.h"

namespace velmora {

class EventLoop : public MainWindowPort {
 public:
  using MessageHandler = std::function<void(int message)>;
  using SignalHandler = std::function<void(int signal)>;

  // Throws std::system_error when the self-pipe cannot be made.
  EventLoop();
  ~EventLoop() override;
  EventLoop(const EventLoop&) = delete;  // owns the self-pipe the signal handler writes to
  EventLoop& operator=(const EventLoop&) = delete;

  // MainWindowPort, any thread: the message is handed to the message handler in a later round.
  void PostMessage(int message) override;
  void SetMessageHandler(MessageHandler handler) { onMessage_ = std::move(handler); }

  // Catches SIGINT and SIGTERM until the loop is destroyed (then their previous handling returns); each one
  // that arrives is handed to `handler` on the loop's thread. One loop per process may catch them.
  void CatchTerminationSignals(SignalHandler handler);

  // Serves `fd`: `onReady` runs when it is readable, hung up or not open, in a round where `wanted()` holds
  // (a descriptor that is not wanted now is not polled at all, so its data waits in the kernel). `onReady`
  // must take what made it ready or stop wanting it, or the loop spins.
  void Watch(int fd, std::function<bool()> wanted, std::function<void()> onReady);

  // A timer that fires every periodMs (1..60000), first periodMs from now; a later call replaces it.
  void SetTimer(int periodMs, std::function<void()> onTick);

  // Runs rounds until Quit.
  void Run();
  void Quit() { quit_ = true; }
  bool QuitRequested() const { return quit_; }
  // One round: waits at most maxWaitMs (less when the timer falls due earlier) for something to do, then does
  // it: caught signals, the messages queued when the round began, ready descriptors, the timer if due.
  void RunOnce(int maxWaitMs);

  int PendingMessages() const;

 private:
  struct Watched {
    int fd;
    std::function<bool()> wanted;
    std::function<void()> onReady;
  };

  static int64_t NowMs();
  void DrainWakePipe();
  void HandleMessages();

  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  mutable std::mutex queueLock_;
  std::deque<int> queue_;
  MessageHandler onMessage_;
  SignalHandler onSignal_;
  bool catchingSignals_ = false;
  std::vector<int> caughtSignals_;  // seen in the pipe, handed out after the round's wait
  std::vector<Watched> watched_;
  int periodMs_ = 0;
  int64_t nextTickMs_ = 0;
  std::function<void()> onTick_;
  bool quit_ = false;
};

}  // namespace velmora
