/*
 * Captures samples into buffers the main thread queues. Open builds a Core and a PortAudio input
 * stream whose callback is Core::Callback. Queue passes buffers to the sound thread through a ring
 * of kMaxQueued slots. Start runs the stream and the watchdog. Close shuts the gate before closing
 * the stream, so no callback reaches the client or a buffer afterwards.
 */
#include "platform/portaudio_input.h"

#include <algorithm>
#include <array>

namespace velmora {

// The state the sound thread works on. The main thread produces queued buffers (queued_), the sound thread
// consumes them (filled_); a slot is reused only after the sound thread has moved past it.
class PortAudioInput::Core final : public StreamCore {
 public:
  Core(PortAudioSystem& system, AudioInputClient& client, int bufferSamples)
      : StreamCore(system), client_(client), bufferSamples_(bufferSamples) {}

  // Main thread.
  int Queue(std::span<int16_t> buffer) {
    if (buffer.size() != bufferSamples_) return kAudioBadFormat;
    const uint64_t tail = queued_.load(std::memory_order_relaxed);
    // The counters only grow, so their difference is the number of buffers waiting or being
    // filled. With tail 70 and filled 6, all 64 slots are taken, and slot 70 % 64 = 6 is the one
    // the sound thread is filling.
    if (tail - filled_.load(std::memory_order_acquire) >= kMaxQueued) return kAudioNoMemory;
    ring_[tail % kMaxQueued] = buffer;
    queued_.store(tail + 1, std::memory_order_release);
    return kAudioOk;
  }

  static int Callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* userData) {
    auto& core = static_cast<Core&>(*static_cast<StreamCore*>(userData));
    // Closing or a reported loss aborts the stream without touching the client or the buffers.
    if (!core.BeginCallback()) return paAbort;
    core.Fill(static_cast<const int16_t*>(input), frames);
    core.EndCallback();
    return paContinue;
  }

 private:
  // Samples that find no queued buffer are dropped: the engine is behind, and old audio is worth less.
  void Fill(const int16_t* samples, size_t frames) {
    while (frames > 0) {
      const uint64_t head = filled_.load(std::memory_order_relaxed);
      if (head == queued_.load(std::memory_order_acquire)) return;
      const std::span<int16_t> buffer = ring_[head % kMaxQueued];
      // One callback may span buffers. With 1000-sample buffers, position 900 and 256 frames, 100
      // samples complete this buffer and the loop puts the other 156 into the next.
      const size_t n = std::min(frames, bufferSamples_ - position_);
      if (samples != nullptr) {
        std::copy_n(samples, n, buffer.begin() + position_);
        samples += n;
      } else {
        // A null input pointer still advances the buffer, filling it with zeros.
        std::fill_n(buffer.begin() + position_, n, int16_t{0});
      }
      position_ += n;
      frames -= n;
      if (position_ == bufferSamples_) {
        position_ = 0;
        filled_.store(head + 1, std::memory_order_release);
        client_.OnBufferFilled();
      }
    }
  }

  void NotifyClientLost(int result) override { client_.OnInputLost(result); }

  AudioInputClient& client_;
  const size_t bufferSamples_;
  std::array<std::span<int16_t>, kMaxQueued> ring_{};
  std::atomic<uint64_t> queued_{0};
  std::atomic<uint64_t> filled_{0};
  size_t position_ = 0;  // sound thread: samples already in the oldest queued buffer
};

int PortAudioInput::Open(int device, int sampleRateHz, int bufferSamples, AudioInputClient& client) {
  if (core_) return kAudioAllocated;
  if (bufferSamples < 1) return kAudioBadFormat;
  // The core exists before the stream so that its first callback finds it; it is kept only if the
  // stream opens.
  auto core = std::make_shared<Core>(system_, client, bufferSamples);
  PaStream* stream = nullptr;
  const int result = system_.OpenStream(true, device, sampleRateHz, &Core::Callback, core, stream);
  if (result != kAudioOk) return result;
  core_ = std::move(core);
  stream_ = stream;
  return kAudioOk;
}

int PortAudioInput::Queue(std::span<int16_t> buffer) {
  if (!core_) return kAudioUnknownError;
  if (core_->IsLost()) return kAudioNoDriver;
  return core_->Queue(buffer);
}

int PortAudioInput::Start() {
  if (!core_) return kAudioUnknownError;
  if (core_->IsLost()) return kAudioNoDriver;
  const int result = system_.StartStream(stream_);
  if (result == kAudioOk) watchdog_.Start(core_);
  return result;
}

void PortAudioInput::Close() {
  if (!core_) return;
  core_->CloseGate();
  watchdog_.Stop();
  system_.CloseStream(stream_, std::move(core_));
  core_.reset();
  stream_ = nullptr;
}

}  // namespace velmora
