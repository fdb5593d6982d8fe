/*
 * Tests transmit synthesis: the lead-in, character and fade-out functions write FSK samples into a
 * caller's span, return how many they wrote and carry the phase in a shared TxOscillator, while
 * SynthDtmfSymbol writes one DTMF symbol or pause. Bit lengths are measured through a marker tone
 * plan, tone content with a Goertzel filter and shape against sine envelopes, at 11025 and 48000
 * Hz. The last tests write a WAV file and let minimodem and multimon-ng decode it, and are skipped
 * when those are not installed.
 */
#include "transmit/synthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "coding/code_tables.h"
#include "core/sine_table.h"

namespace velmora {
namespace {

using Samples = std::vector<int16_t>;

// ComputeToneConstants fills the tone increments; the bit length, in thousandths of a sample, is
// set separately from speed code and rate, so both steps are needed.
TonePlan PlanFor(const Settings& settings) {
  TonePlan plan;
  ComputeToneConstants(settings, plan);
  plan.TxBitLength1000 = TxBitLength1000For(settings.SpeedCode, settings.TxSamplingFreq);
  return plan;
}

// Decimator 4 pairs with 48000 Hz, any other with 11025 Hz; lead-in and DTMF lengths scale with
// it.
Settings SettingsAt(int decimator) {
  Settings settings;
  settings.Decimator = decimator;
  settings.TxSamplingFreq = decimator == 4 ? 48000.0 : 11025.0;
  return settings;
}

// Power of one frequency in a run of samples (Goertzel).
double PowerAt(const int16_t* samples, int count, double frequencyHz, double rateHz) {
  // coeff is 2 cos(2 pi f / rate); the result is a squared magnitude, so only ratios between calls
  // are compared.
  const double coeff = 2.0 * std::cos(2.0 * std::numbers::pi * frequencyHz / rateHz);
  double s1 = 0, s2 = 0;
  for (int i = 0; i < count; ++i) {
    const double s0 = samples[i] + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// Lengths of the runs of equal tone in a character synthesised with a marker plan: mark does not move the
// phase (each sample repeats the previous one), space moves it half a cycle (the sign flips every sample).
std::vector<int> ToneRuns(const Samples& samples) {
  std::vector<int> runs;
  bool previousMark = false;  // a character starts with its start bit
  int length = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    // The first sample has no predecessor and counts as space; with a zero mark increment every
    // later mark sample equals the one before.
    const bool mark = i > 0 && samples[i] == samples[i - 1];
    if (mark != previousMark) {
      runs.push_back(length);
      length = 0;
      previousMark = mark;
    }
    ++length;
  }
  runs.push_back(length);
  return runs;
}

TEST(SynthesizeCharacter, BaudotBitLengthsAtFortyFiveBaud) {
  Settings settings;
  TonePlan plan = PlanFor(settings);
  // 242574 thousandths is 242.574 samples per bit, 11025 / 45.45, for speed code 45 at 11025 Hz.
  ASSERT_EQ(plan.TxBitLength1000, 242574);
  plan.TxLowerInc = 0;      // mark: the phase stands still
  plan.TxUpperInc = 16384;  // space: half a cycle per sample
  Samples out(MaxCharacterSamples(settings.TxSamplingFreq));

  // Code 10 (data bits 0 1 0 1 0): the start bit merges with the first data bit, the stop bit stands alone.
  TxOscillator osc{kQuarterCycle};
  // The oscillator starts at a quarter cycle: from phase zero, half-cycle steps would land on zero
  // crossings, so space samples would repeat and read as mark.
  out.resize(SynthesizeCharacter(10, settings, plan, osc, out));
  // 6 bits of 242.574 samples end at 1455.444 -> 1456 samples; the stop bit runs to 363.861 thousandths past
  // the carried remainder of 0.556 -> 364 samples; 1820 in all (6 x 242.574 + 363.861 = 1819.305, rounded
  // up).
  EXPECT_EQ(out.size(), 1820u);
  const std::vector<int> runs = ToneRuns(out);
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[5], 364);
  // Start bit and first data bit form one space run of 485.148 samples, so either rounding is
  // accepted.
  EXPECT_TRUE(runs[0] == 485 || runs[0] == 486) << runs[0];

  // Code 21 (data bits 1 0 1 0 1): every bit but the last stands alone.
  osc.phase = kQuarterCycle;
  Samples out2(MaxCharacterSamples(settings.TxSamplingFreq));
  out2.resize(SynthesizeCharacter(21, settings, plan, osc, out2));
  const std::vector<int> runs2 = ToneRuns(out2);
  ASSERT_EQ(runs2.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(runs2[i] == 242 || runs2[i] == 243) << "bit " << i << ": " << runs2[i];
    if (i > 0) {
      EXPECT_LE(std::abs(runs2[i] - runs2[i - 1]), 1);
    }
  }
  // The last data bit is mark and merges with the stop bit, so the final run takes what the first
  // five runs leave of the 1820 samples.
  EXPECT_EQ(runs2[5], 1820 - (runs2[0] + runs2[1] + runs2[2] + runs2[3] + runs2[4]));
}

TEST(SynthesizeCharacter, FrameLengthsPerModeAndSpeed) {
  const struct {
    int mode;
    int speed;
    double rate;
    double bits;  // frame length in bits
  } cases[] = {
      {kModeBaudot, 45, 11025.0, 7.5}, {kModeBaudot, 50, 11025.0, 7.5},  {kModeBaudot, 48, 48000.0, 7.5},
      {kModeAscii7, 45, 11025.0, 9.0}, {kModeAscii8, 50, 48000.0, 10.0}, {7, 45, 11025.0, 7.5},
  };
  // Frames are start, data and stop bits: 1 + 5 + 1.5 = 7.5 for Baudot, 1 + 7 + 1 = 9 and 1 + 8 +
  // 1 = 10 for ASCII; mode 7 is expected to be framed like Baudot.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " speed " << c.speed << " rate " << c.rate);
    Settings settings;
    settings.Mode = c.mode;
    settings.SpeedCode = c.speed;
    settings.TxSamplingFreq = c.rate;
    const TonePlan plan = PlanFor(settings);
    TxOscillator osc;
    Samples out(MaxCharacterSamples(c.rate));
    const int n = SynthesizeCharacter(0x55, settings, plan, osc, out);
    EXPECT_NEAR(n, c.bits * plan.TxBitLength1000 / 1000.0, 1.0);
    EXPECT_LT(n, static_cast<int>(out.size()));
  }
}

TEST(SynthesizeCharacter, PhaseContinuesAcrossCharactersAndTonesAreMarkAndSpace) {
  Settings settings;
  const TonePlan plan = PlanFor(settings);
  TxOscillator osc;
  Samples first(MaxCharacterSamples(settings.TxSamplingFreq));
  Samples second(first.size());
  first.resize(SynthesizeCharacter(0, settings, plan, osc, first));  // start + five space bits, then stop
  const int phaseAfterFirst = osc.phase;
  ASSERT_NE(phaseAfterFirst, 0);
  // second[0] is the sine at the carried phase plus one space increment, so a sample is taken
  // after the phase moves.
  second.resize(SynthesizeCharacter(31, settings, plan, osc, second));
  // The next character's start bit continues from where the previous stop bit left the phase.
  EXPECT_EQ(second[0], SineTable()[(phaseAfterFirst + plan.TxUpperInc) & kPhaseMask]);

  // Space (the first six bits of code 0) is about 1800 Hz, mark (code 31's data bits) about 1400 Hz.
  const int bit = 242;
  // Six bits of code 0 (6 x 242 samples) must hold over 100 times (20 dB) more power at 1800 Hz
  // than at 1400 Hz.
  EXPECT_GT(PowerAt(first.data(), 6 * bit, 1800, 11025), 100 * PowerAt(first.data(), 6 * bit, 1400, 11025));
  // Skipping the start bit and one more sample leaves code 31's five mark data bits, checked the
  // other way round.
  EXPECT_GT(PowerAt(second.data() + bit + 1, 5 * bit, 1400, 11025),
            100 * PowerAt(second.data() + bit + 1, 5 * bit, 1800, 11025));
}

TEST(SynthesizeCharacter, TooSmallBufferIsNotOverrun) {
  Settings settings;
  const TonePlan plan = PlanFor(settings);
  TxOscillator osc;
  Samples out(110, 0x1234);
  // The count is clipped to the 100 samples the span offers, and the sentinel just past it shows
  // nothing beyond is written.
  EXPECT_EQ(SynthesizeCharacter(5, settings, plan, osc, std::span<int16_t>(out).first(100)), 100);
  EXPECT_EQ(out[100], 0x1234);
}

TEST(SynthesizeLeadInAndFadeOut, LengthsAndShapeAtBothDecimators) {
  for (const int decimator : {1, 4}) {
    SCOPED_TRACE(testing::Message() << "decimator " << decimator);
    const Settings settings = SettingsAt(decimator);
    const TonePlan plan = PlanFor(settings);
    TxOscillator osc;
    Samples leadIn(kLeadInMaxSamples + 10);
    leadIn.resize(SynthesizeLeadIn(settings, plan, osc, leadIn));
    // 4000 samples per decimator step, 4000 at 11025 Hz and 16000 at 48000 Hz, the first 1200 or
    // 4800 of them silence.
    ASSERT_EQ(static_cast<int>(leadIn.size()), decimator * 4000);
    const int silence = decimator * 1200;
    EXPECT_TRUE(std::all_of(leadIn.begin(), leadIn.begin() + silence, [](int16_t s) { return s == 0; }));
    // The phase runs only during the tone: the silence does not advance it.
    EXPECT_EQ(osc.phase,
              static_cast<int>((int64_t{decimator * 4000 - silence} * plan.TxLowerInc) & kPhaseMask));
    // The rise stays under a quarter sine envelope and reaches full level when it ends.
    const int rise = decimator == 1 ? 16 : 64;
    for (int k = 0; k < rise; ++k) {
      // Both rises end at a quarter cycle: 16 x 512 = 64 x 128 = 8192 of 32768, the same quarter
      // sine over more samples.
      const double envelope = 32000.0 * std::sin(2 * std::numbers::pi * k * (512 / decimator) / 32768.0);
      EXPECT_LE(std::abs(leadIn[silence + k]), envelope + 1.0) << k;
    }
    const int16_t peak = *std::max_element(leadIn.begin() + silence + rise, leadIn.end());
    EXPECT_GE(peak, 31000);

    // The fade-out does not scale with the decimator.
    Samples fadeOut(kFadeOutSamples + 10);
    fadeOut.resize(SynthesizeFadeOut(plan, osc, fadeOut));
    // 314 samples at either rate: full level within the first 250, then 64 samples under a falling
    // cosine.
    ASSERT_EQ(fadeOut.size(), 314u);
    EXPECT_GE(*std::max_element(fadeOut.begin(), fadeOut.begin() + 250), 31000);
    for (int k = 0; k < 64; ++k) {
      const double envelope = 32000.0 * std::cos(2 * std::numbers::pi * 128 * k / 32768.0);
      EXPECT_LE(std::abs(fadeOut[250 + k]), envelope + 1.0) << k;
    }
    // At k = 63 the envelope is 32000 cos(2 pi 8064 / 32768), about 785, so the last sample is
    // near silence.
    EXPECT_LE(std::abs(fadeOut.back()), 800);
  }
}

// A whole transmission's samples, written into a buffer prefilled with `fill` so that a sample the synthesis
// counts but does not write shows up.
Samples Transmission(int16_t fill) {
  Settings settings;
  const TonePlan plan = PlanFor(settings);
  TxOscillator osc;
  // Room for the lead-in, up to 20 characters and the fade-out; eight characters are written and
  // the rest trimmed.
  Samples all(kLeadInMaxSamples + 20 * MaxCharacterSamples(settings.TxSamplingFreq) + kFadeOutSamples, fill);
  std::span<int16_t> rest(all);
  auto advance = [&](int n) { rest = rest.subspan(n); };
  advance(SynthesizeLeadIn(settings, plan, osc, rest));
  for (int code : {31, 31, 3, 25, 4, 27, 23, 19})
    advance(SynthesizeCharacter(code, settings, plan, osc, rest));
  advance(SynthesizeFadeOut(plan, osc, rest));
  all.resize(all.size() - rest.size());
  return all;
}

TEST(Synthesis, OutputIsIdenticalRunToRun) {
  // 0x5555 and -0x5556 are bitwise complements as 16-bit values, so any sample counted but not
  // written differs between the two runs.
  const Samples a = Transmission(0x5555);
  const Samples b = Transmission(-0x5556);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b);
}

