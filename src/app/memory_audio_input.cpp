/*
 * A capture device driven by virtual seconds. Open, Queue and Start answer like a sound card,
 * returning the preset result fields when those are set. AdvanceTo fills the queued buffers in
 * order from the recording and calls OnBufferFilled for each buffer that becomes full. Lose ends
 * input through OnInputLost.
 */
#include "app/memory_audio_input.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {

std::vector<std::string> MemoryAudioInput::DeviceNames() {
  std::vector<std::string> names;
  for (int i = 0; i < deviceCount; ++i) names.push_back("Memory input " + std::to_string(i));
  return names;
}

int MemoryAudioInput::Open(int /*device*/, int sampleRateHz, int bufferSamples, AudioInputClient& client) {
  if (open_) return kAudioAllocated;
  if (openResult != kAudioOk) return openResult;
  client_ = &client;
  sampleRateHz_ = sampleRateHz;
  bufferSamples_ = bufferSamples;
  open_ = true;
  started_ = lost_ = false;
  ++openCount_;
  return kAudioOk;
}

int MemoryAudioInput::Queue(std::span<int16_t> buffer) {
  if (!open_) return kAudioUnknownError;
  if (lost_) return kAudioNoDriver;
  if (queueResult != kAudioOk) return queueResult;
  queued_.push_back(buffer);
  return kAudioOk;
}

int MemoryAudioInput::Start() {
  if (!open_) return kAudioUnknownError;
  if (startResult != kAudioOk) return startResult;
  started_ = true;
  // The recording is indexed by absolute sample time. Starting at 2.0 s at 11025 Hz sets heard_ to
  // 22050, so playback begins at that recording sample, not at its first.
  heard_ = static_cast<int64_t>(std::floor(nowSeconds_ * sampleRateHz_));
  return kAudioOk;
}

void MemoryAudioInput::Close() {
  open_ = started_ = false;
  client_ = nullptr;
  queued_.clear();
  filled_ = 0;
}

void MemoryAudioInput::SetRecording(std::vector<int16_t> samples) {
  recording_ = std::move(samples);
}

void MemoryAudioInput::AdvanceTo(double seconds) {
  nowSeconds_ = std::max(nowSeconds_, seconds);
  if (!open_ || !started_ || lost_) return;
  const auto arrived = static_cast<int64_t>(std::floor(nowSeconds_ * sampleRateHz_));
  // open_ is checked again on each pass because the client's OnBufferFilled may close the device.
  while (heard_ < arrived && open_) {
    if (queued_.empty()) {
      // With no buffer queued, the samples that arrived are counted as dropped and skipped.
      dropped_ += arrived - heard_;
      heard_ = arrived;
      break;
    }
    std::span<int16_t> buffer = queued_.front();
    const auto n = static_cast<size_t>(std::min<int64_t>(arrived - heard_, buffer.size() - filled_));
    for (size_t i = 0; i < n; ++i) {
      const auto at = static_cast<size_t>(heard_) + i;
      // Past the end of the recording, the buffer is filled with silence.
      buffer[filled_ + i] = at < recording_.size() ? recording_[at] : int16_t{0};
    }
    filled_ += n;
    heard_ += static_cast<int64_t>(n);
    if (filled_ == buffer.size()) {
      queued_.pop_front();
      filled_ = 0;
      client_->OnBufferFilled();
    }
  }
}

void MemoryAudioInput::Lose(int result) {
  if (!open_ || lost_) return;
  lost_ = true;
  queued_.clear();
  filled_ = 0;
  client_->OnInputLost(result);
}

}  // namespace velmora
