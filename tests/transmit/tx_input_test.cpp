// The input pane side: backspace over sent and unsent text, the Sent pane, the output device's failures,
// duplex, text files and the dial command.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/engine_driver.h"
#include "support/bounded_child.h"
#include "transmit/macros.h"
#include "transmit/synthesis.h"

namespace velmora {
namespace {

Settings Baudot(bool nilAsBackspace, bool backspaceHandling = true) {
  Settings settings;
  settings.NilAsBackspace = nilAsBackspace;
  settings.BackspaceHandling = backspaceHandling;
  return settings;
}

// Types text and runs until all of it has been taken, leaving the caret at SentPointer.
void TypeAndSend(EngineDriver& driver, const std::string& text, int sentPointer) {
  driver.Type(text);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.transmitter().SentPointer() == sentPointer; }, 10000));
}

TEST(TxBackspace, OverUnsentTextEditsThePaneAndSendsNothing) {
  EngineDriver driver;
  driver.Type("ABCDEFGH");  // the pump has taken A and B only
  ASSERT_EQ(driver.transmitter().SentPointer(), 2);
  const int queued = driver.transmitter().CodeQueue().Count();
  driver.Type("\b\b");
  EXPECT_EQ(driver.input().Text(), "ABCDEF");
  EXPECT_EQ(driver.transmitter().CodeQueue().Count(), queued);
  ASSERT_TRUE(driver.RunUntilTxOff(30000));
  EXPECT_EQ(driver.sent().Text(), "ABCDEF");
}

TEST(TxBackspace, OverSentTextInBaudotWithoutNilIsSwallowed) {
  EngineDriver driver(Baudot(false));
  TypeAndSend(driver, "AB", 2);
  driver.Type("\b");
  EXPECT_EQ(driver.input().Text(), "AB");
  EXPECT_EQ(driver.transmitter().SentPointer(), 2);
  ASSERT_TRUE(driver.RunUntilTxOff(30000));
  EXPECT_EQ(driver.sent().Text(), "AB");
}

TEST(TxBackspace, OverSentTextSendsNilAndTheSentPaneLosesTheCharacter) {
  EngineDriver driver(Baudot(true));
  TypeAndSend(driver, "AB", 2);
  ASSERT_TRUE(driver.RunUntilTxOff(30000));  // the transmission has ended: backspace starts a new one
  ASSERT_EQ(driver.sent().Text(), "AB");
  const size_t before = driver.output().Samples().size();
  driver.Type("\b");
  EXPECT_NE(driver.transmitter().State(), TxState::Off);
  EXPECT_EQ(driver.input().Text(), "A");
  EXPECT_EQ(driver.transmitter().SentPointer(), 1);
  ASSERT_TRUE(driver.RunUntilTxOff(30000));
  EXPECT_EQ(driver.sent().Text(), "A");
  // The new transmission carries NIL (code 0): LTRS LTRS NIL then four idle LTRS.
  const Settings& settings = driver.engine().settings();
  const TonePlan& plan = driver.engine().plan();
  std::vector<int16_t> expected(200000);
  TxOscillator osc;
  size_t n = SynthesizeLeadIn(settings, plan, osc, std::span(expected));
  for (const int code : {31, 31, 0, 31, 31, 31, 31}) {
    n += SynthesizeCharacter(code, settings, plan, osc, std::span(expected).subspan(n));
  }
  n += SynthesizeFadeOut(plan, osc, std::span(expected).subspan(n));
  expected.resize(n);
  const std::vector<int16_t> second(driver.output().Samples().begin() + before,
                                    driver.output().Samples().end());
  EXPECT_EQ(second, expected);
}

