#include "receive/tone_finder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace velmora {

namespace {

// The noise floor is the median over +/-35% of the baseband rate (+/-480 Hz at 1378 Hz): the band the front
// end passes flat, of which the two tones' keying lobes cover less than a quarter.
constexpr double kFloorBandOfRate = 0.35;
// Weight of the newest transform in the smoothed spectrum: with a hop of a quarter transform, about four
// transforms (the last 0.3 s) count, enough to calm the noise floor without blurring a tone that appears.
constexpr double kSmoothNew = 0.5;
// A peak's frequency is the power centroid (above the floor) of the bins within +/-4 (+/-22 Hz) of the
// strongest: the width of a keyed tone's main lobe at 45 baud is about +/-45 Hz.
constexpr int kCentroidBins = 4;

}  // namespace

ComplexFft::ComplexFft() {
  for (int k = 0; k < kSize / 2; ++k) roots_[k] = std::polar(1.0, -2 * std::numbers::pi * k / kSize);
  int bits = 0;
  while ((1 << bits) < kSize) ++bits;
  for (int i = 0; i < kSize; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    reversed_[i] = static_cast<uint8_t>(r);
  }
}

void ComplexFft::Transform(std::array<std::complex<double>, kSize>& x) const {
  for (int i = 0; i < kSize; ++i) {
    if (i < reversed_[i]) std::swap(x[i], x[reversed_[i]]);
  }
  for (int half = 1; half < kSize; half *= 2) {
    const int stride = kSize / (2 * half);
    for (int start = 0; start < kSize; start += 2 * half) {
      for (int k = 0; k < half; ++k) {
        const std::complex<double> t = roots_[k * stride] * x[start + k + half];
        x[start + k + half] = x[start + k] - t;
        x[start + k] += t;
      }
    }
  }
}

void ToneFinder::Configure(double rateHz, double centreHz, double markHz, double spaceHz, double tolerance) {
  if (!(rateHz > 0.0)) throw std::invalid_argument("ToneFinder: rateHz must be positive");
  if (!(tolerance >= 0.0 && tolerance < 0.5))
    throw std::invalid_argument("ToneFinder: tolerance must be 0..0.5");
  rateHz_ = rateHz;
  const double binHz = rateHz / kLength;
  const auto window = [&](double offsetHz) {
    const double absolute = centreHz + offsetHz;
    const int first = static_cast<int>(std::floor((absolute * (1 - tolerance) - centreHz) / binHz));
    const int last = static_cast<int>(std::ceil((absolute * (1 + tolerance) - centreHz) / binHz));
    return Window{std::max(first, -kLength / 2 + kCentroidBins),
                  std::min(last, kLength / 2 - 1 - kCentroidBins)};
  };
  markWindow_ = window(markHz);
  spaceWindow_ = window(spaceHz);
  bandBins_ = static_cast<int>(std::floor(kFloorBandOfRate * kLength));
  for (int i = 0; i < kLength; ++i)
    hann_[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / kLength);
  Reset();
}

void ToneFinder::Reset() {
  smooth_.fill(0.0);
  nextAt_ = kLength;
  primed_ = false;
  mark_ = space_ = Peak{};
}

bool ToneFinder::Update(const BasebandHistory& history) {
  const int64_t count = history.Count();
  if (count < nextAt_) return false;
  nextAt_ = count + kHop;
  const int64_t first = count - kLength;
  for (int i = 0; i < kLength; ++i) work_[i] = history.At(first + i) * hann_[i];
  fft_.Transform(work_);
  const double keep = primed_ ? 1.0 - kSmoothNew : 0.0;
  const double add = primed_ ? kSmoothNew : 1.0;
  for (int k = 0; k < kLength; ++k) smooth_[k] = keep * smooth_[k] + add * std::norm(work_[k]);
  primed_ = true;

  int n = 0;
  for (int k = -bandBins_; k <= bandBins_; ++k) sorted_[n++] = Smoothed(k);
  std::nth_element(sorted_.begin(), sorted_.begin() + n / 2, sorted_.begin() + n);
  const double floor = std::max(sorted_[n / 2], 1e-300);
  mark_ = FindPeak(markWindow_, floor);
  space_ = FindPeak(spaceWindow_, floor);
  return true;
}

ToneFinder::Peak ToneFinder::FindPeak(const Window& window, double floor) const {
  int best = window.firstBin;
  for (int k = window.firstBin + 1; k <= window.lastBin; ++k) {
    if (Smoothed(k) > Smoothed(best)) best = k;
  }
  double weight = 0.0, moment = 0.0;
  for (int k = best - kCentroidBins; k <= best + kCentroidBins; ++k) {
    const double w = std::max(0.0, Smoothed(k) - floor);
    weight += w;
    moment += w * k;
  }
  const double bin = weight > 0.0 ? moment / weight : best;
  return Peak{bin * rateHz_ / kLength, Smoothed(best) / floor};
}

}  // namespace velmora
