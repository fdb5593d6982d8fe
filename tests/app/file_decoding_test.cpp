// Decoding from a WAV file as an engine state: one block per timer tick, the messages of the refusals, live
// blocks waiting meanwhile and resumed after, and closing during decoding.
#include "app/file_decoding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/engine_driver.h"
#include "core/scratch_folder.h"
#include "core/wav_writer.h"

namespace velmora {
namespace {

std::string WriteWav(const ScratchFolder& folder, const std::string& name, uint32_t rateHz,
                     const std::vector<int16_t>& samples) {
  const std::string path = folder.File(name);
  WavWriter writer;
  EXPECT_TRUE(writer.Open(path, rateHz));
  writer.Write(samples);
  EXPECT_TRUE(writer.Close());
  return path;
}

TEST(FileDecoding, ABlockEveryTickIntoTheReceivePaneWhileLiveBlocksWait) {
  ScratchFolder folder;
  std::vector<int16_t> samples = TransmitTextToSamples(Settings{}, "RYRY FILE");
  ASSERT_FALSE(samples.empty());
  samples.resize(samples.size() + 2 * 2048, 0);  // the decoder lags by a block
  const std::string path = WriteWav(folder, "rec.wav", 11025, samples);
  const int blocks = static_cast<int>((samples.size() + 2047) / 2048);

  EngineDriver driver;
  Engine& engine = driver.engine();
  engine.Activate();  // live capture runs too
  engine.FileDialogOpened();
  EXPECT_EQ(engine.Status().drawHold, Engine::kFileDialogDrawHoldTicks);
  ASSERT_TRUE(engine.DecodeFromFile(path));
  EXPECT_EQ(engine.Status().drawHold, 0);
  EXPECT_TRUE(engine.run().FileDecoding);
  EXPECT_FALSE(engine.Status().decodeFromFileEnabled);
  EXPECT_FALSE(engine.DecodeFromFile(path));  // one at a time

  const int ready = driver.SpectrumsReady();
  driver.RunFor(100 * blocks - 50);
  EXPECT_TRUE(engine.run().FileDecoding);
  EXPECT_EQ(driver.SpectrumsReady() - ready, blocks - 1);  // one block, and one forced repaint, per tick
  EXPECT_GT(engine.run().BlocksWaiting.load(), 0);         // live blocks wait meanwhile
  driver.RunFor(100);
  EXPECT_FALSE(engine.run().FileDecoding);
  EXPECT_TRUE(engine.Status().decodeFromFileEnabled);
  EXPECT_EQ(driver.rx().Text(), "RYRY FILE");
  driver.RunFor(1000);
  EXPECT_LT(engine.run().BlocksWaiting.load(), 2);  // the live blocks were taken up again
  EXPECT_TRUE(driver.messages().shown.empty());
}

TEST(FileDecoding, FilesThatDoNotFitAreRefusedWithTheirMessage) {
  ScratchFolder folder;
  const std::vector<int16_t> tone(4000, 1000);
  std::ofstream(folder.File("text.wav")) << "not a wave file";
  // A compressed format: the tag of a PCM file changed to 2.
  const std::string adpcm = WriteWav(folder, "adpcm.wav", 11025, tone);
  {
    std::fstream f(adpcm, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(20);
    f.put(2);
  }
  const struct {
    std::string path;
    int decimator;
    const char* text;
  } cases[] = {
      {folder.File("missing.wav"), 1, "File Open Error!"},
      {folder.File("text.wav"), 1, "File Open Error!"},
      {adpcm, 1, "Unsupported audio format!"},
      {WriteWav(folder, "8k.wav", 8000, tone), 1, "Unsupported sample rate!"},
      {WriteWav(folder, "48k.wav", 48000, tone), 1,
       "Switch \"Nominal sampling rate\" to 48000 Hz to decode from this file."},
      {WriteWav(folder, "44k.wav", 44100, tone), 4,
       "Switch \"Nominal sampling rate\" to 11025 Hz to decode from this file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Settings settings;
    settings.Decimator = c.decimator;
    EngineDriver driver(settings);
    EXPECT_FALSE(driver.engine().DecodeFromFile(c.path));
    ASSERT_EQ(driver.messages().shown.size(), 1u);
    EXPECT_EQ(driver.messages().shown[0].text, c.text);
    EXPECT_EQ(driver.messages().shown[0].caption, "File Error");
    EXPECT_FALSE(driver.engine().run().FileDecoding);
    EXPECT_TRUE(driver.engine().Status().decodeFromFileEnabled);
  }
  EngineDriver driver;
  EXPECT_FALSE(driver.engine().DecodeFromFile(""));  // the dialog was cancelled
  EXPECT_TRUE(driver.messages().shown.empty());
}

TEST(FileDecoding, ClosingEndsItAfterTheCurrentBlock) {
  ScratchFolder folder;
  const std::string path = WriteWav(folder, "long.wav", 11025, std::vector<int16_t>(2048 * 50, 0));
  EngineDriver driver;
  ASSERT_TRUE(driver.engine().DecodeFromFile(path));
  driver.RunFor(300);
  const int painted = driver.SpectrumsReady();
  ASSERT_GT(painted, 0);
  driver.Close();
  EXPECT_FALSE(driver.engine().run().FileDecoding);
  driver.RunFor(1000);
  EXPECT_EQ(driver.SpectrumsReady(), painted);
}

}  // namespace
}  // namespace velmora
