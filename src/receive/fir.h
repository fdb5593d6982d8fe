// The FIR filter family of the receive chain. All hold their past inputs and compute the convolution sum
// (coefficient 0 on the newest input) in double; they differ in how often:
//   DecimatingFir45  45 taps, table B; computes on every second call (2nd, 4th, ...), returns the held sum
//   AlternatingFir   N taps, table A of the path; same alternation
//   ThirdRateFir     27 taps, table C; computes on every third call
//   PlainFir         N taps, a baud table D; computes on every call
// The FSK demodulator runs its four mixer channels through stages of these kinds together (QuadFir, below);
// the receive chain and the WAV reader decimate with two DecimatingFir45 (QuarterDecimator). Coefficient
// tables live in filter_tables.h. Configure allocates; Process never does. Main thread only.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

// Shared machinery: a coefficient set, the input history and the convolution sum. The history is stored twice
// (at p and p + L), newest first from the current position, so that the most recent inputs always form one
// contiguous run and the sum is a straight loop. The sum runs over the non-zero middle of the coefficients (a
// symmetric set's zero ends, as in the short final tables, are left out), padded with zeros to whole blocks
// of eight taps so that the loop has no scalar tail; the ring is made long enough to hold the padded span.
// The taps of the four newest inputs are summed one by one: a vector load that spans a value stored a few
// calls earlier cannot be served from the store buffer and would stall the sum.
class FirCore {
 public:
  static constexpr int kBlock = 8;  // taps per step of the sum: two AVX vectors or four SSE vectors

  void Configure(std::span<const double> coefficients);
  void Reset();
  bool Configured() const { return !coefficients_.empty(); }
  int Taps() const { return static_cast<int>(coefficients_.size()); }
  // Stores the newest input.
  void Push(double x) {
    if (ringLength_ == 0) return;
    position_ = position_ == 0 ? ringLength_ - 1 : position_ - 1;
    history_[position_] = x;
    history_[position_ + ringLength_] = x;
  }
  double Sum() const;  // sum of coefficient i times the input i calls back (0 before that many inputs)

 private:
  std::vector<double> coefficients_;
  std::vector<double> active_;  // coefficients firstActive_.. of the non-zero middle, zero-padded to kBlock
  static constexpr int kHead = 4;     // newest taps summed one by one
  std::array<double, kHead> head_{};  // coefficients 0..kHead-1 where they count, else 0
  std::vector<double> history_;       // 2 * ringLength_ inputs
  int ringLength_ = 0;                // at least Taps(), and at least firstActive_ + active_.size()
  int firstActive_ = 0;               // first tap in active_: kHead, or past the zero end of a symmetric set
  int position_ = 0;                  // index of the newest input, 0..ringLength_-1
};

class DecimatingFir45 {
 public:
  DecimatingFir45();
  void Reset();
  // Inline: the receive chain's by-four decimation calls it for every 48000 Hz input sample.
  double Process(double x) {
    core_.Push(x);
    if (counter_ == 1) held_ = core_.Sum();
    counter_ ^= 1;
    return held_;
  }

 private:
  FirCore core_;
  int counter_ = 0;  // 0 or 1: computes when 1 before the call
  double held_ = 0.0;
};

// Two DecimatingFir45 stages in series. Each stage computes on every second input, so the results kept are
// those for x(4k), x(4k+2) and, after the second stage, y(4k): exactly one output per four inputs (Quarter),
// or through the first stage alone one per two (Halve). Outputs are rounded to 16-bit samples.
class QuarterDecimator {
 public:
  void Reset() {
    first_.Reset();
    second_.Reset();
  }
  int16_t Halve(double x0, double x1) {
    const double y0 = first_.Process(x0);
    first_.Process(x1);
    return RoundToSample(y0);
  }
  int16_t Quarter(double x0, double x1, double x2, double x3) {
    const double y0 = first_.Process(x0);
    first_.Process(x1);
    const double y2 = first_.Process(x2);
    first_.Process(x3);
    const double result = second_.Process(y0);
    second_.Process(y2);
    return RoundToSample(result);
  }

 private:
  static int16_t RoundToSample(double x) {
    // Clamped rather than wrapped: filter overshoot near full scale must not flip the sign of a sample.
    return static_cast<int16_t>(std::clamp(std::floor(x + 0.5), -32768.0, 32767.0));
  }

  DecimatingFir45 first_;
  DecimatingFir45 second_;
};

class AlternatingFir {
 public:
  void Configure(std::span<const double> coefficients);
  void Reset();
  double Process(double x);  // 0 without coefficients

 private:
  FirCore core_;
  int counter_ = 0;  // 0 or 1: computes when 1 before the call
  double held_ = 0.0;
};

class ThirdRateFir {
 public:
  ThirdRateFir();
  void Reset();
  double Process(double x);

 private:
  FirCore core_;
  int counter_ = 0;  // 0..2: incremented first, computes on reaching 3
  double held_ = 0.0;
};

class PlainFir {
 public:
  void Configure(std::span<const double> coefficients);
  void Reset();
  double Process(double x);  // 0 without coefficients
  int Taps() const { return core_.Taps(); }

 private:
  FirCore core_;
};

// Four inputs through the same coefficients at the same cadence in one step: the FSK demodulator's four mixer
// channels (lower and upper tone, sine and cosine) pass each stage together. The history holds the four
// channels side by side, so every tap is one multiply of four adjacent values, which the compiler turns into
// vector instructions without reordering any channel's sum. Behaves exactly like four filters of the kinds
// above.
class QuadFir {
 public:
  using Quad = std::array<double, 4>;
  // How often the sum is computed: on every call (plain), on the 2nd, 4th, ... call (alternating and
  // DecimatingFir45) or on the 3rd, 6th, ... call (third-rate).
  enum class Cadence { kEveryCall, kEverySecondCall, kEveryThirdCall };

  void Configure(std::span<const double> coefficients, Cadence cadence);
  void Reset();
  int Taps() const { return static_cast<int>(coefficients_.size()); }
  // The held sums (zeros without coefficients).
  const Quad& Process(const Quad& x);

 private:
  void ComputeSum();

  std::vector<double> coefficients_;
  std::vector<Quad> history_;  // twice the length, newest first from position_, as in FirCore
  int position_ = 0;
  bool symmetric_ = false;
  int zeroEnds_ = 0;
  Cadence cadence_ = Cadence::kEveryCall;
  int counter_ = 0;
  Quad held_{};
};

}  // namespace velmora
