// Spectrum analysis and squelch of the receive chain: a 2048-point transform of every received block with
// smoothing and peak hold of bins 55..557 for the display, and the squelch level with its per-block silence
// decision. Main thread only; no allocation per block.
#pragma once

#include <array>
#include <cstdint>

#include "coding/code_tables.h"
#include "core/settings.h"
#include "core/tone_plan.h"
#include "receive/fft.h"

namespace velmora {

class Spectrum {
 public:
  static constexpr int kSize = 2048;
  static constexpr int kFirstBin = 55;
  static constexpr int kLastBin = 557;

  Spectrum();

  // SquelchLevel = 2 exp(-0.08058017727639001 (100 - threshold)).
  void ComputeSquelchLevel(int threshold);
  double SquelchLevel() const { return squelchLevel_; }

  // Transform of one block (2048 samples), then smoothing and peak hold of bins 55..557.
  void SpectrumStep(const int16_t* samples);

  // Per-block silence decision (only while IsSquelch is on): when neither tone bin exceeds the level and
  // UnshiftOnSilence is on, the receive shift returns to letters. Returns true when a tone is present (or the
  // squelch is off).
  bool SquelchStep(const Settings& settings, const TonePlan& plan, ShiftState& shift) const;

  // Bin magnitude M(k) of the current block, on the scale where a full-scale sine centred on a bin gives 4.0.
  double Magnitude(int bin) const;

  void ClearPeaks() { SpectrumPeak.fill(0.0); }

  std::array<double, kSize> SpectrumRe{};
  std::array<double, kSize> SpectrumIm{};
  std::array<double, kSize> SpectrumSmooth{};
  std::array<double, kSize> SpectrumPeak{};

 private:
  Fft fft_;
  double squelchLevel_ = 0.0;
};

}  // namespace velmora
