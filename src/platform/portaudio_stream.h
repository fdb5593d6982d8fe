// What the two PortAudio devices share: the gate that keeps callbacks away from the client and its buffers
// once closing has begun, the stall watch that tells a stream stuck in a silent sound server from a running
// one, the watchdog thread that applies it, and the per-stream state the sound thread works on. Used only by
// portaudio_input.cpp, portaudio_output.cpp and portaudio_system.cpp (and their tests).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace velmora {

class PortAudioSystem;

// Lock-free entry check for every callback that may reach the client or the caller's buffers: the callback
// enters, works and leaves; Close marks the gate closed and waits until the last one inside has left, so a
// sound thread never waits and nothing runs past Close. Any thread; Close from the main thread.
class CallbackGate {
 public:
  bool Enter();  // false once Close has begun; then the caller must not touch client or buffers
  void Leave();
  void Close();

 private:
  // Both sequentially consistent: Enter's increment and Close's store cannot both miss each other.
  std::atomic<bool> closed_{false};
  std::atomic<int> inside_{0};
};

// Decides from samples of a stream's callback count whether it has stalled. Under PulseAudio each stream
// start stalls 1-2 s before audio flows (measured with a private server on our CI machines), so nothing
// counts as stalled in the first kStartAllowanceMs, three times that; afterwards a stream whose callbacks
// stop coming for kStallMs is stalled. Callbacks come every 25 ms at 0.1 s latency, so 3 s is far beyond
// any scheduling delay of a loaded machine, and still reports a hung server within a few seconds.
// A plain value type: the watchdog owns one per stream.
class StallWatch {
 public:
  static constexpr int64_t kStartAllowanceMs = 6000;
  static constexpr int64_t kStallMs = 3000;

  void Start(uint64_t callbacks, int64_t nowMs);
  // callbacks: the stream's count so far; nowMs: a monotonic clock. True once stalled (and from then on).
  bool Stalled(uint64_t callbacks, int64_t nowMs);

 private:
  int64_t startMs_ = 0;
  int64_t lastChangeMs_ = 0;
  uint64_t lastCount_ = 0;
};

// The state of one open stream that its sound-thread callbacks share with the device. Held by shared_ptr:
// when the sound server hangs, the stream's close goes on in the background after the device has moved on,
// and its callbacks must still find this (closed) state.
class StreamCore {
 public:
  explicit StreamCore(PortAudioSystem& system) : system_(system) {}
  virtual ~StreamCore() = default;
  StreamCore(const StreamCore&) = delete;  // the sound thread holds its address
  StreamCore& operator=(const StreamCore&) = delete;

  // The stream stopped by itself (PortAudio's stream-finished callback, or the watchdog). Reports the loss
  // to the client once, unless closing has begun. Any thread.
  void ReportLost();
  bool IsLost() const { return lost_.load(); }
  // Called by Close before anything else; when it returns no callback is inside.
  void CloseGate() { gate_.Close(); }
  const std::atomic<uint64_t>& Callbacks() const { return callbacks_; }

 protected:
  // Brackets the body of a stream callback: false when it must leave the client and the buffers alone
  // (closing or lost); EndCallback only after a true. A callback whose samples the sound system discards
  // is no progress (`progress` false): a stream that only ever discards them is stalled.
  bool BeginCallback(bool progress = true);
  void EndCallback();
  virtual void NotifyClientLost(int result) = 0;

 private:
  PortAudioSystem& system_;
  CallbackGate gate_;
  std::atomic<uint64_t> callbacks_{0};
  std::atomic<bool> lost_{false};
  // Set while a stream callback works on buffers, so that a loss found by the watchdog is reported only
  // after a callback already under way has finished (nothing is reported filled after the loss).
  std::atomic<bool> inStreamCallback_{false};
};

// Applies a StallWatch to a stream on a thread of its own, sampling every kPollMs (a fifteenth of the stall
// limit, precise enough), and reports the stream lost once it has stalled. Start when the stream starts;
// Stop (or the destructor) wakes the thread and joins it at once.
class StreamWatchdog {
 public:
  static constexpr int kPollMs = 200;

  void Start(std::shared_ptr<StreamCore> core);
  void Stop();

 private:
  std::jthread thread_;
};

}  // namespace velmora
