// A small FSK signal writer for the receive tests and benchmarks: phase-continuous mark (1400 Hz) and space
// (1800 Hz) tones from the shared sine table, with the transmitter's bit timing (bit length kept in
// thousandths of a sample, the remainder carried from bit to bit, the stop bit cut at 1.5 bits in Baudot and
// 1 bit in ASCII).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/sine_table.h"
#include "core/tone_plan.h"

namespace velmora::testing_support {

class FskTestSignal {
 public:
  // rateHz: sample rate; baud: bit rate; amplitude: peak in 16-bit units (at most 32767); toneOffsetHz moves
  // both tones. A sender whose clock runs fast by a fraction e is a signal made at rateHz / (1 + e).
  FskTestSignal(double rateHz, double baud, double amplitude, double toneOffsetHz = 0.0)
      : amplitude_(amplitude),
        bitLength1000_(static_cast<int64_t>(std::floor(rateHz * 1000.0 / baud + 0.5))) {
    const int shift = PhaseIncrement(400.0, rateHz);
    const int centre = PhaseIncrement(1600.0 + toneOffsetHz, rateHz);
    markInc_ = centre - shift / 2;
    spaceInc_ = centre + shift / 2;
  }

  void Tone(bool mark, int count) {
    const SineTableArray& sine = SineTable();
    for (int i = 0; i < count; ++i) {
      phase_ = (phase_ + (mark ? markInc_ : spaceInc_)) & kPhaseMask;
      samples.push_back(static_cast<int16_t>(std::floor(sine[phase_] * amplitude_ / 32000.0 + 0.5)));
    }
  }

  void MarkIdle(int count) { Tone(true, count); }
  void Silence(int count) { samples.insert(samples.end(), count, 0); }

  // One character: start bit, `dataBits` bits of `code` least significant first, the stop bit.
  void Character(int code, int dataBits) {
    int64_t counter = 0;
    const auto bit = [&](bool mark, int64_t limit) {
      int count = 0;
      for (; counter < limit; counter += 1000) ++count;
      Tone(mark, count);
      counter -= limit;
    };
    bit(false, bitLength1000_);
    for (int k = 0; k < dataBits; ++k) bit(((code >> k) & 1) != 0, bitLength1000_);
    bit(true, dataBits == 5 ? 3 * bitLength1000_ / 2 : bitLength1000_);
  }

  std::vector<int16_t> samples;

 private:
  double amplitude_;
  int64_t bitLength1000_;
  int markInc_ = 0;
  int spaceInc_ = 0;
  int phase_ = 0;
};

}  // namespace velmora::testing_support
