#include "receive/fir.h"

#include <algorithm>

#include "receive/filter_tables.h"

namespace velmora {

namespace {

bool IsSymmetric(const std::vector<double>& c) {
  return std::equal(c.begin(), c.end(), c.rbegin());
}

// Zero coefficients at each end of a symmetric set (the short final tables have them); they are left out of
// the sums. At least one tap is kept.
int ZeroEnds(const std::vector<double>& c) {
  if (!IsSymmetric(c)) return 0;
  const int n = static_cast<int>(c.size());
  int zeroEnd = 0;
  while (2 * (zeroEnd + 1) < n && c[zeroEnd] == 0.0) ++zeroEnd;
  return zeroEnd;
}

}  // namespace

void FirCore::Configure(std::span<const double> coefficients) {
  coefficients_.assign(coefficients.begin(), coefficients.end());
  const int n = Taps();
  const int zeroEnd = ZeroEnds(coefficients_);
  const int last = n - zeroEnd;  // one past the last tap that counts
  head_.fill(0.0);
  for (int k = zeroEnd; k < std::min(kHead, last); ++k) head_[k] = coefficients_[k];
  firstActive_ = std::max(zeroEnd, kHead);
  active_.assign(coefficients_.begin() + std::min(firstActive_, n),
                 coefficients_.begin() + std::max(last, 0));
  active_.resize((active_.size() + kBlock - 1) / kBlock * kBlock, 0.0);
  ringLength_ = n == 0 ? 0 : std::max(n, firstActive_ + static_cast<int>(active_.size()));
  history_.assign(2 * static_cast<size_t>(ringLength_), 0.0);
  position_ = 0;
}

void FirCore::Reset() {
  std::fill(history_.begin(), history_.end(), 0.0);
  position_ = 0;
}

namespace {

// Sum of c[i] * h[i] for n a whole number of FirCore::kBlock. Eight partial sums over adjacent taps make
// whole vectors whose consecutive additions do not wait for each other. Built for AVX2 as well, as
// QuadFir::ComputeSum below; a free function so that the inline callers of FirCore::Sum need not know.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "default")))
#endif
double
BlockDotProduct(const double* c, const double* h, int n) {
  constexpr int kBlock = FirCore::kBlock;
  double s[kBlock] = {};
  for (int i = 0; i < n; i += kBlock) {
    for (int k = 0; k < kBlock; ++k) s[k] += c[i + k] * h[i + k];
  }
  return ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
}

}  // namespace

double FirCore::Sum() const {
  // A straight dot product over active_: with one input stream the folded form would read half of it
  // backwards, which costs more in shuffles than it saves in multiplies.
  if (ringLength_ == 0) return 0.0;
  const double* newest = history_.data() + position_;
  const double head =
      (head_[0] * newest[0] + head_[1] * newest[1]) + (head_[2] * newest[2] + head_[3] * newest[3]);
  return head + BlockDotProduct(active_.data(), newest + firstActive_, static_cast<int>(active_.size()));
}

DecimatingFir45::DecimatingFir45() {
  core_.Configure(filter_tables::DecimatorTable());
}

void DecimatingFir45::Reset() {
  core_.Reset();
  counter_ = 0;
  held_ = 0.0;
}

void AlternatingFir::Configure(std::span<const double> coefficients) {
  core_.Configure(coefficients);
  counter_ = 0;
  held_ = 0.0;
}

void AlternatingFir::Reset() {
  core_.Reset();
  counter_ = 0;
  held_ = 0.0;
}

double AlternatingFir::Process(double x) {
  core_.Push(x);
  if (counter_ == 1) held_ = core_.Sum();
  counter_ ^= 1;
  return held_;
}

ThirdRateFir::ThirdRateFir() {
  core_.Configure(filter_tables::ThirdRateTable());
}

void ThirdRateFir::Reset() {
  core_.Reset();
  counter_ = 0;
  held_ = 0.0;
}

double ThirdRateFir::Process(double x) {
  core_.Push(x);
  if (++counter_ == 3) {
    counter_ = 0;
    held_ = core_.Sum();
  }
  return held_;
}

void PlainFir::Configure(std::span<const double> coefficients) {
  core_.Configure(coefficients);
}

void PlainFir::Reset() {
  core_.Reset();
}

double PlainFir::Process(double x) {
  if (!core_.Configured()) return 0.0;
  core_.Push(x);
  return core_.Sum();
}

}  // namespace velmora

namespace velmora {

void QuadFir::Configure(std::span<const double> coefficients, Cadence cadence) {
  coefficients_.assign(coefficients.begin(), coefficients.end());
  history_.assign(2 * coefficients_.size(), Quad{});
  symmetric_ = IsSymmetric(coefficients_);
  zeroEnds_ = ZeroEnds(coefficients_);
  cadence_ = cadence;
  Reset();
}

void QuadFir::Reset() {
  std::fill(history_.begin(), history_.end(), Quad{});
  position_ = 0;
  counter_ = 0;
  held_ = Quad{};
}

// Built twice where the compiler can: for the baseline instruction set and for AVX2, chosen when the program
// loads. With AVX2 one channel quad is one vector, which halves the time of the demodulator's main cost
// without changing the build flags. The lanes are separate channels and floating-point contraction stays off,
// so both versions give the same sums bit for bit.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "default")))
#endif
void QuadFir::ComputeSum() {
  // Each channel's sum runs in two partial sums (even and odd taps) so that consecutive vector additions do
  // not wait for each other.
  const int n = Taps() - 2 * zeroEnds_;
  const Quad* h = history_.data() + position_ + zeroEnds_;
  const double* c = coefficients_.data() + zeroEnds_;
  Quad even{}, odd{};
  const auto add = [](Quad& sum, double coefficient, const Quad& a, const Quad& b) {
    for (int lane = 0; lane < 4; ++lane) sum[lane] += coefficient * (a[lane] + b[lane]);
  };
  const auto add1 = [](Quad& sum, double coefficient, const Quad& a) {
    for (int lane = 0; lane < 4; ++lane) sum[lane] += coefficient * a[lane];
  };
  if (symmetric_) {
    const int half = n / 2;
    int i = 0;
    for (; i + 2 <= half; i += 2) {
      add(even, c[i], h[i], h[n - 1 - i]);
      add(odd, c[i + 1], h[i + 1], h[n - 2 - i]);
    }
    if (i < half) add(even, c[i], h[i], h[n - 1 - i]);
    if (n % 2 != 0) add1(odd, c[half], h[half]);
  } else {
    int i = 0;
    for (; i + 2 <= n; i += 2) {
      add1(even, c[i], h[i]);
      add1(odd, c[i + 1], h[i + 1]);
    }
    if (i < n) add1(even, c[i], h[i]);
  }
  for (int lane = 0; lane < 4; ++lane) held_[lane] = even[lane] + odd[lane];
}

const QuadFir::Quad& QuadFir::Process(const Quad& x) {
  const int n = Taps();
  if (n == 0) return held_;
  position_ = position_ == 0 ? n - 1 : position_ - 1;
  history_[position_] = x;
  history_[position_ + n] = x;
  switch (cadence_) {
    case Cadence::kEveryCall:
      ComputeSum();
      break;
    case Cadence::kEverySecondCall:
      if (counter_ == 1) ComputeSum();
      counter_ ^= 1;
      break;
    case Cadence::kEveryThirdCall:
      if (++counter_ == 3) {
        counter_ = 0;
        ComputeSum();
      }
      break;
  }
  return held_;
}

}  // namespace velmora
