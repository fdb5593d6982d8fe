/*
 * Implements the shared pieces, each with its own mutex. The event and the lock park callers on a
 * condition variable with a time-out. The out queue passes bytes from the main thread to the
 * writer through fixed chunks. The inbox keeps text and tokens as ordered segments and wakes
 * fillers waiting for room as the pump takes from the front.
 */
#include "exchange/exchange_sync.h"

#include <algorithm>
#include <new>

#include "transmit/text_portion.h"

namespace velmora {

void AutoResetEvent::Set() {
  {
    // The flag is set under the mutex, so a waiter between its check and its sleep cannot miss it.
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  changed_.notify_one();
}

bool AutoResetEvent::WaitFor(int timeoutMs) {
  std::unique_lock lock(mutex_);
  // The predicate also catches a Set made before the wait began, so that wake-up is not lost.
  if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return signalled_; }))
    return false;
  signalled_ = false;
  return true;
}

bool TimedLock::Acquire(int timeoutMs) {
  std::unique_lock lock(mutex_);
  // Each taker gets a ticket and goes on only when the lock is free and its ticket heads the
  // queue, which serves takers in arrival order.
  const uint64_t ticket = nextTicket_++;
  waiting_.push_back(ticket);
  const bool got = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return !held_ && waiting_.front() == ticket; });
  if (got) {
    waiting_.pop_front();
    held_ = true;
  } else {
    // The ticket is surely still queued: only this call removes it, here or on success.
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
    changed_.notify_all();  // the next in line may be free to go now
  }
  return got;
}

int TimedLock::Waiting() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(waiting_.size());
}

void TimedLock::Release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  changed_.notify_all();
}

bool ExchangeOutQueue::Push(uint8_t byte) {
  std::lock_guard lock(mutex_);
  // A new chunk is started when there is none or the last is full; chunks are never refilled, only
  // freed in Take once read to the end.
  if (chunks_.empty() || chunks_.back()->fill == kChunkBytes) {
    try {
      chunks_.push_back(std::make_unique<Chunk>());
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  Chunk& last = *chunks_.back();
  last.bytes[last.fill++] = byte;
  ++size_;
  return true;
}

int ExchangeOutQueue::Take(uint8_t* out, int capacity) {
  std::lock_guard lock(mutex_);
  int taken = 0;
  while (taken < capacity && !chunks_.empty()) {
    Chunk& first = *chunks_.front();
    // Only bytes between readPos and fill are copied. For example, with capacity 16 and a full
    // chunk of which 2040 bytes are read, n is 8; the chunk is then popped, and the next one gives
    // the other 8.
    const int n = std::min(capacity - taken, first.fill - first.readPos);
    std::copy_n(first.bytes.begin() + first.readPos, n, out + taken);
    first.readPos += n;
    taken += n;
    if (first.readPos == kChunkBytes) {
      chunks_.pop_front();
    } else if (first.readPos == first.fill) {
      break;  // the write chunk, used up for now
    }
  }
  size_ -= taken;
  return taken;
}

int64_t ExchangeOutQueue::Size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

int ExchangeOutQueue::ChunkCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(chunks_.size());
}

void ExchangeInbox::PutText(std::string_view text) {
  Put(false, text);
}
void ExchangeInbox::PutToken(std::string_view token) {
  Put(true, token);
}

void ExchangeInbox::Put(bool expand, std::string_view text) {
  if (text.empty()) return;
  std::lock_guard lock(mutex_);
  // Consecutive plain texts merge into one segment, while a token always gets its own, so tokens
  // keep their place between texts.
  if (!expand && !segments_.empty() && !segments_.back().expand) {
    segments_.back().text.append(text);
  } else {
    segments_.push_back({expand, std::string(text)});
  }
  size_ += text.size();
}

bool ExchangeInbox::WaitForRoom(int timeoutMs) {
  std::unique_lock lock(mutex_);
  room_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                 [this] { return stopWaiting_ || size_.load() < kCapacityBytes; });
  // Checked again after the wait, so a StopWaiting wake-up or a time-out with the inbox still full
  // gives false.
  return size_.load() < kCapacityBytes;
}

void ExchangeInbox::StopWaiting() {
  {
    std::lock_guard lock(mutex_);
    stopWaiting_ = true;
  }
  room_.notify_all();
}

bool ExchangeInbox::FrontIsToken() const {
  std::lock_guard lock(mutex_);
  return !segments_.empty() && segments_.front().expand;
}

size_t ExchangeInbox::TakeText(std::string& out, size_t maxBytes) {
  std::lock_guard lock(mutex_);
  // Text never passes a token at the front: the pump must take the token first.
  if (segments_.empty() || segments_.front().expand) return 0;
  std::string& front = segments_.front().text;
  const std::string_view rest = std::string_view(front).substr(frontTaken_);
  const size_t n = PortionLength(rest, maxBytes);
  out.append(rest.substr(0, n));
  frontTaken_ += n;
  // A fully taken segment goes. Otherwise the taken head is erased only when it is large: with
  // 16384 bytes taken of a 30000-byte segment, both conditions hold.
  if (frontTaken_ == front.size()) {
    segments_.pop_front();
    frontTaken_ = 0;
  } else if (frontTaken_ >= kCapacityBytes / 4 && frontTaken_ * 2 >= front.size()) {
    // The reader keeps appending to the text being taken: drop what was taken now and then, so that the
    // segment does not grow for ever, at a cost that stays proportional to the bytes passed through.
    front.erase(0, frontTaken_);
    frontTaken_ = 0;
  }
  Taken(n);
  return n;
}

std::string ExchangeInbox::TakeToken() {
  std::lock_guard lock(mutex_);
  // An empty result means no token; a real token is never empty, since Put ignores empty input.
  if (segments_.empty() || !segments_.front().expand) return {};
  std::string token = std::move(segments_.front().text);
  segments_.pop_front();
  Taken(token.size());
  return token;
}

void ExchangeInbox::Taken(size_t bytes) {
  size_ -= bytes;
  // Fillers are woken only once the size is under capacity, matching the predicate they wait on.
  if (size_.load() < kCapacityBytes) room_.notify_all();
}

}  // namespace velmora