// Mended: a backspace over sent text while the transmission's end is on its way used to wait in a loop (or,
// with the end still queued, go out behind it). Now the pane applies it at once and the backspace code goes
// out in a new transmission as soon as the end has played.
TEST(TxBackspace, WhileAnEndIsOnItsWayGoesOutInTheNextTransmission) {
  for (const bool endInDevice : {false, true}) {
    SCOPED_TRACE(endInDevice ? "the end already synthesised" : "the end still queued");
    EngineDriver driver(Baudot(true));
    TypeAndSend(driver, "ABC", 3);
    driver.engine().ToggleTx();  // TX off: LTRS and the end are queued behind C
    if (endInDevice) {
      ASSERT_TRUE(driver.RunUntil([&] { return driver.transmitter().EndRequested(); }, 10000));
    }
    driver.Type("\b");
    EXPECT_EQ(driver.input().Text(), "AB");  // applied now
    EXPECT_EQ(driver.transmitter().SentPointer(), 2);
    EXPECT_EQ(driver.transmitter().PendingBackspaces(), 1);
    // C plays first, then the end; the backspace comes after them and removes C from the Sent pane too.
    ASSERT_TRUE(driver.RunUntil([&] { return driver.sent().Text() == "ABC"; }, 20000));
    EXPECT_EQ(driver.transmitter().PendingBackspaces(), 1);
    ASSERT_TRUE(driver.RunUntilTxOff(20000));
    EXPECT_EQ(driver.sent().Text(), "AB");
    EXPECT_EQ(driver.transmitter().PendingBackspaces(), 0);
  }
}

TEST(TxBackspace, AtTheStartOfTheLineStillSendsABackspaceInAscii) {
  Settings settings;
  settings.Mode = kModeAscii7;
  EngineDriver driver(settings);
  TypeAndSend(driver, "AB\r", 0);
  ASSERT_EQ(driver.input().Text(), "");
  driver.Type("\b");
  EXPECT_EQ(driver.transmitter().SentPointer(), 0);
  ASSERT_TRUE(driver.RunUntilTxOff(30000));
  // The played backspace removes the line break from the Sent pane, as it does at the far end.
  EXPECT_EQ(driver.sent().Text(), "AB\r");
}

