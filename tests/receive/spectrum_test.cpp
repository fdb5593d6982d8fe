/*
 * Checks the spectrum stage: the squelch level formula, how bin magnitudes scale with a sine's
 * amplitude, how the smoothed and peak spectra rise and decay step by step, and the squelch step
 * that reports a tone and may shift reception back to letters. Each test fills fixed-size blocks
 * from SineBlock or NoiseBlock and feeds them to a fresh Spectrum through SpectrumStep before
 * reading its arrays.
 */
#include "receive/spectrum.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace velmora {
namespace {

using Block = std::array<int16_t, Spectrum::kSize>;

// Each sample is rounded to the nearest integer through floor(x + 0.5). The callers' bin numbers
// take frequency x kSize / rateHz, so 1400 Hz at 11025 Hz lands on bin 260.06.
Block SineBlock(double frequencyHz, double amplitude, double rateHz = 11025.0) {
  Block block{};
  for (int t = 0; t < Spectrum::kSize; ++t) {
    block[t] = static_cast<int16_t>(
        std::floor(amplitude * std::sin(2 * std::numbers::pi * frequencyHz * t / rateHz) + 0.5));
  }
  return block;
}

// A fixed seed makes the block the same in every run. Shifting right by 18 keeps 14 bits, so every
// value lies in 0..16383 and fits int16.
Block NoiseBlock() {
  Block block{};
  uint32_t seed = 7;
  for (int16_t& value : block) {
    seed = seed * 1664525u + 1013904223u;
    value = static_cast<int16_t>(seed >> 18);
  }
  return block;
}

TEST(SpectrumTest, SquelchLevelFollowsItsFormula) {
  struct Case {
    int threshold;
    double level;
  };
  // 2 exp(-0.0806 (100 - v)); at 1 that is 0.000686 (the 0.000683 once quoted for it is a rounding slip).
  const Case cases[] = {{100, 2.0}, {99, 1.845}, {50, 0.0356}, {10, 0.0014172}, {1, 0.000686}};
  Spectrum spectrum;
  for (const Case& c : cases) {
    spectrum.ComputeSquelchLevel(c.threshold);
    EXPECT_NEAR(spectrum.SquelchLevel(), c.level, c.level * 1e-3) << "threshold " << c.threshold;
  }
  spectrum.ComputeSquelchLevel(100);
  // At threshold 100 the exponent is zero, so the level must come out as exactly 2.
  EXPECT_EQ(spectrum.SquelchLevel(), 2.0);
}

TEST(SpectrumTest, SineCentredOnABinReadsAmplitudeOver8192) {
  Spectrum spectrum;
  const Block block = SineBlock(1400.0, 8192.0);  // bin 260.06 at 11025 Hz
  spectrum.SpectrumStep(block.data());
  EXPECT_NEAR(spectrum.Magnitude(260), 1.0, 0.01);
  EXPECT_LT(spectrum.Magnitude(250), 0.01);

  const double m = spectrum.Magnitude(260);
  // Starting from zero, the smoothed value moves two thirds of the way to the magnitude: 0/3 +
  // 2m/3. A second step gives 2m/9 + 2m/3 = 8m/9.
  EXPECT_DOUBLE_EQ(spectrum.SpectrumSmooth[260], m * 2 / 3);
  spectrum.SpectrumStep(block.data());
  EXPECT_NEAR(spectrum.SpectrumSmooth[260], m * 8 / 9, 1e-12);
  EXPECT_NEAR(spectrum.SpectrumSmooth[260], 8.0 / 9, 0.01);
  // While the smoothed value rises, the peak follows it exactly.
  EXPECT_EQ(spectrum.SpectrumPeak[260], spectrum.SpectrumSmooth[260]);
}

TEST(SpectrumTest, SilenceDecaysSmoothByAThirdAndPeakBy95Percent) {
  Spectrum spectrum;
  const Block noise = NoiseBlock();
  spectrum.SpectrumStep(noise.data());
  // Two steps leave non-zero smoothed and peak values in the displayed bins before the decay is
  // measured.
  spectrum.SpectrumStep(noise.data());
  const auto smoothBefore = spectrum.SpectrumSmooth;
  const auto peakBefore = spectrum.SpectrumPeak;
  const Block zeros{};
  spectrum.SpectrumStep(zeros.data());
  for (int k = 0; k < Spectrum::kSize; ++k) {
    if (k < Spectrum::kFirstBin || k > Spectrum::kLastBin) {
      // Broadband noise reaches every bin, yet only the displayed range is ever updated.
      ASSERT_EQ(spectrum.SpectrumSmooth[k], 0.0) << k;
      ASSERT_EQ(spectrum.SpectrumPeak[k], 0.0) << k;
      continue;
    }
    ASSERT_GT(smoothBefore[k], 0.0) << k;
    EXPECT_NEAR(spectrum.SpectrumSmooth[k], smoothBefore[k] / 3, 1e-15) << k;
    // The peak loses 5% per step but never drops below the new smoothed value.
    EXPECT_NEAR(spectrum.SpectrumPeak[k], std::max(peakBefore[k] * 0.95, smoothBefore[k] / 3), 1e-15) << k;
  }
  spectrum.ClearPeaks();
  EXPECT_EQ(spectrum.SpectrumPeak[300], 0.0);
}

TEST(SpectrumTest, SquelchStepUnshiftsOnlyOnSilence) {
  struct Case {
    const char* name;
    bool isSquelch;
    bool unshiftOnSilence;
    double frequencyHz;
    double amplitude;
    bool tonePresent;
    int shiftAfter;
  };
  // Threshold 10: level 0.0014, so amplitude 8 (M = 0.001) is silence and amplitude 100 (M = 0.012) is a
  // tone.
  const Case cases[] = {
      {"silence", true, true, 1400, 0, false, kRxLetters},
      {"tone below the level", true, true, 1400, 8, false, kRxLetters},
      {"silence, unshift off", true, false, 1400, 0, false, kRxFigures},
      {"squelch off", false, true, 1400, 0, true, kRxFigures},
      {"mark tone", true, true, 1400, 100, true, kRxFigures},
      {"space tone", true, true, 1800, 100, true, kRxFigures},
  };
  TonePlan plan;  // bins 260 and 334
  for (const Case& c : cases) {
    Settings settings;
    settings.IsSquelch = c.isSquelch;
    settings.UnshiftOnSilence = c.unshiftOnSilence;
    Spectrum spectrum;
    spectrum.ComputeSquelchLevel(10);
    const Block block = SineBlock(c.frequencyHz, c.amplitude);
    // Four steps bring the smoothed magnitude to 80/81 of its settled value, so each case's
    // amplitude alone decides the outcome.
    for (int i = 0; i < 4; ++i) spectrum.SpectrumStep(block.data());
    ShiftState shift;
    // Starting in figures makes any unshift show up as a change to letters.
    shift.RxShiftState = kRxFigures;
    EXPECT_EQ(spectrum.SquelchStep(settings, plan, shift), c.tonePresent) << c.name;
    EXPECT_EQ(shift.RxShiftState, c.shiftAfter) << c.name;
  }
}

}  // namespace
}  // namespace velmora
