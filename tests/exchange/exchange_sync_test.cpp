#include "exchange/exchange_sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

int ElapsedMs(Clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

TEST(ExchangeOutQueue, KeepsOrderAcrossChunksAndFreesUsedChunks) {
  ExchangeOutQueue queue;
  const int total = ExchangeOutQueue::kChunkBytes * 3 + 5;
  for (int i = 0; i < total; ++i) ASSERT_TRUE(queue.Push(static_cast<uint8_t>(i * 7)));
  EXPECT_EQ(queue.Size(), total);
  EXPECT_EQ(queue.ChunkCount(), 4);

  std::vector<uint8_t> out(total + 10);
  int taken = 0;
  // Odd-sized takes cross the chunk borders at every offset.
  while (int n = queue.Take(out.data() + taken, 13)) taken += n;
  ASSERT_EQ(taken, total);
  for (int i = 0; i < total; ++i) ASSERT_EQ(out[i], static_cast<uint8_t>(i * 7)) << i;
  EXPECT_EQ(queue.Size(), 0);
  EXPECT_LE(queue.ChunkCount(), 1);  // only the write chunk may stay
  EXPECT_EQ(queue.Take(out.data(), 16), 0);

  // After emptying, the queue takes bytes again from where the write chunk stands.
  ASSERT_TRUE(queue.Push(0xAB));
  ASSERT_EQ(queue.Take(out.data(), 16), 1);
  EXPECT_EQ(out[0], 0xAB);
}

TEST(ExchangeOutQueue, OneProducerOneConsumerLoseNothing) {
  ExchangeOutQueue queue;
  constexpr int kTotal = 1 << 20;
  std::vector<uint8_t> received;
  received.reserve(kTotal);
  std::thread consumer([&] {
    uint8_t chunk[16];
    while (static_cast<int>(received.size()) < kTotal) {
      const int n = queue.Take(chunk, 16);
      received.insert(received.end(), chunk, chunk + n);
      if (n == 0) std::this_thread::yield();
    }
  });
  for (int i = 0; i < kTotal; ++i) queue.Push(static_cast<uint8_t>(i ^ (i >> 8)));
  consumer.join();
  for (int i = 0; i < kTotal; ++i) ASSERT_EQ(received[i], static_cast<uint8_t>(i ^ (i >> 8))) << i;
}

TEST(AutoResetEvent, WakesOneWaitThenResets) {
  AutoResetEvent event;
  event.Set();
  event.Set();  // two sets before a wait still count once
  EXPECT_TRUE(event.WaitFor(0));
  const auto start = Clock::now();
  EXPECT_FALSE(event.WaitFor(60));
  EXPECT_GE(ElapsedMs(start), 55);

  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.Set();
  });
  const auto waitStart = Clock::now();
  EXPECT_TRUE(event.WaitFor(5000));
  EXPECT_LT(ElapsedMs(waitStart), 2000);
  setter.join();
}

TEST(TimedLock, TimedOutWaiterGoesAheadWithoutReleasingTheHoldersLock) {
  TimedLock lock;
  ASSERT_TRUE(lock.Acquire());
  {
    TimedLockGuard late(lock, 30);
    EXPECT_FALSE(late.Held());
  }
  // The guard that timed out must not have freed the lock the first holder still has.
  EXPECT_FALSE(lock.Acquire(30));
  lock.Release();
  TimedLockGuard now(lock, 30);
  EXPECT_TRUE(now.Held());
}

TEST(TimedLock, ServesWaitersInArrivalOrder) {
  TimedLock lock;
  ASSERT_TRUE(lock.Acquire());
  std::mutex orderMutex;
  std::vector<int> order;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&, i] {
      TimedLockGuard guard(lock);
      std::lock_guard g(orderMutex);
      order.push_back(i);
    });
    while (lock.Waiting() < i + 1) std::this_thread::yield();  // waiter i is in line before i+1 starts
  }
  lock.Release();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(ExchangeInbox, GivesTextAndTokensFromTheFrontInOrderAPortionAtATime) {
  ExchangeInbox inbox;
  EXPECT_FALSE(inbox.HasData());
  inbox.PutText("ab");
  inbox.PutText("cd");  // joined to the text before it
  inbox.PutToken("~[tx]");
  inbox.PutText("");  // nothing to put
  inbox.PutText("one two\r\nthree");
  EXPECT_EQ(inbox.Size(), 4u + 5u + 14u);
  std::string out;
  EXPECT_EQ(inbox.TakeText(out, 3), 3u);
  EXPECT_EQ(inbox.TakeText(out, 100), 1u);  // up to the token, not beyond
  EXPECT_EQ(out, "abcd");
  ASSERT_TRUE(inbox.FrontIsToken());
  EXPECT_EQ(inbox.TakeText(out, 100), 0u);
  EXPECT_EQ(inbox.TakeToken(), "~[tx]");
  EXPECT_EQ(inbox.TakeToken(), "");  // text is at the front now
  out.clear();
  EXPECT_EQ(inbox.TakeText(out, 12), 9u);  // a portion ends after its last line break
  EXPECT_EQ(out, "one two\r\n");
  inbox.PutText(" four");  // joined to the text still being taken
  EXPECT_EQ(inbox.TakeText(out, 100), 10u);
  EXPECT_EQ(out, "one two\r\nthree four");
  EXPECT_FALSE(inbox.HasData());
  EXPECT_EQ(inbox.Size(), 0u);
}

// A long stream through one text segment, taken while it grows: everything arrives once and in order, and
// what was taken does not pile up in front of what waits.
TEST(ExchangeInbox, AStreamTakenWhileItGrowsArrivesWhole) {
  ExchangeInbox inbox;
  std::string sent;
  std::string got;
  for (int i = 0; i < 20000; ++i) {
    const std::string piece = std::to_string(i) + " ";
    sent += piece;
    inbox.PutText(piece);
    if (i % 3 == 0) inbox.TakeText(got, 5);
  }
  while (inbox.TakeText(got, 4096) > 0) {
  }
  EXPECT_TRUE(got == sent);
}

TEST(ExchangeInbox, HasRoomBelowItsCapacityAndStopWaitingEndsEveryWait) {
  ExchangeInbox inbox;
  EXPECT_TRUE(inbox.WaitForRoom(0));
  inbox.PutText(std::string(ExchangeInbox::kCapacityBytes, 'x'));  // a put never drops
  EXPECT_EQ(inbox.Size(), ExchangeInbox::kCapacityBytes);
  EXPECT_FALSE(inbox.HasRoom());
  EXPECT_FALSE(inbox.WaitForRoom(0));
  std::string out;
  inbox.TakeText(out, 1);
  EXPECT_TRUE(inbox.WaitForRoom(0));

  inbox.PutText("y");  // full again
  bool gotRoom = true;
  const auto start = Clock::now();
  std::thread waiter([&] { gotRoom = inbox.WaitForRoom(60000); });
  inbox.StopWaiting();
  waiter.join();
  EXPECT_FALSE(gotRoom);
  EXPECT_LT(ElapsedMs(start), 30000);
}

}  // namespace
}  // namespace velmora
