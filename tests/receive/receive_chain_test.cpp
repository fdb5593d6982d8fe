#include "receive/receive_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/text_model.h"
#include "receive/fsk_test_signal.h"

namespace velmora {
namespace {

class RecordingWindow : public MainWindowPort {
 public:
  void PostMessage(int message) override { posted.push_back(message); }
  std::vector<int> posted;
};

// Everything the chain is wired to, owned the way the application owns it.
class ChainFixture : public ::testing::Test {
 protected:
  void Start(double samplingFreq = 11025.0, int decimator = 1) {
    settings.SamplingFreq = settings.TxSamplingFreq = samplingFreq;
    settings.Decimator = decimator;
    chain.Initialise();
    chain.ApplySpeed();
    chain.ComputeToneConstants();
    chain.ApplyMode();
  }

  // As the engine's entries do: the normalised code into the settings, then the chain follows.
  void SetMode(int code) {
    settings.Mode = NormalisedMode(code);
    chain.ApplyMode();
  }
  void SetSpeed(int code) {
    settings.SpeedCode = NormalisedSpeed(code);
    chain.ApplySpeed();
  }

  // Feeds samples in blocks of 2048 (the last one padded with silence), then two silent blocks.
  void Feed(std::vector<int16_t> samples) {
    samples.resize((samples.size() / 2048 + 3) * 2048, 0);
    for (size_t i = 0; i < samples.size(); i += 2048) chain.ProcessReceiveBlock(&samples[i], true);
  }

