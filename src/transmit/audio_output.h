// The sound output device as the transmitter sees it: count the devices, open one at a nominal rate (16-bit
// mono PCM), prepare the eight output blocks, write a block, reset (every block still queued comes back as
// played), close. The platform layer implements it on the sound system; MemoryAudioOutput
// (memory_audio_output.h) keeps what was written for tests and the command-line tool. The device reports each
// played block by calling AudioOutputClient::OnBlockPlayed on its own thread.
#pragma once

#include <cstdint>
#include <span>

namespace velmora {

// Result codes of Open, PrepareBlock and Write: 0 is success; these are the failures the user is told apart.
inline constexpr int kAudioOk = 0;
inline constexpr int kAudioBadDeviceId = 2;
inline constexpr int kAudioAllocated = 4;
inline constexpr int kAudioNoDriver = 6;
inline constexpr int kAudioNoMemory = 7;
inline constexpr int kAudioBadFormat = 32;

class AudioOutputClient {
 public:
  virtual ~AudioOutputClient() = default;
  // One written block has been played (or handed back by Reset). Called on the device's thread.
  virtual void OnBlockPlayed() = 0;
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual int DeviceCount() = 0;
  // device: -1 for the system's default; sampleRateHz: 11025 or 48000. Returns a result code.
  virtual int Open(int device, int sampleRateHz, AudioOutputClient& client) = 0;
  // Makes block `index` (0..7, up to capacitySamples samples) ready for writing. Returns a result code.
  virtual int PrepareBlock(int /*index*/, int /*capacitySamples*/) { return kAudioOk; }
  virtual void UnprepareBlock(int /*index*/) {}
  // Queues the samples of block `index` for playing; the device reads them until OnBlockPlayed.
  virtual int Write(int index, std::span<const int16_t> samples) = 0;
  // Stops playing and hands every queued block back through OnBlockPlayed.
  virtual void Reset() = 0;
  virtual void Close() = 0;
};

}  // namespace velmora
