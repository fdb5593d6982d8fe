// The capture path: 16 buffers of 2048 x Decimator samples owned here, handed to the sound input in ring
// order; the device's thread only counts a filled buffer and posts WM_WAVEIN_DATA; on the main thread
// OnInputBlock processes one buffer (a backlog of more than seven is drained to seven), requeues it and posts
// WM_TX_PUMP. Failures are reported once and never end the program: a failed requeue or a lost stream closes
// the device, and while it is lost, or could not be opened, the input is reopened by itself every few seconds
// (Tick). The engine owns one; main thread only except the AudioInputClient calls.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/audio_device.h"
#include "core/ports.h"
#include "core/run_state.h"
#include "core/settings.h"

namespace velmora {

class AudioCapture : public AudioInputClient {
 public:
  static constexpr int kBufferCount = 16;
  static constexpr int kBlockSamples = 2048;
  // A backlog above this many filled buffers is drained in one go, down to it.
  static constexpr int kDrainTo = 7;
  // While the input is lost it is reopened every this many timer ticks (3 s): often enough that reception
  // comes back soon after the sound server does, rarely enough to cost nothing while it stays away.
  static constexpr int kReopenTicks = 30;

  // `process` gets each captured buffer (2048 x Decimator samples) on the main thread.
  using ProcessBuffer = std::function<void(const int16_t* samples)>;

  AudioCapture(const Settings& settings, RunState& run, AudioInput& device, MainWindowPort& window,
               MessageBoxPort& messages, ProcessBuffer process);
  ~AudioCapture() override { Close(); }
  AudioCapture(const AudioCapture&) = delete;  // the device holds a pointer to it while open
  AudioCapture& operator=(const AudioCapture&) = delete;

  // `OpenAudioInput`: opens the device the settings name and queues the 16 buffers; reports its own
  // failures (the texts the program always had) and leaves the input closed after one.
  void Open();
  // `CloseAudioInput`: closes the device (which gives up every buffer at once) and zeroes the counters.
  void Close();
  // The handler of WM_WAVEIN_DATA (and of the timer while blocks wait).
  void OnInputBlock();
  // Once per timer tick: handles a loss the device reported and, when the input is `wanted` (not closed for
  // a transmission), reopens a lost input when it is due.
  void Tick(bool wanted);

  bool IsOpen() const { return open_; }
  // Closed by a failure (a loss, a failed requeue, an open that failed): Tick reopens it when due.
  bool Lost() const { return lost_; }
  // Buffers processed since the program started: whether sound is coming in.
  int64_t BlocksProcessed() const { return blocksProcessed_; }

  // AudioInputClient, on the device's thread.
  void OnBufferFilled() override;
  void OnInputLost(int result) override;

 private:
  void OpenDevice(bool report);
  bool QueueBuffer(int index);
  // Reports once, closes the device and schedules the reopening.
  void Fail(const std::string& text, const char* caption);
  void HandleLoss();

  const Settings& settings_;
  RunState& run_;
  AudioInput& device_;
  MainWindowPort& window_;
  MessageBoxPort& messages_;
  ProcessBuffer process_;
  std::array<std::vector<int16_t>, kBufferCount> buffers_;
  bool open_ = false;
  bool lost_ = false;  // closed by a failure, or not opened for one: reopened by Tick
  int reopenCountdown_ = 0;
  bool inBlockHandler_ = false;  // `InBlockHandler`
  int processIndex_ = 0;         // `ProcessIndex`
  int requeueIndex_ = 0;         // `RequeueIndex`
  int64_t blocksProcessed_ = 0;
  std::atomic<int> lostResult_{0};
};

}  // namespace velmora
