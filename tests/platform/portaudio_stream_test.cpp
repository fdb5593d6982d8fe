// The pieces of the sound devices that need no sound server: the stall watch's limits and the mapping of
// PortAudio's errors to the codes and texts the user sees.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "core/audio_device.h"
#include "platform/portaudio_stream.h"
#include "platform/portaudio_system.h"

namespace velmora {
namespace {

struct Sample {
  uint64_t callbacks;
  int64_t nowMs;
  bool stalled;
};

struct StallCase {
  const char* name;
  uint64_t callbacksAtStart;
  std::vector<Sample> samples;  // the watch started at 1000 ms
};
void PrintTo(const StallCase& c, std::ostream* out) {
  *out << c.name;
}

class StallWatchTest : public ::testing::TestWithParam<StallCase> {};

// Each case sits on the boundaries: the start allowance (6 s from start) and the stall limit (3 s since the
// last new callback).
TEST_P(StallWatchTest, StalledExactlyAtTheLimits) {
  StallWatch watch;
  watch.Start(GetParam().callbacksAtStart, 1000);
  for (const Sample& s : GetParam().samples) {
    EXPECT_EQ(watch.Stalled(s.callbacks, s.nowMs), s.stalled) << s.callbacks << " callbacks at " << s.nowMs;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StallWatchTest,
    ::testing::Values(
        StallCase{
            "NeverCalledBack", 0, {{0, 3000, false}, {0, 6999, false}, {0, 7000, true}, {0, 9000, true}}},
        StallCase{"PrimedThenSilentThroughTheStartStall", 5, {{5, 6999, false}, {5, 7000, true}}},
        StallCase{
            "StopsEarlyStillGetsTheAllowance", 0, {{40, 1500, false}, {40, 6999, false}, {40, 7000, true}}},
        StallCase{"StopsAfterFlowing", 0, {{100, 8000, false}, {100, 10999, false}, {100, 11000, true}}},
        StallCase{
            "SlowButFlowing", 0, {{1, 3500, false}, {2, 6400, false}, {3, 9300, false}, {4, 12200, false}}},
        StallCase{"ResumesAfterAPause", 0, {{10, 7000, false}, {10, 9999, false}, {11, 10000, false}}}),
    [](const auto& info) { return info.param.name; });

struct MappingCase {
  PaError error;
  long hostErrorCode;
  int result;
};

TEST(AudioResultFromPaErrorTest, EachErrorGivesTheCodeTheUserIsToldApart) {
  const MappingCase cases[] = {
      {paNoError, 0, kAudioOk},
      {paInvalidDevice, 0, kAudioBadDeviceId},
      {paDeviceUnavailable, 0, kAudioAllocated},
      {paInsufficientMemory, 0, kAudioNoMemory},
      {paInvalidSampleRate, 0, kAudioBadFormat},
      {paSampleFormatNotSupported, 0, kAudioBadFormat},
      {paInvalidChannelCount, 0, kAudioBadFormat},
      {paBadIODeviceCombination, 0, kAudioNoDriver},  // how ALSA's layer says a device cannot be opened
      {paNotInitialized, 0, kAudioNoDriver},
      {paTimedOut, 0, kAudioNoDriver},
      {paInternalError, 0, kAudioUnknownError},
      // ALSA's reasons behind an unanticipated host error: a busy card, a server gone, memory, and others.
      {paUnanticipatedHostError, -EBUSY, kAudioAllocated},
      {paUnanticipatedHostError, -ECONNREFUSED, kAudioNoDriver},
      {paUnanticipatedHostError, -ENODEV, kAudioNoDriver},
      {paUnanticipatedHostError, -ENOMEM, kAudioNoMemory},
      {paUnanticipatedHostError, -EACCES, kAudioUnknownError},
      {paUnanticipatedHostError, 0, kAudioUnknownError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AudioResultFromPaError(c.error, c.hostErrorCode), c.result)
        << Pa_GetErrorText(c.error) << ", host code " << c.hostErrorCode;
  }
}

TEST(AudioErrorTextTest, TextsKeepTheirBlanksAndNewline) {
  const std::pair<int, const char*> cases[] = {
      {kAudioBadDeviceId, "  Specified device identifier is out of range"},
      {kAudioAllocated, "  Specified resource is already allocated"},
      {kAudioNoDriver, "  No device driver is present"},
      {kAudioNoMemory, "  Unable to allocate or lock memory"},
      {kAudioBadFormat, "  Attempted to open with an unsupported waveform-audio format\n"},
      {kAudioUnknownError, " Unrecognized ERROR "},
      {99, " Unrecognized ERROR "},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(AudioErrorText(code), text) << code;
}

}  // namespace
}  // namespace velmora