// --- DTMF
// -----------------------------------------------------------------------------------------------------

struct DtmfExpect {
  int entry;
  int low;
  int high;
};

// The four low-group and four high-group frequencies, searched for the two strongest tones of each
// symbol.
constexpr int kDtmfFrequencies[] = {697, 770, 852, 941, 1209, 1336, 1477, 1633};

TEST(SynthDtmfSymbol, EverySymbolCarriesItsTonePair) {
  const DtmfExpect symbols[] = {
      {'1', 697, 1209}, {'2', 697, 1336}, {'3', 697, 1477}, {'A', 697, 1633}, {'4', 770, 1209},
      {'5', 770, 1336}, {'6', 770, 1477}, {'B', 770, 1633}, {'7', 852, 1209}, {'8', 852, 1336},
      {'9', 852, 1477}, {'C', 852, 1633}, {'*', 941, 1209}, {'0', 941, 1336}, {'#', 941, 1477},
      {'D', 941, 1633}, {'a', 697, 1633}, {'d', 941, 1633}, {'O', 941, 1336}, {'o', 941, 1336},
  };
  for (const int decimator : {1, 4}) {
    const Settings settings = SettingsAt(decimator);
    const int tone = DtmfToneSamples(settings);
    // 772 / 11025 and 3362 / 48000 are both about 70 ms of tone.
    EXPECT_EQ(tone, decimator == 1 ? 772 : 3362);
    for (const DtmfExpect& s : symbols) {
      SCOPED_TRACE(testing::Message()
                   << "decimator " << decimator << " symbol " << static_cast<char>(s.entry));
      Samples out(kDtmfSymbolMaxSamples);
      out.resize(SynthDtmfSymbol(s.entry, settings, out));
      std::vector<std::pair<double, int>> powers;
      for (int f : kDtmfFrequencies)
        powers.push_back({PowerAt(out.data(), tone, f, settings.TxSamplingFreq), f});
      std::sort(powers.rbegin(), powers.rend());
      const int strongest = powers[0].second, second = powers[1].second;
      EXPECT_EQ(std::min(strongest, second), s.low);
      EXPECT_EQ(std::max(strongest, second), s.high);
      // The weaker tone must beat every other frequency 50 times (about 17 dB), so no third tone
      // leaks in.
      EXPECT_GT(powers[1].first, 50 * powers[2].first);
      // The high group is the stronger one (about 3 dB).
      EXPECT_EQ(strongest, s.high);
    }
  }
}

