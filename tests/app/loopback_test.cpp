// Whole sessions: text typed into the engine, the played blocks fed to a receive chain, the text back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine_driver.h"
#include "engine_driver_support.h"

namespace velmora {
namespace {

struct LoopCase {
  const char* name;
  int mode;
  int alphabet;
  const char* text;   // typed
  const char* shown;  // what the receive pane shows
};

const LoopCase kLoopCases[] = {
    {"BaudotEnglish", kModeBaudot, kAlphabetEnglish, "CQ CQ DE G4XYZ 599 TU?\r",
     "CQ CQ DE G4XYZ 599 TU?\r\n"},
    // Windows-1251: Cyrillic letters, and the figures-shift letters of the Russian alphabet.
    {"BaudotRussian", kModeBaudot, kAlphabetRussian, "\xCF\xD0\xC8\xC2\xC5\xD2 \xDD\xD2\xCE \xDE\xC3 73\r",
     "\xCF\xD0\xC8\xC2\xC5\xD2 \xDD\xD2\xCE \xDE\xC3 73\r\n"},
    // Windows-1252: the three Swedish letters sent in figures shift.
    {"BaudotSwedish", kModeBaudot, kAlphabetSwedish, "H\xC4LSNINGAR FR\xC5N \xD6STER\r",
     "H\xC4LSNINGAR FR\xC5N \xD6STER\r\n"},
    // Windows-1252 letters the alphabet has no code for go out as their base letters, "?" where none fits;
    // Swedish keeps its own three.
    {"BaudotEnglishAccented", kModeBaudot, kAlphabetEnglish,
     "CAF\xC9 NA\xCFVE \xDC"
     "BER \xDF \xC6 \xA9\r",
     "CAFE NAIVE UBER SS AE ?\r\n"},
    {"BaudotSwedishAccented", kModeBaudot, kAlphabetSwedish, "\xC5\xC4\xD6 \xC9\xDC\xDF \xF8\r",
     "\xC5\xC4\xD6 EUSS O\r\n"},
    {"Ascii7", kModeAscii7, kAlphabetEnglish, "Hello, World! {x=1}\r", "Hello, World! {x=1}\r\n"},
    {"Ascii8", kModeAscii8, kAlphabetEnglish, "caf\xE9 na\xEFve \xA9 2026\r",
     "caf\xE9 na\xEFve \xA9 2026\r\n"},
};

void PrintTo(const LoopCase& c, std::ostream* os) {
  *os << c.name;
}

class Loopback : public testing::TestWithParam<std::tuple<LoopCase, int, int, int>> {};

// Clean recordings of every variant decode exactly with either receiver.
TEST_P(Loopback, TypedTextComesBackFromTheReceiveChain) {
  const auto& [c, speed, decimator, receiver] = GetParam();
  Settings settings;
  settings.Receiver = receiver;
  settings.Mode = c.mode;
  settings.TtyAlphabet = c.alphabet;
  settings.SpeedCode = speed;
  settings.Decimator = decimator;
  settings.SamplingFreq = settings.TxSamplingFreq = decimator == 4 ? 48000.0 : 11025.0;

  EngineDriver driver(settings);
  driver.Type(c.text);
  ASSERT_TRUE(driver.RunUntilTxOff(120000));
  EXPECT_EQ(driver.output().SampleRate(), decimator == 4 ? 48000 : 11025);
  EXPECT_EQ(DecodeWithReceiveChain(settings, driver.output().Samples()), c.shown);
}

std::string LoopName(const testing::TestParamInfo<Loopback::ParamType>& info) {
  const LoopCase& c = std::get<0>(info.param);
  return std::string(c.name) + "_" + std::to_string(std::get<1>(info.param)) + "Bd_" +
         (std::get<2>(info.param) == 4 ? "48000" : "11025") +
         (std::get<3>(info.param) == kReceiverClassic ? "_Classic" : "_Tracking");
}

INSTANTIATE_TEST_SUITE_P(ModesSpeedsRatesReceivers, Loopback,
                         testing::Combine(testing::ValuesIn(kLoopCases), testing::Values(45, 48, 50),
                                          testing::Values(1, 4),
                                          testing::Values(kReceiverTracking, kReceiverClassic)),
                         LoopName);

TEST(LoopbackCli, TextAndDialHelpersGiveWholeTransmissions) {
  Settings settings;
  settings.Mode = kModeAscii7;
  const std::vector<int16_t> text = TransmitTextToSamples(settings, "RYRY 1234\r");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(DecodeWithReceiveChain(settings, text), "RYRY 1234\r\n");
  // The same input gives the same samples, run after run.
  EXPECT_EQ(TransmitTextToSamples(settings, "RYRY 1234\r"), text);
  // A single character is sent too (typing one character alone would not start a transmission).
  EXPECT_EQ(DecodeWithReceiveChain(settings, TransmitTextToSamples(settings, "K")), "K");
  EXPECT_FALSE(TransmitDialToSamples(settings, "911").empty());
}

// A whole dial command, played by the engine, comes back through an engine's receive chain in DTMF mode with
// either detector, at both rates.
TEST(DtmfLoopback, DialledDigitsComeBackThroughEitherDetector) {
  for (int decimator : {1, 4}) {
    for (bool norm : {true, false}) {
      Settings settings;
      settings.Decimator = decimator;
      settings.SamplingFreq = settings.TxSamplingFreq = decimator == 4 ? 48000.0 : 11025.0;
      const std::vector<int16_t> samples = TransmitDialToSamples(settings, "0123456789*#,ABCD");
      ASSERT_FALSE(samples.empty());
      settings.Mode = kModeDtmf;
      settings.UseDtmfNormDetector = norm;
      EXPECT_EQ(DecodeWithReceiveChain(settings, samples), "0123456789*#2223") << decimator << " " << norm;
    }
  }
}

TEST(DialInterop, MultimonHearsTheDialledDigits) {
  struct Case {
    int decimator;
    const char* number;
    const char* digits;
  };
  for (const Case c :
       {Case{1, "555-1234", "5551234"}, Case{4, "1-800-FLOWERS", "18003569377"}, Case{1, "*0#,9", "*0#9"}}) {
    Settings settings;
    settings.Decimator = c.decimator;
    settings.SamplingFreq = settings.TxSamplingFreq = c.decimator == 4 ? 48000.0 : 11025.0;
    const std::vector<int16_t> samples = TransmitDialToSamples(settings, c.number);
    ASSERT_FALSE(samples.empty());
    const std::optional<std::string> heard = MultimonDtmfDigits(samples, c.decimator == 4 ? 48000 : 11025);
    if (!heard) GTEST_SKIP() << "multimon-ng or sox is not installed";
    EXPECT_EQ(*heard, c.digits) << c.number;
  }
}

}  // namespace
}  // namespace velmora
