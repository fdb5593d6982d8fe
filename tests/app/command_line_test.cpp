// The program's command line: the old "/C file" and "/S rate" as written, their Linux spellings, the
// control-socket client options, and what is left out with a warning rather than taken wrongly.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/messages.h"

namespace velmora {
namespace {

struct CommandLineCase {
  std::vector<std::string> args;
  std::optional<std::string> capture;
  std::optional<double> rate;
  size_t warnings;
  bool error;
};

TEST(CommandLine, TakesTheOldAndTheLinuxSpellingsAndLeavesOutWhatItCannotUse) {
  const std::vector<CommandLineCase> cases = {
      {{"/C", "cap.txt"}, "cap.txt", std::nullopt, 0, false},
      {{"/c", "/home/op/log/cap.txt"}, "/home/op/log/cap.txt", std::nullopt, 0, false},  // a Linux path
      {{"/Ccap.txt"}, "cap.txt", std::nullopt, 0, false},
      {{"-C", "a b.txt"}, "a b.txt", std::nullopt, 0, false},
      {{"--capture=x.txt"}, "x.txt", std::nullopt, 0, false},
      {{"--capture", " y.txt "}, "y.txt", std::nullopt, 0, false},  // spaces around the name are trimmed
      {{"/C", "  "}, std::nullopt, std::nullopt, 0, false},         // an empty name does nothing
      {{"-C", "a", "-C", "b"}, "a", std::nullopt, 1, false},        // the first capture file counts
      {{"/S", "48000"}, std::nullopt, 48000.0, 0, false},
      {{"/s11025"}, std::nullopt, 11025.0, 0, false},
      {{"-S", "11025.5"}, std::nullopt, 11025.5, 0, false},
      {{"--rate=47990"}, std::nullopt, 47990.0, 0, false},
      {{"/C", "cap.txt", "/S", "48000"}, "cap.txt", 48000.0, 0, false},
      // Rates that would stop the receiver or are typing errors: left out, the program goes on.
      {{"/S", "abc"}, std::nullopt, std::nullopt, 1, false},
      {{"/S", "0"}, std::nullopt, std::nullopt, 1, false},
      {{"-S", "48000,5"}, std::nullopt, std::nullopt, 1, false},
      {{"-S", "7999"}, std::nullopt, std::nullopt, 1, false},
      {{"/srv/data/cap.txt"}, std::nullopt, std::nullopt, 1, false},  // a path is no rate
      {{"/X", "foo"}, std::nullopt, std::nullopt, 2, false},          // unknown letters were always ignored
      {{"/Cdir/cap.txt"}, std::nullopt, std::nullopt, 1, false},      // joined only for a plain name
      {{"-C"}, std::nullopt, std::nullopt, 0, true},
      {{"--colour"}, std::nullopt, std::nullopt, 0, true},
  };
  for (const CommandLineCase& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += "[" + arg + "]";
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.captureFile, c.capture) << joined;
    EXPECT_EQ(line.rateHz, c.rate) << joined;
    EXPECT_EQ(line.warnings.size(), c.warnings) << joined;
    EXPECT_EQ(!line.error.empty(), c.error) << joined << ": " << line.error;
  }
}

TEST(CommandLine, ClientOptionsAndTheToolkitsOwnOptions) {
  EXPECT_EQ(ParseCommandLine({"--tx-on"}).controlMessage, WM_TX_ON);
  EXPECT_EQ(ParseCommandLine({"--tx-off"}).controlMessage, WM_TX_OFF);
  EXPECT_TRUE(ParseCommandLine({"-h"}).help);
  EXPECT_TRUE(ParseCommandLine({"--version"}).version);
  // Before the toolkit has taken its options out, a dash option this program does not know is not an error.
  const CommandLine early = ParseCommandLine({"-style", "-C", "cap.txt", "--tx-on"}, true);
  EXPECT_TRUE(early.error.empty());
  EXPECT_EQ(early.captureFile, "cap.txt");
  EXPECT_EQ(early.controlMessage, WM_TX_ON);
}

TEST(CommandLine, TheRateOptionSetsBothRatesAndThePairOfTheNominalRateInUse) {
  Settings at11;
  ApplyRateOption(at11, 11030.0);
  EXPECT_EQ(at11.SamplingFreq, 11030.0);
  EXPECT_EQ(at11.TxSamplingFreq, 11030.0);
  EXPECT_EQ(at11.SamplingFreq11, 11030.0);
  EXPECT_EQ(at11.TxSamplingFreq11, 11030.0);
  EXPECT_EQ(at11.SamplingFreq48, 48000.0);

  Settings at48;
  at48.Decimator = 4;
  ApplyRateOption(at48, 47990.0);
  EXPECT_EQ(at48.SamplingFreq48, 47990.0);
  EXPECT_EQ(at48.TxSamplingFreq48, 47990.0);
  EXPECT_EQ(at48.SamplingFreq11, 11025.0);  // the other nominal rate's calibration stays
}

}  // namespace
}  // namespace velmora