TEST(SynthDtmfSymbol, ToneTailAndGapLengths) {
  for (const int decimator : {1, 4}) {
    SCOPED_TRACE(testing::Message() << "decimator " << decimator);
    const Settings settings = SettingsAt(decimator);
    const int tone = decimator == 1 ? 772 : 3362;
    Samples out(kDtmfSymbolMaxSamples);
    out.resize(SynthDtmfSymbol('5', settings, out));
    // A symbol is tone, a short tail finishing the wave, then a silent gap as long as the tone;
    // tail is what remains after both.
    const int tail = static_cast<int>(out.size()) - 2 * tone;
    // One 1336 Hz period rounded up: 9 samples at 11025 Hz and 36 at 48000 Hz, so the tail may
    // reach 18 or 72 samples.
    const int highPeriod = static_cast<int>(settings.TxSamplingFreq / 1336) + 1;
    EXPECT_GE(tail, 1);
    EXPECT_LE(tail, 2 * highPeriod);
    EXPECT_TRUE(std::all_of(out.end() - tone, out.end(), [](int16_t s) { return s == 0; }));
    // The tail ends on a negative sample, and the wave's next sample (phases run on) would be non-negative:
    // the tone stops just before a rising zero crossing.
    const int last = tone + tail - 1;
    EXPECT_LT(out[last], 0);
    const int n = last + 2;  // samples are taken after the phases advance: sample i uses phase (i + 1) x inc
    const int lowInc = PhaseIncrement(770, settings.TxSamplingFreq);
    const int highInc = PhaseIncrement(1336, settings.TxSamplingFreq);
    // Recomputes the sample that would come next, with the low tone at 0.3536 and the high at 0.5,
    // rounded to nearest.
    const double next = std::floor(0.3536 * SineTable()[(int64_t{n} * lowInc) & kPhaseMask] +
                                   0.5 * SineTable()[(int64_t{n} * highInc) & kPhaseMask] + 0.5);
    EXPECT_GE(next, 0);
  }
}

