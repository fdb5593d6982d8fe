// The driver's own capabilities: whole transmissions handed to a sample sink as they are played, and the
// date and time tokens answered by an injected source of civil time.
#include "app/engine_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

class BlockSink : public SampleSink {
 public:
  bool TakeSamples(std::span<const int16_t> samples) override {
    sizes.push_back(samples.size());
    all.insert(all.end(), samples.begin(), samples.end());
    return sizes.size() < refuseAfter;
  }
  std::vector<size_t> sizes;
  std::vector<int16_t> all;
  size_t refuseAfter = SIZE_MAX;
};

// Text long enough to be fed into the input pane in several portions.
std::string LongText() {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "CQ CQ DE VELMORA " + std::to_string(i) + "\r";
  return text;
}

TEST(TransmitText, HandsOnEveryPlayedBlockAsTheDeviceWouldRecordIt) {
  Settings settings;
  settings.SpeedCode = 50;
  const std::string text = LongText();
  EngineDriver recording(settings);
  recording.transmitter().InsertText(text);
  ASSERT_TRUE(recording.RunUntilTxOff(3600 * 1000));

  BlockSink sink;
  ASSERT_TRUE(TransmitText(settings, text, sink));
  EXPECT_EQ(sink.all, recording.output().Samples());
  EXPECT_EQ(sink.sizes.size(), recording.output().BlockSizes().size());
}

TEST(TransmitText, StopsWhenTheSinkCanTakeNoMore) {
  for (const bool dial : {false, true}) {
    BlockSink sink;
    sink.refuseAfter = 1;
    const bool ended =
        dial ? TransmitDial(Settings{}, "0123456789", sink) : TransmitText(Settings{}, LongText(), sink);
    EXPECT_FALSE(ended) << dial;
    EXPECT_EQ(sink.sizes.size(), 1u) << dial;
  }
}

// A fixed moment: 23:30 local on 4 July 2031, in a zone one hour west of UTC.
class FixedCivilTime : public ClockPort {
 public:
  int64_t TickMs() override { return 0; }
  CivilTime LocalNow() override { return {2031, 7, 4, 23, 30, 0}; }
  CivilTime UtcNow() override { return {2031, 7, 5, 0, 30, 0}; }
  int StandardBiasMinutes() override { return 60; }
  std::string ShortDate(const CivilTime& d) override {
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
  }
};

TEST(EngineDriver, DateAndTimeTokensReadTheInjectedCivilTime) {
  FixedCivilTime civil;
  EngineDriver driver(Settings{}, &civil);
  driver.RunFor(90 * 1000);  // virtual time passes; the tokens do not follow it
  driver.transmitter().InsertText("~[dl] ~[tl] ~[du] ~[tu]");
  EXPECT_EQ(driver.input().Text(), "2031-7-4 23:30 2031-7-5 00:30");
}

}  // namespace
}  // namespace velmora
