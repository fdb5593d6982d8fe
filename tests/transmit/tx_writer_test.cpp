// What the transmitter puts on the line, compared sample for sample with the synthesis of the expected
// entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/engine_driver.h"
#include "coding/code_tables.h"
#include "core/messages.h"
#include "transmit/synthesis.h"

namespace velmora {
namespace {

constexpr int kLtrs = 31;
constexpr int kFigs = 27;

// The samples of one FSK transmission: lead-in, one character per code, fade-out, on one oscillator.
std::vector<int16_t> FskTransmission(const Settings& settings, const TonePlan& plan,
                                     const std::vector<int>& codes) {
  std::vector<int16_t> out(24000 * (codes.size() + 2));
  TxOscillator osc;
  size_t n = SynthesizeLeadIn(settings, plan, osc, std::span(out).subspan(0));
  for (const int code : codes) n += SynthesizeCharacter(code, settings, plan, osc, std::span(out).subspan(n));
  n += SynthesizeFadeOut(plan, osc, std::span(out).subspan(n));
  out.resize(n);
  return out;
}

std::vector<int16_t> DtmfTransmission(const Settings& settings, const std::string& symbols) {
  std::vector<int16_t> out(10000 * (symbols.size() + 1));
  size_t n = 0;
  for (const char c : symbols) n += SynthDtmfSymbol(c, settings, std::span(out).subspan(n));
  out.resize(n);
  return out;
}

Settings WithMode(int mode) {
  Settings settings;
  settings.Mode = mode;
  return settings;
}

struct LineCase {
  const char* name;
  int mode;
  const char* typed;
  std::vector<int> codes;  // what goes on the line after the lead-in, before the fade-out
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class TxLine : public testing::TestWithParam<LineCase> {};

// Typed text goes out after two LTRS with shift insertion (Baudot) or NUL padding (ASCII), then four idle
// characters and the fade-out end the transmission by themselves.
TEST_P(TxLine, TypedTextGoesOutWithShiftsAndEndsAfterFourIdleCharacters) {
  const LineCase& c = GetParam();
  EngineDriver driver(WithMode(c.mode));
  driver.Type(c.typed);
  ASSERT_TRUE(driver.RunUntilTxOff(60000));
  const Settings& settings = driver.engine().settings();
  EXPECT_EQ(driver.output().Samples(), FskTransmission(settings, driver.engine().plan(), c.codes));
  EXPECT_FALSE(driver.engine().Status().txButtonDown);
  EXPECT_TRUE(driver.engine().Status().modeMenuEnabled);
  EXPECT_FALSE(driver.output().IsOpen());  // not duplex: closed after the transmission
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TxLine,
    testing::Values(
        // A B space 1 2 -> A B space FIGS 1 2.
        LineCase{"FiguresAfterSpace",
                 kModeBaudot,
                 "AB 12",
                 {kLtrs, kLtrs, 3, 25, 4, kFigs, 23, 19, kLtrs, kLtrs, kLtrs, kLtrs}},
        // A space B -> A space LTRS B: a space always leaves the shift unset.
        LineCase{"LettersAfterSpace",
                 kModeBaudot,
                 "A B",
                 {kLtrs, kLtrs, 3, 4, kLtrs, 25, kLtrs, kLtrs, kLtrs, kLtrs}},
        // 1 space 2 -> FIGS 1 LTRS space FIGS 2.
        LineCase{"SpaceIsALetter",
                 kModeBaudot,
                 "1 2",
                 {kLtrs, kLtrs, kFigs, 23, kLtrs, 4, kFigs, 19, kLtrs, kLtrs, kLtrs, kLtrs}},
        // Enter: CR LF; CR keeps the shift, LF unsets it.
        LineCase{"LineEnd",
                 kModeBaudot,
                 "1\r2",
                 {kLtrs, kLtrs, kFigs, 23, kLtrs, 8, 2, kFigs, 19, kLtrs, kLtrs, kLtrs, kLtrs}},
        // ASCII: NUL before a space and before the line end; markers and the idle fill go out as NUL.
        LineCase{"Ascii7", kModeAscii7, "a b\r", {0, 0, 'a', 0, ' ', 'b', 0, '\r', '\n', 0, 0, 0, 0}},
        LineCase{"Ascii8HighByte", kModeAscii8, "\xC5z", {0, 0, 0xC5, 'z', 0, 0, 0, 0}},
        LineCase{"Ascii7HighByteAsDot", kModeAscii7, "\xC5z", {0, 0, '.', 'z', 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(TxWriter, TxOnWithNothingTypedSendsTwoLtrsFourIdleLtrsAndEnds) {
  EngineDriver driver;
  driver.transmitter().TxOn();
  EXPECT_TRUE(driver.engine().Status().txButtonDown);
  EXPECT_FALSE(driver.engine().Status().modeMenuEnabled);
  ASSERT_TRUE(driver.RunUntilTxOff(20000));
  const std::vector<int16_t>& samples = driver.output().Samples();
  EXPECT_EQ(samples, FskTransmission(driver.engine().settings(), driver.engine().plan(),
                                     {kLtrs, kLtrs, kLtrs, kLtrs, kLtrs, kLtrs}));
  // Silence first (1200 samples), then the tone; the last block ends near zero.
  for (int i = 0; i < 1200; ++i) ASSERT_EQ(samples[i], 0) << i;
  EXPECT_NE(samples[1300], 0);
  EXPECT_LT(std::abs(samples.back()), 2000);
  EXPECT_FALSE(driver.engine().Status().txButtonDown);
  EXPECT_EQ(driver.sent().Text(), "");  // shift codes are not characters
}

TEST(TxWriter, BlocksHoldTheMinimumSizeAndNeverSplitACharacter) {
  for (const int decimator : {1, 4}) {
    Settings settings;
    settings.Decimator = decimator;
    settings.TxSamplingFreq = decimator == 4 ? 48000.0 : 11025.0;
    settings.SamplingFreq = settings.TxSamplingFreq;
    EngineDriver driver(settings);
    driver.Type("RYRYRYRY");
    ASSERT_TRUE(driver.RunUntilTxOff(60000));
    EXPECT_EQ(driver.output().SampleRate(), decimator == 4 ? 48000 : 11025);
    const std::vector<int>& sizes = driver.output().BlockSizes();
    ASSERT_GE(sizes.size(), 4u);
    EXPECT_EQ(sizes.front(), decimator * 4000);  // the lead-in alone
    for (size_t i = 1; i + 1 < sizes.size(); ++i) {
      EXPECT_GE(sizes[i], decimator * 2000) << "block " << i;
      EXPECT_LT(sizes[i], decimator * 2000 + MaxCharacterSamples(settings.TxSamplingFreq)) << "block " << i;
    }
  }
}

TEST(TxWriter, TxOffLetsQueuedTextFinishAndTextTakenLaterFollowsInANewTransmission) {
  EngineDriver driver;
  driver.Type("HELLO");
  // The pump has queued LTRS LTRS H E; L L O are still in the pane.
  ASSERT_EQ(driver.transmitter().CodeQueue().Count(), 4);
  driver.transmitter().TxOff();
  EXPECT_FALSE(driver.engine().Status().txButtonDown);
  driver.transmitter().TxOff();  // a second press queues no second end
  ASSERT_TRUE(driver.RunUntil([&] { return driver.output().OpenCount() == 2; }, 20000));
  // The first transmission: what was queued, then the LTRS and the end that TX off added; no idle LTRS.
  const std::vector<int16_t> first =
      FskTransmission(driver.engine().settings(), driver.engine().plan(), {kLtrs, kLtrs, 20, 1, kLtrs});
  const std::vector<int16_t>& samples = driver.output().Samples();
  ASSERT_GE(samples.size(), first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), samples.begin()));
  // L L O, still in the pane behind the end, wait for it and start the next transmission.
  ASSERT_TRUE(driver.RunUntilTxOff(20000));
  EXPECT_EQ(driver.sent().Text(), "HELLO");
  EXPECT_EQ(driver.transmitter().CodeQueue().Count(), 0);
}

// TX switched on again while the end of a transmission is still in the device (its last second): that end
// goes out as it was, then what was typed meanwhile goes out in a transmission of its own, lead-in first, in
// half and full duplex alike. A TX key pressed after TX off counts as TX on: its button is up.
TEST(TxWriter, TxOnWhileTheEndIsInTheDeviceSendsTheNextTextInAFreshTransmission) {
  const struct {
    const char* name;
    bool duplex;
    bool endByTxOff;  // else the transmission ends by itself after four idle LTRS
    std::string typedNext;
    std::vector<int> nextCodes;
  } cases[] = {
      {"half duplex, ended by idling, WM_TX_ON", false, false, "CQ", {14, 23}},
      {"duplex, ended by idling, WM_TX_ON", true, false, "CQ", {14, 23}},
      {"half duplex, ended by TX off, TX key", false, true, "K", {15}},
      {"duplex, ended by TX off, TX key", true, true, "K", {15}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    settings.UseDuplex = c.duplex;
    EngineDriver driver(settings);
    Transmitter& tx = driver.transmitter();
    driver.Type("AB");
    ASSERT_TRUE(driver.RunUntil([&] { return tx.SentPointer() == 2; }, 5000));
    if (c.endByTxOff) tx.TxOff();
    ASSERT_TRUE(driver.RunUntil([&] { return tx.EndRequested(); }, 20000));
    ASSERT_NE(tx.State(), TxState::Off);  // the fade-out is written, not yet played
    driver.Type(c.typedNext);
    if (c.endByTxOff) {
      tx.ToggleTx();
    } else {
      driver.engine().HandleMessage(WM_TX_ON);
    }
    EXPECT_TRUE(driver.engine().Status().txButtonDown);
    ASSERT_TRUE(driver.RunUntilTxOff(20000));

    // The recording ends with the second transmission whole: lead-in, two LTRS, the text, four idle LTRS.
    std::vector<int> second = {kLtrs, kLtrs};
    second.insert(second.end(), c.nextCodes.begin(), c.nextCodes.end());
    second.insert(second.end(), {kLtrs, kLtrs, kLtrs, kLtrs});
    const std::vector<int16_t> next =
        FskTransmission(driver.engine().settings(), driver.engine().plan(), second);
    const std::vector<int16_t>& samples = driver.output().Samples();
    ASSERT_GT(samples.size(), next.size());
    EXPECT_TRUE(std::equal(next.rbegin(), next.rend(), samples.rbegin()));
    EXPECT_EQ(driver.sent().Text(), "AB" + c.typedNext);
    EXPECT_FALSE(driver.engine().Status().txButtonDown);
  }
}

TEST(TxWriter, SentPaneShowsACharacterOnlyAfterItsBlockHasPlayed) {
  EngineDriver driver;
  driver.Type("KLMN");
  // No virtual time passes: blocks are written but none has played.
  for (int i = 0; i < 20; ++i) driver.DispatchPending();
  ASSERT_GE(driver.output().QueuedBlocks(), 3);
  EXPECT_EQ(driver.sent().Text(), "");
  EXPECT_EQ(driver.transmitter().EchoQueue().Count(), 0);
  // Play the lead-in and the first character blocks one at a time: the echo grows only with played blocks.
  std::string before;
  while (driver.output().PlayNext()) {
    for (int i = 0; i < 20; ++i) driver.DispatchPending();
    const std::string now = driver.sent().Text();
    EXPECT_EQ(now.compare(0, before.size(), before), 0);
    before = now;
    if (now == "KLMN") break;
  }
  EXPECT_EQ(before, "KLMN");
}

TEST(TxWriter, OneTypedCharacterStartsNothingInFskButDoesInDtmf) {
  struct Case {
    int mode;
    const char* typed;
    bool on;
  };
  for (const Case& c : {Case{kModeBaudot, "A", false}, Case{kModeBaudot, "AB", true},
                        Case{kModeAscii7, "A", false}, Case{kModeDtmf, "5", true}}) {
    EngineDriver driver(WithMode(c.mode));
    driver.Type(c.typed);
    EXPECT_EQ(driver.transmitter().State() != TxState::Off, c.on) << c.mode << " " << c.typed;
  }
}

TEST(TxWriter, DtmfTypingPlaysSymbolsThenFourGapsAndThePause) {
  EngineDriver driver(WithMode(kModeDtmf));
  driver.Type("1a#");
  ASSERT_TRUE(driver.RunUntilTxOff(20000));
  // No lead-in, no fade-out: the symbols, four idle spaces (short gaps) and the closing pause.
  EXPECT_EQ(driver.output().Samples(), DtmfTransmission(driver.engine().settings(), "1a#    ."));
  EXPECT_EQ(driver.sent().Text(), "1a#    ");
}

TEST(TxWriter, WordModeHoldsAnUnfinishedWordWhileIdleLtrsContinue) {
  Settings settings;
  settings.WordMode = true;
  EngineDriver driver(settings);
  driver.Type("CQ DE");
  driver.RunFor(5000);
  EXPECT_EQ(driver.sent().Text(), "CQ ");
  EXPECT_NE(driver.transmitter().State(), TxState::Off);  // the held word keeps the transmission on
  driver.Type("\r");
  ASSERT_TRUE(driver.RunUntilTxOff(20000));
  EXPECT_EQ(driver.sent().Text(), "CQ DE\r\n");
}

TEST(TxWriter, AFinishedLineLeavesTheInputPane) {
  EngineDriver driver;
  driver.Type("AB\rCD");
  ASSERT_TRUE(driver.RunUntilTxOff(20000));
  EXPECT_EQ(driver.input().Text(), "CD");
  EXPECT_EQ(driver.transmitter().SentPointer(), 2);
  EXPECT_EQ(driver.input().SentColouredLength(), 2);
  EXPECT_EQ(driver.sent().Text(), "AB\r\nCD");
}

}  // namespace
}  // namespace velmora