  Settings settings;
  TonePlan plan;
  RunState run;
  ShiftState shift;
  OscRing osc;
  RecordingWindow window;
  ReceivedText pane;
  RxSink sink{settings, shift, pane};
  ReceiveChain chain{settings, plan, run, shift, sink, osc, window};
};

TEST_F(ChainFixture, TonePlanAtTheNominalRates) {
  struct Case {
    double samplingFreq;
    int decimator;
    int shiftInc, lowerInc, upperInc, lowerBin, upperBin;
  };
  const Case cases[] = {
      {11025.0, 1, 1189, 4161, 5349, 260, 334},
      {48000.0, 4, 1092, 3823, 4915, 239, 307},  // EffectiveRate 12000
  };
  for (const Case& c : cases) {
    Start(c.samplingFreq, c.decimator);
    EXPECT_EQ(plan.RxShiftInc, c.shiftInc) << c.samplingFreq;
    EXPECT_EQ(plan.RxLowerInc, c.lowerInc) << c.samplingFreq;
    EXPECT_EQ(plan.RxUpperInc, c.upperInc) << c.samplingFreq;
    EXPECT_EQ(plan.LowerBin, c.lowerBin) << c.samplingFreq;
    EXPECT_EQ(plan.UpperBin, c.upperBin) << c.samplingFreq;
  }
  // The transmit pair follows TxSamplingFreq, not the decimated receive rate.
  EXPECT_EQ(plan.TxLowerInc, PhaseIncrement(1600.0, 48000.0) - PhaseIncrement(400.0, 48000.0) / 2);
}

TEST_F(ChainFixture, DefaultsHoldUntilTheRatesAreApplied) {
  EXPECT_EQ(plan.RxLowerInc, 4161);
  EXPECT_EQ(plan.RxUpperInc, 5350);
  EXPECT_EQ(plan.LowerBin, 260);
  EXPECT_EQ(plan.UpperBin, 334);
  EXPECT_EQ(plan.TxUpperInc, 5350);
}

TEST_F(ChainFixture, DtmfCollapsesTheTonesToTheirMidpointAndBaudotRestoresThem) {
  Start();
  SetMode(kModeDtmf);
  EXPECT_EQ(settings.Mode, kModeDtmf);
  EXPECT_EQ(plan.RxLowerInc, 4755);
  EXPECT_EQ(plan.RxUpperInc, 4755);
  EXPECT_EQ(plan.LowerBin, 297);
  EXPECT_EQ(plan.UpperBin, 297);
  EXPECT_EQ(plan.TxLowerInc, 4755);
  EXPECT_EQ(plan.TxUpperInc, 4755);

  SetMode(kModeBaudot);
  EXPECT_EQ(plan.RxLowerInc, 4161);
  EXPECT_EQ(plan.RxUpperInc, 5349);
  EXPECT_EQ(plan.LowerBin, 260);
  EXPECT_EQ(plan.UpperBin, 334);
  EXPECT_EQ(plan.TxLowerInc, 4161);
  EXPECT_EQ(plan.TxUpperInc, 5349);
}

// The mode and speed texts of the status bar are the engine's (EngineStatus, tests/app/engine_test.cpp).
TEST_F(ChainFixture, ModeCodes) {
  Start();
  struct Case {
    int code;
    int mode;
    int dataBits;
  };
  const Case cases[] = {{0, 0, 5}, {2, 2, 7}, {4, 4, 8}, {11, 11, 8}, {7, 0, 5}, {-1, 0, 5}, {3, 0, 5}};
  for (const Case& c : cases) {
    run.DrawHold = 5;
    run.SpectrumGeometryDirty = false;
    SetMode(kModeAscii8);  // DTMF keeps the data bits it had
    SetMode(c.code);
    EXPECT_EQ(settings.Mode, c.mode) << c.code;
    EXPECT_EQ(chain.demodulator().DataBits(), c.dataBits) << c.code;
    EXPECT_EQ(chain.DcdText(), " ") << c.code;
    EXPECT_EQ(run.DrawHold, 0) << c.code;
    EXPECT_TRUE(run.SpectrumGeometryDirty) << c.code;
  }
}

TEST_F(ChainFixture, SpeedCodesSetTheDemodulatorAndTheBitLength) {
  struct Case {
    double rate;
    int code;
    int stored;
    double baud;
    int64_t bitLength1000;
    const char* panel1;
  };
  const Case cases[] = {
      {11025.0, 45, 45, 45.45, 242574, "45.45 Baud"}, {11025.0, 48, 48, 47.6, 231618, "47.6 Baud"},
      {11025.0, 50, 50, 50.0, 220500, "50 Baud"},     {11025.0, 75, 45, 45.45, 242574, "45.45 Baud"},
      {11025.0, 0, 45, 45.45, 242574, "45.45 Baud"},  {48000.0, 45, 45, 45.45, 1056106, "45.45 Baud"},
      {48000.0, 48, 48, 47.6, 1008403, "47.6 Baud"},  {48000.0, 50, 50, 50.0, 960000, "50 Baud"},
  };
  for (const Case& c : cases) {
    Start(c.rate, c.rate == 48000.0 ? 4 : 1);
    SetSpeed(c.code);
    EXPECT_EQ(chain.DcdText(), " ") << c.code;  // the carrier panel is blanked with every speed change
    EXPECT_EQ(settings.SpeedCode, c.stored) << c.code;
    EXPECT_EQ(plan.TxBitLength1000, c.bitLength1000) << c.code;
    EXPECT_NEAR(chain.demodulator().SamplesPerSlot(), plan.EffectiveRate / c.baud / 22.0, 0.01) << c.code;
  }
}

TEST_F(ChainFixture, RepaintIsRequestedUnlessABacklogWaitsOrWhenForced) {
  Start();
  const std::vector<int16_t> silence(2048, 0);
  struct Case {
    int waiting;
    bool forced;
    bool posted;
  };
  const Case cases[] = {
      {0, false, true}, {2, false, true}, {3, false, false}, {9, false, false}, {9, true, true}};
  for (const Case& c : cases) {
    window.posted.clear();
    run.BlocksWaiting = c.waiting;
    chain.ProcessReceiveBlock(silence.data(), c.forced);
    EXPECT_EQ(chain.ForcedRedraw(), c.forced);
    EXPECT_EQ(window.posted == std::vector<int>{WM_VIEWS_REPAINT}, c.posted) << c.waiting << " " << c.forced;
    EXPECT_TRUE(c.posted || window.posted.empty());
  }
}

std::vector<int16_t> BaudotRyry(double rate) {
  testing_support::FskTestSignal signal(rate, 45.45, 16000.0);
  signal.MarkIdle(static_cast<int>(rate / 2));
  for (int code : {31, 10, 21, 10, 21, 4, 10, 21}) signal.Character(code, 5);  // LTRS R Y R Y space R Y
  signal.MarkIdle(static_cast<int>(rate / 2));
  return signal.samples;
}

// Both receivers decode through the chain, at either nominal rate.
class ChainReceiverTest : public ChainFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { settings.Receiver = GetParam(); }
};

TEST_P(ChainReceiverTest, FskModesDecodeAndDtmfModeRoutesToTheDetector) {
  Start();
  Feed(BaudotRyry(11025.0));
  EXPECT_EQ(pane.Text(), "RYRY RY");

  pane.Clear();
  SetMode(kModeDtmf);
  Feed(BaudotRyry(11025.0));
  EXPECT_EQ(pane.Text(), "");  // the FSK receivers are not fed in DTMF mode

  // Key "5": 770 Hz + 1336 Hz for 200 ms between silences.
  std::vector<int16_t> key(11025 / 2, 0);
  for (int t = 2000; t < 2000 + 2205; ++t) {
    const double x = 2 * std::numbers::pi * t / 11025.0;
    key[t] = static_cast<int16_t>(8000 * std::sin(770 * x) + 8000 * std::sin(1336 * x));
  }
  Feed(key);
  EXPECT_EQ(pane.Text(), "5");
}

// In DTMF mode the settings choose the detector, block by block: a 20 ms "5" is too short for the norm
// detector and long enough for the classic one; a 100 ms "9" passes both. Both feed the oscillogram.
class DtmfChain : public ChainFixture, public testing::WithParamInterface<int> {};

TEST_P(DtmfChain, UsesTheDetectorTheSettingsChoose) {
  const double deviceRate = GetParam();
  Start(deviceRate, deviceRate == 48000 ? 4 : 1);
  SetMode(kModeDtmf);
  std::vector<int16_t> keys(static_cast<size_t>(deviceRate / 5), 0);
  auto key = [&](double rowHz, double columnHz, double seconds) {
    for (int t = 0; t < static_cast<int>(seconds * deviceRate); ++t) {
      const double x = 2 * std::numbers::pi * t / deviceRate;
      keys.push_back(static_cast<int16_t>(8000 * std::sin(rowHz * x) + 8000 * std::sin(columnHz * x)));
    }
    keys.resize(keys.size() + static_cast<size_t>(deviceRate / 5), 0);
  };
  key(770, 1336, 0.02);
  key(852, 1477, 0.1);
  const size_t capture = 2048 * static_cast<size_t>(settings.Decimator);
  keys.resize((keys.size() / capture + 1) * capture, 0);
  struct Case {
    bool norm;
    const char* expected;
  };
  for (const Case c : {Case{false, "59"}, Case{true, "9"}}) {
    settings.UseDtmfNormDetector = c.norm;
    pane.Clear();
    osc = OscRing{};
    for (size_t i = 0; i < keys.size(); i += capture) chain.ProcessCaptureBuffer(&keys[i]);
    EXPECT_EQ(pane.Text(), c.expected) << c.norm;
    EXPECT_TRUE(osc.OscNewData);
    EXPECT_GT(*std::max_element(osc.Values.begin(), osc.Values.end()), 0.05) << c.norm;  // a key's level
  }
}

INSTANTIATE_TEST_SUITE_P(NominalRates, DtmfChain, testing::Values(11025, 48000));

TEST_P(ChainReceiverTest, CaptureBuffersAt48000AreQuarteredBeforeDecoding) {
  Start(48000.0, 4);
  EXPECT_EQ(plan.LowerBin, 239);
  EXPECT_EQ(plan.UpperBin, 307);
  // 16384-byte capture buffers (8192 samples) each make one 2048-sample block.
  std::vector<int16_t> signal = BaudotRyry(48000.0);
  signal.resize((signal.size() / 8192 + 3) * 8192, 0);
  for (size_t i = 0; i < signal.size(); i += 8192) chain.ProcessCaptureBuffer(&signal[i]);
  EXPECT_EQ(pane.Text(), "RYRY RY");
}

INSTANTIATE_TEST_SUITE_P(Receivers, ChainReceiverTest, ::testing::Values(kReceiverTracking, kReceiverClassic),
                         [](const auto& info) {
                           return info.param == kReceiverClassic ? "Classic" : "Tracking";
                         });

// ASCII-8 bytes at 9 dB Eb/N0, where the classic decoder errs now and then: its errors must be its own.
std::vector<int16_t> NoisyAscii8(std::vector<int>& sent) {
  testing_support::FskTestSignal signal(11025.0, 45.45, 1500.0);
  signal.MarkIdle(5000);
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) {
    sent.push_back(1 + static_cast<int>(random() % 255));
    signal.Character(sent.back(), 8);
  }
  signal.MarkIdle(5000);
  std::mt19937_64 noise(8);
  // Eb/N0 9 dB: N0 = (1500^2 / 2) / 45.45 / 10^0.9, noise variance N0 x 11025 / 2.
  std::normal_distribution<double> gauss(
      0.0, std::sqrt(1500.0 * 1500.0 / 2 / 45.45 / std::pow(10.0, 0.9) * 11025 / 2));
  for (int16_t& x : signal.samples) x = static_cast<int16_t>(std::floor(x + gauss(noise) + 0.5));
  return signal.samples;
}

