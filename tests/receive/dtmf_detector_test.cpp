#include "receive/dtmf_detector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "receive/spectrum.h"

namespace velmora {
namespace {

constexpr double kRate = 11025.0;

struct Tone {
  double frequencyHz;
  double amplitude;  // fraction of full scale
};

// Appends `samples` samples of the sum of the tones (silence when none), rounded as a sound card would.
void AppendTones(std::vector<int16_t>& signal, int samples, std::initializer_list<Tone> tones) {
  const int start = static_cast<int>(signal.size());
  for (int t = start; t < start + samples; ++t) {
    double value = 0.0;
    for (const Tone& tone : tones) {
      value += tone.amplitude * 32767.0 * std::sin(2 * std::numbers::pi * tone.frequencyHz * t / kRate);
    }
    signal.push_back(static_cast<int16_t>(std::floor(value + 0.5)));
  }
}

class RecordingSink : public RxCharSink {
 public:
  void PutRxChar(uint8_t byte) override {
    text.push_back(static_cast<char>(byte));
    at.push_back(currentSample);
  }
  std::string text;
  std::vector<int> at;  // the sample index of each report
  int currentSample = 0;
};

// The detector as the receive chain drives it: each block's spectrum first (for the squelch test), then the
// block's samples one by one.
struct Harness {
  explicit Harness(int squelchThreshold = 10, bool squelchOn = true) : isSquelch(squelchOn) {
    spectrum.ComputeSquelchLevel(squelchThreshold);
    detector.Initialise(kRate);
  }

  DtmfContext Context() { return DtmfContext{sink, osc, spectrum, isSquelch, spectrum.SquelchLevel()}; }

  // Pads the signal with silence to whole blocks; returns everything reported so far.
  std::string Run(std::vector<int16_t> signal) {
    signal.resize((signal.size() + Spectrum::kSize - 1) / Spectrum::kSize * Spectrum::kSize, 0);
    const DtmfContext context = Context();
    for (size_t block = 0; block < signal.size(); block += Spectrum::kSize) {
      spectrum.SpectrumStep(signal.data() + block);
      for (int i = 0; i < Spectrum::kSize; ++i) {
        sink.currentSample = static_cast<int>(block) + i;
        detector.ProcessSample(signal[block + i], context);
      }
    }
    return sink.text;
  }

