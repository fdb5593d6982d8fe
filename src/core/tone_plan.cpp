/*
 * Converts the settings' sample rates into the FSK tones' integer phase increments, spectrum bins
 * and the transmit bit length, rounding each result half up. Receive values use SamplingFreq
 * divided by the decimator, and transmit values use TxSamplingFreq.
 */
#include "core/tone_plan.h"

#include <cmath>

namespace velmora {

int RoundHalfUp(double x) {
  return static_cast<int>(std::floor(x + 0.5));
}

int PhaseIncrement(double frequencyHz, double sampleRateHz) {
  return RoundHalfUp(frequencyHz * 32768.0 / sampleRateHz);
}

void ComputeToneConstants(const Settings& settings, TonePlan& plan) {
  constexpr double kCentreHz = 1600.0;
  constexpr double kShiftHz = 400.0;
  plan.EffectiveRate = settings.SamplingFreq / DecimatorOf(settings);
  plan.RxShiftInc = PhaseIncrement(kShiftHz, plan.EffectiveRate);
  plan.TxShiftInc = PhaseIncrement(kShiftHz, settings.TxSamplingFreq);
  const int txCentre = PhaseIncrement(kCentreHz, settings.TxSamplingFreq);
  // At 11025 Hz, the centre is 4755 and the shift is 1189, which halves to 594, so the lower tone
  // is 4161 and the upper is 5349.
  plan.TxLowerInc = txCentre - HalfTowardZero(plan.TxShiftInc);
  plan.TxUpperInc = txCentre + HalfTowardZero(plan.TxShiftInc);
  const int rxCentre = PhaseIncrement(kCentreHz, plan.EffectiveRate);
  plan.RxLowerInc = rxCentre - HalfTowardZero(plan.RxShiftInc);
  plan.RxUpperInc = rxCentre + HalfTowardZero(plan.RxShiftInc);
  // Adding 8 before dividing by 16 rounds to the nearest bin, so 4161 maps to bin 260 and 5349 to
  // bin 334.
  plan.LowerBin = (plan.RxLowerInc + 8) / 16;
  plan.UpperBin = (plan.RxUpperInc + 8) / 16;
}

double BaudOfSpeedCode(int speedCode) {
  // Code 48 gives 47.6 and code 50 gives 50.0; every other code, including 45, falls through to
  // 45.45.
  return speedCode == 48 ? 47.6 : speedCode == 50 ? 50.0 : 45.45;
}

int64_t TxBitLength1000For(int speedCode, double txSamplingFreq) {
  double samplesPerBit1000;
  switch (speedCode) {
    case 48:
      samplesPerBit1000 = txSamplingFreq * 1000.0 * 0.021008403361344537;
      break;
    case 50:
      samplesPerBit1000 = txSamplingFreq * 1000.0 / 50.0;
      break;
    default:
      samplesPerBit1000 = txSamplingFreq * 1000.0 * 0.022002200220022;
      break;
  }
  // For example, code 50 at 11025 Hz gives 11025 * 1000 / 50 = 220500.
  return static_cast<int64_t>(std::floor(samplesPerBit1000 + 0.5));
}

}  // namespace velmora