struct ByteLog : RxOutput {
  void PutRxByte(uint8_t byte) override { bytes.push_back(byte); }
  std::vector<int> bytes;
};

TEST(ChainClassicReceiverTest, DecodesBitForBitAsTheDemodulatorAloneAndTheOscillogramIsTheSameForBoth) {
  std::vector<int> sent;
  std::vector<int16_t> samples = NoisyAscii8(sent);
  samples.resize((samples.size() / 2048 + 3) * 2048, 0);

  // The reference: the classic demodulator alone, set up as the chain sets it up.
  struct CodeLog : RxCodeSink {
    void PutRxCode(int code) override {
      if (code != 0) codes.push_back(code);  // the sink ignores zero bytes
    }
    std::vector<int> codes;
  } reference;
  FskDemodulator alone;
  alone.Initialise(11025.0);
  alone.SetTones(4161, 5349);
  alone.SetSpeed(45, 11025.0);
  alone.SetDataBits(8);
  Spectrum levels;
  levels.ComputeSquelchLevel(10);
  alone.SetSquelch(true, levels.SquelchLevel());
  OscRing aloneOsc;
  for (int16_t x : samples) alone.ProcessSample(x, reference, aloneOsc);

  std::array<OscRing, 2> osc;
  for (int receiver : {kReceiverClassic, kReceiverTracking}) {
    Settings settings;
    settings.Receiver = receiver;
    settings.Mode = kModeAscii8;
    settings.UnshiftOnSilence = false;
    TonePlan plan;
    RunState run;
    ShiftState shift;
    RecordingWindow window;
    ReceivedText pane;
    ByteLog bytes;
    RxSink sink(settings, shift, pane);
    sink.AddOutput(bytes);
    OscRing& ring = osc[receiver == kReceiverClassic ? 0 : 1];
    ReceiveChain chain(settings, plan, run, shift, sink, ring, window);
    chain.Initialise();
    chain.ApplySpeed();
    chain.ComputeToneConstants();
    chain.ApplyMode();
    for (size_t i = 0; i < samples.size(); i += 2048) chain.ProcessReceiveBlock(&samples[i], true);
    if (receiver == kReceiverClassic) {
      EXPECT_EQ(bytes.bytes, reference.codes);
      EXPECT_NE(bytes.bytes, sent);  // the case does exercise its errors
    }
  }
  EXPECT_EQ(osc[0].Values, aloneOsc.Values);
  EXPECT_EQ(osc[1].Values, aloneOsc.Values);
  EXPECT_EQ(osc[1].OscWriteIndex, aloneOsc.OscWriteIndex);
}

