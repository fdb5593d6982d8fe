// Playback on a sound device through PortAudio: the engine's AudioOutput on Linux. Write copies each block
// into one of kMaxBlocks slots that pass to the sound thread through a single-producer single-consumer ring;
// the stream callback plays them in order, silence while none waits, and reports each block once its last
// sample has been handed to the sound system. Reset is the one place where the main thread and the sound
// thread share a lock, held for a few instructions; the sound thread only tries it and plays silence for the
// one callback that meets it taken. Losses are found and reported as for PortAudioInput. The application
// owns the PortAudioSystem and destroys it after this device.
#pragma once

#include <memory>

#include "core/audio_device.h"
#include "platform/portaudio_stream.h"
#include "platform/portaudio_system.h"

namespace velmora {

class PortAudioOutput final : public AudioOutput {
 public:
  // Blocks that may wait at once; the transmitter keeps up to 8 in flight. More gives kAudioNoMemory.
  static constexpr int kMaxBlocks = 16;
  // Samples reserved per slot at Open, the transmitter's largest block, so that writing allocates nothing.
  static constexpr int kReservedBlockSamples = 24000;

  explicit PortAudioOutput(PortAudioSystem& system) : system_(system) {}
  ~PortAudioOutput() override { Close(); }
  PortAudioOutput(const PortAudioOutput&) = delete;  // owns a stream whose callbacks hold its state
  PortAudioOutput& operator=(const PortAudioOutput&) = delete;

  std::vector<std::string> DeviceNames() override { return system_.OutputNames(); }
  // kAudioAllocated when already open.
  int Open(int device, int sampleRateHz, AudioOutputClient& client) override;
  // kAudioNoDriver once the stream was lost; kAudioUnknownError when not open.
  int Write(std::span<const int16_t> block) override;
  void Reset() override;
  void Close() override;

 private:
  class Core;

  PortAudioSystem& system_;
  std::shared_ptr<Core> core_;
  PaStream* stream_ = nullptr;
  StreamWatchdog watchdog_;
};

}  // namespace velmora
