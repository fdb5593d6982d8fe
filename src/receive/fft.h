// Mixed-radix fast Fourier transform of real 16-bit input, for lengths whose prime factors are at most 37.
// The plan (factors, digit-reversal permutation, twiddles) is made once per length; Transform allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora {

class Fft {
 public:
  // A length with a prime factor above 37 writes "\nPrime factor of FFT length too large : %6d" to standard
  // output and ends the process with exit code 1.
  explicit Fft(int n);

  int Size() const { return n_; }
  // Forward transform X(k) = sum_t x(t) e^(-2 pi i k t / n), no window, no normalisation.
  void Transform(const int16_t* x, double* re, double* im) const;
  // The factors in the order they are run (for 2048: 4, 8, 8, 8).
  const std::vector<int>& Factors() const { return factors_; }

 private:
  int n_;
  std::vector<int> factors_;
  std::vector<int> permutation_;  // output position i takes input position permutation_[i]
};

}  // namespace velmora
