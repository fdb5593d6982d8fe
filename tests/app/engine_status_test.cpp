// The engine's entries for settings and commands and the status snapshot the window's timer reads: mode and
// speed texts, the menus a transmission disables, ApplySettings restarting only what changed, the capture
// file, DrawHold, and closing in steps.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/engine_driver.h"
#include "core/scratch_folder.h"

namespace velmora {
namespace {

// Each row is a mode code, a speed code, and the mode text, speed text and speed-menu state
// expected from them. The rows with codes 7 and -1 show that a stray mode falls back to the Baudot
// texts at 45.45 Baud. DTMF, code 11, has an empty speed text and a disabled speed menu.
TEST(EngineStatus, ModeAndSpeedTexts) {
  const struct {
    int mode, speed;
    const char* modeText;
    const char* speedText;
    bool speedMenu;
  } cases[] = {
      {0, 45, "Baudot", "45.45 Baud", true}, {2, 48, "ASCII-7", "47.6 Baud", true},
      {4, 50, "ASCII-8", "50 Baud", true},   {11, 45, "DTMF", "", false},
      {7, 75, "Baudot", "45.45 Baud", true}, {-1, 0, "Baudot", "45.45 Baud", true},
  };
  // A fresh driver for each row, so no state carries over from the row before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modeText);
    Settings settings;
    settings.Mode = c.mode;
    settings.SpeedCode = c.speed;
    EngineDriver driver(settings);
    const EngineStatus status = driver.engine().Status();
    EXPECT_EQ(status.modeText, c.modeText);
    EXPECT_EQ(status.speedText, c.speedText);
    EXPECT_EQ(status.speedMenuEnabled, c.speedMenu);
    // A fresh engine shows a single space for DCD and "UoS" for unshift-on-space.
    EXPECT_EQ(status.dcdText, " ");
    EXPECT_EQ(status.unshiftText, "UoS");
    EXPECT_EQ(driver.engine().settings().Mode, NormalisedMode(c.mode));  // stray codes are stored normalised
  }
}

TEST(EngineStatus, AModeChangeIsRefusedWhileTransmittingAndTheMenusFollowTheTransmission) {
  EngineDriver driver;
  Engine& engine = driver.engine();
  // In DTMF the lower and upper receive increments are equal, so SetMode recomputes the plan
  // without waiting for ApplySettings.
  ASSERT_TRUE(engine.SetMode(Mode::Dtmf));
  EXPECT_EQ(engine.plan().RxLowerInc, engine.plan().RxUpperInc);  // the tone plan follows at once
  ASSERT_TRUE(engine.SetMode(Mode::Ascii7));
  engine.SetSpeed(Speed::Baud50);
  EXPECT_EQ(engine.Status().speedText, "50 Baud");
  // Typing "AB" starts a transmission, and the mode menu stays disabled until it ends.
  driver.Type("AB");
  EngineStatus status = engine.Status();
  EXPECT_TRUE(status.txButtonDown);
  EXPECT_FALSE(status.modeMenuEnabled);
  // The refusal is reported by the return value, and the mode text below confirms nothing changed.
  EXPECT_FALSE(engine.SetMode(Mode::Baudot));
  EXPECT_EQ(engine.Status().modeText, "ASCII-7");
  // The limit is 30000 ms of driver time, which at 50 baud is ample for two characters.
  ASSERT_TRUE(driver.RunUntilTxOff(30000));
  status = engine.Status();
  EXPECT_FALSE(status.txButtonDown);
  EXPECT_TRUE(status.modeMenuEnabled);
  EXPECT_TRUE(engine.SetMode(Mode::Baudot));
  // A threshold of 250 is stored as 99.
  engine.SetSquelch(true, 250);
  EXPECT_EQ(engine.settings().SquelchThreshold, 99);
  engine.SetUnshiftOnSpace(false);
  EXPECT_EQ(engine.Status().unshiftText, " ");
}

TEST(EngineSettings, ApplySettingsRestartsOnlyWhatChanged) {
  EngineDriver driver;
  Engine& engine = driver.engine();
  engine.Activate();
  // Activate opens the input device once; the counts below are compared against this 1.
  ASSERT_EQ(driver.audioInput().OpenCount(), 1);

  // Text options alone: no device is touched, the tone plan stays.
  Settings wanted = engine.settings();
  wanted.WordMode = true;
  wanted.TtyAlphabet = kAlphabetRussian;
  wanted.ShowSentInRx = true;
  wanted.Receiver = kReceiverClassic;
  wanted.UseDtmfNormDetector = false;
  // Only text and decoder options differ here, so no device is reopened.
  engine.ApplySettings(wanted);
  EXPECT_EQ(engine.settings(), wanted);
  EXPECT_EQ(driver.audioInput().OpenCount(), 1);

  // A calibrated rate: tone plan and bit length recomputed from it, devices kept.
  wanted.SamplingFreq = 11000.0;
  wanted.TxSamplingFreq = 11050.0;
  engine.ApplySettings(wanted);
  EXPECT_EQ(engine.settings().SamplingFreq11, 11000.0);
  EXPECT_EQ(engine.settings().TxSamplingFreq11, 11050.0);
  // The bit length comes from the transmit rate, 11050, not the receive rate.
  EXPECT_EQ(engine.plan().TxBitLength1000, TxBitLength1000For(45, 11050.0));
  Settings expectedPlan = wanted;
  TonePlan plan;
  // A reference plan is computed from the same settings, so the engine's receive increment can be
  // compared with it.
  ComputeToneConstants(expectedPlan, plan);
  EXPECT_EQ(engine.plan().RxLowerInc, plan.RxLowerInc);
  EXPECT_EQ(driver.audioInput().OpenCount(), 1);

  // The nominal rate: both devices reopened at the new rate.
  wanted.Decimator = 4;
  // Decimator 4 with 48000 changes the nominal rate, which is what forces the reopen seen below.
  wanted.SamplingFreq = wanted.TxSamplingFreq = 48000.0;
  engine.ApplySettings(wanted);
  EXPECT_EQ(driver.audioInput().OpenCount(), 2);
  EXPECT_EQ(driver.audioInput().SampleRate(), 48000);
  EXPECT_EQ(engine.plan().LowerBin, 239);
  EXPECT_EQ(engine.settings().SamplingFreq48, 48000.0);

  // Duplex on opens nothing at once; off closes the output while receiving.
  wanted.UseDuplex = true;
  // Duplex on opens nothing; the output opens only when a transmission starts.
  engine.ApplySettings(wanted);
  EXPECT_FALSE(driver.output().IsOpen());
  driver.Type("AB ");  // word mode is on: the space ends the word
  ASSERT_TRUE(driver.RunUntilTxOff(30000));
  // With duplex the output stays open after the transmission ends.
  EXPECT_TRUE(driver.output().IsOpen());
  wanted.UseDuplex = false;
  engine.ApplySettings(wanted);
  EXPECT_FALSE(driver.output().IsOpen());
  // None of these changes shows a message to the user.
  EXPECT_TRUE(driver.messages().shown.empty());
}

TEST(EngineSettings, AModeInTheWantedSettingsWaitsUntilNoTransmissionIsOn) {
  EngineDriver driver;
  Engine& engine = driver.engine();
  driver.Type("AB");
  Settings wanted = engine.settings();
  wanted.Mode = kModeAscii8;
  wanted.SpeedCode = 50;
  // The speed code is applied at once, but the mode is held back while the transmission runs.
  engine.ApplySettings(wanted);
  EXPECT_EQ(engine.settings().Mode, kModeBaudot);
  EXPECT_EQ(engine.settings().SpeedCode, 50);
  ASSERT_TRUE(driver.RunUntilTxOff(30000));
  // The same wanted settings, applied again once idle, now bring in the mode.
  engine.ApplySettings(wanted);
  EXPECT_EQ(engine.settings().Mode, kModeAscii8);
}

TEST(EngineCommands, TheCaptureFileGetsTheRawBytesAndIsAppendedTo) {
  ScratchFolder folder;
  const std::string path = folder.File("capture.txt");
  // The file already holds "old", so the expected "oldA..." proves the capture appends rather than
  // truncates.
  std::ofstream(path, std::ios::binary) << "old";
  EngineDriver driver;
  Engine& engine = driver.engine();
  EXPECT_TRUE(engine.Status().openCaptureEnabled);
  ASSERT_TRUE(engine.OpenCaptureFile(path));
  EngineStatus status = engine.Status();
  EXPECT_EQ(status.captureText, "Capt");
  EXPECT_FALSE(status.openCaptureEnabled);
  EXPECT_TRUE(status.closeCaptureEnabled);
  // CR and backspace reach the file as raw bytes, unlike the receive pane, which applies them.
  for (const char c : std::string("A\rB\x08\n")) engine.sink().PutRxChar(static_cast<uint8_t>(c));
  // Closing on command shows a message; closing at shutdown, tested below, does not.
  engine.CloseCaptureFile();
  ASSERT_EQ(driver.messages().shown.size(), 1u);
  EXPECT_EQ(driver.messages().shown[0].text, "Capture file was closed");
  EXPECT_EQ(driver.messages().shown[0].caption, "File Closed");
  EXPECT_EQ(engine.Status().captureText, "");
  std::stringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(bytes.str(), "oldA\rB\x08\n");

  // A path in a folder that does not exist makes the open fail, shows an error and leaves the
  // capture off.
  EXPECT_FALSE(engine.OpenCaptureFile(folder.File("no/such/folder/c.txt")));
  ASSERT_EQ(driver.messages().shown.size(), 2u);
  EXPECT_EQ(driver.messages().shown[1].text, "File Open Error!");
  EXPECT_EQ(driver.messages().shown[1].caption, "File Error");
  EXPECT_EQ(engine.Status().captureText, "");
}

TEST(EngineViews, DrawHoldCountsDownAndTheOscillogramIsDueOnlyWithNewDataAndNoBacklog) {
  EngineDriver driver;
  Engine& engine = driver.engine();
  engine.SetMenuOpen(true);
  // Opening a menu sets the hold to kMenuDrawHoldTicks, and each tick takes one off.
  EXPECT_EQ(engine.Status().drawHold, Engine::kMenuDrawHoldTicks);
  engine.Timer1Tick();
  EXPECT_EQ(engine.Status().drawHold, Engine::kMenuDrawHoldTicks - 1);
  engine.SetWindowActive(false);  // painting goes on under other windows
  engine.Timer1Tick();
  // With the window inactive a single tick clears the hold to 0.
  EXPECT_EQ(engine.Status().drawHold, 0);
  engine.SetWindowActive(true);

  engine.osc().Append(0.5);
  // Three blocks waiting count as a backlog, so the new sample is not drawn yet; with two it is.
  engine.run().BlocksWaiting = 3;
  engine.Timer1Tick();
  EXPECT_FALSE(engine.Status().oscillogramDue);
  engine.run().BlocksWaiting = 2;
  engine.Timer1Tick();
  EXPECT_TRUE(engine.Status().oscillogramDue);
  engine.MarkOscillogramShown();
  EXPECT_FALSE(engine.Status().oscillogramDue);
  // Once marked shown, a tick with no new data leaves the oscillogram not due.
  engine.Timer1Tick();
  EXPECT_FALSE(engine.Status().oscillogramDue);
}

TEST(EngineReports, AReportFromAnotherThreadIsShownOnTheMainThreadAtTheNextTick) {
  EngineDriver driver;
  ReportQueue reports(&driver);
  // A report from another thread is only queued; joining before the checks means it is already
  // there.
  std::thread([&] { reports.ShowMessage("from a thread", "Error"); }).join();
  EXPECT_TRUE(driver.messages().shown.empty());
  // A report on the main thread first shows the queued ones, keeping their order.
  reports.ShowMessage("on the main thread", "Error");  // earlier reports come first
  ASSERT_EQ(driver.messages().shown.size(), 2u);
  EXPECT_EQ(driver.messages().shown[0].text, "from a thread");
  EXPECT_EQ(driver.messages().shown[1].text, "on the main thread");
}

TEST(EngineShutdown, ClosesTheDevicesAtOnceAndEndsInStepsThatNeverWait) {
  ScratchFolder folder;
  Settings settings;
  // Duplex keeps the output open, so shutdown has an open device to close.
  settings.UseDuplex = true;
  EngineDriver driver(settings);
  Engine& engine = driver.engine();
  engine.Activate();
  ASSERT_TRUE(engine.OpenCaptureFile(folder.File("c.txt")));
  driver.Type("CQ CQ");
  ASSERT_TRUE(driver.output().IsOpen());
  // BeginShutdown closes both devices and the capture file at once, without waiting on any thread.
  engine.BeginShutdown();
  EXPECT_TRUE(engine.run().ClosingFlag);
  EXPECT_FALSE(driver.output().IsOpen());
  EXPECT_FALSE(driver.audioInput().IsOpen());
  EXPECT_EQ(engine.Status().captureText, "");
  EXPECT_TRUE(driver.messages().shown.empty());  // the capture file closes without a message
  // The window's closing loop: a step every 30 ms until the exchange threads have acknowledged.
  int rounds = 1;
  for (; !engine.ShutdownStep(); ++rounds) driver.RunFor(30);
  EXPECT_LE(rounds, Engine::kShutdownRounds);
  EXPECT_TRUE(engine.Closed());
  EXPECT_FALSE(engine.exchange().ThreadsRunning());
  // A further step after closing returns true at once.
  EXPECT_TRUE(engine.ShutdownStep());
  driver.Type("X");  // keys after closing start nothing
  driver.RunFor(1000);
  EXPECT_FALSE(driver.output().IsOpen());
  // One open in total: the key typed after closing started no transmission.
  EXPECT_EQ(driver.output().OpenCount(), 1);
}

}  // namespace
}  // namespace velmora
