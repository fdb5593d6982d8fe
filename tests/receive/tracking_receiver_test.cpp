// The tracking receiver: exact decoding of clean signals in every variant, also off tune and off clock and in
// bursts without lead-in; nothing printed on noise or other sounds; carrier status; latency; the user's
// squelch. Its pieces (front end, correlators, transform, tone finder) are checked against naive references.
#include "receive/tracking_receiver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "receive/fsk_test_signal.h"

namespace velmora {
namespace {

using testing_support::FskTestSignal;

struct CodeLog : RxCodeSink {
  void PutRxCode(int code) override { codes.push_back(code); }
  std::vector<int> codes;
};

constexpr double kDefaultSquelchLevel = 0.0014172;  // threshold 10

TrackingReceiver MakeReceiver(double rateHz, double baud, int dataBits) {
  TrackingReceiver receiver;
  receiver.Configure(rateHz, 1400.0, 1800.0, baud, dataBits);
  receiver.SetSquelch(true, kDefaultSquelchLevel);
  return receiver;
}

// Feeds the samples and half a second of silence, so that the last stop bit is judged.
std::vector<int> Decode(TrackingReceiver& receiver, const std::vector<int16_t>& samples, double rateHz) {
  CodeLog log;
  for (int16_t x : samples) receiver.ProcessSample(x, log);
  for (int i = 0; i < rateHz / 2; ++i) receiver.ProcessSample(0, log);
  return log.codes;
}

// Every code of the frame once, in a scrambled order, then again: 2 x 2^n codes at most 64.
std::vector<int> TestCodes(int dataBits) {
  std::vector<int> codes;
  const int count = std::min(1 << dataBits, 32);
  std::mt19937 random(dataBits);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < count; ++i) codes.push_back(static_cast<int>(random() % (1u << dataBits)));
  }
  return codes;
}

std::vector<int16_t> WithNoise(std::vector<int16_t> samples, double sigma, uint32_t seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gauss(0.0, sigma);
  for (int16_t& x : samples)
    x = static_cast<int16_t>(std::clamp(std::floor(x + gauss(random) + 0.5), -32768.0, 32767.0));
  return samples;
}

// ---- Front end, correlators, transform ------------------------------------------------------------------

TEST(BasebandDecimatorTest, EqualsMixingThenFilteringThenKeepingEveryEighth) {
  BasebandDecimator front;
  const double rate = 11025.0, centre = 1600.0;
  front.Configure(rate, centre);
  std::mt19937 random(3);
  std::vector<double> x(400);
  for (double& v : x) v = static_cast<int>(random() % 20001) - 10000;
  std::vector<std::complex<double>> got;
  for (double v : x) {
    std::complex<double> out;
    if (front.Push(v, out)) got.push_back(out);
  }
  ASSERT_EQ(got.size(), x.size() / 8);
  for (size_t m = 0; m < got.size(); ++m) {
    const int n = static_cast<int>(8 * m + 7);
    std::complex<double> expected;
    for (int k = 0; k < BasebandDecimator::kTaps && k <= n; ++k) {
      expected +=
          front.LowPass()[k] * x[n - k] * std::polar(1.0, -2 * std::numbers::pi * centre * (n - k) / rate);
    }
    // The oscillator comes from the 15-bit shared table: agreement to about 1e-4 of the signal.
    EXPECT_NEAR(got[m].real(), expected.real(), 2.0) << m;
    EXPECT_NEAR(got[m].imag(), expected.imag(), 2.0) << m;
  }
}

TEST(BasebandDecimatorTest, PassesTheTonesAndStopsWhatWouldFoldOntoThem) {
  BasebandDecimator front;
  front.Configure(11025.0, 1600.0);
  const auto response = [&](double hz) {
    std::complex<double> sum;
    for (int k = 0; k < BasebandDecimator::kTaps; ++k)
      sum += front.LowPass()[k] * std::polar(1.0, -2 * std::numbers::pi * hz * k / 11025.0);
    return 20 * std::log10(std::abs(sum));
  };
  for (double hz : {0.0, 100.0, 200.0, 300.0, 400.0}) EXPECT_NEAR(response(hz), 0.0, 0.1) << hz;
  for (double hz = 978.0; hz < 5512.0; hz += 7.0) EXPECT_LT(response(hz), -50.0) << hz;
}