TEST(SynthDtmfSymbol, PauseAndShortGapAreSilence) {
  const struct {
    int entry;
    int samples1;
    int samples4;
  } cases[] = {
      {'.', 2005, 8730}, {' ', 110, 480}, {'X', 110, 480}, {0x0D, 110, 480}, {-1, 110, 480}, {-3, 110, 480},
  };
  for (const auto& c : cases) {
    for (const int decimator : {1, 4}) {
      SCOPED_TRACE(testing::Message() << "entry " << c.entry << " decimator " << decimator);
      // Prefilling with 77 proves the zeros are really written.
      Samples out(kDtmfSymbolMaxSamples, 77);
      const int n = SynthDtmfSymbol(c.entry, SettingsAt(decimator), out);
      // A pause ('.') lasts 2005 or 8730 samples, about 182 ms; every other entry, unknown,
      // control and negative ones included, gives a 10 ms gap of 110 or 480 samples.
      EXPECT_EQ(n, decimator == 1 ? c.samples1 : c.samples4);
      EXPECT_TRUE(std::all_of(out.begin(), out.begin() + n, [](int16_t s) { return s == 0; }));
    }
  }
}

// --- Decoding by peer programs
// --------------------------------------------------------------------------------

class PeerDecodeTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("velmora-synth-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static bool HaveProgram(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
  }

  // A 16-bit mono PCM WAV file.
  std::string WriteWav(const Samples& samples, int rateHz) {
    const std::string path = (dir_ / "signal.wav").string();
    std::ofstream file(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    file.write("RIFF", 4);
    u32(36 + dataBytes);
    file.write("WAVEfmt ", 8);
    // fmt chunk: size 16, PCM format 1, one channel, the rate, two bytes per sample as byte rate
    // and block alignment, 16 bits; the RIFF size counts the 36 header bytes after it plus the
    // data.
    u32(16), u16(1), u16(1), u32(rateHz), u32(rateHz * 2), u16(2), u16(16);
    file.write("data", 4);
    u32(dataBytes);
    file.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
    return path;
  }

  static std::string Run(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return output;
    std::array<char, 256> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get())) output.append(buffer.data(), n);
    return output;
  }

  std::filesystem::path dir_;
};

