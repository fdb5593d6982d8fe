// The tracking receiver's front end: the real input at EffectiveRate becomes a complex baseband signal around
// the centre of the tone pair, low-pass filtered and decimated by eight (1378 Hz at 11025 Hz input). The
// mixing is folded into the filter: the coefficients are the low-pass response rotated to the centre
// frequency, so the input needs no work of its own between outputs, and each output is turned to 0 Hz by one
// oscillator step. A value type: Configure, Reset, Push one sample; no allocation at all. Main thread only.
#pragma once

#include <array>
#include <complex>
#include <cstdint>

namespace velmora {

class BasebandDecimator {
 public:
  static constexpr int kDecimation = 8;
  static constexpr int kTaps = 64;

  // rateHz: the input rate, 4000..48000 Hz; centreHz: the frequency that becomes 0 Hz, inside (0, rate/2).
  // Throws std::invalid_argument naming the parameter otherwise. Designs the filter and resets.
  void Configure(double rateHz, double centreHz);
  void Reset();

  // One input sample; true on every eighth call, with the new baseband sample in `out`. A real tone of peak
  // amplitude a at centre + f Hz gives a complex tone of amplitude a/2 at f Hz.
  bool Push(double x, std::complex<double>& out) {
    position_ = position_ == 0 ? kTaps - 1 : position_ - 1;
    history_[position_] = x;
    history_[position_ + kTaps] = x;
    if (++phaseInGroup_ < kDecimation) return false;
    phaseInGroup_ = 0;
    out = Output();
    return true;
  }

  double OutputRateHz() const { return rateHz_ / kDecimation; }
  // The low-pass prototype (unity gain at 0 Hz), for tests.
  const std::array<double, kTaps>& LowPass() const { return lowPass_; }

 private:
  std::complex<double> Output();

  double rateHz_ = 11025.0;
  std::array<double, kTaps> lowPass_{};
  std::array<double, kTaps> cosTaps_{};      // lowPass(k) cos(w0 k): k inputs back
  std::array<double, kTaps> sinTaps_{};      // lowPass(k) sin(w0 k)
  std::array<double, 2 * kTaps> history_{};  // newest first from position_, stored twice (see FirCore)
  int position_ = 0;
  int phaseInGroup_ = 0;
  uint32_t loPhase_ = 0;  // phase of e^(-j w0 n) at the next output instant, 2^32 units per cycle
  uint32_t loStep_ = 0;   // its advance per output (eight inputs)
  uint32_t loStart_ = 0;  // its value after Reset: the phase at input 7, the first output instant
};

}  // namespace velmora
