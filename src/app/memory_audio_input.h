// A capture device that hears a recording held in memory: the recording is "on the air" from virtual time 0,
// and as virtual time passes (AdvanceTo) the samples that arrive while capture runs fill the queued buffers
// in order; each full buffer is reported to the client, on the caller's thread. What arrives while capture is
// closed is not heard, and what arrives while no buffer is queued is dropped, as a sound card drops it. After
// the recording, silence. Used by the deterministic driver and the tests; tests set
// the result fields to provoke the error paths.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "core/audio_device.h"

namespace velmora {

class MemoryAudioInput : public AudioInput {
 public:
  int deviceCount = 1;
  int openResult = kAudioOk;
  int queueResult = kAudioOk;
  int startResult = kAudioOk;

  std::vector<std::string> DeviceNames() override;
  int Open(int device, int sampleRateHz, int bufferSamples, AudioInputClient& client) override;
  int Queue(std::span<int16_t> buffer) override;
  int Start() override;
  void Close() override;

  // What is on the air from virtual time 0, at the device's rate.
  void SetRecording(std::vector<int16_t> samples);
  // Plays the recording into the queued buffers up to `seconds` of virtual time.
  void AdvanceTo(double seconds);
  // The stream stops by itself: the client hears of it once; no buffer is filled after it.
  void Lose(int result = kAudioNoDriver);

  bool IsOpen() const { return open_; }
  int SampleRate() const { return sampleRateHz_; }
  int BufferSamples() const { return bufferSamples_; }
  int QueuedBuffers() const { return static_cast<int>(queued_.size()); }
  int OpenCount() const { return openCount_; }
  int64_t SamplesHeard() const { return heard_; }      // the air's position: samples since time 0
  int64_t SamplesDropped() const { return dropped_; }  // arrived while no buffer was queued

 private:
  AudioInputClient* client_ = nullptr;
  bool open_ = false;
  bool started_ = false;
  bool lost_ = false;
  int sampleRateHz_ = 11025;
  int bufferSamples_ = 0;
  int openCount_ = 0;
  double nowSeconds_ = 0.0;
  std::deque<std::span<int16_t>> queued_;
  size_t filled_ = 0;  // samples already in the oldest queued buffer
  std::vector<int16_t> recording_;
  int64_t heard_ = 0;
  int64_t dropped_ = 0;
};

}  // namespace velmora
