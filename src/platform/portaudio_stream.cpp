/*
 * Implements the gate, the stall test and the watchdog. Each stream callback brackets its work
 * with BeginCallback and EndCallback. ReportLost, called from the watchdog or the stream-finished
 * path, marks the core lost once and tells the client only after any callback under way has ended.
 */
#include "platform/portaudio_stream.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/audio_device.h"
#include "platform/portaudio_system.h"

namespace velmora {
namespace {

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool CallbackGate::Enter() {
  // Counting in before the check means that if closed_ reads false here, Close's later wait sees
  // this count and waits for Leave.
  inside_.fetch_add(1);
  if (!closed_.load()) return true;
  inside_.fetch_sub(1);
  return false;
}

void CallbackGate::Leave() {
  inside_.fetch_sub(1);
}

// Those inside only count, copy samples or post a message, so the wait is a few microseconds.
void CallbackGate::Close() {
  closed_.store(true);
  while (inside_.load() != 0) std::this_thread::yield();
}

void StallWatch::Start(uint64_t callbacks, int64_t nowMs) {
  startMs_ = nowMs;
  lastChangeMs_ = nowMs;
  lastCount_ = callbacks;
}

bool StallWatch::Stalled(uint64_t callbacks, int64_t nowMs) {
  if (callbacks != lastCount_) {
    lastCount_ = callbacks;
    lastChangeMs_ = nowMs;
  }
  // Suppose the watch starts at 0 and callbacks stop at 2500. Stalled is false at 5000, inside the
  // allowance, and true at 6000, which is 3500 after the last change.
  return nowMs - startMs_ >= kStartAllowanceMs && nowMs - lastChangeMs_ >= kStallMs;
}

void StreamCore::ReportLost() {
  if (!gate_.Enter()) return;  // closing: the stream stops because it was asked to
  if (!lost_.exchange(true)) {
    while (inStreamCallback_.load()) std::this_thread::yield();
    system_.NoteStreamLost();
    NotifyClientLost(kAudioNoDriver);
  }
  gate_.Leave();
}

bool StreamCore::BeginCallback(bool progress) {
  if (progress) callbacks_.fetch_add(1, std::memory_order_relaxed);
  if (!gate_.Enter()) return false;
  inStreamCallback_.store(true);
  if (!lost_.load()) return true;
  inStreamCallback_.store(false);
  gate_.Leave();
  return false;
}

void StreamCore::EndCallback() {
  inStreamCallback_.store(false);
  gate_.Leave();
}

void StreamWatchdog::Start(std::shared_ptr<StreamCore> core) {
  thread_ = std::jthread([core = std::move(core)](std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    StallWatch watch;
    watch.Start(core->Callbacks().load(), NowMs());
    std::unique_lock lock(mutex);
    while (!stop.stop_requested()) {
      // The predicate is never true, so the wait ends only on its timeout or a stop request.
      wake.wait_for(lock, stop, std::chrono::milliseconds(kPollMs), [] { return false; });
      if (!stop.stop_requested() && watch.Stalled(core->Callbacks().load(), NowMs())) {
        core->ReportLost();
        return;
      }
    }
  });
}

void StreamWatchdog::Stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

}  // namespace velmora
