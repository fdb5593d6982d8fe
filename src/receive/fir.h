// The FIR filter family of the receive chain. All hold their past inputs in a circular buffer of doubles and
// compute the convolution sum (coefficient 0 on the newest input) in double; they differ in how often:
//   DecimatingFir45  45 taps, table B; computes on every second call (2nd, 4th, ...), returns the held sum
//   AlternatingFir   N taps, table A of the path; same alternation
//   ThirdRateFir     27 taps, table C; computes on every third call
//   PlainFir         N taps, a baud table D; computes on every call
// Coefficient tables live in filter_tables.h. Configure allocates; Process never does.
#pragma once

#include <span>
#include <vector>

namespace velmora {

// Shared machinery: a coefficient set, a circular history and the held sum.
class FirCore {
 public:
  void Configure(std::span<const double> coefficients);
  void Reset();
  bool Configured() const { return !coefficients_.empty(); }
  int Taps() const { return static_cast<int>(coefficients_.size()); }
  void Push(double x);   // store the newest input
  double Sum() const;    // convolution over the stored inputs

 private:
  std::vector<double> coefficients_;
  std::vector<double> history_;  // twice the length, so the sum runs over one contiguous span
  int position_ = 0;
};

class DecimatingFir45 {
 public:
  DecimatingFir45();
  void Reset();
  double Process(double x);

 private:
  FirCore core_;
  int counter_ = 0;
  double held_ = 0.0;
};

class AlternatingFir {
 public:
  void Configure(std::span<const double> coefficients);
  void Reset();
  double Process(double x);

 private:
  FirCore core_;
  int counter_ = 0;
  double held_ = 0.0;
};

class ThirdRateFir {
 public:
  ThirdRateFir();
  void Reset();
  double Process(double x);

 private:
  FirCore core_;
  int counter_ = 0;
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

}  // namespace velmora
