#include "receive/dtmf_norm_detector.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "receive/harmonic_sieve.h"
#include "receive/wav_reader.h"

namespace velmora {
namespace {

constexpr const char* kKeys = "123A456B789C*0#D";
constexpr double kRowHz[] = {697, 770, 852, 941};
constexpr double kColumnHz[] = {1209, 1336, 1477, 1633};
constexpr double kRates[] = {11025.0, 12000.0};  // EffectiveRate at the two nominal rates

class StringSink : public RxCharSink {
 public:
  void PutRxChar(uint8_t byte) override { text.push_back(static_cast<char>(byte)); }
  std::string text;
};

std::string Detect(const std::vector<int16_t>& signal, DtmfNormDetector& detector) {
  StringSink sink;
  OscRing osc;
  for (int16_t x : signal) detector.ProcessSample(x, sink, osc);
  return sink.text;
}

std::string Detect(const std::vector<int16_t>& signal, double rateHz) {
  DtmfNormDetector detector;
  detector.Configure(rateHz);
  return Detect(signal, detector);
}

// The sixteen keys (each `presses` times) as a telephone would send them, with the deviation, twist,
// duration, pause, interruption and noise of one case.
struct Keys {
  double rowDeviation = 0.0;
  double columnDeviation = 0.0;
  double twistDb = 0.0;  // column level over row level
  double toneMs = 60.0;
  double pauseMs = 60.0;
  double breakMs = 0.0;  // silence in the middle of every tone, the generator running on
  int presses = 1;
  double snrDb = 200.0;  // pair power over white noise in a 3 kHz band