TEST_F(ChainFixture, ARateTheTrackingReceiverCannotTakeLeavesTheClassicOneInCharge) {
  // 300 kHz passes the settings file's range (8000..384000 Hz); the classic receiver still runs, reads
  // nothing at that rate, and nothing throws.
  Start(300000.0, 1);
  Feed(BaudotRyry(11025.0));
  EXPECT_FALSE(chain.Carrier().present);
  Start(11025.0, 1);
  Feed(BaudotRyry(11025.0));
  EXPECT_EQ(pane.Text(), "RYRY RY");
  EXPECT_FALSE(chain.Carrier().present);  // after the trailing silence
}

TEST_F(ChainFixture, ReturningToTheTrackingReceiverStartsItAfresh) {
  Start();
  // The tracking receiver holds the carrier in the middle of a transmission when the setting changes.
  std::vector<int16_t> first = BaudotRyry(11025.0);
  const size_t half = first.size() / 2 / 2048 * 2048;
  for (size_t i = 0; i < half; i += 2048) chain.ProcessReceiveBlock(&first[i], false);
  EXPECT_EQ(chain.DcdText(), "DCD");
  settings.Receiver = kReceiverClassic;
  std::vector<int16_t> silence(4 * 2048, 0);
  for (size_t i = 0; i < silence.size(); i += 2048) chain.ProcessReceiveBlock(&silence[i], false);
  EXPECT_EQ(chain.DcdText(), " ");  // the classic receiver has no carrier to show
  // Back to the tracking receiver: the next transmission decodes alone, nothing joins the old samples to it.
  const std::string before = pane.Text();
  settings.Receiver = kReceiverTracking;
  Feed(BaudotRyry(11025.0));
  EXPECT_EQ(pane.Text(), before + "RYRY RY");
}