TEST(TxPump, WaitsWhileTheUserEditsNextToTheSendPoint) {
  EngineDriver driver;
  driver.Type("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  driver.RunFor(100);
  const int sp = driver.transmitter().SentPointer();
  ASSERT_LT(sp, 20);
  driver.input().SetSelection(sp + 1, 0);  // editing just after the send point
  driver.engine().run().TypingHold = 10;
  driver.RunFor(300);
  EXPECT_EQ(driver.transmitter().SentPointer(), sp);
  driver.input().SetSelection(driver.input().CharCount(), 0);  // back at the end: the pump goes on
  driver.RunFor(300);
  EXPECT_GT(driver.transmitter().SentPointer(), sp);
}

TEST(TxBackspace, DeleteIsSwallowed) {
  EngineDriver driver;
  driver.Type("XYZ");
  driver.input().SetSelection(2, 0);
  EXPECT_EQ(driver.transmitter().InputKeyDown(kKeyDelete), KeyVerdict::Swallow);
}

TEST(SentPane, KeepsFiftyLinesHandlesBackspaceAndEchoesIntoTheReceivePane) {
  struct Case {
    bool backspaceHandling;
    bool showSentInRx;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    Settings settings;
    settings.BackspaceHandling = c.backspaceHandling;
    settings.ShowSentInRx = c.showSentInRx;
    EngineDriver driver(settings);
    Transmitter& tx = driver.transmitter();
    for (int line = 0; line < 60; ++line) {
      for (const char ch : std::string("L") + std::to_string(line) + "\r\n") tx.PushSentEcho(ch);
      while (tx.EchoQueue().Count() > 0) tx.SentEcho();
    }
    EXPECT_LE(driver.sent().LineCount(), 51);
    const std::string& all = driver.sent().Text();
    ASSERT_GE(all.size(), 6u);
    EXPECT_EQ(all.substr(all.size() - 6), "\nL59\r\n");  // the last complete line
    tx.PushSentEcho('Q');
    tx.PushSentEcho(0x08);
    tx.SentEcho();
    tx.SentEcho();
    const std::string text = driver.sent().Text();
    EXPECT_EQ(text.substr(text.size() - 2), c.backspaceHandling ? "\r\n" : "Q\b");
    // With ShowSentInRx every played byte also reaches the receive pane.
    EXPECT_EQ(driver.rx().Text().find("L59") != std::string::npos, c.showSentInRx);
  }
}

TEST(TxAudio, DeviceFailuresAreReportedAndLeaveTheDeviceClosed) {
  struct Case {
    int deviceCount, openResult;
    const char* text;
    const char* caption;
  };
  const Case cases[] = {
      {0, kAudioOk, "No sound output device", "Error"},
      {1, kAudioBadDeviceId, "  Specified device identifier is out of range",
       "Velmora - Output Sound Device Open Error"},
      {1, kAudioAllocated, "  Specified resource is already allocated",
       "Velmora - Output Sound Device Open Error"},
      {1, kAudioNoDriver, "  No device driver is present", "Velmora - Output Sound Device Open Error"},
      {1, kAudioNoMemory, "  Unable to allocate or lock memory", "Velmora - Output Sound Device Open Error"},
      {1, kAudioBadFormat, "  Attempted to open with an unsupported waveform-audio format\n",
       "Velmora - Output Sound Device Open Error"},
      {1, 99, " Unrecognized ERROR ", "Velmora - Output Sound Device Open Error"},
  };
  for (const Case& c : cases) {
    EngineDriver driver;
    driver.output().deviceCount = c.deviceCount;
    driver.output().openResult = c.openResult;
    driver.Type("AB");
    ASSERT_EQ(driver.messages().shown.size(), 1u) << c.text;
    EXPECT_EQ(driver.messages().shown[0].text, c.text);
    EXPECT_EQ(driver.messages().shown[0].caption, c.caption);
    EXPECT_FALSE(driver.transmitter().OutputOpen());
    // Mended: nothing could carry the transmission or its end, so it does not start (it used to stay on for
    // ever, the pump taking text no block would play); the text waits unsent in the pane.
    EXPECT_EQ(driver.transmitter().State(), TxState::Off);
    EXPECT_FALSE(driver.engine().Status().txButtonDown);
    EXPECT_TRUE(driver.engine().Status().modeMenuEnabled);
    EXPECT_EQ(driver.input().Text(), "AB");
    EXPECT_EQ(driver.transmitter().SentPointer(), 0);
    driver.RunFor(1000);
    EXPECT_EQ(driver.messages().shown.size(), 1u) << "the pump does not try again on its own";
    driver.engine().ToggleTx();  // TX on tries again; the same device's failure is not reported twice
    EXPECT_EQ(driver.transmitter().State(), TxState::Off);
    EXPECT_EQ(driver.messages().shown.size(), 1u);
    driver.output().deviceCount = 1;
    driver.output().openResult = kAudioOk;
    driver.Type("C");  // the next key tries again, and the device is there now
    ASSERT_TRUE(driver.RunUntilTxOff(30000));
    EXPECT_EQ(driver.sent().Text(), "ABC");
    EXPECT_EQ(driver.messages().shown.size(), 1u);
  }
}

// Mended: a block that cannot be written, or an output device that is lost, no longer ends the program. It
// is reported once, the device is closed, and what was typed and never played goes out with the next
// transmission: nothing typed is lost.
TEST(TxAudio, AWriteFailureIsReportedOnceAndTheUnplayedTextGoesOutNextTime) {
  EngineDriver driver;
  driver.output().writeResult = 5;
  driver.Type("AB");
  driver.RunFor(1000);
  ASSERT_EQ(driver.messages().shown.size(), 1u);
  EXPECT_EQ(driver.messages().shown[0].text, "  Error in Out Write! (5) 4000");  // the lead-in block
  EXPECT_EQ(driver.messages().shown[0].caption, "Error");
  EXPECT_FALSE(driver.transmitter().OutputOpen());
  EXPECT_EQ(driver.transmitter().State(), TxState::Off);
  EXPECT_TRUE(driver.engine().Status().modeMenuEnabled);
  driver.output().writeResult = kAudioOk;
  driver.engine().ToggleTx();  // the output opens again with the next transmission
  ASSERT_TRUE(driver.RunUntilTxOff(30000));
  EXPECT_EQ(driver.sent().Text(), "AB");
  EXPECT_EQ(driver.messages().shown.size(), 1u);
}

TEST(TxAudio, ALostOutputIsReportedOnceAndNothingTypedIsLost) {
  const std::string text = "CQ CQ DE VELMORA K";
  EngineDriver driver;
  driver.Type(text);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.sent().Text().size() >= 4; }, 30000));
  ASSERT_GT(driver.output().QueuedBlocks(), 0);
  driver.output().Lose();
  driver.RunFor(1000);
  ASSERT_EQ(driver.messages().shown.size(), 1u);
  EXPECT_EQ(driver.messages().shown[0].text, "  Sound output device lost:  No device driver is present");
  EXPECT_FALSE(driver.transmitter().OutputOpen());
  EXPECT_EQ(driver.transmitter().State(), TxState::Off);
  EXPECT_FALSE(driver.engine().Status().txButtonDown);
  const std::string sentBefore = driver.sent().Text();
  ASSERT_LT(sentBefore.size(), text.size());
  driver.RunFor(5000);  // nothing starts by itself against a lost device
  EXPECT_EQ(driver.output().OpenCount(), 1);
  driver.engine().ToggleTx();
  ASSERT_TRUE(driver.RunUntilTxOff(60000));
  EXPECT_EQ(driver.sent().Text(), text);  // every character once, in order
  EXPECT_EQ(driver.messages().shown.size(), 1u);
}

