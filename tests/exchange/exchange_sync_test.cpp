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

TEST(ExchangeInbox, KeepsSegmentsInOrderAndPutBackGoesFirst) {
  ExchangeInbox inbox;
  EXPECT_FALSE(inbox.HasData());
  inbox.PutText("ab");
  inbox.PutText("cd");  // merged with the text before it
  inbox.PutToken("~[tx]");
  inbox.PutText("");  // nothing to put
  inbox.PutText("ef");
  ASSERT_TRUE(inbox.HasData());
  auto taken = inbox.TakeAll();
  EXPECT_FALSE(inbox.HasData());
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].text, "abcd");
  EXPECT_FALSE(taken[0].expand);
  EXPECT_EQ(taken[1].text, "~[tx]");
  EXPECT_TRUE(taken[1].expand);
  EXPECT_EQ(taken[2].text, "ef");

  inbox.PutText("later");
  taken.erase(taken.begin());
  inbox.PutBack(std::move(taken));
  auto again = inbox.TakeAll();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0].text, "~[tx]");
  EXPECT_EQ(again[1].text, "ef");
  EXPECT_EQ(again[2].text, "later");
}

}  // namespace
}  // namespace velmora