TEST(ToneCorrelatorTest, SumsEqualDirectSumsAlsoBetweenSamplesAfterRetuningAndAcrossTheWrap) {
  BasebandHistory history;
  ToneCorrelator filter;
  const double rate = 1378.125, hz = -213.0;
  filter.Tune(hz, rate);
  std::mt19937 random(5);
  std::vector<std::complex<double>> b;
  const auto direct = [&](double tuneHz, int64_t base, double from, double to) {
    // The weights of the linear interpolation of the running sum at fractional ends.
    std::complex<double> sum;
    for (int64_t i = static_cast<int64_t>(std::floor(from)); i <= static_cast<int64_t>(std::ceil(to)); ++i) {
      const double w = std::clamp(to - (i - 1), 0.0, 1.0) - std::clamp(from - (i - 1), 0.0, 1.0);
      if (w != 0.0) sum += w * b[i] * std::polar(1.0, -2 * std::numbers::pi * tuneHz * (i - base) / rate);
    }
    return sum;
  };
  for (int i = 0; i < 5000; ++i) {
    b.emplace_back(static_cast<int>(random() % 2001) - 1000, static_cast<int>(random() % 2001) - 1000);
    history.Push(b.back());
    filter.Push(b.back());
  }
  // The oscillator phase starts at 0 with the first sample; a stretch's sum only depends on the phase
  // difference, so compare magnitudes and the turn between two stretches.
  for (double from : {4000.0, 4200.25, 4711.5}) {
    const double to = from + 30.3;
    // The oscillator comes from the 15-bit shared table: agreement to about 1e-4.
    EXPECT_NEAR(std::abs(filter.Sum(from, to)), std::abs(direct(hz, 0, from, to)),
                1e-3 * std::abs(direct(hz, 0, from, to)));
    EXPECT_NEAR(
        history.Energy(from, to),
        [&] {
          double e = 0.0;
          for (int64_t i = static_cast<int64_t>(std::floor(from)); i <= static_cast<int64_t>(std::ceil(to));
               ++i) {
            const double w = std::clamp(to - (i - 1), 0.0, 1.0) - std::clamp(from - (i - 1), 0.0, 1.0);
            e += w * std::norm(b[i]);
          }
          return e;
        }(),
        1e-6);
  }
  filter.Tune(150.0, rate);
  filter.Recompute(history, 4000);
  const std::complex<double> got = filter.Sum(4100.5, 4131.0);
  const std::complex<double> expected = direct(150.0, 4000, 4100.5, 4131.0);
  EXPECT_NEAR(std::abs(got - expected), 0.0, 1e-3 * std::abs(expected));
}

TEST(ComplexFftTest, EqualsTheDefinition) {
  ComplexFft fft;
  std::array<std::complex<double>, ComplexFft::kSize> x;
  std::mt19937 random(11);
  for (auto& v : x) v = {static_cast<double>(random() % 1000), static_cast<double>(random() % 1000)};
  const auto input = x;
  fft.Transform(x);
  for (int k = 0; k < ComplexFft::kSize; k += 17) {
    std::complex<long double> sum;
    for (int t = 0; t < ComplexFft::kSize; ++t)
      sum += std::complex<long double>(input[t]) *
             std::polar(1.0L, -2 * std::numbers::pi_v<long double> * k * t / ComplexFft::kSize);
    EXPECT_NEAR(x[k].real(), static_cast<double>(sum.real()), 1e-7 * std::abs(sum)) << k;
    EXPECT_NEAR(x[k].imag(), static_cast<double>(sum.imag()), 1e-7 * std::abs(sum)) << k;
  }
}

// ---- Decoding -------------------------------------------------------------------------------------------

struct VariantCase {
  int dataBits;
  double baud;
  double rateHz;
};

TEST(TrackingReceiverTest, CleanSignalsOfEveryVariantDecodeExactly) {
  for (int bits : {5, 7, 8}) {
    for (double baud : {45.45, 47.6, 50.0}) {
      for (double rate : {11025.0, 12000.0}) {
        SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(baud) + " baud, " +
                     std::to_string(rate));
        FskTestSignal signal(rate, baud, 8000.0);
        signal.MarkIdle(static_cast<int>(rate / 4));
        const std::vector<int> codes = TestCodes(bits);
        for (int code : codes) signal.Character(code, bits);
        signal.MarkIdle(static_cast<int>(rate / 4));
        TrackingReceiver receiver = MakeReceiver(rate, baud, bits);
        const std::vector<int> got = Decode(receiver, signal.samples, rate);
        EXPECT_EQ(got, codes);
        if (got != codes) {
          for (size_t i = 0; i < std::max(got.size(), codes.size()); ++i)
            printf("%zu: %d %d\n", i, i < got.size() ? got[i] : -1, i < codes.size() ? codes[i] : -1);
        }
      }
    }
  }
}

struct OffsetCase {
  const char* name;
  double toneOffsetHz;
  double clockError;  // the sender's clock runs fast by this fraction
};