  RecordingSink sink;
  OscRing osc;
  Spectrum spectrum;
  bool isSquelch;
  DtmfDetector detector;
};

TEST(DtmfDetectorTest, BinsOfTheEightTones) {
  Harness h;
  EXPECT_EQ(h.detector.DtmfBins(), (std::array<int, 8>{129, 143, 158, 175, 225, 248, 274, 303}));
}

TEST(DtmfDetectorTest, LongPressReportsOnce) {
  Harness h;
  std::vector<int16_t> signal;
  AppendTones(signal, 3 * 11025, {{770, 0.3}, {1336, 0.3}});
  EXPECT_EQ(h.Run(signal), "5");
  ASSERT_EQ(h.sink.at.size(), 1u);
  // A strong key needs 138 winning decisions, which begin while the 275-sample averages are still filling.
  EXPECT_LT(h.sink.at[0], 275 + 138);
}

TEST(DtmfDetectorTest, RepeatedDigitNeedsAGapWhereNoKeyWins) {
  struct Case {
    int gapSamples;
    const char* expected;
  };
  for (const Case c : {Case{250, "55"}, Case{150, "5"}}) {
    Harness h;
    std::vector<int16_t> signal;
    AppendTones(signal, 1500, {{770, 0.3}, {1336, 0.3}});
    AppendTones(signal, c.gapSamples, {});
    AppendTones(signal, 1500, {{770, 0.3}, {1336, 0.3}});
    EXPECT_EQ(h.Run(signal), c.expected) << "gap " << c.gapSamples;
  }
}

TEST(DtmfDetectorTest, PairsThatAreNotKeys) {
  struct Case {
    const char* name;
    std::initializer_list<Tone> tones;
    const char* expected;
  };
  const Case cases[] = {
      {"two row tones", {{697, 0.3}, {770, 0.3}}, ""},
      {"two column tones", {{1209, 0.3}, {1477, 0.3}}, ""},
      {"column 8x weaker", {{770, 0.4}, {1336, 0.05}}, ""},
      // 1209 Hz leaks least into the other channels, so here the twist alone decides.
      {"row 8x weaker", {{1209, 0.4}, {697, 0.05}}, ""},
      {"row 5x weaker", {{1209, 0.4}, {697, 0.08}}, "1"},
      {"third tone above half the second", {{770, 0.3}, {1336, 0.3}, {1633, 0.18}}, ""},
      {"third tone at a quarter of the second", {{770, 0.3}, {1336, 0.3}, {1633, 0.075}}, "5"},
      {"single tone", {{941, 0.3}}, ""},
  };
  for (const Case& c : cases) {
    Harness h;
    std::vector<int16_t> signal;
    AppendTones(signal, 2 * 11025, c.tones);
    EXPECT_EQ(h.Run(signal), c.expected) << c.name;
  }
}

TEST(DtmfDetectorTest, WeakDecisionsReportOnlyAfter1375Samples) {
  struct Case {
    const char* name;
    std::initializer_list<Tone> tones;
  };
  const Case cases[] = {
      {"column 4x weaker", {{770, 0.4}, {1336, 0.1}}},
      {"third tone at 0.4 of the second", {{770, 0.3}, {1336, 0.3}, {1633, 0.12}}},
  };
  for (const Case& c : cases) {
    Harness h;
    std::vector<int16_t> signal;
    AppendTones(signal, 11025, c.tones);
    EXPECT_EQ(h.Run(signal), "5") << c.name;
    ASSERT_EQ(h.sink.at.size(), 1u) << c.name;
    // 1375 weak decisions, all after the averages have filled.
    EXPECT_GE(h.sink.at[0], 275 + 1375 - 1) << c.name;
  }
}

// 770 and 1336 Hz lie close to the centres of their bins, where the bin magnitude reads amplitude / 8192.
TEST(DtmfDetectorTest, SquelchAt99PassesOnlyTonesAboveAbout15100) {
  struct Case {
    double amplitude;  // each of the two tones, 16-bit units
    const char* expected;
  };
  for (const Case c : {Case{14000, ""}, Case{16300, "5"}}) {
    Harness h(99);
    std::vector<int16_t> signal;
    AppendTones(signal, 11025, {{770, c.amplitude / 32767}, {1336, c.amplitude / 32767}});
    EXPECT_EQ(h.Run(signal), c.expected) << c.amplitude;
  }
  Harness off(99, false);
  std::vector<int16_t> signal;
  AppendTones(signal, 11025, {{770, 14000.0 / 32767}, {1336, 14000.0 / 32767}});
  EXPECT_EQ(off.Run(signal), "5");
}

TEST(DtmfDetectorTest, KeyFarBelowTheRecentPeakIsIgnoredUntilThePeakDecays) {
  struct Case {
    int gapSamples;
    const char* expected;
  };
  // The peak of the loud "5" falls to zero in one second.
  for (const Case c : {Case{1000, "5"}, Case{13000, "51"}}) {
    Harness h;
    std::vector<int16_t> signal;
    AppendTones(signal, 2000, {{770, 0.4}, {1336, 0.4}});
    AppendTones(signal, c.gapSamples, {});
    AppendTones(signal, 2000, {{697, 0.03}, {1209, 0.03}});
    EXPECT_EQ(h.Run(signal), c.expected) << "gap " << c.gapSamples;
  }
}

TEST(DtmfDetectorTest, OscillogramEvery61Samples) {
  Harness h;
  const DtmfContext context = h.Context();
  for (int i = 0; i < 61 * 10 + 60; ++i) h.detector.ProcessSample(0, context);
  EXPECT_EQ(h.osc.OscWriteIndex, 10);
  h.detector.ProcessSample(0, context);
  EXPECT_EQ(h.osc.OscWriteIndex, 11);
  EXPECT_TRUE(h.osc.OscNewData);
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(h.osc.Values[i], -0.1) << i;
  for (int i = 0; i < 61 * 3; ++i) h.detector.ProcessSample(0, context);
  EXPECT_EQ(h.osc.OscWriteIndex, 14);

  // During a key the value is the current level, about half the tone amplitude. (No spectrum is computed
  // here, so the squelch test is off.)
  h.isSquelch = false;
  const DtmfContext noSquelch = h.Context();
  std::vector<int16_t> tone;
  AppendTones(tone, 61 * 20, {{852, 0.3}, {1477, 0.3}});
  for (int16_t x : tone) h.detector.ProcessSample(x, noSquelch);
  EXPECT_NEAR(h.osc.Values[h.osc.OscWriteIndex], 0.15, 0.02);
}

TEST(DtmfDetectorTest, DoesNothingBeforeInitialise) {
  Harness h;
  DtmfDetector fresh;
  EXPECT_FALSE(fresh.Enabled());
  std::vector<int16_t> tone;
  AppendTones(tone, 4000, {{852, 0.3}, {1477, 0.3}});
  for (int16_t x : tone) fresh.ProcessSample(x, h.Context());
  EXPECT_EQ(h.osc.OscWriteIndex, 0);
  EXPECT_EQ(h.sink.text, "");
}

// All sixteen keys as an independent generator makes them: sox writes each tone pair (mixed down to one
// channel, so the sum does not clip) for 100 ms, followed by 100 ms of silence.
TEST(DtmfDetectorTest, SixteenKeysFromSox) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velmora_dtmf_sox";
  std::filesystem::create_directories(dir);
  const char* keys = "123A456B789C*0#D";
  const int rows[] = {697, 770, 852, 941};
  const int columns[] = {1209, 1336, 1477, 1633};
  std::vector<int16_t> signal;
  for (int i = 0; i < 16; ++i) {
    const std::filesystem::path file = dir / ("key" + std::to_string(i) + ".raw");
    const std::string command = "sox -n -r 11025 -e signed -b 16 -c 1 -t raw '" + file.string() +
                                "' synth 0.1 sine " + std::to_string(rows[i / 4]) + " sine " +
                                std::to_string(columns[i % 4]) + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 2000u) << file;
    for (size_t b = 0; b + 1 < bytes.size(); b += 2) {
      signal.push_back(
          static_cast<int16_t>(static_cast<uint8_t>(bytes[b]) | (static_cast<uint8_t>(bytes[b + 1]) << 8)));
    }
    AppendTones(signal, 1103, {});
  }
  std::filesystem::remove_all(dir);
  Harness h;
  EXPECT_EQ(h.Run(signal), keys);
}

}  // namespace
}  // namespace velmora
