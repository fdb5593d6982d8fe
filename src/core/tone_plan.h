// The tone plan: the two FSK tones as phase increments of a 15-bit accumulator and as spectrum bins, plus the
// transmit bit length. Computed from the calibrated rates; read by the receive and transmit chains.
#pragma once

#include <cstdint>

#include "core/settings.h"

namespace velmora {

struct TonePlan {
  double EffectiveRate = 11025.0;  // SamplingFreq / Decimator: the rate the receive chain sees, Hz
  // Defaults before the settings are loaded.
  int RxShiftInc = 1189;
  int RxLowerInc = 4161;
  int RxUpperInc = 5350;
  int LowerBin = 260;
  int UpperBin = 334;
  int TxShiftInc = 1189;
  int TxLowerInc = 4161;
  int TxUpperInc = 5350;
  // Transmit samples per bit times 1000 for the current speed (set with the speed), rounded.
  int64_t TxBitLength1000 = 242574;
};

// Integer halving toward zero and floor(x + 0.5), the two roundings the tone plan uses.
inline int HalfTowardZero(int n) {
  return n / 2;
}
int RoundHalfUp(double x);

// Phase increment of frequency f at sample rate r: floor(f * 32768 / r + 0.5).
int PhaseIncrement(double frequencyHz, double sampleRateHz);

// Recomputes every tone-plan value from the settings' rates (EffectiveRate = SamplingFreq / Decimator).
// Does not look at the mode.
void ComputeToneConstants(const Settings& settings, TonePlan& plan);

// The baud rate of a speed code of the menu: 45.45 for 45, 47.6 for 48, 50 for 50 (any other code: 45.45).
double BaudOfSpeedCode(int speedCode);

// Transmit bit length * 1000 for a speed code at TxSamplingFreq (codes other than 48 and 50 mean 45.45 baud).
int64_t TxBitLength1000For(int speedCode, double txSamplingFreq);

}  // namespace velmora
