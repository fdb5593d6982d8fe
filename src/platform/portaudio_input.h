// Capture from a sound device through PortAudio: the engine's AudioInput on Linux. The stream callback copies
// samples into the oldest queued buffer and reports it when full. Queued buffers pass from the main thread to
// the sound thread through a single-producer single-consumer ring, so neither side ever waits for the other
// and the sound thread allocates nothing. A lost stream is found by PortAudio's stream-finished callback (the
// sound server went away, the card was unplugged) or by the watchdog (the stream stalled without a word, as
// a hung sound server leaves it); either reports OnInputLost once, from a device thread, within a few seconds
// (StallWatch gives the limits). The application owns the PortAudioSystem and destroys it after this device.
#pragma once

#include <memory>

#include "core/audio_device.h"
#include "platform/portaudio_stream.h"
#include "platform/portaudio_system.h"

namespace velmora {

class PortAudioInput final : public AudioInput {
 public:
  // Buffers that may be queued at once; the engine keeps 16. More gives kAudioNoMemory.
  static constexpr int kMaxQueued = 64;

  explicit PortAudioInput(PortAudioSystem& system) : system_(system) {}
  ~PortAudioInput() override { Close(); }
  PortAudioInput(const PortAudioInput&) = delete;  // owns a stream whose callbacks hold its state
  PortAudioInput& operator=(const PortAudioInput&) = delete;

  std::vector<std::string> DeviceNames() override { return system_.InputNames(); }
  // kAudioAllocated when already open; kAudioBadFormat for bufferSamples below 1.
  int Open(int device, int sampleRateHz, int bufferSamples, AudioInputClient& client) override;
  // kAudioBadFormat for a buffer of another length; kAudioNoDriver once the stream was lost;
  // kAudioUnknownError when not open.
  int Queue(std::span<int16_t> buffer) override;
  int Start() override;
  void Close() override;

 private:
  class Core;

  PortAudioSystem& system_;
  std::shared_ptr<Core> core_;
  PaStream* stream_ = nullptr;
  StreamWatchdog watchdog_;
};

}  // namespace velmora
