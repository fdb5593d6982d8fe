// A settings file drives a whole session in the deterministic driver: the keys reach the engine with their
// meaning (mode, speed, nominal and calibrated rates).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/engine_driver.h"
#include "core/settings_file.h"

namespace velmora {
namespace {

// The text a fresh engine's receive chain makes of samples at the device rate of `settings`, and what its
// receiver measured of the signal.
std::string Receive(const Settings& settings, std::vector<int16_t> samples,
                    CarrierStatus* measured = nullptr) {
  EngineDriver driver(settings);
  ReceiveChain& chain = driver.engine().receive();
  const size_t captureSize = static_cast<size_t>(ReceiveChain::kBlockSize) * DecimatorOf(settings);
  // Whole capture buffers, then a few of silence so that the decoder sees the last stop bit.
  samples.resize((samples.size() / captureSize + 6) * captureSize, 0);
  std::array<int16_t, ReceiveChain::kBlockSize> block{};
  for (size_t at = 0; at < samples.size(); at += captureSize) {
    if (DecimatorOf(settings) == 4) {
      chain.DecimateCaptureBuffer(samples.data() + at, block);
      chain.ProcessReceiveBlock(block.data(), false);
    } else {
      chain.ProcessReceiveBlock(samples.data() + at, false);
    }
  }
  if (measured != nullptr) *measured = chain.Carrier();
  return driver.rx().Text();
}

TEST(SettingsSession, TheEngineSendsInTheModeSpeedAndRateTheFileGives) {
  Settings settings;
  Appearance appearance;
  MacroStore macros;
  LoadSettings(IniFile("[RTTY]\nMode=2\nSpeed=50\nDecimator=4\nSamplingFreq=48000\nTxSamplingFreq=48000\n"),
               settings, appearance, macros);
  const std::vector<int16_t> sent = TransmitTextToSamples(settings, "Hello, {50 baud}\r");
  ASSERT_FALSE(sent.empty());

  // The same as a transmission set up by hand for ASCII-7 at 50 baud and 48000 Hz, and readable by it.
  Settings expected;
  expected.Mode = kModeAscii7;
  expected.SpeedCode = 50;
  expected.Decimator = 4;
  expected.SamplingFreq = expected.TxSamplingFreq = 48000.0;
  EXPECT_EQ(sent, TransmitTextToSamples(expected, "Hello, {50 baud}\r"));
  EXPECT_EQ(Receive(expected, sent), "Hello, {50 baud}\r\n");
}

TEST(SettingsSession, TheReceiverKeyChoosesTheReceiver) {
  // A sender whose sound card runs 2% fast: its tones and its speed come 2% high.
  Settings sender;
  sender.TxSamplingFreq = 11025.0 / 1.02;
  const std::vector<int16_t> sent = TransmitTextToSamples(sender, "CQ CQ DE VELMORA\r");
  struct Case {
    const char* file;
    double baud;  // what the receiver reports after the transmission
  };
  for (const Case& c : {Case{"[RTTY]\nReceiver=1\n", 45.45 * 1.02}, Case{"[RTTY]\nReceiver=0\n", 45.45}}) {
    Settings settings;
    Appearance appearance;
    MacroStore macros;
    LoadSettings(IniFile(c.file), settings, appearance, macros);
    CarrierStatus measured;
    EXPECT_EQ(Receive(settings, sent, &measured), "CQ CQ DE VELMORA\r\n") << c.file;
    EXPECT_NEAR(measured.baud, c.baud, 0.2) << c.file;
  }
}

}  // namespace
}  // namespace velmora
