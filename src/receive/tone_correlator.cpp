/*
 * Keeps ring buffers of running sums over the baseband: BasebandHistory sums the energy |b|^2, and
 * each ToneCorrelator sums b turned down by its tuned tone through a sine-table oscillator. A
 * stretch's sum is the difference of two running sums, read between samples by linear
 * interpolation. Push must be called once per sample, on history and correlators alike, so their
 * indices agree; Recompute rebuilds a correlator from the history after Tune.
 */
#include "receive/tone_correlator.h"

#include <cmath>

#include "core/sine_table.h"

namespace velmora {

void BasebandHistory::Reset() {
  samples_.fill({});
  running_.fill(0.0);
  count_ = 0;
}

void BasebandHistory::Push(std::complex<double> b) {
  const int at = static_cast<int>(count_ & kMask);
  // At count 0 the index wraps to 2047, which Reset left at zero.
  double previous = running_[(count_ - 1) & kMask];
  if (at == 0 && count_ > 0) {
    // Rebase: every held running sum loses the same amount, so every stretch keeps its value.
    for (double& r : running_) r -= previous;
    previous = 0.0;
  }
  samples_[at] = b;
  running_[at] = previous + std::norm(b);
  ++count_;
}

double BasebandHistory::Running(double t) const {
  const double whole = std::floor(t);
  const int64_t i = static_cast<int64_t>(whole);
  const double r0 = running_[i & kMask];
  // For example, t = 10.25 gives r10 + 0.25 (r11 - r10).
  return r0 + (t - whole) * (running_[(i + 1) & kMask] - r0);
}

void ToneCorrelator::Reset() {
  running_.fill({});
  count_ = 0;
  phase_ = 0;
}

void ToneCorrelator::Tune(double frequencyHz, double rateHz) {
  frequencyHz_ = frequencyHz;
  // e^(-j 2 pi f t): the phase falls by f/rate of a cycle per sample.
  step_ = static_cast<uint32_t>(static_cast<int64_t>(std::floor(-frequencyHz / rateHz * 4294967296.0 + 0.5)));
}

std::complex<double> ToneCorrelator::NextOscillator() {
  const SineTableArray& sine = SineTable();
  // The top 15 phase bits index the table; a quarter cycle further on gives the cosine.
  const int index = static_cast<int>(phase_ >> 17);
  phase_ += step_;
  return {sine[(index + kQuarterCycle) & kPhaseMask] * (1.0 / kSineTableAmplitude),
          sine[index] * (1.0 / kSineTableAmplitude)};
}

void ToneCorrelator::Push(std::complex<double> b) {
  const int at = static_cast<int>(count_ & kMask);
  std::complex<double> previous = running_[(count_ - 1) & kMask];
  if (at == 0 && count_ > 0) {
    for (std::complex<double>& r : running_) r -= previous;
    previous = {};
  }
  running_[at] = previous + b * NextOscillator();
  ++count_;
}

void ToneCorrelator::Recompute(const BasebandHistory& history, int64_t from) {
  const int64_t end = history.Count();
  // Sums from the first index whose predecessor is still held; from 1 upward, so i - 1 is never
  // negative.
  if (from < end - kBasebandHistorySize + 1) from = end - kBasebandHistorySize + 1;
  if (from < 1) from = 1;
  phase_ = 0;
  // Rebasing happens where the ring wraps; in between the sums only grow by what is added.
  for (int64_t i = from; i < end; ++i) {
    std::complex<double> previous = running_[(i - 1) & kMask];
    running_[i & kMask] = previous + history.At(i) * NextOscillator();
  }
  count_ = end;
}

std::complex<double> ToneCorrelator::Running(double t) const {
  const double whole = std::floor(t);
  const int64_t i = static_cast<int64_t>(whole);
  const std::complex<double> r0 = running_[i & kMask];
  return r0 + (t - whole) * (running_[(i + 1) & kMask] - r0);
}

}  // namespace velmora
