// Decoding from a WAV file, as a state the timer advances: the file is opened and checked (the messages of
// the Decode From File command), then one block of 2048 samples at the processing rate goes through the
// receive chain every 100 ms (forced, so that the spectrum is painted for every file block), live input
// blocks waiting meanwhile. When the clock is behind, each further block comes with the next message instead
// of the next tick. At the end (or at closing, after the current block) the live blocks that waited are
// resumed. The engine owns one; main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/ports.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "receive/wav_reader.h"

namespace velmora {

class FileDecoding {
 public:
  static constexpr int kBlockSamples = 2048;
  static constexpr int kBlockPeriodMs =
      100;  // one block per timer tick: about 1.9 times real time at 11025 Hz

  using ProcessBlock = std::function<void(const int16_t* block)>;

  FileDecoding(const Settings& settings, RunState& run, ClockPort& clock, MainWindowPort& window,
               MessageBoxPort& messages, ProcessBlock process);

  // After the file dialog: opens and checks the file and starts decoding it. Failures are reported
  // ("File Error") and leave nothing running. False when decoding did not start (or one is running).
  bool Start(const std::string& path);
  // Processes the next block when it is due; the timer and WM_WAVEIN_DATA call it.
  void Advance();
  bool Active() const { return run_.FileDecoding; }
  // Closing: decoding ends here, after the block last processed.
  void Stop() {
    if (run_.FileDecoding) Finish();
  }

 private:
  void Finish();

  const Settings& settings_;
  RunState& run_;
  ClockPort& clock_;
  MainWindowPort& window_;
  MessageBoxPort& messages_;
  ProcessBlock process_;
  WavReader reader_;
  std::array<int16_t, kBlockSamples> block_{};
  int64_t dueMs_ = 0;
};

}  // namespace velmora
