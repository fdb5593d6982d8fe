// The sound card as the engine sees it: a capture stream that fills buffers the engine hands it, and a
// playback stream that plays blocks the engine writes. Both report progress through a small client interface
// called on the device's own threads; the client only counts and posts, all processing stays on the main
// thread. The platform layer implements these on the sound system (platform/portaudio_input.h,
// platform/portaudio_output.h); NullAudioInput and NullAudioOutput stand for a machine without sound devices.
// Open, Queue, Start, Write, Reset and Close are called from the main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora {

// Result codes of Open, Queue, Start and Write: 0 is success; these are the failures the user is told apart.
inline constexpr int kAudioOk = 0;
inline constexpr int kAudioBadDeviceId = 2;   // the device number is not in the list
inline constexpr int kAudioAllocated = 4;     // the device (or the sound system) is busy
inline constexpr int kAudioNoDriver = 6;      // no sound system, no device, or the stream was lost
inline constexpr int kAudioNoMemory = 7;      // out of memory, or too many buffers or blocks queued
inline constexpr int kAudioBadFormat = 32;    // the rate, format or buffer length cannot be used
inline constexpr int kAudioUnknownError = 1;  // anything else, including a call on a closed device

// The user-facing text of a result code, as the device-open message boxes show it (leading blanks and the
// trailing newline are part of the texts). Any code without its own text gives " Unrecognized ERROR ".
inline std::string AudioErrorText(int result) {
  switch (result) {
    case kAudioBadDeviceId:
      return "  Specified device identifier is out of range";
    case kAudioAllocated:
      return "  Specified resource is already allocated";
    case kAudioNoDriver:
      return "  No device driver is present";
    case kAudioNoMemory:
      return "  Unable to allocate or lock memory";
    case kAudioBadFormat:
      return "  Attempted to open with an unsupported waveform-audio format\n";
    default:
      return " Unrecognized ERROR ";
  }
}

// Implemented by the engine. Both calls come on a device thread and must return quickly without waiting for
// the main thread (count, post a message); they must not call back into the device. The client must outlive
// the device's Close.
class AudioInputClient {
 public:
  virtual ~AudioInputClient() = default;
  // The oldest queued buffer is now full; the device will not touch it again.
  virtual void OnBufferFilled() = 0;
  // The stream stopped by itself (sound server gone, card unplugged, stream stalled). Comes at most once per
  // Open; no OnBufferFilled follows it. `result` is a result code (kAudioNoDriver).
  virtual void OnInputLost(int result) = 0;
};

// A capture device: mono 16-bit samples into buffers the caller owns.
class AudioInput {
 public:
  virtual ~AudioInput() = default;
  // Names of the capture devices; the index is the device number. At most 64; empty without a sound system.
  virtual std::vector<std::string> DeviceNames() = 0;
  // Opens device `device` (-1: the system's default) for mono 16-bit capture at sampleRateHz (11025 or 48000)
  // in buffers of bufferSamples. Capture starts with Start. Returns a result code; on failure it stays
  // closed.
  virtual int Open(int device, int sampleRateHz, int bufferSamples, AudioInputClient& client) = 0;
  // Hands one buffer (bufferSamples long, owned by the caller) to the device; buffers are filled strictly in
  // the order they were queued; the device never touches a buffer after reporting it filled. The buffer
  // must stay valid until then or until Close returns. Samples that arrive while no buffer is queued are
  // dropped. Returns a result code (the loss's code once it was lost).
  virtual int Queue(std::span<int16_t> buffer) = 0;
  // Starts capture. Returns a result code.
  virtual int Start() = 0;
  // Stops and closes; buffers still queued are forgotten (not reported). When it returns, no callback runs
  // and the device holds no buffer. Does nothing when closed.
  virtual void Close() = 0;
};

// Implemented by the engine, with the same rules as AudioInputClient.
class AudioOutputClient {
 public:
  virtual ~AudioOutputClient() = default;
  // The oldest written block has been played (handed on to the sound system in full).
  virtual void OnBlockPlayed() = 0;
  // The stream stopped by itself; at most once per Open, and no OnBlockPlayed follows it.
  virtual void OnOutputLost(int result) = 0;
};

// A playback device: mono 16-bit blocks, played in the order written, silence in between.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Names of the playback devices; the index is the device number. At most 64; empty without a sound system.
  virtual std::vector<std::string> DeviceNames() = 0;
  // Opens device `device` (-1: the system's default) for mono 16-bit playback at sampleRateHz and starts it
  // (playing silence). Returns a result code; on failure it stays closed.
  virtual int Open(int device, int sampleRateHz, AudioOutputClient& client) = 0;
  // Copies the block; it plays after the blocks written before it; OnBlockPlayed once it has been played.
  // Silence is played while nothing is written (no underrun report). Returns a result code.
  virtual int Write(std::span<const int16_t> block) = 0;
  // Drops every block not yet played (no OnBlockPlayed for them) and returns when they are dropped: every
  // block written before the call has then either been reported played or will never be.
  virtual void Reset() = 0;
  // Stops and closes; when it returns, no callback runs. Does nothing when closed.
  virtual void Close() = 0;
};

// No capture device at all: what a machine without a sound system gives.
class NullAudioInput final : public AudioInput {
 public:
  std::vector<std::string> DeviceNames() override { return {}; }
  int Open(int device, int, int, AudioInputClient&) override {
    return device < 0 ? kAudioNoDriver : kAudioBadDeviceId;
  }
  int Queue(std::span<int16_t>) override { return kAudioUnknownError; }
  int Start() override { return kAudioUnknownError; }
  void Close() override {}
};

// No playback device at all.
class NullAudioOutput final : public AudioOutput {
 public:
  std::vector<std::string> DeviceNames() override { return {}; }
  int Open(int device, int, AudioOutputClient&) override {
    return device < 0 ? kAudioNoDriver : kAudioBadDeviceId;
  }
  int Write(std::span<const int16_t>) override { return kAudioUnknownError; }
  void Reset() override {}
  void Close() override {}
};

}  // namespace velmora
