/*
 * Checks the constants ComputeToneConstants derives from Settings: receive increments and bins
 * follow SamplingFreq divided by the decimator, while the transmit increments follow
 * TxSamplingFreq alone. It also checks transmit bit lengths per speed code and rate, and the
 * rounding of the sine table.
 */
#include "core/tone_plan.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/sine_table.h"

namespace velmora {
namespace {

// A plan that was never computed holds an upper increment of 5350, one more than
// ComputeToneConstants gives at 11025 Hz.
TEST(TonePlanTest, DefaultsBeforeSettingsLoad) {
  const TonePlan plan;
  EXPECT_EQ(plan.RxShiftInc, 1189);
  EXPECT_EQ(plan.RxLowerInc, 4161);
  EXPECT_EQ(plan.RxUpperInc, 5350);
  EXPECT_EQ(plan.LowerBin, 260);
  EXPECT_EQ(plan.UpperBin, 334);
  EXPECT_EQ(plan.TxLowerInc, 4161);
  EXPECT_EQ(plan.TxUpperInc, 5350);
}

struct RateRow {
  double samplingFreq;
  int decimator;
  int shift, lower, upper, lowerBin, upperBin;
};

// Lets gtest show a failing row by its rate and decimator instead of raw bytes.
void PrintTo(const RateRow& row, std::ostream* os) {
  *os << row.samplingFreq << "Hz_over_" << row.decimator;
}

class TonePlanRateTest : public testing::TestWithParam<RateRow> {};

TEST_P(TonePlanRateTest, ReceiveValuesFollowTheEffectiveRate) {
  const RateRow row = GetParam();
  Settings settings;
  settings.SamplingFreq = row.samplingFreq;
  settings.Decimator = row.decimator;
  settings.TxSamplingFreq = 11025.0;
  TonePlan plan;
  ComputeToneConstants(settings, plan);
  EXPECT_DOUBLE_EQ(plan.EffectiveRate, row.samplingFreq / row.decimator);
  EXPECT_EQ(plan.RxShiftInc, row.shift);
  EXPECT_EQ(plan.RxLowerInc, row.lower);
  EXPECT_EQ(plan.RxUpperInc, row.upper);
  EXPECT_EQ(plan.LowerBin, row.lowerBin);
  EXPECT_EQ(plan.UpperBin, row.upperBin);
  // The transmit pair follows TxSamplingFreq alone: 1399.95 Hz and 1799.65 Hz at 11025 Hz.
  EXPECT_EQ(plan.TxShiftInc, 1189);
  EXPECT_EQ(plan.TxLowerInc, 4161);
  // Unlike the default of 5350, the computed transmit upper increment is 5349, so this line tells
  // a computed plan from a default one.
  EXPECT_EQ(plan.TxUpperInc, 5349);
}

// The 48000 Hz over 4 row must equal the 12000 Hz row, since both have the same effective rate.
INSTANTIATE_TEST_SUITE_P(Rates, TonePlanRateTest,
                         testing::Values(RateRow{11025.0, 1, 1189, 4161, 5349, 260, 334},
                                         RateRow{12000.0, 1, 1092, 3823, 4915, 239, 307},
                                         RateRow{48000.0, 4, 1092, 3823, 4915, 239, 307}));

TEST(TonePlanTest, DecimatorOtherThanFourCountsAsOne) {
  Settings settings;
  settings.Decimator = 2;
  TonePlan plan;
  ComputeToneConstants(settings, plan);
  // With a decimator of 2 the effective rate is the default 11025 Hz unchanged, not 5512.5 Hz.
  EXPECT_DOUBLE_EQ(plan.EffectiveRate, 11025.0);
}

TEST(TonePlanTest, TransmitBitLengthsAtBothNominalRates) {
  // Each value is the rate times 1000 over the baud, truncated: 11025 × 1000 / 50 = 220500, and
  // 11025 × 1000 / 45.45 = 242574.26, which truncates to 242574.
  EXPECT_EQ(TxBitLength1000For(45, 11025.0), 242574);
  EXPECT_EQ(TxBitLength1000For(48, 11025.0), 231618);
  EXPECT_EQ(TxBitLength1000For(50, 11025.0), 220500);
  EXPECT_EQ(TxBitLength1000For(45, 48000.0), 1056106);
  EXPECT_EQ(TxBitLength1000For(48, 48000.0), 1008403);
  EXPECT_EQ(TxBitLength1000For(50, 48000.0), 960000);
  EXPECT_EQ(TxBitLength1000For(7, 11025.0), 242574);  // unknown codes mean 45.45 baud
}

TEST(SineTableTest, QuarterPointsAndRounding) {
  const auto& table = SineTable();
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[kQuarterCycle], 32000);
  EXPECT_EQ(table[2 * kQuarterCycle], 0);
  EXPECT_EQ(table[3 * kQuarterCycle], -32000);
  // Every entry is 32000 × sin(2πi/32768) rounded half up by floor(x + 0.5), with no separate case
  // for negative values.
  for (int i : {1, 100, 5000, 20000, 32767}) {
    EXPECT_EQ(table[i], static_cast<int>(std::floor(32000.0 * std::sin(2.0 * M_PI * i / 32768.0) + 0.5)))
        << i;
  }
}

}  // namespace
}  // namespace velmora
