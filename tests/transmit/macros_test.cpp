/*
 * Tests the token expander through two fakes: FixedClock pins clock readings and the time-zone
 * bias, and FakeActions records each side effect as a bracketed tag in log while serving edit
 * fields and stored macros. ExpandAllTokens rewrites a string in place and calls these actions for
 * each ~[...] token, so cases compare both the text and the log. MacroTest gives each test a
 * scratch directory for file tokens, and the last tests show kMaxExpansionsPerCall and
 * kMaxExpandedBytes ending self-including macros and files.
 */
#include "transmit/macros.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/bounded_child.h"

namespace velmora {
namespace {

// ShortDate pads to day.month.year, so every expected date in these tests follows that format.
class FixedClock : public ClockPort {
 public:
  int64_t TickMs() override { return 0; }
  CivilTime LocalNow() override { return local; }
  CivilTime UtcNow() override { return utc; }
  int StandardBiasMinutes() override { return biasMinutes; }
  std::string ShortDate(const CivilTime& d) override {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", d.day, d.month, d.year);
    return buffer;
  }

  CivilTime local{2023, 12, 31, 9, 5, 7};
  // ~[tu] reads this value (23:59), yet the UtcDate test expects 01.01.2024 while utc stays on 31
  // December, so ~[du] is derived from local plus the bias instead.
  CivilTime utc{2023, 12, 31, 23, 59, 30};
  int biasMinutes = 0;
};

// MacroText logs [m<number>] on every lookup, so the log also counts macro lookups; an unknown
// number yields an empty string.
class FakeActions : public MacroActions {
 public:
  void ClearTxBuffer() override { log += "[cl]"; }
  void ClearRxPane() override { log += "[crx]"; }
  void ClearSentPane() override { log += "[csnt]"; }
  void ClearEditFields() override { log += "[ce]"; }
  std::string EditFieldText(int field) override { return fields[field]; }
  std::string MacroText(int number) override {
    log += "[m" + std::to_string(number) + "]";
    return macros.count(number) ? macros[number] : "";
  }
  void RequestEnd() override { log += "[rx]"; }
  void RequestStart() override { log += "[tx]"; }
  ClockPort& Clock() override { return clock; }

