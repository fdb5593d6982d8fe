// An output device that plays into memory: it keeps the samples of every written block, in order, exactly as
// a sound card would receive them, and reports a block as played when its driver says so (PlayNext, PlayAll)
// or when virtual time passes its end (AdvanceTo: a block of n samples plays in n / rate seconds, starting
// when the previous one ended or when it was written, whichever is later). Used by the tests and by the
// command-line tool; everything runs on the caller's thread, so "played" callbacks arrive there too.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "transmit/audio_output.h"

namespace velmora {

class MemoryAudioOutput : public AudioOutput {
 public:
  // What the simulated device answers; tests set these to provoke the error paths.
  int deviceCount = 1;
  int openResult = kAudioOk;
  int prepareResult = kAudioOk;
  int writeResult = kAudioOk;

  int DeviceCount() override { return deviceCount; }
  int Open(int device, int sampleRateHz, AudioOutputClient& client) override;
  int PrepareBlock(int index, int capacitySamples) override;
  int Write(int index, std::span<const int16_t> samples) override;
  void Reset() override;
  void Close() override;

  // Plays every block whose end lies at or before `seconds` of virtual time.
  void AdvanceTo(double seconds);
  // Plays the oldest queued block at once; false when none is queued.
  bool PlayNext();
  void PlayAll();

  bool IsOpen() const { return open_; }
  int SampleRate() const { return sampleRateHz_; }
  int QueuedBlocks() const { return static_cast<int>(queued_.size()); }
  int OpenCount() const { return openCount_; }
  int CloseCount() const { return closeCount_; }
  // Every sample written since construction (or the last ClearSamples), in order.
  const std::vector<int16_t>& Samples() const { return samples_; }
  // Sample count of each written block, in order.
  const std::vector<int>& BlockSizes() const { return blockSizes_; }
  // Samples of blocks reported played so far (a prefix of Samples()).
  int64_t PlayedSamples() const { return playedSamples_; }
  void ClearSamples();

 private:
  struct QueuedBlock {
    int samples;
    double endSeconds;
  };
  void ReportPlayed();

  AudioOutputClient* client_ = nullptr;
  bool open_ = false;
  int sampleRateHz_ = 11025;
  int openCount_ = 0;
  int closeCount_ = 0;
  double nowSeconds_ = 0.0;
  double deviceFreeAt_ = 0.0;
  std::deque<QueuedBlock> queued_;
  std::vector<int16_t> samples_;
  std::vector<int> blockSizes_;
  int64_t playedSamples_ = 0;
};

}  // namespace velmora
