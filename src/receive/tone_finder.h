// Finds the two tones of a teletype signal anywhere within +/-5% of their nominal frequencies, so that the
// tracking receiver can tune its matched filters before it has decoded anything. Every 64 baseband samples
// it transforms the last 256 (186 ms at 1378 Hz, 5.4 Hz per bin, Hann window), smooths the power spectrum
// over successive transforms and looks for the strongest peak in each tone's window; a peak counts when it
// stands well above the noise floor (the median bin of the whole band). ComplexFft is the radix-2 transform
// it uses. Value types; Configure allocates nothing either (fixed sizes). Main thread only.
#pragma once

#include <array>
#include <complex>
#include <cstdint>

#include "receive/tone_correlator.h"

namespace velmora {

// In-place forward transform X(k) = sum_t x(t) e^(-2 pi i k t / n) of n = 256 complex values.
class ComplexFft {
 public:
  static constexpr int kSize = 256;
  ComplexFft();
  void Transform(std::array<std::complex<double>, kSize>& x) const;

 private:
  std::array<std::complex<double>, kSize / 2> roots_{};  // e^(-2 pi i k / n)
  std::array<uint8_t, kSize> reversed_{};
};

class ToneFinder {
 public:
  static constexpr int kLength = ComplexFft::kSize;
  static constexpr int kHop = 64;

  struct Peak {
    double frequencyHz = 0.0;  // relative to the baseband centre
    double prominence = 0.0;   // smoothed peak power over the median bin power of the band
  };

  // rateHz: the baseband rate; markHz, spaceHz: the nominal tones relative to the baseband centre;
  // tolerance: the fraction of each nominal tone (absolute frequency centreHz + offset) searched either side.
  void Configure(double rateHz, double centreHz, double markHz, double spaceHz, double tolerance);
  void Reset();

  // Call after each baseband sample; true when a new pair of peaks is ready (every kHop samples once the
  // history holds kLength).
  bool Update(const BasebandHistory& history);
  const Peak& Mark() const { return mark_; }
  const Peak& Space() const { return space_; }

 private:
  struct Window {
    int firstBin;  // signed bin numbers, k * rate / kLength Hz
    int lastBin;
  };
  Peak FindPeak(const Window& window, double floor) const;
  double Smoothed(int bin) const { return smooth_[bin & (kLength - 1)]; }

  ComplexFft fft_;
  std::array<double, kLength> hann_{};
  std::array<double, kLength> smooth_{};
  std::array<std::complex<double>, kLength> work_{};
  std::array<double, kLength> sorted_{};
  double rateHz_ = 1378.125;
  Window markWindow_{};
  Window spaceWindow_{};
  int bandBins_ = 0;  // the floor is the median of bins -bandBins_..bandBins_
  int64_t nextAt_ = 0;
  bool primed_ = false;
  Peak mark_;
  Peak space_;
};

}  // namespace velmora