TEST(TrackingReceiverTest, TonesOffTuneAndClocksOffSpeedAreFoundAndDecodeExactly) {
  const OffsetCase cases[] = {
      {"60 Hz low", -60.0, 0.0}, {"60 Hz high", 60.0, 0.0},           {"2% fast", 0.0, 0.02},
      {"2% slow", 0.0, -0.02},   {"40 Hz high, 1% fast", 40.0, 0.01},
  };
  const double rate = 11025.0;
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(c.name);
    FskTestSignal signal(rate / (1 + c.clockError), 45.45, 8000.0, c.toneOffsetHz);
    signal.MarkIdle(static_cast<int>(rate / 4));
    std::vector<int> codes;
    for (int round = 0; round < 3; ++round) {
      for (int code : TestCodes(5)) codes.push_back(code);
    }
    for (int code : codes) signal.Character(code, 5);
    signal.MarkIdle(static_cast<int>(rate / 10));
    TrackingReceiver receiver = MakeReceiver(rate, 45.45, 5);
    CodeLog log;
    for (int16_t x : signal.samples) receiver.ProcessSample(x, log);
    const CarrierStatus status = receiver.Status();
    EXPECT_TRUE(status.present);
    // The tones a clock error moves (by 1600 e Hz at the centre) and the offset.
    EXPECT_NEAR(status.toneOffsetHz, c.toneOffsetHz + 1600.0 * c.clockError, 3.0);
    EXPECT_NEAR(status.baud, 45.45 * (1 + c.clockError), 0.2);
    for (int i = 0; i < rate / 2; ++i) receiver.ProcessSample(0, log);
    EXPECT_EQ(log.codes, codes);
  }
}

TEST(TrackingReceiverTest, ABurstWithoutLeadInAfterSilenceKeepsItsFirstCharacter) {
  const double rate = 11025.0;
  for (int bits : {5, 7, 8}) {
    for (double offset : {0.0, 50.0}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(offset) + " Hz");
      FskTestSignal signal(rate, 45.45, 8000.0, offset);
      signal.Silence(static_cast<int>(rate));
      const std::vector<int> codes = {3, 25, 14, 9};  // A B C D in Baudot; any codes in ASCII
      for (int code : codes) signal.Character(code, bits);
      signal.Silence(static_cast<int>(rate));
      TrackingReceiver receiver = MakeReceiver(rate, 45.45, bits);
      EXPECT_EQ(Decode(receiver, signal.samples, rate), codes);
    }
  }
}

// ---- Carrier detect ---------------------------------------------------------------------------------------

TEST(TrackingReceiverTest, AMinuteOfWhiteNoiseAtAnyLevelPrintsNothing) {
  const double rate = 11025.0;
  const std::vector<int16_t> silence(static_cast<size_t>(rate * 60), 0);
  for (double dbfs : {-18.0, -50.0}) {
    SCOPED_TRACE(dbfs);
    TrackingReceiver receiver = MakeReceiver(rate, 45.45, 5);
    receiver.SetSquelch(false, 0.0);  // the level gate plays no part
    CodeLog log;
    bool carrier = false;
    const std::vector<int16_t> noise = WithNoise(silence, 32768.0 * std::pow(10.0, dbfs / 20), 17);
    for (int16_t x : noise) {
      receiver.ProcessSample(x, log);
      carrier = carrier || receiver.Status().present;
    }
    EXPECT_TRUE(log.codes.empty());
    EXPECT_FALSE(carrier);
  }
}

