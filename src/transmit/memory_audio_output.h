// An output device that plays into memory: it keeps the samples of every written block, in order, exactly as
// a sound card would receive them, and reports a block as played when its driver says so (PlayNext, PlayAll)
// or when virtual time passes its end (AdvanceTo: a block of n samples plays in n / rate seconds, starting
// when the previous one ended or when it was written, whichever is later). Reset drops the blocks not yet
// played at once, as a stream API does. Used by the tests and by the
// command-line tool; everything runs on the caller's thread, so "played" callbacks arrive there too.
// Given a SampleSink, it keeps no recording of its own: each block is held only until it has been played and
// then handed to the sink, so a transmission of any length costs no more than the blocks in the device.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "core/audio_device.h"

namespace velmora {

// Takes the samples of each played block, in the order they were played. Called on the thread that makes
// the memory device play (its driver's).
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  // False when the sink can take no more (its file could not be written): later blocks are dropped and the
  // device reports SinkRefused, so that its driver can stop.
  virtual bool TakeSamples(std::span<const int16_t> samples) = 0;
};

class MemoryAudioOutput : public AudioOutput {
 public:
  // What the simulated device answers; tests set these to provoke the error paths.
  int deviceCount = 1;
  int openResult = kAudioOk;
  int writeResult = kAudioOk;

  std::vector<std::string> DeviceNames() override;
  int Open(int device, int sampleRateHz, AudioOutputClient& client) override;
  int Write(std::span<const int16_t> samples) override;
  // Drops every block not yet played, without reporting it.
  void Reset() override;
  void Close() override;

  // The stream stops by itself, as a sound server that goes away: the client hears of it once, and every
  // later Write fails with `result` until the device is opened again.
  void Lose(int result = kAudioNoDriver);

  // Plays every block whose end lies at or before `seconds` of virtual time.
  void AdvanceTo(double seconds);
  // Plays the oldest queued block at once; false when none is queued.
  bool PlayNext();
  void PlayAll();

  // Played blocks go to `sink` instead of Samples(). Set it before the first block is written; the sink must
  // outlive the device.
  void SetSampleSink(SampleSink* sink) { sink_ = sink; }
  bool SinkRefused() const { return sinkRefused_; }

  bool IsOpen() const { return open_; }
  int SampleRate() const { return sampleRateHz_; }
  int QueuedBlocks() const { return static_cast<int>(queued_.size()); }
  int OpenCount() const { return openCount_; }
  int CloseCount() const { return closeCount_; }
  // Every sample written since construction (or the last ClearSamples), in order; without the blocks that
  // went to a sample sink.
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
    std::vector<int16_t> held;  // the block's samples while it waits for a sink; empty without one
  };
  void ReportPlayed();

  AudioOutputClient* client_ = nullptr;
  bool open_ = false;
  int lostResult_ = kAudioOk;
  int sampleRateHz_ = 11025;
  int openCount_ = 0;
  int closeCount_ = 0;
  double nowSeconds_ = 0.0;
  double deviceFreeAt_ = 0.0;
  std::deque<QueuedBlock> queued_;
  SampleSink* sink_ = nullptr;
  bool sinkRefused_ = false;
  std::vector<std::vector<int16_t>> spareBuffers_;  // held buffers of played blocks, reused
  std::vector<int16_t> samples_;
  std::vector<int> blockSizes_;
  int64_t playedSamples_ = 0;
};

}  // namespace velmora