TEST_F(ChainFixture, CarrierPanelAndStatusFollowTheTrackingReceiver) {
  Start();
  EXPECT_EQ(chain.DcdText(), " ");
  EXPECT_FALSE(chain.Carrier().present);
  Feed(BaudotRyry(11025.0));  // ends with three silent blocks: the carrier is gone again
  EXPECT_EQ(pane.Text(), "RYRY RY");
  EXPECT_EQ(chain.DcdText(), " ");
  EXPECT_FALSE(chain.Carrier().present);

  // In the middle of the transmission it shows.
  std::vector<int16_t> samples = BaudotRyry(11025.0);
  samples.resize(samples.size() / 2048 * 2048);
  for (size_t i = 0; i < samples.size(); i += 2048) chain.ProcessReceiveBlock(&samples[i], false);
  EXPECT_EQ(chain.DcdText(), "DCD");
  const CarrierStatus carrier = chain.Carrier();
  EXPECT_TRUE(carrier.present);
  EXPECT_NEAR(carrier.toneOffsetHz, 0.0, 2.0);
  EXPECT_NEAR(carrier.baud, 45.45, 0.3);

  // The classic receiver has no carrier detect: the panel stays blank and its status is the nominal one.
  settings.Receiver = kReceiverClassic;
  SetSpeed(50);
  Feed(BaudotRyry(11025.0));
  EXPECT_EQ(chain.DcdText(), " ");
  EXPECT_FALSE(chain.Carrier().present);
  EXPECT_EQ(chain.Carrier().baud, 50.0);
}

double Rms(const std::array<int16_t, 2048>& block, int from) {
  double sum = 0;
  for (int i = from; i < 2048; ++i) sum += double(block[i]) * block[i];
  return std::sqrt(sum / (2048 - from));
}

TEST_F(ChainFixture, DecimationPassesTheTonesAndStopsWhatWouldAlias) {
  Start(48000.0, 4);
  struct Case {
    double frequencyHz;
    double minGain, maxGain;
  };
  // 1400 and 1800 Hz must pass at full level; 10000 Hz would fold onto 2000 Hz at 12000 Hz.
  const Case cases[] = {{1400.0, 0.9, 1.1}, {1800.0, 0.9, 1.1}, {10000.0, 0.0, 0.05}};
  for (const Case& c : cases) {
    std::vector<int16_t> tone(8192);
    for (int t = 0; t < 8192; ++t)
      tone[t] = static_cast<int16_t>(10000 * std::sin(2 * std::numbers::pi * c.frequencyHz * t / 48000.0));
    std::array<int16_t, 2048> block{};
    chain.DecimateCaptureBuffer(tone.data(), block);
    const double gain = Rms(block, 100) / (10000 / std::sqrt(2.0));
    EXPECT_GE(gain, c.minGain) << c.frequencyHz;
    EXPECT_LE(gain, c.maxGain) << c.frequencyHz;
  }
}

}  // namespace
}  // namespace velmora
