/*
 * Simulates an output device in memory: Write either appends the samples to the recording or, with
 * a sink set, copies them into a reused buffer, and gives each block an end time on a virtual
 * clock. AdvanceTo, PlayNext and PlayAll take blocks from the front of the queue through
 * ReportPlayed, which feeds the sink and notifies the client. Reset, Lose and Close drop queued
 * blocks without any played callback.
 */
#include "transmit/memory_audio_output.h"

#include <algorithm>

namespace velmora {

std::vector<std::string> MemoryAudioOutput::DeviceNames() {
  std::vector<std::string> names;
  for (int i = 0; i < deviceCount; ++i) names.push_back("Memory output " + std::to_string(i));
  return names;
}

int MemoryAudioOutput::Open(int /*device*/, int sampleRateHz, AudioOutputClient& client) {
  if (openResult != kAudioOk) return openResult;
  // Opening again clears an earlier Lose, so writes succeed once more.
  lostResult_ = kAudioOk;
  client_ = &client;
  sampleRateHz_ = sampleRateHz;
  open_ = true;
  ++openCount_;
  deviceFreeAt_ = nowSeconds_;
  return kAudioOk;
}

int MemoryAudioOutput::Write(std::span<const int16_t> samples) {
  if (!open_) return kAudioUnknownError;
  if (lostResult_ != kAudioOk) return lostResult_;
  if (writeResult != kAudioOk) return writeResult;
  std::vector<int16_t> held;
  if (sink_ != nullptr) {
    if (!spareBuffers_.empty()) {
      held = std::move(spareBuffers_.back());
      spareBuffers_.pop_back();
    }
    held.assign(samples.begin(), samples.end());
  } else {
    samples_.insert(samples_.end(), samples.begin(), samples.end());
    blockSizes_.push_back(static_cast<int>(samples.size()));
  }
  // Example at 11025 Hz: 2205 samples written at 0 s while the device is busy until 0.1 s start at
  // 0.1 s and end at 0.3 s.
  const double start = std::max(nowSeconds_, deviceFreeAt_);
  deviceFreeAt_ = start + static_cast<double>(samples.size()) / sampleRateHz_;
  queued_.push_back({static_cast<int>(samples.size()), deviceFreeAt_, std::move(held)});
  return kAudioOk;
}

void MemoryAudioOutput::ReportPlayed() {
  // Needs a non-empty queue; both callers check first.
  QueuedBlock& block = queued_.front();
  playedSamples_ += block.samples;
  // After one refusal, later blocks still count as played but no longer reach the sink.
  if (sink_ != nullptr && !block.held.empty() && !sinkRefused_)
    sinkRefused_ = !sink_->TakeSamples(block.held);
  if (block.held.capacity() > 0) spareBuffers_.push_back(std::move(block.held));
  queued_.pop_front();
  if (client_ != nullptr) client_->OnBlockPlayed();
}

void MemoryAudioOutput::Reset() {
  for (QueuedBlock& block : queued_) {
    if (block.held.capacity() > 0) spareBuffers_.push_back(std::move(block.held));
  }
  queued_.clear();
  deviceFreeAt_ = nowSeconds_;
}

void MemoryAudioOutput::Lose(int result) {
  // Reports a loss only once per opening.
  if (!open_ || lostResult_ != kAudioOk) return;
  lostResult_ = result;
  queued_.clear();
  if (client_ != nullptr) client_->OnOutputLost(result);
}

void MemoryAudioOutput::Close() {
  if (!open_) return;
  open_ = false;
  ++closeCount_;
  client_ = nullptr;
  queued_.clear();
}

void MemoryAudioOutput::AdvanceTo(double seconds) {
  // Virtual time never moves backwards.
  nowSeconds_ = std::max(nowSeconds_, seconds);
  while (!queued_.empty() && queued_.front().endSeconds <= nowSeconds_) ReportPlayed();
}

bool MemoryAudioOutput::PlayNext() {
  if (queued_.empty()) return false;
  ReportPlayed();
  return true;
}

void MemoryAudioOutput::PlayAll() {
  while (PlayNext()) {
  }
}

void MemoryAudioOutput::ClearSamples() {
  samples_.clear();
  blockSizes_.clear();
  playedSamples_ = 0;
}

}  // namespace velmora
