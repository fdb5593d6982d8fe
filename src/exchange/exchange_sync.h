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
// thread and by the library pull on the main thread; emptied from the front by the transmit pump on the main
// thread, a portion at a time. It holds about kCapacityBytes at most, and nothing put is ever dropped: the
// fillers ask for room before they take more from their senders (the reader waits for it, the library pull
// stops), so a sender that outruns the transmitter is held back by its own port or socket.
class ExchangeInbox {
 public:
  // About three hours of text at the fastest teletype speed (50 baud, under 7 characters a second): a lead
  // over the transmitter that no sender notices, while one that is far ahead of it is held back with a small
  // fraction of a megabyte in memory. A put may go beyond by what one read of the port or one batch of the
  // library brings (a few hundred bytes).
  static constexpr size_t kCapacityBytes = 64 * 1024;

  // Never block and never drop; the caller has asked for room before.
  void PutText(std::string_view text);
  void PutToken(std::string_view token);

  bool HasData() const { return size_.load() > 0; }
  bool HasRoom() const { return size_.load() < kCapacityBytes; }
  size_t Size() const { return size_.load(); }
  // Waits at most `timeoutMs` for room; true when there is room. After StopWaiting every wait returns at
  // once.
  bool WaitForRoom(int timeoutMs);
  void StopWaiting();

  // The front, for the main thread. A token is at the front: true.
  bool FrontIsToken() const;
  // Appends plain text from the front to `out`: at most `maxBytes`, ending where a portion may end
  // (PortionLength), and never beyond the next token. Returns how many bytes were taken.
  size_t TakeText(std::string& out, size_t maxBytes);
  // Takes the token at the front; empty when the front is no token.
  std::string TakeToken();

 private:
  void Put(bool expand, std::string_view text);
  void Taken(size_t bytes);  // under mutex_

  // A plain mutex rather than a timed lock: every holder keeps it for a copy only, so a time-out could only
  // ever drop text.
  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::deque<InboxSegment> segments_;  // under mutex_
  size_t frontTaken_ = 0;              // bytes of the front segment already taken, under mutex_
  std::atomic<size_t> size_{0};        // bytes waiting; changed under mutex_
  bool stopWaiting_ = false;           // under mutex_
};

}  // namespace velmora
