// The memory sound card with a sample sink: blocks reach the sink once played, in order, and the device keeps
// no copy of its own.
#include "transmit/memory_audio_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace velmora {
namespace {

using Block = std::vector<int16_t>;

class CountingClient : public AudioOutputClient {
 public:
  void OnBlockPlayed() override { ++played; }
  void OnOutputLost(int result) override { lost.push_back(result); }
  int played = 0;
  std::vector<int> lost;
};

class RecordingSink : public SampleSink {
 public:
  bool TakeSamples(std::span<const int16_t> samples) override {
    blocks.emplace_back(samples.begin(), samples.end());
    return blocks.size() < refuseAfter;
  }
  std::vector<Block> blocks;
  size_t refuseAfter = SIZE_MAX;
};

TEST(MemoryAudioOutputSink, GetsEachBlockOnceItHasPlayedAndTheDeviceKeepsNone) {
  MemoryAudioOutput output;
  RecordingSink sink;
  CountingClient client;
  output.SetSampleSink(&sink);
  ASSERT_EQ(output.Open(0, 1000, client), kAudioOk);
  const Block a{1, 2, 3}, b{4, 5}, c{6};
  output.Write(a);
  output.Write(b);
  EXPECT_TRUE(sink.blocks.empty());  // written, not yet played
  output.AdvanceTo(0.003);           // the first block's three samples at 1000 Hz
  EXPECT_EQ(sink.blocks, std::vector<Block>{a});
  output.Write(c);  // reuses the played block's buffer: nothing of it may remain
  output.PlayNext();
  EXPECT_EQ(sink.blocks, (std::vector<Block>{a, b}));
  output.Reset();  // drops the rest unplayed, at once and unreported
  output.AdvanceTo(1.0);
  EXPECT_EQ(sink.blocks, (std::vector<Block>{a, b}));
  EXPECT_EQ(client.played, 2);
  EXPECT_EQ(output.PlayedSamples(), 5);
  output.Write(c);  // plays on after a reset
  output.PlayAll();
  EXPECT_EQ(sink.blocks, (std::vector<Block>{a, b, c}));
  EXPECT_TRUE(output.Samples().empty());
  EXPECT_TRUE(output.BlockSizes().empty());
  EXPECT_FALSE(output.SinkRefused());
}

TEST(MemoryAudioOutputSink, ASinkThatRefusesGetsNoMoreButBlocksStillPlay) {
  MemoryAudioOutput output;
  RecordingSink sink;
  sink.refuseAfter = 1;
  CountingClient client;
  output.SetSampleSink(&sink);
  ASSERT_EQ(output.Open(0, 1000, client), kAudioOk);
  output.Write(Block{1});
  output.Write(Block{2});
  output.PlayAll();
  EXPECT_EQ(sink.blocks, std::vector<Block>{Block{1}});
  EXPECT_TRUE(output.SinkRefused());
  EXPECT_EQ(client.played, 2);  // the transmitter's bookkeeping goes on
}

TEST(MemoryAudioOutput, ALostDeviceTellsItsClientOnceAndRefusesBlocksUntilOpenedAgain) {
  MemoryAudioOutput output;
  CountingClient client;
  ASSERT_EQ(output.Open(0, 1000, client), kAudioOk);
  output.Write(Block{1, 2});
  output.Lose(kAudioNoDriver);
  output.Lose(kAudioNoDriver);
  EXPECT_EQ(client.lost, std::vector<int>{kAudioNoDriver});
  output.AdvanceTo(1.0);
  EXPECT_EQ(client.played, 0);  // the block in the device never plays
  EXPECT_EQ(output.Write(Block{3}), kAudioNoDriver);
  output.Close();
  ASSERT_EQ(output.Open(0, 1000, client), kAudioOk);
  EXPECT_EQ(output.Write(Block{3}), kAudioOk);
}

}  // namespace
}  // namespace velmora