TEST(TxAudio, WithoutDuplexTheInputIsClosedDuringTransmissionAndReopenedAfter) {
  for (const bool duplex : {false, true}) {
    Settings settings;
    settings.UseDuplex = duplex;
    EngineDriver driver(settings);
    driver.engine().Activate();
    ASSERT_TRUE(driver.audioInput().IsOpen());
    driver.Type("AB");
    EXPECT_EQ(driver.audioInput().IsOpen(), duplex);
    ASSERT_TRUE(driver.RunUntilTxOff(20000));
    EXPECT_TRUE(driver.audioInput().IsOpen());
    EXPECT_EQ(driver.audioInput().OpenCount(), duplex ? 1 : 2);
    EXPECT_EQ(driver.output().IsOpen(), duplex);
  }
}

class TempDir : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("velmora-tx-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& content) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  std::filesystem::path dir_;
};

using TxTextFile = TempDir;

// Missing files and folders, and the names that would hang or flood the reader (a FIFO nobody writes to,
// /dev/zero, a file beyond the expansion limit): ignored at once, the pane as it was.
TEST_F(TxTextFile, WhatIsNotARegularFileWithinTheLimitIsIgnoredAtOnce) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = Write("big.txt", std::string(kMaxExpandedBytes + 1, 'x'));
  for (const std::string& path :
       {(dir_ / "missing.txt").string(), dir_.string(), fifo, std::string("/dev/zero"), big}) {
    SCOPED_TRACE(path);
    test::ExpectInBoundedChild([&] {
      EngineDriver driver;
      driver.Type("X");
      return !driver.transmitter().SendTextFile(path) && driver.input().Text() == "X" &&
             driver.messages().shown.empty();
    });
  }
}

TEST_F(TxTextFile, IsExpandedLikeAMacroAndLoneLineFeedsBecomeLineBreaks) {
  EngineDriver driver;
  driver.engine().EditFields()[0] = "G0ABC";
  driver.Type("Q");
  driver.input().SetSelection(1, 0);
  ASSERT_TRUE(driver.transmitter().SendTextFile(Write("a.txt", "DE ~[e1]\nK")));
  ASSERT_TRUE(driver.RunUntilTxOff(60000));
  EXPECT_EQ(driver.sent().Text(), "QDE G0ABC\r\nK");
}

TEST_F(TxTextFile, ASeveralMegabyteFileNeitherBlocksNorLosesText) {
  std::string content;
  for (int line = 0; content.size() < 3 * 1024 * 1024; ++line) {
    content += "LINE " + std::to_string(line) + " THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\r\n";
  }
  Settings settings;
  settings.Mode = kModeAscii8;
  settings.SpeedCode = 50;
  settings.ShowSentInRx = true;
  EngineDriver driver(settings);
  struct Collect : RxOutput {
    void PutRxByte(uint8_t byte) override { played += static_cast<char>(byte); }
    std::string played;
  } collect;
  driver.engine().sink().AddOutput(collect);

  ASSERT_TRUE(driver.transmitter().SendTextFile(Write("big.txt", content)));
  EXPECT_LT(driver.input().CharCount(), 8192);  // the pane holds a portion, not the file
  driver.RunFor(120000);
  EXPECT_LT(driver.input().CharCount(), 8192);
  // Everything played is the file's beginning; everything not yet played is still waiting, in order: what
  // lies between is only what the writer and the queue hold.
  const std::string& played = collect.played;
  ASSERT_GT(played.size(), 400u);
  ASSERT_EQ(content.compare(0, played.size(), played), 0);
  const std::string waiting = driver.input().Text().substr(driver.transmitter().SentPointer()) +
                              std::string(driver.transmitter().PendingText());
  ASSERT_EQ(content.compare(content.size() - waiting.size(), waiting.size(), waiting), 0);
  EXPECT_LT(content.size() - waiting.size() - played.size(), 100u);
}

