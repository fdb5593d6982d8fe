#include "receive/fsk_demodulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/sine_table.h"
#include "receive/fsk_test_signal.h"

namespace velmora {
namespace {

using testing_support::FskTestSignal;

struct CodeLog : RxCodeSink {
  void PutRxCode(int code) override { codes.push_back(code); }
  std::vector<int> codes;
};

constexpr double kTwoToMinus30 = 1.0 / (1 << 30);

// A demodulator as the receive chain sets it up at `rateHz`. The squelch is on at the default level
// (threshold 10) unless a test turns it off: it is what drops the start-up transient of the filters after a
// reset, whose first outputs are tiny and of either sign.
FskDemodulator MakeDemodulator(double rateHz, int speedCode, int dataBits, bool squelch = true) {
  FskDemodulator demodulator;
  demodulator.Initialise(rateHz);
  const int shift = PhaseIncrement(400.0, rateHz);
  const int centre = PhaseIncrement(1600.0, rateHz);
  demodulator.SetTones(centre - shift / 2, centre + shift / 2);
  demodulator.SetSpeed(speedCode, rateHz);
  demodulator.SetDataBits(dataBits);
  demodulator.SetSquelch(squelch, 0.0014172);
  return demodulator;
}

std::vector<int> Decode(FskDemodulator& demodulator, const std::vector<int16_t>& samples) {
  CodeLog log;
  OscRing osc;
  for (int16_t x : samples) demodulator.ProcessSample(x, log, osc);
  return log.codes;
}

// ---- Path and final table ---------------------------------------------------------------------------------

struct PathCase {
  int code;
  double rateHz;
  int path;
  int taps;
};

TEST(FskDemodulatorTest, SpeedChoosesPathAndFinalTable) {
  const PathCase cases[] = {
      {45, 11025.0, 919, 72},   {48, 11025.0, 919, 72},     {50, 11025.0, 919, 72},    // D2
      {45, 12000.0, 919, 80},   {48, 12000.0, 919, 80},     {50, 12000.0, 919, 72},    // D1, D1, D2
      {100, 11025.0, 919, 43},  {114, 11025.0, 919, 42},    {115, 11025.0, 2756, 73},  // D8, D9, D10
      {200, 11025.0, 2756, 55}, {1200, 11025.0, 11025, 43}, {5000, 11025.0, 11025, 23},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(c.rateHz));
    FskDemodulator demodulator = MakeDemodulator(c.rateHz, c.code, 5);
    EXPECT_EQ(demodulator.PathCode(), c.path);
    EXPECT_EQ(demodulator.FinalTableTaps(), c.taps);
  }
  FskDemodulator demodulator = MakeDemodulator(11025.0, 45, 5);
  EXPECT_NEAR(demodulator.SamplesPerSlot(), 11025.0 / 45.45 / 22.0, 1e-12);
}

TEST(FskDemodulatorTest, UnusableSpeedOrRateFallsBackInsteadOfHanging) {
  FskDemodulator demodulator = MakeDemodulator(11025.0, 0, 5);
  EXPECT_NEAR(demodulator.SamplesPerSlot(), 11025.0 / 45.45 / 22.0, 1e-12);
  demodulator.SetSpeed(50, 0.0);
  EXPECT_NEAR(demodulator.SamplesPerSlot(), 11025.0 / 50.0 / 22.0, 1e-12);
}

// ---- Output cadence ---------------------------------------------------------------------------------------

struct CadenceCase {
  int code;
  int period;  // input samples per filter output
  int first;   // 1-based input sample of the first output
};

TEST(FskDemodulatorTest, OutputsComeAtTheDecimatedCadence) {
  for (const CadenceCase& c : {CadenceCase{45, 12, 9}, CadenceCase{300, 4, 1}, CadenceCase{1200, 1, 1}}) {
    SCOPED_TRACE(c.code);
    FskDemodulator demodulator = MakeDemodulator(11025.0, c.code, 5);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> noise(-20000, 20000);
    CodeLog log;
    OscRing osc;
    double previous = demodulator.Discriminator();
    int changes = 0;
    for (int n = 1; n <= 3000; ++n) {
      demodulator.ProcessSample(static_cast<int16_t>(noise(random)), log, osc);
      if (demodulator.Discriminator() != previous) {
        ASSERT_EQ((n - c.first) % c.period, 0) << "output at input sample " << n;
        ++changes;
      }
      previous = demodulator.Discriminator();
    }
    // Once the final stage holds a full history every output is new on noise; the start-up zeros cost at most
    // one final-table length of outputs.
    EXPECT_GE(changes, 3000 / c.period - demodulator.FinalTableTaps());
  }
}

// ---- Tone signs and scale ---------------------------------------------------------------------------------

TEST(FskDemodulatorTest, MarkIsPositiveInTheHistoryAndNegativeInTheOscillogram) {
  constexpr double kAmplitude = 8000.0;
  // Product of the 0 Hz gains of tables A (1.0), B (0.9864), C (1.0) and D2 (0.9964) on the 919 Hz path.
  constexpr double kChainGain = 1.0 * 0.9864 * 1.0 * 0.9964;
  for (bool mark : {true, false}) {
    SCOPED_TRACE(mark ? "1400 Hz" : "1800 Hz");
    FskDemodulator demodulator = MakeDemodulator(11025.0, 45, 5);
    FskTestSignal signal(11025.0, 45.45, kAmplitude);
    signal.Tone(mark, 11025);
    CodeLog log;
    OscRing osc;
    for (int16_t x : signal.samples) demodulator.ProcessSample(x, log, osc);
    const double expected = 16000.0 * kAmplitude * kChainGain;
    const double sign = mark ? 1.0 : -1.0;
    EXPECT_NEAR(demodulator.NewestSlot(), sign * expected, 0.02 * expected);
    EXPECT_NEAR(osc.Values[osc.OscWriteIndex], -sign * expected * kTwoToMinus30,
                0.02 * expected * kTwoToMinus30);
    EXPECT_EQ(osc.OscWriteIndex, 11025 / 61);
    EXPECT_TRUE(log.codes.empty());
  }
}

// ---- Characters from audio --------------------------------------------------------------------------------

struct AudioCase {
  std::string name;
  double rateHz;
  int speedCode;
  double baud;
  int dataBits;
  std::vector<int> codes;
};

TEST(FskDemodulatorTest, CleanCharactersDecodeBackToBack) {
  std::vector<int> randomBaudot(60), randomAscii(40);
  std::mt19937 random(11);
  for (int& c : randomBaudot) c = static_cast<int>(random() % 32);
  for (int& c : randomAscii) c = static_cast<int>(random() % 128);
  const AudioCase cases[] = {
      {"Baudot all mark", 11025.0, 45, 45.45, 5, {31}},
      {"Baudot single", 11025.0, 45, 45.45, 5, {0b10110}},
      {"ASCII-8 0xFF", 11025.0, 45, 45.45, 8, {255}},
      {"Baudot 45.45 baud", 11025.0, 45, 45.45, 5, randomBaudot},
      {"Baudot 47.6 baud", 11025.0, 48, 47.6, 5, randomBaudot},
      {"Baudot 50 baud", 11025.0, 50, 50.0, 5, randomBaudot},
      {"Baudot at 12000 Hz", 12000.0, 45, 45.45, 5, randomBaudot},
      {"ASCII-7 50 baud at 12000 Hz", 12000.0, 50, 50.0, 7, randomAscii},
      {"Baudot 100 baud", 11025.0, 100, 100.0, 5, randomBaudot},
      {"Baudot 300 baud", 11025.0, 300, 300.0, 5, randomBaudot},
  };
  for (const AudioCase& c : cases) {
    SCOPED_TRACE(c.name);
    FskDemodulator demodulator = MakeDemodulator(c.rateHz, c.speedCode, c.dataBits);
    // The filters settle on a second of idle first: the onset of a tone right after a reset may frame one
    // false character at high speeds, where the squelch does not hide the short transient.
    FskTestSignal idle(c.rateHz, c.baud, 10000.0);
    idle.MarkIdle(static_cast<int>(c.rateHz));
    Decode(demodulator, idle.samples);
    FskTestSignal signal(c.rateHz, c.baud, 10000.0);
    for (int code : c.codes) signal.Character(code, c.dataBits);
    signal.MarkIdle(static_cast<int>(c.rateHz / 2));
    EXPECT_EQ(Decode(demodulator, signal.samples), c.codes);
  }
}

TEST(FskDemodulatorTest, SteadyMarkOrSilenceGivesNothing) {
  FskDemodulator demodulator = MakeDemodulator(11025.0, 45, 5);
  FskTestSignal signal(11025.0, 45.45, 10000.0);
  signal.MarkIdle(5 * 11025);
  signal.samples.resize(signal.samples.size() + 5 * 11025, 0);
  EXPECT_TRUE(Decode(demodulator, signal.samples).empty());
}

TEST(FskDemodulatorTest, SetSpeedForgetsTheCharacterInProgress) {
  FskDemodulator demodulator = MakeDemodulator(11025.0, 45, 5);
  FskTestSignal signal(11025.0, 45.45, 10000.0);
  signal.MarkIdle(5000);
  signal.Character(0b00100, 5);
  CodeLog log;
  OscRing osc;
  const size_t half = signal.samples.size() - 900;
  for (size_t i = 0; i < half; ++i) demodulator.ProcessSample(signal.samples[i], log, osc);
  demodulator.SetSpeed(45, 11025.0);
  for (size_t i = half; i < signal.samples.size(); ++i)
    demodulator.ProcessSample(signal.samples[i], log, osc);
  for (int i = 0; i < 11025; ++i) demodulator.ProcessSample(0, log, osc);
  EXPECT_TRUE(log.codes.empty());
}

// ---- The decoder on hand-made slot values -----------------------------------------------------------------

// Slot values for the decoder: +level for mark, -level for space, 22 per bit.
struct Slots {
  std::vector<double> values;
  void Add(double value, int count) { values.insert(values.end(), count, value); }
  void Frame(int code, int dataBits, double level) {
    Add(-level, 22);
    for (int k = 0; k < dataBits; ++k) Add(((code >> k) & 1) ? level : -level, 22);
    Add(level, 33);
  }
};

std::vector<int> Feed(FskDemodulator& demodulator, const Slots& slots) {
  CodeLog log;
  for (double v : slots.values) demodulator.PushSlot(v, log);
  return log.codes;
}

TEST(FskDemodulatorTest, NeedsThreeConsecutiveValidAlignments) {
  // A space pulse of s slots between marks is a start bit valid for s alignments; its data bits read as mark.
  for (int spaceSlots : {1, 2, 3, 22}) {
    SCOPED_TRACE(spaceSlots);
    FskDemodulator demodulator = MakeDemodulator(11025.0, 45, 5, false);
    Slots slots;
    slots.Add(1000.0, 400);
    slots.Add(-1000.0, spaceSlots);
    slots.Add(1000.0, 400);
    const std::vector<int> expected = spaceSlots >= 3 ? std::vector<int>{31} : std::vector<int>{};
    EXPECT_EQ(Feed(demodulator, slots), expected);
  }
}

TEST(FskDemodulatorTest, ReadsEachBitFromThreeValuesAtTheStrongestAlignment) {
  // An all-space frame whose start bit is strongest five slots in, so alignment 5 wins; around the centre of
  // bit 1 under that alignment three values decide the bit by their sum, which a reader of the centre alone
  // would get wrong both ways.
  struct Case {
    double before, centre, after;
    int expected;
  };
  for (const Case& c : {Case{-1000, 300, -1000, 0}, Case{1000, -300, 1000, 0b00010}}) {
    SCOPED_TRACE(c.centre);
    FskDemodulator demodulator = MakeDemodulator(11025.0, 45, 5, false);
    Slots slots;
    slots.Add(1000.0, 400);
    const int s0 = static_cast<int>(slots.values.size());
    slots.Add(-1000.0, 6 * 22);
    slots.Add(1000.0, 400);
    slots.values[s0 + 5] = -5000.0;
    const int bit1Centre = s0 + 5 + 2 * 22;
    slots.values[bit1Centre - 1] = c.before;
    slots.values[bit1Centre] = c.centre;
    slots.values[bit1Centre + 1] = c.after;
    EXPECT_EQ(Feed(demodulator, slots), std::vector<int>{c.expected});
  }
}

TEST(FskDemodulatorTest, SquelchDropsAWeakCandidateAndSearchesAgainAfterItsAlignments) {
  // A weak space pulse valid for three alignments, then a strong frame (code 0b01001) `gap` slots later.
  // q = 253600 sits at the default level: 253600 * 6 * 2^-30 = 0.0014171..., dropped at level 0.0014172.
  constexpr double kWeak = 253600.0;
  constexpr double kLevel = 0.0014172;
  constexpr int kApart = 200;  // the strong frame lies beyond the weak candidate's frame
  constexpr int kBehind = 10;  // the strong frame lies inside the weak candidate's frame
  struct Case {
    std::string name;
    bool squelch;
    double level;
    int gap;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"squelch off decodes both", false, kLevel, kApart, {31, 0b01001}},
      {"squelch on drops the weak one", true, kLevel, kApart, {0b01001}},
      {"a level exactly at q drops it", true, kWeak * 6.0 * kTwoToMinus30, kApart, {0b01001}},
      {"a level just below q lets it through",
       true,
       kWeak * 6.0 * kTwoToMinus30 * 0.999,
       kApart,
       {31, 0b01001}},
      {"after a drop the search resumes in time for a frame right behind", true, kLevel, kBehind, {0b01001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FskDemodulator demodulator = MakeDemodulator(11025.0, 45, 5);
    demodulator.SetSquelch(c.squelch, c.level);
    Slots slots;
    slots.Add(kWeak, 400);
    slots.Add(-kWeak, 3);
    slots.Add(kWeak, c.gap);
    slots.Frame(0b01001, 5, 1e8);
    slots.Add(1e8, 400);
    EXPECT_EQ(Feed(demodulator, slots), c.expected);
  }
}

TEST(FskDemodulatorTest, DataBitsSetTheFrameLength) {
  for (int dataBits : {5, 7, 8}) {
    SCOPED_TRACE(dataBits);
    FskDemodulator demodulator = MakeDemodulator(11025.0, 45, dataBits, false);
    const int all = (1 << dataBits) - 1;
    Slots slots;
    slots.Add(1e6, 400);
    slots.Frame(all, dataBits, 1e6);
    slots.Frame(0b1010101 & all, dataBits, 1e6);
    slots.Add(1e6, 400);
    EXPECT_EQ(Feed(demodulator, slots), (std::vector<int>{all, 0b1010101 & all}));
  }
}

}  // namespace
}  // namespace velmora