// Baudot text with the shift insertion the transmitter applies: a shift code whenever the class changes, and
// after a space the next character always gets one.
std::vector<int> BaudotCodes(const std::string& text, const Settings& settings) {
  std::vector<int> codes = {kCodeLtrs, kCodeLtrs};
  TxShift shift = TxShift::Letters;
  for (const char c : text) {
    const int byte = static_cast<uint8_t>(c);
    const TxShift wanted = TxShiftClassOf(byte, settings.TtyAlphabet);
    if (wanted != shift) codes.push_back(wanted == TxShift::Letters ? kCodeLtrs : kCodeFigs);
    // A space leaves the shift Unset, equal to neither class, so the next character always gets a
    // shift code.
    shift = c == ' ' ? TxShift::Unset : wanted;
    codes.push_back(TxCodeFor(byte, settings));
  }
  codes.insert(codes.end(), {kCodeLtrs, kCodeLtrs, kCodeLtrs});
  return codes;
}

TEST_F(PeerDecodeTest, MinimodemReadsOurBaudotAndAscii) {
  if (!HaveProgram("minimodem")) GTEST_SKIP() << "minimodem is not installed";
  const struct {
    int mode;
    int speed;
    const char* rate;
    const char* options;
    std::string text;
  } cases[] = {
      {kModeBaudot, 45, "45.45", "--baudot --stopbits 1.5", "RYRY CQ CQ DE VELMORA 73 K"},
      {kModeBaudot, 50, "50", "--baudot --stopbits 1.5", "THE QUICK BROWN FOX 1234567890"},
      {kModeAscii8, 50, "50", "--ascii --stopbits 1", "Hello, world! 8N1 @ 50 Bd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Settings settings;
    settings.Mode = c.mode;
    settings.SpeedCode = c.speed;
    const TonePlan plan = PlanFor(settings);
    TxOscillator osc;
    // Twice the text length plus ten leaves room for a shift code per character and the LTRS
    // padding.
    Samples all(kLeadInMaxSamples + (c.text.size() * 2 + 10) * MaxCharacterSamples(settings.TxSamplingFreq) +
                kFadeOutSamples);
    std::span<int16_t> rest(all);
    rest = rest.subspan(SynthesizeLeadIn(settings, plan, osc, rest));
    std::vector<int> codes;
    if (c.mode == kModeBaudot) {
      codes = BaudotCodes(c.text, settings);
    } else {
      codes.assign(c.text.begin(), c.text.end());
    }
    for (const int code : codes) rest = rest.subspan(SynthesizeCharacter(code, settings, plan, osc, rest));
    rest = rest.subspan(SynthesizeFadeOut(plan, osc, rest));
    all.resize(all.size() - rest.size());
    const std::string wav = WriteWav(all, 11025);
    // minimodem gets mark 1400 Hz and space 1800 Hz; its output need only contain the text.
    const std::string decoded = Run(std::string("minimodem --rx -q ") + c.options + " -M 1400 -S 1800 -f " +
                                    wav + " " + c.rate + " 2>/dev/null");
    EXPECT_NE(decoded.find(c.text), std::string::npos) << decoded;
  }
}

TEST_F(PeerDecodeTest, MultimonReadsOurDtmfDigits) {
  if (!HaveProgram("multimon-ng") || !HaveProgram("sox"))
    GTEST_SKIP() << "multimon-ng or sox is not installed";
  const std::string digits = "0123456789ABCD*#";
  for (const int decimator : {1, 4}) {
    SCOPED_TRACE(testing::Message() << "decimator " << decimator);
    const Settings settings = SettingsAt(decimator);
    Samples all(digits.size() * kDtmfSymbolMaxSamples + 2 * kDtmfSymbolMaxSamples);
    std::span<int16_t> rest(all);
    rest = rest.subspan(SynthDtmfSymbol('.', settings, rest));
    for (const char d : digits) rest = rest.subspan(SynthDtmfSymbol(d, settings, rest));
    rest = rest.subspan(SynthDtmfSymbol('.', settings, rest));
    all.resize(all.size() - rest.size());
    const std::string wav = WriteWav(all, static_cast<int>(settings.TxSamplingFreq));
    const std::string raw = (dir_ / "signal.raw").string();
    // sox converts the WAV to raw signed 16-bit mono at 22050 Hz, and multimon-ng runs only if
    // that succeeds.
    const std::string output =
        Run("sox " + wav + " -t raw -r 22050 -e signed -b 16 -c 1 " + raw +
            " 2>/dev/null && multimon-ng -q -c -a DTMF -t raw " + raw + " 2>/dev/null");
    std::string heard;
    // The digit follows the six-character "DTMF: " prefix; heard must equal digits exactly, so a
    // lost or repeated digit fails.
    for (size_t pos = output.find("DTMF: "); pos != std::string::npos; pos = output.find("DTMF: ", pos + 1)) {
      heard += output[pos + 6];
    }
    EXPECT_EQ(heard, digits) << output;
  }
}

}  // namespace
}  // namespace velmora
