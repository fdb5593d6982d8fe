// The program's start and end without its front end: the settings file and the command line decide what the
// engine starts with (nominal rate and devices, duplex, rates, macros, clear texts, capture file), the start
// happens once, and the shutdown closes what was opened. A small front end of memory devices and a message
// queue stands in for the window or the terminal.
#include "app/program_core.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/memory_audio_input.h"
#include "core/scratch_folder.h"
#include "transmit/memory_audio_output.h"

namespace velmora {
namespace {

// Time stands still: nothing here depends on it.
class StillClock : public ClockPort {
 public:
  int64_t TickMs() override { return 0; }
  CivilTime LocalNow() override { return {}; }
  CivilTime UtcNow() override { return {}; }
  int StandardBiasMinutes() override { return 0; }
  std::string ShortDate(const CivilTime&) override { return "01.01.1970"; }
};

class TestFrontEnd : public MainWindowPort, public EngineEvents {
 public:
  void PostMessage(int message) override { queue.push_back(message); }
  void ShowMessage(std::string_view text, std::string_view caption) override {
    shown.push_back(std::string(caption) + ": " + std::string(text));
  }
  FrontEndPorts Ports() { return {*this, *this, clock, input, audioInput, audioOutput}; }
  // Hands the queued messages to the engine, as the front end's loop does.
  void Dispatch(Engine& engine) {
    while (!queue.empty()) {
      const int message = queue.front();
      queue.pop_front();
      engine.HandleMessage(message);
    }
  }

  std::deque<int> queue;
  std::vector<std::string> shown;
  StillClock clock;
  MemoryTextPane input;
  MemoryAudioInput audioInput;
  MemoryAudioOutput audioOutput;
};

TEST(ProgramCore, StartsWithTheSettingsFileAndTheCommandLineOnce) {
  ScratchFolder folder;
  const std::string ini = folder.File("VELMORA.INI");
  WriteBytes(
      ini,
      "[RTTY]\nDecimator=4\nSamplingFreq=48010\nTxSamplingFreq=47990\nUseDuplex=1\nSquelchThreshold=33\n"
      "CallOnClear=\"  W1AW  \"\n"
      "[Macros]\nMacro1=CQ CQ DE ~[e1]\n"
      "[ExchangePorts]\nCOM3=/dev/null\n");
  TestFrontEnd front;
  StartOptions start{ini, folder.File("cap.txt"), 47995.0};
  ProgramCore app(front.Ports(), start);
  Engine& engine = app.engine();
  // The command line's rate holds for both directions and is the calibration of the nominal rate in use.
  EXPECT_EQ(engine.settings().SamplingFreq, 47995.0);
  EXPECT_EQ(engine.settings().TxSamplingFreq, 47995.0);
  EXPECT_EQ(engine.settings().SamplingFreq48, 47995.0);
  EXPECT_EQ(engine.settings().TxSamplingFreq48, 47995.0);
  EXPECT_EQ(engine.settings().SamplingFreq11, 11025.0);
  EXPECT_EQ(engine.settings().SquelchThreshold, 33);
  EXPECT_EQ(engine.Macros()[1], "CQ CQ DE ~[e1]");
  EXPECT_FALSE(front.audioInput.IsOpen());  // nothing opens before activation

  app.Activate();
  app.Activate();  // a second activation does nothing
  EXPECT_EQ(front.audioInput.OpenCount(), 1);
  EXPECT_EQ(front.audioInput.SampleRate(), 48000);
  EXPECT_EQ(front.audioInput.BufferSamples(), 2048 * 4);
  EXPECT_TRUE(front.audioOutput.IsOpen());  // duplex: the output opens at the start
  EXPECT_EQ(front.audioOutput.OpenCount(), 1);
  EXPECT_EQ(engine.plan().EffectiveRate, 47995.0 / 4);
  EXPECT_EQ(engine.EditFields()[kCallField], "  W1AW  ");
  EXPECT_EQ(engine.Status().captureText, "Capt");
  EXPECT_TRUE(front.shown.empty()) << front.shown.front();

  // The macro with the edit field's text goes out as typed text.
  engine.SendMacro(1);
  EXPECT_EQ(front.input.Text().find("CQ CQ DE   W1AW  "), 0u) << front.input.Text();

  app.BeginShutdown();
  int steps = 0;
  while (!app.ShutdownStep()) {
    front.Dispatch(engine);
    ASSERT_LT(++steps, Engine::kShutdownRounds + 1);
  }
  EXPECT_TRUE(app.Closed());
  EXPECT_FALSE(front.audioInput.IsOpen());
  EXPECT_FALSE(front.audioOutput.IsOpen());
  EXPECT_EQ(engine.Status().captureText, "");
}

TEST(ProgramCore, WithoutASettingsFileItStartsWithTheDefaults) {
  ScratchFolder folder;
  TestFrontEnd front;
  ProgramCore app(front.Ports(), StartOptions{folder.File("VELMORA.INI"), "", 0.0});
  EXPECT_EQ(app.engine().settings(), Settings{});
  EXPECT_EQ(app.appearance(), Appearance{});
  app.Activate();
  EXPECT_EQ(front.audioInput.SampleRate(), 11025);
  EXPECT_FALSE(front.audioOutput.IsOpen());
  EXPECT_EQ(app.engine().plan().EffectiveRate, 11025.0);
  EXPECT_TRUE(front.shown.empty());
  EXPECT_EQ(folder.EntryCount(), 0);  // reading never writes the file
}

TEST(ProgramCore, ACaptureFileThatCannotBeOpenedIsReportedAndTheStartGoesOn) {
  ScratchFolder folder;
  TestFrontEnd front;
  ProgramCore app(front.Ports(),
                  StartOptions{folder.File("VELMORA.INI"), folder.File("no/such/cap.txt"), 0.0});
  app.Activate();
  ASSERT_EQ(front.shown.size(), 1u);
  EXPECT_NE(front.shown[0].find("File Open Error!"), std::string::npos) << front.shown[0];
  EXPECT_TRUE(front.audioInput.IsOpen());
  EXPECT_EQ(app.engine().Status().captureText, "");
}

TEST(ProgramCore, RatesNoSoundCardHasAreRefused) {
  const struct {
    double rateHz;
    bool acceptable;
  } cases[] = {{7999.0, false},  {8000.0, true},    {11025.0, true},
               {384000.0, true}, {384001.0, false}, {0.0, false}};
  for (const auto& c : cases) EXPECT_EQ(ProgramCore::RateAcceptable(c.rateHz), c.acceptable) << c.rateHz;
}

}  // namespace
}  // namespace velmora
