#include "receive/baseband.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "core/sine_table.h"

namespace velmora {

namespace {

// The low-pass passes the tones (centre +/- 200 Hz, +/- 5% tuning, +/- one keying lobe of 50 Hz: up to about
// 400 Hz from the centre) and stops what the decimation would fold onto them (from output rate - 400 Hz, 978
// Hz at 11025 Hz). Cut-off at half the output rate, Kaiser window: 64 taps give about 55 dB over that
// transition (Kaiser's estimate A = 2.285 (N - 1) dw + 8), and beta follows from A (0.1102 (A - 8.7)).
constexpr double kCutoffOfOutputRate = 0.5;
constexpr double kKaiserBeta = 5.1;
static_assert(BasebandDecimator::kTaps % 8 == 0, "the sums run in blocks of eight taps");

// Modified Bessel function of the first kind, order 0, by its power series (converges fast for the beta
// used).
double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < 1e-17 * sum) break;
  }
  return sum;
}

// The two sums of the rotated filter over the same inputs, n a multiple of 8. Eight partial sums each over
// adjacent taps make whole vectors whose additions do not wait for each other; built for AVX2 as well, as
// the FIR family's sums are.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "default")))
#endif
void TwoDotProducts(const double* a, const double* b, const double* x, int n, double& sumA, double& sumB) {
  double sa[8] = {}, sb[8] = {};
  for (int i = 0; i < n; i += 8) {
    for (int k = 0; k < 8; ++k) {
      sa[k] += a[i + k] * x[i + k];
      sb[k] += b[i + k] * x[i + k];
    }
  }
  sumA = ((sa[0] + sa[4]) + (sa[1] + sa[5])) + ((sa[2] + sa[6]) + (sa[3] + sa[7]));
  sumB = ((sb[0] + sb[4]) + (sb[1] + sb[5])) + ((sb[2] + sb[6]) + (sb[3] + sb[7]));
}

uint32_t PhaseStep(double frequencyHz, double rateHz) {
  const double cycles = frequencyHz / rateHz;
  return static_cast<uint32_t>(static_cast<int64_t>(std::floor(cycles * 4294967296.0 + 0.5)));
}

}  // namespace

void BasebandDecimator::Configure(double rateHz, double centreHz) {
  if (!(rateHz >= 4000.0 && rateHz <= 48000.0))
    throw std::invalid_argument("BasebandDecimator: rateHz must be 4000..48000");
  if (!(centreHz > 0.0 && centreHz < rateHz / 2))
    throw std::invalid_argument("BasebandDecimator: centreHz must lie in (0, rateHz/2)");
  rateHz_ = rateHz;
  const double cutoff = kCutoffOfOutputRate / kDecimation;  // cycles per input sample
  const double middle = (kTaps - 1) / 2.0;
  const double norm = BesselI0(kKaiserBeta);
  double sum = 0.0;
  for (int k = 0; k < kTaps; ++k) {
    const double t = k - middle;
    const double sinc = t == 0.0 ? 1.0 : std::sin(2 * std::numbers::pi * cutoff * t) / (std::numbers::pi * t);
    const double r = t / middle;
    lowPass_[k] = (t == 0.0 ? 2 * cutoff : sinc) * BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / norm;
    sum += lowPass_[k];
  }
  const double w0 = 2 * std::numbers::pi * centreHz / rateHz;
  for (int k = 0; k < kTaps; ++k) {
    lowPass_[k] /= sum;
    cosTaps_[k] = lowPass_[k] * std::cos(w0 * k);
    sinTaps_[k] = lowPass_[k] * std::sin(w0 * k);
  }
  const uint32_t step = PhaseStep(centreHz, rateHz);
  loStep_ = step * kDecimation;
  loStart_ = step * (kDecimation - 1);
  Reset();
}

void BasebandDecimator::Reset() {
  history_.fill(0.0);
  position_ = 0;
  phaseInGroup_ = 0;
  loPhase_ = loStart_;
}

std::complex<double> BasebandDecimator::Output() {
  double u, v;
  TwoDotProducts(cosTaps_.data(), sinTaps_.data(), history_.data() + position_, kTaps, u, v);
  // (u + jv) e^(-j w0 n), with the oscillator from the shared table (top 15 bits of the phase).
  const SineTableArray& sine = SineTable();
  const int index = static_cast<int>(loPhase_ >> 17);
  const double c = sine[(index + kQuarterCycle) & kPhaseMask] * (1.0 / kSineTableAmplitude);
  const double s = sine[index] * (1.0 / kSineTableAmplitude);
  loPhase_ += loStep_;
  return {u * c + v * s, v * c - u * s};
}

}  // namespace velmora
