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
  int played = 0;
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
  output.Write(0, a);
  output.Write(1, b);
  EXPECT_TRUE(sink.blocks.empty());  // written, not yet played
  output.AdvanceTo(0.003);           // the first block's three samples at 1000 Hz
  EXPECT_EQ(sink.blocks, std::vector<Block>{a});
  output.Write(2, c);  // reuses the played block's buffer: nothing of it may remain
  output.Reset();      // hands back the rest as played
  EXPECT_EQ(sink.blocks, (std::vector<Block>{a, b, c}));
  EXPECT_EQ(client.played, 3);
  EXPECT_EQ(output.PlayedSamples(), 6);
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
  output.Write(0, Block{1});
  output.Write(1, Block{2});
  output.PlayAll();
  EXPECT_EQ(sink.blocks, std::vector<Block>{Block{1}});
  EXPECT_TRUE(output.SinkRefused());
  EXPECT_EQ(client.played, 2);  // the transmitter's bookkeeping goes on
}

}  // namespace
}  // namespace velmora
