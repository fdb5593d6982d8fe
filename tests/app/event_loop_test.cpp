// The message loop without a window: messages posted from any thread come back in order on the loop's
// thread, a message storm does not starve the timer or the descriptors, SIGTERM and SIGINT become calls on
// the loop's thread instead of ending the process, and a descriptor that is not wanted is left unread.
#include "app/event_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

namespace velmora {
namespace {

// Bounded so that a fault fails the test instead of hanging it; a passing test needs milliseconds.
constexpr auto kLimit = std::chrono::seconds(30);
constexpr int kRoundWaitMs = 50;

template <class Done>
bool RunUntil(EventLoop& loop, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (!done() && std::chrono::steady_clock::now() < deadline) loop.RunOnce(kRoundWaitMs);
  return done();
}

TEST(EventLoop, MessagesFromOtherThreadsComeBackInOrderOnTheLoopsThread) {
  EventLoop loop;
  std::vector<int> handled;
  bool onLoopThread = true;
  const auto loopThread = std::this_thread::get_id();
  loop.SetMessageHandler([&](int message) {
    handled.push_back(message);
    onLoopThread = onLoopThread && std::this_thread::get_id() == loopThread;
  });
  constexpr int kCount = 5000;  // far more wake-ups than the pipe holds bytes
  std::jthread poster([&loop] {
    for (int i = 0; i < kCount; ++i) loop.PostMessage(i);
  });
  ASSERT_TRUE(RunUntil(loop, [&] { return handled.size() == kCount; }));
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(handled[i], i);
  EXPECT_TRUE(onLoopThread);
}

TEST(EventLoop, AMessageStormLeavesRoomForTheTimerAndTheDescriptors) {
  EventLoop loop;
  int handled = 0;
  loop.SetMessageHandler([&](int message) {
    ++handled;
    loop.PostMessage(message);  // every message posts another, for ever
  });
  int ticks = 0;
  loop.SetTimer(1, [&] { ++ticks; });
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  bool read = false;
  loop.Watch(
      fds[0], [] { return true; },
      [&] {
        char c;
        read = ::read(fds[0], &c, 1) == 1;
      });
  loop.PostMessage(1);
  EXPECT_TRUE(RunUntil(loop, [&] { return ticks >= 3 && read; }));
  EXPECT_GT(handled, 0);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(EventLoop, ADescriptorThatIsNotWantedIsLeftUnread) {
  EventLoop loop;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  bool wanted = false;
  int ready = 0;
  loop.Watch(
      fds[0], [&] { return wanted; },
      [&] {
        char c;
        if (::read(fds[0], &c, 1) == 1) ++ready;
      });
  int ticks = 0;
  loop.SetTimer(1, [&] { ++ticks; });
  ASSERT_TRUE(RunUntil(loop, [&] { return ticks >= 3; }));
  EXPECT_EQ(ready, 0);
  wanted = true;
  EXPECT_TRUE(RunUntil(loop, [&] { return ready == 1; }));
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(EventLoop, TerminationSignalsAreHandedToTheLoopInsteadOfEndingTheProcess) {
  std::vector<int> caught;
  {
    EventLoop loop;
    loop.CatchTerminationSignals([&](int signal) {
      caught.push_back(signal);
      if (caught.size() == 2) loop.Quit();
    });
    std::raise(SIGTERM);
    std::jthread other([] { std::raise(SIGINT); });  // from another thread, as a desktop session may
    other.join();
    EXPECT_TRUE(caught.empty());  // handled in the loop, not in the signal handler
    EXPECT_TRUE(RunUntil(loop, [&] { return loop.QuitRequested(); }));
  }
  EXPECT_EQ(caught, std::vector<int>({SIGTERM, SIGINT}));
  // With the loop gone the previous handling is back: the default ends the process.
  EXPECT_EXIT(std::raise(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace velmora
