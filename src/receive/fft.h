// Mixed-radix fast Fourier transform of real 16-bit input, for lengths whose prime factors are at most 37.
// The plan (factors, digit-reversal permutation, twiddles) is made once per length; Transform allocates
// nothing. The spectrum step of the receive chain runs one 2048-point transform per block; tests and tools
// may use any admissible length.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora {

class Fft {
 public:
  // The largest prime factor a length may have: the general butterfly keeps its work on the stack.
  static constexpr int kMaxPrime = 37;

  // n >= 1 with no prime factor above kMaxPrime; any other length throws std::invalid_argument naming n and
  // the limit, so that no object exists with a length it cannot transform.
  explicit Fft(int n);

  int Size() const { return n_; }
  // Forward transform X(k) = sum_t x(t) e^(-2 pi i k t / n), no window, no normalisation. x, re and im each
  // hold Size() values; re and im may not overlap x.
  void Transform(const int16_t* x, double* re, double* im) const;
  // The factors in the order they are run (for 2048: 4, 8, 8, 8).
  const std::vector<int>& Factors() const { return factors_; }

 private:
  // One pass of radix r over spans of s x r values; roots w^m = e^(-2 pi i m / (s r)) for m = 0..s r - 1.
  struct Stage {
    int radix;
    int span;        // s: the product of the factors run before this one
    int rootOffset;  // first root of this stage in rootRe_/rootIm_
  };

  void PlanFactors();
  void PlanPermutation();
  void PlanStages();
  void RunStage(const Stage& stage, double* re, double* im) const;
  void GeneralButterfly(int radix, double* re, double* im) const;

  int n_;
  std::vector<int> factors_;
  std::vector<int> permutation_;  // output position i takes input position permutation_[i]
  std::vector<Stage> stages_;
  std::vector<double> rootRe_;
  std::vector<double> rootIm_;
  // cos and sin of 2 pi j / p for each odd prime p > 5 among the factors, p values each, at primeOffset_[p].
  std::vector<double> primeCos_;
  std::vector<double> primeSin_;
  std::vector<int> primeOffset_;
};

}  // namespace velmora
