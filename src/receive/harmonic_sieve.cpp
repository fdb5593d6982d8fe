#include "receive/harmonic_sieve.h"

#include <algorithm>
#include <cmath>

#include "core/tone_plan.h"

namespace velmora {

namespace {

// Fundamentals tried: the row tone divided by 1..12, down to 60 Hz, covers the voices of men (85 Hz and up),
// women and children, and musical notes (q = 1: the column tone is the row tone's octave or so).
constexpr int kMaxDivisor = 12;
constexpr double kMinFundamentalHz = 60.0;
// How far the measured ratio of the two tones may stray from p / q and still be read as harmonics: gliding
// voices blur the two frequencies by up to about 1% within the window (measured on the speech set).
constexpr double kRatioTolerance = 0.012;
// The band probed: below 250 Hz sits mains hum, above 2600 Hz speech has little left to show.
constexpr double kLowestProbeHz = 250.0;
constexpr double kHighestProbeHz = 2600.0;
// Probes closer to either tone than this many Hann bins would read the tone's own main lobe.
constexpr double kGuardBins = 2.0;
// Noise alone brought the log ratio to at most 4.1 standard deviations in 14000 trials (keys at 0..60 dB
// SNR); the vowels and notes of the speech set reach 6 and more.
constexpr double kMinSigmas = 5.0;
// A surplus below -24 dB of the weaker tone is not taken as a series: at high SNR the window's far sidelobes
// alone can tip the ratio.
constexpr double kMinSurplus = 0.004;

// Variance of the log of the mean of n exponential powers (the trigamma function, asymptotic form).
double LogMeanVariance(int n) {
  const double x = n;
  return 1.0 / x + 1.0 / (2.0 * x * x) + 1.0 / (6.0 * x * x * x);
}

}  // namespace

HarmonicSieve::HarmonicSieve() : fft_(kTransformSize) {}

void HarmonicSieve::Configure(double sampleRateHz) {
  rateHz_ = sampleRateHz;
  Reset();
}

void HarmonicSieve::Reset() {
  history_.fill(0);
  newest_ = 0;
}

void HarmonicSieve::TransformHistory() {
  for (int n = 0; n < kHistorySamples; ++n) padded_[n] = history_[(newest_ + n) & (kHistorySamples - 1)];
  std::fill(padded_.begin() + kHistorySamples, padded_.end(), int16_t{0});
  fft_.Transform(padded_.data(), re_.data(), im_.data());
}

double HarmonicSieve::ProbePower(double frequencyHz) const {
  // The Hann window applied in the frequency domain: with fourfold zero padding its cosine falls four bins
  // away, so X_hann(k) = X(k) / 2 - (X(k - 4) + X(k + 4)) / 4.
  constexpr int kHannStep = kTransformSize / kHistorySamples;
  const int k = std::clamp(RoundHalfUp(frequencyHz * kTransformSize / rateHz_), kHannStep,
                           kTransformSize / 2 - kHannStep);
  const double re = 0.5 * re_[k] - 0.25 * (re_[k - kHannStep] + re_[k + kHannStep]);
  const double im = 0.5 * im_[k] - 0.25 * (im_[k - kHannStep] + im_[k + kHannStep]);
  return re * re + im * im;
}

bool HarmonicSieve::SeriesPresent(double f0, int p, int q, double rowHz, double columnHz,
                                  double weakerPower) const {
  const double guardHz = kGuardBins * rateHz_ / kHistorySamples;
  auto usable = [&](double f) {
    return f >= kLowestProbeHz && f <= kHighestProbeHz && std::abs(f - rowHz) >= guardHz &&
           std::abs(f - columnHz) >= guardHz;
  };
  double harmonic = 0.0, between = 0.0;
  int harmonics = 0, betweens = 0;
  for (int h = 1; h * f0 <= kHighestProbeHz; ++h) {
    // The tones themselves and their second harmonics (a clipped key has those) are left out.
    if (h != p && h != q && h != 2 * p && h != 2 * q && usable(h * f0)) {
      harmonic += ProbePower(h * f0);
      ++harmonics;
    }
    if (usable((h + 0.5) * f0)) {
      between += ProbePower((h + 0.5) * f0);
      ++betweens;
    }
  }
  if (harmonics == 0 || betweens == 0 || between <= 0.0) return false;
  harmonic /= harmonics;
  between /= betweens;
  const double sigmas =
      std::log(harmonic / between) / std::sqrt(LogMeanVariance(harmonics) + LogMeanVariance(betweens));
  return sigmas >= kMinSigmas && harmonic - between >= kMinSurplus * weakerPower;
}

bool HarmonicSieve::IsHarmonic(double rowHz, double columnHz, double weakerAmplitude) {
  const double ratio = columnHz / rowHz;
  // A sine of amplitude a reads (a N / 4)^2 through the Hann window.
  const double weakerPower = std::pow(weakerAmplitude * kHistorySamples / 4.0, 2);
  bool transformed = false;
  for (int q = 1; q <= kMaxDivisor; ++q) {
    const int p = RoundHalfUp(ratio * q);
    if (p <= q || std::abs(ratio * q / p - 1.0) > kRatioTolerance) continue;
    const double f0 = (rowHz / q + columnHz / p) / 2.0;
    if (f0 < kMinFundamentalHz) continue;
    if (!transformed) {
      TransformHistory();
      transformed = true;
    }
    if (SeriesPresent(f0, p, q, rowHz, columnHz, weakerPower)) return true;
  }
  return false;
}

}  // namespace velmora