// Sounds that are no teletype signal, 30 s each at 11025 Hz (speech: the command-line tests use espeak-ng).
std::vector<int16_t> Sound(const std::string& name) {
  const int n = 11025 * 30;
  std::vector<double> x(n, 0.0);
  std::mt19937 random(23);
  const double tau = 2 * std::numbers::pi;
  if (name == "hum") {
    // 50 Hz mains buzz: odd harmonics to 3 kHz, one of them on each tone (1350, 1450, 1750, 1850 Hz).
    for (int t = 0; t < n; ++t) {
      for (int h = 1; h * 50 < 3000; h += 2) x[t] += 8000.0 / h * std::sin(tau * 50 * h * t / 11025.0);
    }
  } else if (name == "clicks") {
    // Impulses at random moments, 50..300 ms apart, with a little noise.
    std::normal_distribution<double> gauss(0.0, 30.0);
    for (int t = 0; t < n; ++t) x[t] = gauss(random);
    for (int t = 0; t < n; t += 550 + static_cast<int>(random() % 2750))
      x[t] = (random() % 2 ? 1 : -1) * 20000.0;
  } else if (name == "music") {
    // Notes of a pentatonic scale around the tones, 120..400 ms each, with two harmonics and a decay; now and
    // then two at once.
    const double scale[] = {1046.5, 1174.7, 1318.5, 1568.0, 1760.0, 2093.0, 1396.9, 1864.7};
    for (int t = 0; t < n;) {
      const int length = 1323 + static_cast<int>(random() % 3087);
      const double f = scale[random() % 8], g = random() % 3 == 0 ? scale[random() % 8] : 0.0;
      for (int i = 0; i < length && t + i < n; ++i) {
        const double envelope = 6000.0 * std::exp(-3.0 * i / length) * std::min(1.0, i / 50.0);
        for (int h = 1; h <= 3; ++h) {
          x[t + i] += envelope / h * std::sin(tau * f * h * i / 11025.0);
          if (g > 0) x[t + i] += envelope / h * std::sin(tau * g * h * i / 11025.0);
        }
      }
      t += length;
    }
  } else if (name == "slow two-tone") {
    // The two tones alternating once a second, like a beacon (or two notes of a melody).
    double phase = 0.0;
    for (int t = 0; t < n; ++t) {
      phase += tau * ((t / 11025) % 2 ? 1400.0 : 1800.0) / 11025.0;
      x[t] = 8000.0 * std::sin(phase);
    }
  }
  std::vector<int16_t> samples(n);
  for (int t = 0; t < n; ++t)
    samples[t] = static_cast<int16_t>(std::clamp(std::floor(x[t] + 0.5), -32768.0, 32767.0));
  return samples;
}

TEST(TrackingReceiverTest, SoundsThatAreNoTeletypeSignalPrintNothing) {
  for (const char* name : {"hum", "clicks", "music", "slow two-tone"}) {
    SCOPED_TRACE(name);
    TrackingReceiver receiver = MakeReceiver(11025.0, 45.45, 5);
    receiver.SetSquelch(false, 0.0);
    CodeLog log;
    bool carrier = false;
    for (int16_t x : Sound(name)) {
      receiver.ProcessSample(x, log);
      carrier = carrier || receiver.Status().present;
    }
    EXPECT_TRUE(log.codes.empty());
    EXPECT_FALSE(carrier);
  }
}

// ---- Timing and level -------------------------------------------------------------------------------------

TEST(TrackingReceiverTest, EachCharacterComesWithinOneCharacterTimeOfItsStopBit) {
  const double rate = 11025.0, baud = 45.45;
  FskTestSignal signal(rate, baud, 8000.0);
  signal.Silence(5000);
  std::vector<size_t> stopEnds;
  const std::vector<int> codes = TestCodes(5);
  for (int code : codes) {
    signal.Character(code, 5);
    stopEnds.push_back(signal.samples.size());
  }
  signal.Silence(static_cast<int>(rate));
  TrackingReceiver receiver = MakeReceiver(rate, baud, 5);
  CodeLog log;
  std::vector<size_t> arrivals;
  for (size_t i = 0; i < signal.samples.size(); ++i) {
    receiver.ProcessSample(signal.samples[i], log);
    while (arrivals.size() < log.codes.size()) arrivals.push_back(i);
  }
  ASSERT_EQ(log.codes, codes);
  const double characterTime = 7.5 * rate / baud;
  for (size_t k = 0; k < codes.size(); ++k) EXPECT_LE(arrivals[k] - stopEnds[k], characterTime) << k;
}

TEST(TrackingReceiverTest, TheSquelchHoldsBackCharactersBelowItsLevel) {
  const double rate = 11025.0;
  FskTestSignal signal(rate, 45.45, 40.0);  // a tone of 40 units peak
  signal.MarkIdle(3000);
  const std::vector<int> codes = TestCodes(5);
  for (int code : codes) signal.Character(code, 5);
  struct Case {
    bool isSquelch;
    int threshold;
    bool printed;
  };
  // 40 x 16000 x 6 x 2^-30 = 0.0036: above the level at threshold 10 (0.0014), below it at 30 (0.0071).
  for (const Case c : {Case{true, 10, true}, Case{true, 30, false}, Case{false, 99, true}}) {
    TrackingReceiver receiver = MakeReceiver(rate, 45.45, 5);
    receiver.SetSquelch(c.isSquelch, 2.0 * std::exp(-0.08058017727639001 * (100 - c.threshold)));
    EXPECT_EQ(Decode(receiver, signal.samples, rate), c.printed ? codes : std::vector<int>{}) << c.threshold;
  }
}

}  // namespace
}  // namespace velmora
