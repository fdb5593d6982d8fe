/*
 * Runs the capture ring between the sound input and the main thread. OpenDevice resets the shared
 * counters, opens the device and queues every buffer. The device thread's two callbacks only
 * update the counters or park a loss code in lostResult_, then post WM_WAVEIN_DATA. OnInputBlock
 * hands buffers to process_ in processIndex_ order and requeues them in requeueIndex_ order. A
 * loss or failed requeue goes through Fail, which closes the device and arms reopenCountdown_;
 * Tick counts that down and reopens quietly.
 */
#include "app/audio_capture.h"

#include <cstdio>
#include <string>
#include <utility>

#include "core/messages.h"

namespace velmora {

AudioCapture::AudioCapture(const Settings& settings, RunState& run, AudioInput& device,
                           MainWindowPort& window, MessageBoxPort& messages, ProcessBuffer process)
    : settings_(settings),
      run_(run),
      device_(device),
      window_(window),
      messages_(messages),
      process_(std::move(process)) {}

void AudioCapture::Open() {
  OpenDevice(true);
}

void AudioCapture::OpenDevice(bool report) {
  // A failed open is tried again quietly, as a lost input is: a sound server that starts after the program,
  // or a card plugged in later, brings reception without a word from the user.
  const auto show = [&](const std::string& text, const char* caption) {
    // Sets lost_ and the countdown even for the quiet reopen attempts, so a device that is still
    // missing is retried again after another kReopenTicks ticks.
    lost_ = true;
    reopenCountdown_ = kReopenTicks;
    if (report) messages_.ShowMessage(text, caption);
  };
  if (open_) return;  // its buffers and counters are in use
  run_.BuffersQueued = 0;
  run_.BlocksWaiting = 0;
  // Both ring indices restart at 0 because every buffer is queued afresh below.
  requeueIndex_ = processIndex_ = 0;
  lostResult_ = 0;
  if (device_.DeviceNames().empty()) {
    show("No sound input device", "Error");
    return;
  }
  // Decimator 4 opens at 48000 Hz with 2048 x 4 = 8192 samples per buffer; any other decimator
  // opens at 11025 Hz.
  const int decimator = DecimatorOf(settings_);
  const int opened = device_.Open(settings_.SoundCardNumber, decimator == 4 ? 48000 : 11025,
                                  kBlockSamples * decimator, *this);
  if (opened != kAudioOk) {
    show(AudioErrorText(opened), "Velmora - Device Open Error");
    return;
  }
  open_ = true;
  for (std::vector<int16_t>& buffer : buffers_)
    buffer.assign(static_cast<size_t>(kBlockSamples) * decimator, 0);
  for (int i = 0; i < kBufferCount; ++i) {
    const int queued = device_.Queue(buffers_[i]);
    if (queued != kAudioOk) {
      char text[64];
      std::snprintf(text, sizeof text, "  Error in AddBuffer (%d)! ", queued);
      // Closed before show, so lost_ is set on a closed device and Tick's reopen starts from a
      // clean state.
      device_.Close();
      open_ = false;
      run_.BuffersQueued = 0;
      show(text, "*Error*");
      return;
    }
    // After all sixteen buffers are queued, sixteen increments mod 16 bring requeueIndex_ back to
    // 0, the first buffer to be filled.
    requeueIndex_ = (requeueIndex_ + 1) % kBufferCount;
    ++run_.BuffersQueued;
  }
  if (device_.Start() != kAudioOk) {
    device_.Close();
    open_ = false;
    run_.BuffersQueued = 0;
    show("  Error in Start! \n", "Error");
    return;
  }
  // Cleared only once Start succeeds; every earlier return leaves the input marked lost.
  lost_ = false;
}

void AudioCapture::Close() {
  lost_ = false;
  if (!open_) return;
  open_ = false;  // late WM_WAVEIN_DATA messages find nothing to do
  device_.Close();
  run_.BuffersQueued = 0;
  run_.BlocksWaiting = 0;
  requeueIndex_ = processIndex_ = 0;
}

void AudioCapture::OnBufferFilled() {
  // Runs on the device thread: only the counters change here, and the buffer itself is read later
  // on the main thread.
  ++run_.BlocksWaiting;
  --run_.BuffersQueued;
  if (!run_.ClosingFlag && !run_.DevicesOpening) window_.PostMessage(WM_WAVEIN_DATA);
}

void AudioCapture::OnInputLost(int result) {
  // A success code is stored as kAudioNoDriver so that HandleLoss, which ignores 0, always sees a
  // loss.
  lostResult_ = result != kAudioOk ? result : kAudioNoDriver;
  if (!run_.ClosingFlag) window_.PostMessage(WM_WAVEIN_DATA);
}

bool AudioCapture::QueueBuffer(int index) {
  const int queued = device_.Queue(buffers_[index]);
  if (queued != kAudioOk) {
    char text[64];
    std::snprintf(text, sizeof text, "  Error in AddBuffer (%d)! ", queued);
    Fail(text, "Error");
    return false;
  }
  ++run_.BuffersQueued;
  return true;
}

void AudioCapture::OnInputBlock() {
  HandleLoss();
  // inBlockHandler_ stops a nested call from taking the same buffers while process_ runs.
  if (inBlockHandler_ || run_.DevicesOpening || run_.FileDecoding || run_.ClosingFlag || !open_) return;
  inBlockHandler_ = true;
  // Draining example: with 10 blocks waiting, three buffers are processed (9, 8, 7 left) before
  // the kDrainTo check stops the loop; with 1 waiting, only that one is processed.
  while (run_.BlocksWaiting.load() > 0) {
    const int b = processIndex_;
    processIndex_ = (processIndex_ + 1) % kBufferCount;
    --run_.BlocksWaiting;
    process_(buffers_[b].data());
    ++blocksProcessed_;
    // process_ may have closed or reopened the input, so the buffer is not requeued to a device
    // that no longer has it.
    if (run_.ClosingFlag || run_.DevicesOpening || !open_) break;
    // A failed requeue has already closed the device through Fail.
    if (!QueueBuffer(requeueIndex_)) break;
    requeueIndex_ = (requeueIndex_ + 1) % kBufferCount;
    if (run_.BlocksWaiting.load() <= kDrainTo) break;
  }
  window_.PostMessage(WM_TX_PUMP);
  inBlockHandler_ = false;
}

void AudioCapture::Fail(const std::string& text, const char* caption) {
  // Close clears lost_, so lost_ and the countdown must be set after it.
  Close();
  lost_ = true;
  reopenCountdown_ = kReopenTicks;
  messages_.ShowMessage(text, caption);
}

void AudioCapture::HandleLoss() {
  // exchange reads and clears the code in one step, so each loss from the device thread is handled
  // once.
  const int result = lostResult_.exchange(0);
  if (result != 0 && open_) Fail("  Sound input device lost:" + AudioErrorText(result), "Error");
}

void AudioCapture::Tick(bool wanted) {
  HandleLoss();
  if (!lost_ || !wanted || run_.DevicesOpening || run_.ClosingFlag) return;
  // Fail sets 30, so the reopen happens on the 30th tick after the failure.
  if (--reopenCountdown_ > 0) return;
  reopenCountdown_ = kReopenTicks;
  // Tried quietly: the loss was reported once, and a device that is still away must not bring a message
  // every few seconds.
  OpenDevice(false);
}

}  // namespace velmora