TEST(TxDial, PlaysTheDigitsAndThePauseThenEnablesTheDialButtonAgain) {
  EngineDriver driver;
  driver.engine().Dial("555-1234");
  EXPECT_FALSE(driver.engine().Status().dialButtonEnabled);
  EXPECT_EQ(driver.DialFieldFocused(), 1);
  EXPECT_EQ(driver.transmitter().CurrentDialState(), DialState::Dialling);
  ASSERT_TRUE(driver.RunUntilTxOff(20000));
  std::vector<int16_t> expected(100000);
  size_t n = 0;
  for (const char c : std::string("5551234.")) {
    n += SynthDtmfSymbol(c, driver.engine().settings(), std::span(expected).subspan(n));
  }
  expected.resize(n);
  EXPECT_EQ(driver.output().Samples(), expected);
  EXPECT_TRUE(driver.engine().Status().dialButtonEnabled);
  EXPECT_EQ(driver.transmitter().CurrentDialState(), DialState::Idle);
  EXPECT_EQ(driver.sent().Text(), "5551234");
}

TEST(TxDial, WithoutAnOutputDeviceEndsAtOnceAndTheDialButtonComesBack) {
  EngineDriver driver;
  driver.output().deviceCount = 0;
  driver.engine().Dial("123");
  ASSERT_EQ(driver.messages().shown.size(), 1u);
  EXPECT_EQ(driver.messages().shown[0].text, "No sound output device");
  EXPECT_EQ(driver.transmitter().State(), TxState::Off);
  EXPECT_EQ(driver.transmitter().CurrentDialState(), DialState::Idle);
  EXPECT_TRUE(driver.engine().Status().dialButtonEnabled);
  driver.RunFor(1000);
  EXPECT_EQ(driver.messages().shown.size(), 1u);
}

TEST(TxDial, DuringAnFskTransmissionWaitsForItsEndAndDiscardsItsUnsentText) {
  EngineDriver driver;
  driver.Type("RYRYRYRYRYRYRYRYRY");
  driver.RunFor(500);
  driver.engine().Dial("7");
  // Dial returns at once: the number is kept until the FSK transmission has ended by itself.
  EXPECT_EQ(driver.transmitter().CurrentDialState(), DialState::Preparing);
  EXPECT_NE(driver.transmitter().State(), TxState::Off);
  EXPECT_FALSE(driver.engine().Status().dialButtonEnabled);
  EXPECT_EQ(driver.input().Text(), "");
  EXPECT_EQ(driver.DialFieldFocused(), 0);
  ASSERT_TRUE(
      driver.RunUntil([&] { return driver.transmitter().CurrentDialState() == DialState::Dialling; }, 20000));
  EXPECT_EQ(driver.DialFieldFocused(), 1);
  ASSERT_TRUE(driver.RunUntilTxOff(20000));
  // The dial's own transmission is one block: the digit and the closing pause.
  std::vector<int16_t> expected(20000);
  size_t n = SynthDtmfSymbol('7', driver.engine().settings(), std::span(expected));
  n += SynthDtmfSymbol('.', driver.engine().settings(), std::span(expected).subspan(n));
  expected.resize(n);
  const std::vector<int16_t>& samples = driver.output().Samples();
  ASSERT_GT(samples.size(), n);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), samples.end() - n));
  EXPECT_EQ(driver.output().BlockSizes().back(), static_cast<int>(n));
  const std::string sent = driver.sent().Text();
  EXPECT_LT(sent.size(), 18u);  // part of the FSK text was discarded
  EXPECT_EQ(sent.back(), '7');
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

class FakeExchange : public ExchangeInputs {
 public:
  bool LibraryReady() const override { return ready; }
  void PullFromLibrary(bool transmitting, int blocksInDevice) override {
    pulls.push_back({transmitting, blocksInDevice});
  }
  bool TakeInbox(std::string& text, size_t maxBytes) override {
    if (inbox.empty()) return false;
    if (beforeTake) beforeTake();
    const size_t n = std::min(maxBytes, inbox.size());
    text += inbox.substr(0, n);
    inbox.erase(0, n);
    return true;
  }
  bool MoreTextComing() const override { return !inbox.empty() || !later.empty(); }
  bool ready = false;
  std::vector<std::pair<bool, int>> pulls;
  std::string inbox;
  std::string later;  // arrives in the inbox when the test says so
  std::function<void()> beforeTake;
};

