// Tells whether two tones belong to one harmonic series whose other members are sounding too: the mark of a
// voiced sound or of a musical note, which a DTMF key never is. The DTMF detector asks it once per candidate
// key, when every other test has passed, because a vowel whose fourth and seventh harmonics sit on 852 and
// 1477 Hz is otherwise as clean a pair of steady tones as a real "9".
//
// How: for each fundamental f0 that fits both tones (column / row close to p / q with q <= 12, f0 >= 60 Hz),
// the spectrum of the last ~46 ms (Hann window) is read at the other harmonics h f0 and half-way between them
// ((h + 1/2) f0). Noise gives both sets the same mean power; a harmonic series puts its power on the first
// set. The series counts as present when the log of the ratio of the two means stands five standard
// deviations above zero and the surplus is at least -24 dB of the weaker tone. Main thread only; it owns its
// scratch and allocates nothing after construction.
#pragma once

#include <array>
#include <cstdint>

#include "receive/fft.h"

namespace velmora {

class HarmonicSieve {
 public:
  static constexpr int kHistorySamples = 512;  // about 46 ms at 11025 Hz: resolves harmonics 60 Hz apart

  HarmonicSieve();

  // Sets the rate (Hz) and clears the history.
  void Configure(double sampleRateHz);
  void Reset();
  // Every input sample, in order.
  void Push(int16_t x) {
    history_[newest_] = x;
    newest_ = (newest_ + 1) & (kHistorySamples - 1);
  }

  // rowHz < columnHz: the measured tone frequencies; weakerAmplitude: the weaker tone's peak amplitude in the
  // units of the samples. True when the two tones are members of a harmonic series that is present.
  bool IsHarmonic(double rowHz, double columnHz, double weakerAmplitude);

 private:
  static constexpr int kTransformSize = 2048;  // zero-padded fourfold, so every probe lies within 1/8 bin

  void TransformHistory();
  double ProbePower(double frequencyHz) const;  // Hann-window power at the nearest transform bin
  bool SeriesPresent(double f0, int p, int q, double rowHz, double columnHz, double weakerPower) const;

  Fft fft_;
  std::array<int16_t, kHistorySamples> history_{};
  int newest_ = 0;  // where the next sample goes
  double rateHz_ = 11025.0;
  int windowSamples_ = kHistorySamples;
  std::array<int16_t, kTransformSize> padded_{};
  std::array<double, kTransformSize> re_{};
  std::array<double, kTransformSize> im_{};
};

}  // namespace velmora
