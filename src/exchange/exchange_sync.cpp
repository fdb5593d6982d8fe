#include "exchange/exchange_sync.h"

#include <algorithm>
#include <new>

namespace velmora {

void AutoResetEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  changed_.notify_one();
}

bool AutoResetEvent::WaitFor(int timeoutMs) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return signalled_; }))
    return false;
  signalled_ = false;
  return true;
}

bool TimedLock::Acquire(int timeoutMs) {
  std::unique_lock lock(mutex_);
  const uint64_t ticket = nextTicket_++;
  waiting_.push_back(ticket);
  const bool got = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return !held_ && waiting_.front() == ticket; });
  if (got) {
    waiting_.pop_front();
    held_ = true;
  } else {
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
  if (!expand && !segments_.empty() && !segments_.back().expand) {
    segments_.back().text.append(text);
  } else {
    segments_.push_back({expand, std::string(text)});
  }
  hasData_ = true;
}

bool ExchangeInbox::HasData() const {
  return hasData_;
}

std::vector<InboxSegment> ExchangeInbox::TakeAll() {
  if (!hasData_) return {};
  std::lock_guard lock(mutex_);
  std::vector<InboxSegment> taken;
  taken.swap(segments_);
  hasData_ = false;
  return taken;
}

void ExchangeInbox::PutBack(std::vector<InboxSegment> segments) {
  if (segments.empty()) return;
  std::lock_guard lock(mutex_);
  segments.insert(segments.end(), std::make_move_iterator(segments_.begin()),
                  std::make_move_iterator(segments_.end()));
  segments_.swap(segments);
  hasData_ = true;
}

}  // namespace velmora
