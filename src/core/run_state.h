// Process-wide flags and counters of the running program (one instance, owned by the application object).
// Everything here is read and written on the main thread, except the atomic members: the audio callbacks
// change the two block counters and read ClosingFlag and DevicesOpening to decide whether to post.
#pragma once

#include <atomic>

namespace velmora {

struct RunState {
  std::atomic<bool> ClosingFlag{false};  // shutdown has begun: callbacks post nothing, block handling stops
  std::atomic<bool> DevicesOpening{false};  // audio devices are being opened or closed
  bool ExchangeLibReady = false;
  bool FileDecoding = false;  // a WAV file is being decoded: live input blocks wait
  int DrawHold = 0;           // timer ticks during which the views are not repainted
  int TypingHold = 0;         // timer ticks since the last key in the input pane, counted down
  bool SpectrumGeometryDirty = true;

  std::atomic<int> BlocksWaiting{0};  // filled capture buffers not yet processed
  std::atomic<int> BuffersQueued{0};  // capture buffers in the driver's hands
};

// Marks the devices as being opened or closed for as long as it lives, and restores the previous value after,
// so that nested device changes (a reopen inside a settings change) leave the flag as they found it.
class DevicesOpeningScope {
 public:
  explicit DevicesOpeningScope(RunState& run) : run_(run), previous_(run.DevicesOpening) {
    run_.DevicesOpening = true;
  }
  ~DevicesOpeningScope() { run_.DevicesOpening = previous_; }
  DevicesOpeningScope(const DevicesOpeningScope&) = delete;
  DevicesOpeningScope& operator=(const DevicesOpeningScope&) = delete;

 private:
  RunState& run_;
  bool previous_;
};

}  // namespace velmora
