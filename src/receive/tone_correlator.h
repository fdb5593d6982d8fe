// The tracking receiver's memory of the recent baseband and its matched filters. BasebandHistory keeps the
// last 2048 baseband samples (1.5 s at 1378 Hz) with the running sum of their energy; a ToneCorrelator keeps
// the running sum of the baseband turned down by one tone's frequency. The sum over any stretch of time, also
// one that begins or ends between samples, is then the difference of two running sums: the output of an
// integrate-and-dump filter matched to one bit of that tone, at whatever timing the character decoder tries.
// A correlator can be retuned and recomputed over the stored past, so that a tone found late still decodes
// the characters already received. Indices are absolute baseband sample numbers; only the last 2048 are
// held. Value types; no allocation. Main thread only.
#pragma once

#include <array>
#include <complex>
#include <cstdint>

namespace velmora {

inline constexpr int kBasebandHistorySize = 2048;

// Running sums are kept in a ring and rebased every time the ring wraps, so that they never grow large
// enough to lose the precision of the stretches taken from them.
class BasebandHistory {
 public:
  void Reset();
  void Push(std::complex<double> b);
  int64_t Count() const { return count_; }  // samples pushed; the newest has index Count() - 1
  std::complex<double> At(int64_t index) const { return samples_[index & kMask]; }
  // Energy sum |b|^2 over the stretch (from, to] of sample time, fractional ends interpolated linearly.
  double Energy(double from, double to) const { return Running(to) - Running(from); }

 private:
  static constexpr int kMask = kBasebandHistorySize - 1;
  double Running(double t) const;

  std::array<std::complex<double>, kBasebandHistorySize> samples_{};
  std::array<double, kBasebandHistorySize> running_{};  // sum of |b|^2 up to and including each index
  int64_t count_ = 0;
};

class ToneCorrelator {
 public:
  void Reset();
  // frequencyHz relative to the baseband centre, at the baseband rate; takes effect with the next sample.
  // The oscillator's phase runs on, so a small correction leaves no step in the sums.
  void Tune(double frequencyHz, double rateHz);
  double FrequencyHz() const { return frequencyHz_; }
  // Appends the next sample (index = samples pushed so far).
  void Push(std::complex<double> b);
  // Recomputes the running sum from `from` on over the samples `history` holds, at the present tuning; the
  // sums of stretches that begin before `from` are meaningless afterwards.
  void Recompute(const BasebandHistory& history, int64_t from);
  // Sum of b e^(-j 2 pi f t) over the stretch (from, to] of sample time; both within the held samples.
  std::complex<double> Sum(double from, double to) const { return Running(to) - Running(from); }

 private:
  static constexpr int kMask = kBasebandHistorySize - 1;
  std::complex<double> Running(double t) const;
  std::complex<double> NextOscillator();

  std::array<std::complex<double>, kBasebandHistorySize> running_{};
  int64_t count_ = 0;
  double frequencyHz_ = 0.0;
  uint32_t phase_ = 0;  // 2^32 units per cycle
  uint32_t step_ = 0;
};

}  // namespace velmora
