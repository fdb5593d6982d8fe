#include "platform/portaudio_output.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace velmora {

// The state the sound thread works on. The main thread produces blocks (written_), the sound thread consumes
// them (played_); a slot is rewritten only after the sound thread has moved past it.
class PortAudioOutput::Core final : public StreamCore {
 public:
  Core(PortAudioSystem& system, AudioOutputClient& client) : StreamCore(system), client_(client) {
    for (auto& block : blocks_) block.reserve(kReservedBlockSamples);
  }

  // Main thread.
  int Write(std::span<const int16_t> block) {
    const uint64_t tail = written_.load(std::memory_order_relaxed);
    if (tail - played_.load(std::memory_order_acquire) >= kMaxBlocks) return kAudioNoMemory;
    blocks_[tail % kMaxBlocks].assign(block.begin(), block.end());
    written_.store(tail + 1, std::memory_order_release);
    return kAudioOk;
  }

  // Main thread. Under the lock the sound thread is outside Play, so the blocks can be dropped at once.
  void Reset() {
    std::lock_guard lock(playing_);
    played_.store(written_.load(std::memory_order_relaxed), std::memory_order_release);
    position_ = 0;
  }

  // A callback flagged with an output underflow hands its samples to a sound system that is recovering
  // from the underflow, and under PulseAudio they are thrown away: an output opened beside an input that
  // has run for a second or more gets a burst of such callbacks, dozens within a few milliseconds, and the
  // blocks played into them were never heard (measured on our CI machines: up to 2.5 s of a transmission).
  // So blocks wait for a callback without the flag; silence goes to the ones with it.
  static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags flags, void* userData) {
    auto& core = static_cast<Core&>(*static_cast<StreamCore*>(userData));
    auto* samples = static_cast<int16_t*>(output);
    const bool discarded = (flags & paOutputUnderflow) != 0;
    if (!core.BeginCallback(!discarded)) {
      std::fill_n(samples, frames, int16_t{0});
      return paAbort;
    }
    if (discarded) {
      std::fill_n(samples, frames, int16_t{0});
    } else if (std::unique_lock lock(core.playing_, std::try_to_lock); lock) {
      core.Play(samples, frames);
    } else {
      std::fill_n(samples, frames, int16_t{0});  // Reset is dropping the blocks just now
    }
    core.EndCallback();
    return paContinue;
  }

 private:
  // `playing_` held. A block is reported (under the lock, so that Reset finds every report done) as soon as
  // its last sample is copied.
  void Play(int16_t* samples, size_t frames) {
    while (frames > 0) {
      const uint64_t head = played_.load(std::memory_order_relaxed);
      if (head == written_.load(std::memory_order_acquire)) {
        std::fill_n(samples, frames, int16_t{0});
        return;
      }
      const std::vector<int16_t>& block = blocks_[head % kMaxBlocks];
      const size_t n = std::min(frames, block.size() - position_);
      std::copy_n(block.begin() + position_, n, samples);
      samples += n;
      frames -= n;
      position_ += n;
      if (position_ == block.size()) {
        position_ = 0;
        played_.store(head + 1, std::memory_order_release);
        client_.OnBlockPlayed();
      }
    }
  }

  void NotifyClientLost(int result) override { client_.OnOutputLost(result); }

  AudioOutputClient& client_;
  std::array<std::vector<int16_t>, kMaxBlocks> blocks_;
  std::atomic<uint64_t> written_{0};
  std::atomic<uint64_t> played_{0};
  std::mutex playing_;   // the sound thread's, through each callback; Reset's for a moment
  size_t position_ = 0;  // under playing_: samples of the oldest block already played
};

int PortAudioOutput::Open(int device, int sampleRateHz, AudioOutputClient& client) {
  if (core_) return kAudioAllocated;
  auto core = std::make_shared<Core>(system_, client);
  PaStream* stream = nullptr;
  int result = system_.OpenStream(false, device, sampleRateHz, &Core::Callback, core, stream);
  if (result != kAudioOk) return result;
  result = system_.StartStream(stream);
  if (result != kAudioOk) {
    core->CloseGate();
    system_.CloseStream(stream, std::move(core));
    return result;
  }
  core_ = std::move(core);
  stream_ = stream;
  watchdog_.Start(core_);
  return kAudioOk;
}

int PortAudioOutput::Write(std::span<const int16_t> block) {
  if (!core_) return kAudioUnknownError;
  if (core_->IsLost()) return kAudioNoDriver;
  return core_->Write(block);
}

void PortAudioOutput::Reset() {
  if (core_) core_->Reset();
}

void PortAudioOutput::Close() {
  if (!core_) return;
  core_->CloseGate();
  watchdog_.Stop();
  system_.CloseStream(stream_, std::move(core_));
  core_.reset();
  stream_ = nullptr;
}

}  // namespace velmora
