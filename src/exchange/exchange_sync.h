// The pieces the exchange port's threads share with the main thread: the wake-up event of the writer thread,
// the port lock, the queue of received bytes waiting for the port and the inbox of text arriving from other
// programs. Each is safe between the threads named on it; none allocates per call except to grow.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// An auto-reset event (`RsExTxEvent`): Set wakes one waiter, or the next one to wait; the wait resets it.
class AutoResetEvent {
 public:
  void Set();
  // Waits at most `timeoutMs`; true when the event was set (and is now reset), false on time-out.
  bool WaitFor(int timeoutMs);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_ = false;
};

// A lock of count one with timed waits (`PortLock`). A waiter that times out does not have the lock: it must
// leave alone what the lock guards (the port) and must not release it, so the guard below releases only a
// lock it holds. Waiters are served in arrival order, so that neither port thread can starve the other by
// taking the lock again at once.
class TimedLock {
 public:
  static constexpr int kWaitMs = 10000;  // the fixed wait of every taker

  // True when the lock was taken, false when the wait timed out.
  bool Acquire(int timeoutMs = kWaitMs);
  void Release();
  // How many wait for the lock now (for tests that line waiters up).
  int Waiting() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  uint64_t nextTicket_ = 0;
  std::deque<uint64_t> waiting_;
};

class TimedLockGuard {
 public:
  explicit TimedLockGuard(TimedLock& lock, int timeoutMs = TimedLock::kWaitMs)
      : lock_(lock), held_(lock.Acquire(timeoutMs)) {}
  ~TimedLockGuard() {
    if (held_) lock_.Release();
  }
  TimedLockGuard(const TimedLockGuard&) = delete;
  TimedLockGuard& operator=(const TimedLockGuard&) = delete;
  bool Held() const { return held_; }

 private:
  TimedLock& lock_;
  bool held_;
};

// `ExchangeOutQueue`: received bytes on their way to the exchange port, in chunks of 2048 bytes, without a
// size limit. One producer (the main thread) and one consumer (the writer thread).
class ExchangeOutQueue {
 public:
  static constexpr int kChunkBytes = 2048;

  // Appends one byte; false when no chunk could be had (the byte is dropped).
  bool Push(uint8_t byte);
  // Moves up to `capacity` bytes into `out`; returns how many.
  int Take(uint8_t* out, int capacity);
  int64_t Size() const;
  int ChunkCount() const;

 private:
  struct Chunk {
    std::array<uint8_t, kChunkBytes> bytes;
    int readPos = 0;
    int fill = 0;
  };
  mutable std::mutex mutex_;
  std::deque<std::unique_ptr<Chunk>> chunks_;
  int64_t size_ = 0;
};

// One piece of what other programs sent: plain text, or a "~[" token to expand when the main thread takes it.
struct InboxSegment {
  bool expand = false;
  std::string text;
};

// `ExchangeInbox`: text from the exchange inputs waiting for the input pane. Filled by the serial reader
// thread and by the library pull on the main thread; emptied by the transmit pump on the main thread.
class ExchangeInbox {
 public:
  void PutText(std::string_view text);
  void PutToken(std::string_view token);
  bool HasData() const;
  // Takes every segment, in order of arrival.
  std::vector<InboxSegment> TakeAll();
  // Gives back segments taken but not used, in front of anything that came meanwhile.
  void PutBack(std::vector<InboxSegment> segments);

 private:
  void Put(bool expand, std::string_view text);
  // A plain mutex rather than a timed lock: every holder keeps it for a copy only, so a time-out could only
  // ever drop text.
  mutable std::mutex mutex_;
  std::vector<InboxSegment> segments_;  // under mutex_
  std::atomic<bool> hasData_{false};
};

}  // namespace velmora