  FixedClock clock;
  // ~[e1] to ~[e4] read these entries in order, so the expander passes indexes 0 to 3.
  std::string fields[4] = {"W1AW", "599", "Ann", ""};
  // Numbers 0 and 36 bound the accepted range: ~[m37] and ~[m-1] cause no lookup at all.
  std::map<int, std::string> macros = {{0, "esc"}, {12, "twelve"}, {36, "last"}};
  std::string log;
};

class MacroTest : public testing::Test {
 protected:
  void SetUp() override {
    // The name carries the random seed and the test name, so tests and runs do not share files.
    dir_ = std::filesystem::temp_directory_path() /
           ("velmora-macros-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string WriteFile(const std::string& name, const std::string& contents) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

  FakeActions actions;
  std::filesystem::path dir_;
};

// Each case starts from an empty log, so an empty expected log proves that no action was called.
TEST_F(MacroTest, TableOfTokens) {
  const struct {
    std::string text;
    std::string expanded;
    std::string log;
  } cases[] = {
      {"a~[tl]b", "a09:05b", ""},
      {"~[tu]", "23:59", ""},
      {"~[dl]", "31.12.2023", ""},
      {"~[e1] ~[e2] ~[e3]", "W1AW 599 Ann", ""},
      {"Hi ~[e4]!", "Hi !", ""},  // an empty field closes up
      {"~[e5]~[e0]~[e]", "", ""},
      {"1~[lf]2", "1\r\n2", ""},
      {"~[m12]", "twelve", "[m12]"},
      {"~[m]", "esc", "[m0]"},  // no digits reads as 0
      {"~[m36x]", "last", "[m36]"},
      {"~[m37]~[m-1]~[m99999999999999]", "", ""},
      {"~[cl]~[crx]~[csnt]~[ce]", "", "[cl][crx][csnt][ce]"},
      {"~[tx]text~[rx]", "text", "[tx][rx]"},
      {"~[clear] ~[txt]", " ", "[cl][tx]"},  // only the leading letters count
      {"a~[nothing]b~[]c", "abc", ""},
      {"~~[tl]", "~09:05", ""},
      {"ab~[tl", "ab09:05", ""},               // unterminated: the rest of the text
      {"~[e1\r\nnext]", "W1AW\r\nnext]", ""},  // a control character ends the body and stays
      {"~[e1 and more]", "W1AW", ""},
      {"abc`[rx]", "abc`[rx]", ""},  // the deferred form is not a "~[" token
      {"~[" + std::string(98, 'x') + "]after", "after", ""},
      {"~[" + std::string(98, 'x') + "yz]after", "yz]after", ""},  // cut after 98 characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    actions.log.clear();
    std::string text = c.text;
    ExpandAllTokens(text, actions);
    EXPECT_EQ(text, c.expanded);
    EXPECT_EQ(actions.log, c.log);
  }
}

// ExpandToken handles one token per call: an unknown token is removed and still counts as found,
// and false comes once no ~[ is left; the backquote form and a trailing lone ~ are not tokens.
TEST_F(MacroTest, ExpandTokenReportsWhetherATokenWasFound) {
  std::string text = "x~[unknown]y~[lf]";
  EXPECT_TRUE(ExpandToken(text, actions));
  EXPECT_EQ(text, "xy~[lf]");
  EXPECT_TRUE(ExpandToken(text, actions));
  EXPECT_EQ(text, "xy\r\n");
  EXPECT_FALSE(ExpandToken(text, actions));
  std::string deferred = "`[cl]~";
  EXPECT_FALSE(ExpandToken(deferred, actions));
  EXPECT_EQ(actions.log, "");
}

// ~[du] carries local time plus the bias across the date: 23:30 plus 60 minutes is 00:30 on 1
// January 2024, and 00:30 minus 120 minutes is 22:30 the day before, 29 February in 2024 but 28
// February in 2023.
TEST_F(MacroTest, UtcDateAddsTheStandardBiasAcrossMidnight) {
  const struct {
    CivilTime local;
    int bias;
    const char* date;
  } cases[] = {
      {{2023, 12, 31, 23, 30, 0}, 60, "01.01.2024"},  // west of Greenwich: UTC is already next year
      {{2023, 12, 31, 22, 59, 0}, 60, "31.12.2023"},
      {{2024, 3, 1, 0, 30, 0}, -120, "29.02.2024"},  // east of Greenwich, back into a leap day
      {{2023, 3, 1, 0, 30, 0}, -120, "28.02.2023"},
      {{2023, 6, 15, 12, 0, 0}, -600, "15.06.2023"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    actions.clock.local = c.local;
    actions.clock.biasMinutes = c.bias;
    std::string text = "~[du]|~[dl]";
    ExpandAllTokens(text, actions);
    char localDate[16];
    std::snprintf(localDate, sizeof localDate, "%02d.%02d.%04d", c.local.day, c.local.month, c.local.year);
    EXPECT_EQ(text, std::string(c.date) + "|" + localDate);
  }
}

TEST_F(MacroTest, FileTokenInsertsTheWholeFileOrStars) {
  std::string contents;
  for (int i = 0; i < 1000; ++i) contents += static_cast<char>(' ' + i % 90);
  // The explicit length 22 keeps the zero byte and what follows it, which a C string would cut
  // off.
  contents += std::string("\r\nline two\0with a zero", 22);
  const std::string path = WriteFile("text file.txt", contents);  // a space in the name
  std::string text = "<~[f" + path + "]>";
  ExpandAllTokens(text, actions);
  EXPECT_EQ(text, "<" + contents + ">");

  const struct {
    std::string token;
  } unreadable[] = {{"~[f" + (dir_ / "missing.txt").string() + "]"}, {"~[f]"}, {"~[f" + dir_.string() + "]"}};
  for (const auto& c : unreadable) {
    SCOPED_TRACE(c.token);
    std::string t = "a" + c.token + "b";
    ExpandAllTokens(t, actions);
    EXPECT_EQ(t, "a***b");
  }
}

// A FIFO nobody writes to would block an ordinary open for ever, /dev/zero never ends, and a file beyond the
// expansion limit would only be cut off after it had been read whole: each gives the stars at once.
TEST_F(MacroTest, FileTokenGivesStarsForFifosDevicesAndFilesBeyondTheLimit) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = WriteFile("big.txt", std::string(kMaxExpandedBytes + 1, 'x'));
  for (const std::string& path : {fifo, std::string("/dev/zero"), big}) {
    SCOPED_TRACE(path);
    test::ExpectInBoundedChild([&] {
      std::string text = "a~[f" + path + "]b";
      ExpandAllTokens(text, actions);
      return text == "a***b";
    });
  }
}

TEST_F(MacroTest, TokensInsideAnInsertedMacroAreExpandedInTurn) {
  actions.macros[1] = "A~[m2]C";
  actions.macros[2] = "B~[e1]";
  std::string text = "~[m1]";
  ExpandAllTokens(text, actions);
  // Macro 1 brings in ~[m2], which brings in ~[e1], so three levels nest into A, B, W1AW, C.
  EXPECT_EQ(text,
            "AB"
            "W1AW"
            "C");
}

TEST_F(MacroTest, SelfIncludingMacrosStopAtTheExpansionLimit) {
  const struct {
    const char* name;
    std::string macro5;
  } cases[] = {{"direct", "x~[m5]"}, {"doubling", "~[m5]x~[m5]"}, {"through another", "x~[m6]"}};
  actions.macros[6] = "y~[m5]";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    actions.macros[5] = c.macro5;
    actions.log.clear();
    std::string text = "start ~[m5] end";
    ExpandAllTokens(text, actions);
    // After the limit no ~[ opener is left, so a further ExpandToken call finds nothing.
    EXPECT_EQ(text.find("~["), std::string::npos);
    // Every tag is four characters, so this counts exactly kMaxExpansionsPerCall macro lookups,
    // the ~[m6] lookups of the indirect case included.
    EXPECT_EQ(actions.log.size(), kMaxExpansionsPerCall * std::string("[m5]").size());
    EXPECT_EQ(text.substr(0, 6), "start ");
    EXPECT_EQ(text.substr(text.size() - 4), " end");
    EXPECT_NE(text.find("[m"), std::string::npos);  // the unexpanded rest stays visible
  }
}

TEST_F(MacroTest, SelfIncludingFileStopsAtTheSizeLimit) {
  const std::string path = (dir_ / "self.txt").string();
  // The file holds 100000 bytes and a token naming itself, so each expansion adds about 100000
  // bytes and another copy of the token.
  WriteFile("self.txt", std::string(100000, 'z') + "~[f" + path + "]");
  std::string text = "~[f" + path + "]";
  ExpandAllTokens(text, actions);
  EXPECT_EQ(text.find("~["), std::string::npos);
  // The text must pass the limit yet stay within 200000 bytes of it, about two file copies.
  EXPECT_GT(text.size(), kMaxExpandedBytes);
  EXPECT_LT(text.size(), kMaxExpandedBytes + 200000);
}

}  // namespace
}  // namespace velmora