  std::vector<int16_t> Make(double rateHz, std::string& expected) const {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> phase(0.0, 2 * std::numbers::pi);
    const double rowAmplitude = 0.25 * 32767;
    const double columnAmplitude = rowAmplitude * std::pow(10.0, twistDb / 20);
    std::vector<double> clean(static_cast<size_t>(0.1 * rateHz), 0.0);
    for (int k = 0; k < 16; ++k) {
      for (int press = 0; press < presses; ++press) {
        const double row = kRowHz[k / 4] * (1 + rowDeviation),
                     column = kColumnHz[k % 4] * (1 + columnDeviation);
        const double rowPhase = phase(rng), columnPhase = phase(rng);
        const int samples = static_cast<int>(toneMs * rateHz / 1000);
        const int breakSamples = static_cast<int>(breakMs * rateHz / 1000);
        for (int t = 0; t < samples; ++t) {
          const bool muted = std::abs(t - samples / 2) < breakSamples / 2;
          const double w = 2 * std::numbers::pi * t / rateHz;
          clean.push_back(muted ? 0.0
                                : rowAmplitude * std::sin(row * w + rowPhase) +
                                      columnAmplitude * std::sin(column * w + columnPhase));
        }
        clean.insert(clean.end(), static_cast<size_t>(pauseMs * rateHz / 1000), 0.0);
        expected.push_back(kKeys[k]);
      }
    }
    clean.insert(clean.end(), static_cast<size_t>(0.1 * rateHz), 0.0);
    const double noisePower = rowAmplitude * rowAmplitude * std::pow(10.0, -snrDb / 10) * (rateHz / 2) / 3000;
    std::normal_distribution<double> noise(0.0, std::sqrt(noisePower));
    std::vector<int16_t> signal(clean.size());
    for (size_t i = 0; i < clean.size(); ++i) {
      signal[i] =
          static_cast<int16_t>(std::clamp(std::floor(clean[i] + noise(rng) + 0.5), -32768.0, 32767.0));
    }
    return signal;
  }
};

// Each edge of the receiver norm, at both rates: what must be accepted comes out as the sixteen keys exactly
// (no key lost, none doubled), what must be rejected gives nothing.
TEST(DtmfNormDetectorTest, HoldsTheReceiverNormAtItsEdges) {
  struct Case {
    const char* name;
    Keys keys;
    bool accepted;
  };
  const Case cases[] = {
      {"both groups 1.5% high", {.rowDeviation = 0.015, .columnDeviation = 0.015}, true},
      {"both groups 1.5% low", {.rowDeviation = -0.015, .columnDeviation = -0.015}, true},
      {"row 1.5% high", {.rowDeviation = 0.015}, true},
      {"column 1.5% low", {.columnDeviation = -0.015}, true},
      {"both groups 3.5% high", {.rowDeviation = 0.035, .columnDeviation = 0.035}, false},
      {"both groups 3.5% low", {.rowDeviation = -0.035, .columnDeviation = -0.035}, false},
      {"row 3.5% low", {.rowDeviation = -0.035}, false},
      {"column 3.5% high", {.columnDeviation = 0.035}, false},
      {"40 ms tones", {.toneMs = 40}, true},
      {"23 ms tones", {.toneMs = 23}, false},
      {"twist +4 dB", {.twistDb = 4}, true},
      {"twist -8 dB", {.twistDb = -8}, true},
      {"twist +8 dB", {.twistDb = 8}, false},
      {"twist -12 dB", {.twistDb = -12}, false},
      {"10 ms break in each tone", {.toneMs = 100, .breakMs = 10}, true},
      {"each key twice, 40 ms tones and pauses", {.toneMs = 40, .pauseMs = 40, .presses = 2}, true},
  };
  for (double rate : kRates) {
    for (const Case& c : cases) {
      std::string keys;
      const std::vector<int16_t> signal = c.keys.Make(rate, keys);
      EXPECT_EQ(Detect(signal, rate), c.accepted ? keys : "") << c.name << " at " << rate << " Hz";
    }
  }
}

TEST(DtmfNormDetectorTest, FindsEveryKeyAtOneDecibelSnr) {
  for (double rate : kRates) {
    std::string keys;
    const std::vector<int16_t> signal = Keys{.toneMs = 100, .pauseMs = 100, .snrDb = 1.0}.Make(rate, keys);
    EXPECT_EQ(Detect(signal, rate), keys) << rate;
  }
}

// Appends `seconds` of a sum of harmonics of f0 (amplitudes in 16-bit units, index 1 = f0), with a slow
// vibrato-free pitch: the steady part of a sung or synthesised vowel, or a sustained note.
void AppendHarmonics(std::vector<int16_t>& signal, double rateHz, double seconds, double f0,
                     const std::vector<double>& amplitudes) {
  const int samples = static_cast<int>(seconds * rateHz);
  for (int t = 0; t < samples; ++t) {
    double v = 0.0;
    for (size_t h = 1; h < amplitudes.size(); ++h) {
      v += amplitudes[h] * std::sin(2 * std::numbers::pi * f0 * h * t / rateHz + 0.7 * h);
    }
    signal.push_back(static_cast<int16_t>(std::floor(v + 0.5)));
  }
}

// A vowel at 213 Hz whose formants lift the 4th and 7th harmonics (852 and 1491 Hz, the key "9" within 1%)
// far above the others, after a pause: two steady, clean tones, rejected only because their harmonic
// neighbours sound too. Likewise a note at 833 Hz with its octave ("C", within 2%).
TEST(DtmfNormDetectorTest, HarmonicSeriesAreNotKeys) {
  for (double rate : kRates) {
    std::vector<int16_t> vowel(static_cast<size_t>(0.2 * rate), 0);
    //                                    f0   2f0  3f0  4f0   5f0  6f0  7f0   8f0  9f0  10f0
    AppendHarmonics(vowel, rate, 0.5, 213, {0, 300, 300, 700, 7000, 700, 500, 5000, 500, 250, 150});
    EXPECT_EQ(Detect(vowel, rate), "") << "vowel at " << rate << " Hz";

    std::vector<int16_t> note(static_cast<size_t>(0.2 * rate), 0);
    AppendHarmonics(note, rate, 0.5, 833, {0, 8000, 4000, 2700});
    EXPECT_EQ(Detect(note, rate), "") << "note at " << rate << " Hz";
  }
}

// espeak-ng sentences that make the classic detector (and this one without its harmonic sieve) print keys.
TEST(DtmfNormDetectorTest, SpeechClipsGiveNoKey) {
  if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is not installed";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velmora-dtmf-speech-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Clip {
    const char* voice;
    const char* text;
  };
  const Clip clips[] = {
      {"-v fr+linda -s 130 -p 50",
       "Bonjour à tous et bienvenue dans notre émission du matin, nous parlons des vieux téléscripteurs."},
      {"-v en+f2 -s 150 -p 75",
       "Please repeat the figures slowly: one two three, four five six, seven eight nine, and zero."},
  };
  for (const Clip& clip : clips) {
    const std::filesystem::path wav = dir / "clip.wav";
    const std::string command = std::string("espeak-ng ") + clip.voice + " -w '" + wav.string() + "' \"" +
                                clip.text + "\" 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    WavReader reader;  // espeak-ng writes 22050 Hz; the reader halves it to 11025 Hz
    ASSERT_EQ(reader.Open(wav.string()), WavReader::kOk);
    std::vector<int16_t> speech;
    while (reader.HasMoreData()) speech.push_back(reader.ReadDecimated());
    ASSERT_GT(speech.size(), 11025u * 3) << clip.voice;
    EXPECT_EQ(Detect(speech, 11025.0), "") << clip.voice;
  }
  std::filesystem::remove_all(dir);
}

TEST(DtmfNormDetectorTest, SquelchGatesByTheStrongerTone) {
  // Squelch threshold 99 (level 1.845) lets only tones above about 15100 units through.
  struct Case {
    bool squelch;
    double amplitude;
    const char* expected;
  };
  for (const Case c : {Case{true, 14000, ""}, Case{true, 16300, "5"}, Case{false, 14000, "5"}}) {
    std::vector<int16_t> signal(2000, 0);
    for (int t = 0; t < 2205; ++t) {
      const double w = 2 * std::numbers::pi * t / 11025.0;
      signal.push_back(static_cast<int16_t>(c.amplitude * (std::sin(770 * w) + std::sin(1336 * w))));
    }
    signal.resize(signal.size() + 2000, 0);
    DtmfNormDetector detector;
    detector.Configure(11025.0);
    detector.SetSquelch(c.squelch, 1.845);
    EXPECT_EQ(Detect(signal, detector), c.expected) << c.squelch << " " << c.amplitude;
  }
}

TEST(DtmfNormDetectorTest, OscillogramShowsTheHeldKeysLevel) {
  DtmfNormDetector detector;
  detector.Configure(11025.0);
  StringSink sink;
  OscRing osc;
  std::vector<int16_t> signal(61 * 20, 0);
  for (int t = 0; t < 1103; ++t) {
    const double w = 2 * std::numbers::pi * t / 11025.0;
    signal.push_back(static_cast<int16_t>(8000 * (std::sin(852 * w) + std::sin(1477 * w))));
  }
  std::vector<double> values;
  for (int16_t x : signal) {
    const int before = osc.OscWriteIndex;
    detector.ProcessSample(x, sink, osc);
    if (osc.OscWriteIndex != before) values.push_back(osc.Values[osc.OscWriteIndex]);
  }
  ASSERT_EQ(values.size(), signal.size() / 61);
  EXPECT_EQ(sink.text, "9");
  EXPECT_EQ(values.front(), -0.1);
  // While the key is held: a quarter of the two tones' amplitudes summed, relative to full scale.
  EXPECT_NEAR(values.back(), 2 * 8000 / 4.0 / 32768, 0.01);
}

TEST(DtmfNormDetectorTest, CopyContinuesIdenticallyAndResetForgetsTheHeldKey) {
  std::string keys;
  const std::vector<int16_t> signal = Keys{.snrDb = 10}.Make(11025.0, keys);
  const size_t half = signal.size() / 2;
  DtmfNormDetector original;
  original.Configure(11025.0);
  const std::string before = Detect({signal.begin(), signal.begin() + half}, original);
  DtmfNormDetector copy = original;
  const std::string after = Detect({signal.begin() + half, signal.end()}, original);
  EXPECT_EQ(Detect({signal.begin() + half, signal.end()}, copy), after);
  EXPECT_EQ(before + after, keys);

  // A long "5": held after its first half; after Reset its second half is a new key.
  std::vector<int16_t> tone;
  for (int t = 0; t < 11025; ++t) {
    const double w = 2 * std::numbers::pi * t / 11025.0;
    tone.push_back(static_cast<int16_t>(8000 * (std::sin(770 * w) + std::sin(1336 * w))));
  }
  DtmfNormDetector detector;
  detector.Configure(11025.0);
  EXPECT_EQ(Detect({tone.begin(), tone.begin() + 5000}, detector), "5");
  EXPECT_EQ(detector.HeldKey(), '5');
  EXPECT_EQ(Detect({tone.begin() + 5000, tone.end()}, detector), "");
  detector.Reset();
  EXPECT_EQ(detector.HeldKey(), 0);
  EXPECT_EQ(Detect({tone.begin() + 5000, tone.end()}, detector), "5");
}

TEST(DtmfNormDetectorTest, RatesOutsideItsRangeAreRefused) {
  DtmfNormDetector detector;
  EXPECT_FALSE(detector.Configured());
  EXPECT_THROW(detector.Configure(7999.0), std::invalid_argument);
  EXPECT_THROW(detector.Configure(16001.0), std::invalid_argument);
  // Unconfigured, it ignores its input.
  std::string keys;
  EXPECT_EQ(Detect(Keys{}.Make(11025.0, keys), detector), "");
}

TEST(HarmonicSieveTest, TellsHarmonicSeriesFromKeysInNoise) {
  for (double rate : kRates) {
    HarmonicSieve sieve;
    sieve.Configure(rate);
    std::vector<int16_t> vowel;
    AppendHarmonics(vowel, rate, 0.1, 213, {0, 300, 300, 700, 7000, 700, 500, 5000, 500, 250, 150});
    for (int16_t x : vowel) sieve.Push(x);
    EXPECT_TRUE(sieve.IsHarmonic(4 * 213.0, 7 * 213.0, 5000)) << rate;

    // "*" (941 and 1209 Hz, close to 7:9 of 134 Hz) in noise at 1 dB SNR: nothing sounds at the other
    // harmonics of 134 Hz.
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 8192 * std::sqrt(std::pow(10.0, -0.1) * (rate / 2) / 3000));
    for (int t = 0; t < static_cast<int>(0.1 * rate); ++t) {
      const double w = 2 * std::numbers::pi * t / rate;
      sieve.Push(static_cast<int16_t>(
          std::clamp(8192 * (std::sin(941 * w) + std::sin(1209 * w)) + noise(rng), -32768.0, 32767.0)));
    }
    EXPECT_FALSE(sieve.IsHarmonic(941, 1209, 8192)) << rate;
  }
}

}  // namespace
}  // namespace velmora
