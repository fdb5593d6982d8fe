#include "receive/spectrum.h"

#include <cmath>

namespace velmora {

namespace {
// Bin scale 2^-23: a sine of peak amplitude a centred on a bin reads a / 8192 (a transform of 2048 real
// samples puts a x 1024 into the bin).
constexpr double kBinScale = 1.1920929e-07;
// The squelch level falls by e^0.0806 (0.70 dB) per threshold step, from 2.0 at threshold 100.
constexpr double kSquelchStep = 0.08058017727639001;
constexpr double kSmoothNew = 2.0;  // the new block's weight in the exponential average is 2/3
constexpr double kSmoothDivide = 1.0 / 3.0;
constexpr double kPeakDecay = 0.95;  // 5% per block (per 186 ms at 11025 Hz)
}  // namespace

Spectrum::Spectrum() : fft_(kSize) {}

void Spectrum::ComputeSquelchLevel(int threshold) {
  squelchLevel_ = 2.0 * std::exp(-kSquelchStep * (100 - threshold));
}

void Spectrum::SpectrumStep(const int16_t* samples) {
  fft_.Transform(samples, SpectrumRe.data(), SpectrumIm.data());
  for (int k = kFirstBin; k <= kLastBin; ++k) {
    SpectrumPeak[k] *= kPeakDecay;
    SpectrumSmooth[k] = (kSmoothNew * Magnitude(k) + SpectrumSmooth[k]) * kSmoothDivide;
    if (SpectrumSmooth[k] > SpectrumPeak[k]) SpectrumPeak[k] = SpectrumSmooth[k];
  }
}

bool Spectrum::SquelchStep(const Settings& settings, const TonePlan& plan, ShiftState& shift) const {
  if (!settings.IsSquelch) return true;
  const bool tonePresent =
      SpectrumSmooth[plan.LowerBin] > squelchLevel_ || SpectrumSmooth[plan.UpperBin] > squelchLevel_;
  if (!tonePresent && settings.UnshiftOnSilence) shift.RxShiftState = kRxLetters;
  return tonePresent;
}

double Spectrum::Magnitude(int bin) const {
  const double re = SpectrumRe[bin] * kBinScale;
  const double im = SpectrumIm[bin] * kBinScale;
  return std::sqrt(re * re + im * im);
}

}  // namespace velmora
