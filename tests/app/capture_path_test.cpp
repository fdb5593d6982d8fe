// The capture path as engine logic, driven by a memory input device: a recording on the air reaches the
// receive pane; device failures bring the messages the program always had; a backlog is drained to seven;
// a failed requeue or a lost stream is reported once and the input comes back by itself; the free-buffer
// panel follows its rule.
#include "app/audio_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine_driver.h"
#include "app/memory_audio_input.h"
#include "core/messages.h"

namespace velmora {
namespace {

TEST(CapturePath, ARecordingOnTheAirIsDecodedIntoTheReceivePane) {
  for (const int decimator : {1, 4}) {
    Settings settings;
    settings.Decimator = decimator;
    settings.SamplingFreq = settings.TxSamplingFreq = decimator == 4 ? 48000.0 : 11025.0;
    std::vector<int16_t> air(static_cast<size_t>(settings.SamplingFreq), 0);  // a second of silence first
    const std::vector<int16_t> signal = TransmitTextToSamples(settings, "CQ DE VELMORA");
    ASSERT_FALSE(signal.empty());
    air.insert(air.end(), signal.begin(), signal.end());
    EngineDriver driver(settings);
    driver.audioInput().SetRecording(air);
    driver.engine().Activate();
    ASSERT_TRUE(driver.audioInput().IsOpen());
    EXPECT_EQ(driver.audioInput().BufferSamples(), 2048 * decimator);
    const int airMs = static_cast<int>(air.size() * 1000 / static_cast<size_t>(settings.SamplingFreq));
    driver.RunFor(airMs + 2000);
    EXPECT_EQ(driver.rx().Text(), "CQ DE VELMORA") << decimator;
    EXPECT_FALSE(driver.engine().Status().carrier.has_value());  // gone with the signal
    EXPECT_EQ(driver.audioInput().SamplesDropped(), 0) << decimator;
    EXPECT_EQ(driver.engine().run().BuffersQueued.load(), 16);
    EXPECT_GT(driver.SpectrumsReady(), 0);
    EXPECT_TRUE(driver.messages().shown.empty());
  }
}

TEST(CapturePath, OpenFailuresAreReportedAndTransmittingStillWorks) {
  struct Case {
    const char* name;
    int deviceCount, openResult, queueResult, startResult;
    const char* text;
    const char* caption;
  };
  const Case cases[] = {
      {"no device", 0, kAudioOk, kAudioOk, kAudioOk, "No sound input device", "Error"},
      {"busy", 1, kAudioAllocated, kAudioOk, kAudioOk, "  Specified resource is already allocated",
       "Velmora - Device Open Error"},
      {"format", 1, kAudioBadFormat, kAudioOk, kAudioOk,
       "  Attempted to open with an unsupported waveform-audio format\n", "Velmora - Device Open Error"},
      {"other", 1, 99, kAudioOk, kAudioOk, " Unrecognized ERROR ", "Velmora - Device Open Error"},
      {"queue", 1, kAudioOk, kAudioNoMemory, kAudioOk, "  Error in AddBuffer (7)! ", "*Error*"},
      {"start", 1, kAudioOk, kAudioOk, kAudioNoDriver, "  Error in Start! \n", "Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineDriver driver;
    MemoryAudioInput& input = driver.audioInput();
    input.deviceCount = c.deviceCount;
    input.openResult = c.openResult;
    input.queueResult = c.queueResult;
    input.startResult = c.startResult;
    driver.engine().Activate();
    ASSERT_EQ(driver.messages().shown.size(), 1u);
    EXPECT_EQ(driver.messages().shown[0].text, c.text);
    EXPECT_EQ(driver.messages().shown[0].caption, c.caption);
    EXPECT_FALSE(driver.engine().capture().IsOpen());
    EXPECT_FALSE(input.IsOpen());
    EXPECT_EQ(driver.engine().run().BuffersQueued.load(), 0);
    driver.Type("OK");
    ASSERT_TRUE(driver.RunUntilTxOff(20000));
    EXPECT_EQ(driver.sent().Text(), "OK");
  }
}

// The capture path on its own, with the device advanced by hand.
class CaptureFixture : public testing::Test, public MainWindowPort, public MessageBoxPort {
 protected:
  void PostMessage(int message) override { posted.push_back(message); }
  void ShowMessage(std::string_view text, std::string_view caption) override {
    shown.push_back(std::string(text) + "|" + std::string(caption));
  }
  // Lets `buffers` capture buffers' worth of time pass on the air.
  void Hear(int buffers) {
    heard += buffers;
    device.AdvanceTo(heard * 2048 / 11025.0 + 1e-9);
  }

  Settings settings;
  RunState run;
  MemoryAudioInput device;
  std::vector<int> posted;
  std::vector<std::string> shown;
  int processed = 0;
  int heard = 0;
  AudioCapture capture{settings, run, device, *this, *this, [this](const int16_t*) { ++processed; }};
};

TEST_F(CaptureFixture, OneMessageProcessesOneBlockAndABacklogIsDrainedToSeven) {
  capture.Open();
  ASSERT_EQ(run.BuffersQueued.load(), 16);
  Hear(1);
  EXPECT_EQ(run.BlocksWaiting.load(), 1);
  EXPECT_EQ(posted, std::vector<int>{WM_WAVEIN_DATA});
  posted.clear();
  capture.OnInputBlock();
  EXPECT_EQ(processed, 1);
  EXPECT_EQ(run.BuffersQueued.load(), 16);
  EXPECT_EQ(posted, std::vector<int>{WM_TX_PUMP});

  Hear(9);
  capture.Open();  // already open: nothing changes
  EXPECT_EQ(run.BlocksWaiting.load(), 9);
  posted.clear();
  capture.OnInputBlock();  // 9 -> 8 -> 7
  EXPECT_EQ(processed, 3);
  EXPECT_EQ(run.BlocksWaiting.load(), 7);
  EXPECT_EQ(run.BuffersQueued.load(), 16 - 7);
  EXPECT_EQ(posted, std::vector<int>{WM_TX_PUMP});

  // While a file is decoded, or devices change, blocks wait and nothing is requeued.
  run.FileDecoding = true;
  capture.OnInputBlock();
  EXPECT_EQ(processed, 3);
  run.FileDecoding = false;
  capture.Close();
  EXPECT_EQ(run.BlocksWaiting.load(), 0);
  EXPECT_EQ(run.BuffersQueued.load(), 0);
  capture.OnInputBlock();  // late messages after closing find nothing to do
  EXPECT_EQ(processed, 3);
  EXPECT_TRUE(shown.empty());
}

// Mended: a failed requeue used to end the program. Now it is reported once, the input is closed, and it is
// reopened quietly every few seconds until the device takes buffers again.
TEST_F(CaptureFixture, AFailedRequeueIsReportedOnceAndTheInputComesBackByItself) {
  capture.Open();
  Hear(1);
  device.queueResult = kAudioNoMemory;
  capture.OnInputBlock();
  EXPECT_EQ(shown, std::vector<std::string>{"  Error in AddBuffer (7)! |Error"});
  EXPECT_FALSE(capture.IsOpen());
  EXPECT_TRUE(capture.Lost());
  for (int tick = 0; tick < 3 * AudioCapture::kReopenTicks; ++tick) capture.Tick(true);
  EXPECT_FALSE(capture.IsOpen());  // still failing: tried, not reported again
  EXPECT_EQ(shown.size(), 1u);
  device.queueResult = kAudioOk;
  for (int tick = 0; tick < AudioCapture::kReopenTicks; ++tick) capture.Tick(true);
  EXPECT_TRUE(capture.IsOpen());
  EXPECT_EQ(run.BuffersQueued.load(), 16);
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(CaptureFixture, ALostStreamIsReportedOnceAndReopenedOnlyWhileTheInputIsWanted) {
  capture.Open();
  device.Lose(kAudioNoDriver);
  EXPECT_EQ(posted.back(), WM_WAVEIN_DATA);
  capture.OnInputBlock();
  capture.OnInputBlock();
  EXPECT_EQ(shown, std::vector<std::string>{"  Sound input device lost:  No device driver is present|Error"});
  EXPECT_FALSE(capture.IsOpen());
  for (int tick = 0; tick < 2 * AudioCapture::kReopenTicks; ++tick) capture.Tick(false);  // transmitting
  EXPECT_FALSE(capture.IsOpen());
  for (int tick = 0; tick < AudioCapture::kReopenTicks; ++tick) capture.Tick(true);
  EXPECT_TRUE(capture.IsOpen());
  EXPECT_EQ(device.OpenCount(), 2);
  EXPECT_EQ(shown.size(), 1u);
}

TEST(FreeBuffersPanel, ARiseByOneIsNotShownAndEveryFallIs) {
  EngineDriver driver;
  Engine& engine = driver.engine();
  EXPECT_EQ(engine.Status().freeBuffersText, "FrB: 15/8");  // the design text until the first tick
  const struct {
    int queued;
    const char* shown;
  } steps[] = {{16, "FrB: 16"}, {14, "FrB: 14"}, {15, "FrB: 14"}, {16, "FrB: 16"},
               {15, "FrB: 15"}, {14, "FrB: 14"}, {13, "FrB: 13"}, {16, "FrB: 16"}};
  for (const auto& step : steps) {
    engine.run().BuffersQueued = step.queued;
    engine.Timer1Tick();
    EXPECT_EQ(engine.Status().freeBuffersText, step.shown) << step.queued;
  }
}

}  // namespace
}  // namespace velmora