TEST(TxExchange, InboxTextIsAppendedAtTheEndKeepingTheUsersSelection) {
  struct Case {
    int selStart, selLength;
    int caretAfter, lengthAfter;
  };
  // "HELLO" typed, then "WORLD\n" arrives: with a selection it stays; without one the caret goes to the end.
  for (const Case c : {Case{3, 2, 3, 2}, Case{3, 0, 12, 0}}) {
    EngineDriver driver;
    FakeExchange exchange;
    driver.transmitter().SetExchangeInputs(exchange);
    driver.Type("HELLO");
    driver.input().SetSelection(c.selStart, c.selLength);
    exchange.inbox = "WORLD\n";
    driver.engine().run().TypingHold = 0;  // not editing next to the send point
    driver.transmitter().TxPump();
    EXPECT_EQ(driver.input().Text(), "HELLOWORLD\r\n");
    EXPECT_EQ(driver.input().SelStart(), c.caretAfter);
    EXPECT_EQ(driver.input().SelLength(), c.lengthAfter);
  }
}

TEST(TxExchange, ThePumpPullsTheLibraryWithTheTransmittersState) {
  EngineDriver driver;
  FakeExchange exchange;
  driver.transmitter().SetExchangeInputs(exchange);
  driver.transmitter().TxPump();
  EXPECT_TRUE(exchange.pulls.empty());  // not ready: not pulled
  exchange.ready = true;
  driver.transmitter().TxPump();
  driver.transmitter().TxOn();  // its own pumps pull too
  exchange.pulls.clear();
  driver.transmitter().TxPump();
  using Pulls = std::vector<std::pair<bool, int>>;
  EXPECT_EQ(exchange.pulls, (Pulls{{true, driver.transmitter().BlocksInDevice()}}));
}

// Mended: text from other programs sets no typing hold, so a deferred token split across two reads was ended
// at the end of the first part ("`[r" acted as rx). It is held while the exchange still has text coming.
TEST(TxExchange, ADeferredTokenSplitAcrossTwoReadsWaitsForItsSecondHalf) {
  EngineDriver driver;
  FakeExchange exchange;
  driver.transmitter().SetExchangeInputs(exchange);
  exchange.inbox = "CQ `[r";
  exchange.later = "x]73";
  driver.transmitter().TxOn();
  ASSERT_TRUE(driver.RunUntil([&] { return driver.transmitter().SentPointer() == 3; }, 10000));
  driver.RunFor(2000);
  EXPECT_EQ(driver.input().Text(), "CQ `[r");  // held, not cut into a token "r"
  EXPECT_FALSE(driver.transmitter().EndRequested());
  exchange.inbox = exchange.later;
  exchange.later.clear();
  ASSERT_TRUE(driver.RunUntilTxOff(20000));
  EXPECT_EQ(driver.sent().Text(), "CQ ");  // the rx token ended the transmission where it stood
}

// What other programs send goes into the pane a portion at a time, and only while little of the pane waits to
// be sent: the rest stays with the exchange (whose senders wait meanwhile), and the pane stays small.
TEST(TxExchange, ThePaneTakesTheInboxAPortionAtATimeWhileLittleWaitsToBeSent) {
  EngineDriver driver;
  FakeExchange exchange;
  driver.transmitter().SetExchangeInputs(exchange);
  std::vector<int> unsentAtTake;
  exchange.beforeTake = [&] {
    unsentAtTake.push_back(driver.input().CharCount() - driver.transmitter().SentPointer());
  };
  const std::string text(9000, 'E');
  exchange.inbox = text;
  driver.transmitter().TxPump();
  EXPECT_LE(driver.input().CharCount(), 4096);
  ASSERT_TRUE(driver.RunUntil([&] { return exchange.inbox.empty(); }, 3600 * 1000));
  EXPECT_GE(unsentAtTake.size(), 3u);
  for (const int unsent : unsentAtTake) EXPECT_LT(unsent, 1024);
  ASSERT_TRUE(driver.RunUntilTxOff(3600 * 1000));
  EXPECT_EQ(driver.sent().Text(), text);
}

}  // namespace
}  // namespace velmora
