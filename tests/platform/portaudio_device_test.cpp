// The PortAudio capture and playback devices against a PulseAudio server of the test's own with a null sink:
// what the output plays, the input records from the sink's monitor. Each stream start stalls 1-2 s before
// audio flows, so every wait is for a condition, bounded generously, and content is checked by tone power.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

#include "platform/portaudio_input.h"
#include "platform/portaudio_output.h"
#include "platform/pulse_server_support.h"

namespace velmora {
namespace {

using std::chrono::seconds;
using testing::PulseServer;

// Covers the start stall many times over on a loaded machine; only a broken device waits this long.
constexpr auto kFlowLimit = seconds(20);
constexpr int kToneHz = 1400;
constexpr int kToneAmplitude = 8000;

// Counts what the devices report; the test waits on the counts. Reports after `closed` was set are faults.
class Recorder : public AudioInputClient, public AudioOutputClient {
 public:
  void OnBufferFilled() override { Count(filled_); }
  void OnInputLost(int result) override { Lost(inputLost_, result); }
  void OnBlockPlayed() override { Count(played_); }
  void OnOutputLost(int result) override { Lost(outputLost_, result); }

  bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kFlowLimit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return condition(); });
  }
  int Filled() const { return filled_.load(); }
  int Played() const { return played_.load(); }
  int InputLost() const { return inputLost_.load(); }    // the result reported, 0 while not lost
  int OutputLost() const { return outputLost_.load(); }  // the same for the output
  int LateReports() const { return late_.load(); }
  void MarkClosed() { closed_.store(true); }

 private:
  void Count(std::atomic<int>& counter) {
    if (closed_.load()) ++late_;
    std::lock_guard lock(mutex_);
    ++counter;
    changed_.notify_all();
  }
  void Lost(std::atomic<int>& lost, int result) {
    if (closed_.load() || lost.load() != 0) ++late_;  // after Close, or a second report
    std::lock_guard lock(mutex_);
    lost = result;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<int> filled_{0}, played_{0}, inputLost_{0}, outputLost_{0}, late_{0};
  std::atomic<bool> closed_{false};
};

// A phase-continuous sine, block after block.
class Tone {
 public:
  explicit Tone(int sampleRateHz) : step_(2 * std::numbers::pi * kToneHz / sampleRateHz) {}
  std::vector<int16_t> Next(int samples) {
    std::vector<int16_t> block(samples);
    for (auto& s : block) {
      s = static_cast<int16_t>(std::floor(kToneAmplitude * std::sin(phase_) + 0.5));
      phase_ = std::fmod(phase_ + step_, 2 * std::numbers::pi);
    }
    return block;
  }

 private:
  double step_;
  double phase_ = 0;
};

// The share of the buffer's power at the tone frequency (1 for a pure tone, near 0 for noise or silence),
// from the exact correlation at that frequency.
double ToneShare(std::span<const int16_t> samples, int sampleRateHz) {
  double re = 0, im = 0, power = 0;
  const double step = 2 * std::numbers::pi * kToneHz / sampleRateHz;
  for (size_t n = 0; n < samples.size(); ++n) {
    re += samples[n] * std::cos(step * n);
    im += samples[n] * std::sin(step * n);
    power += double(samples[n]) * samples[n];
  }
  if (power == 0) return 0;
  return 2 * (re * re + im * im) / (double(samples.size()) * power);
}

double Rms(std::span<const int16_t> samples) {
  double power = 0;
  for (int16_t s : samples) power += double(s) * s;
  return std::sqrt(power / samples.size());
}

// Capture buffers handed round as the engine does: all queued at the start, each requeued once processed.
struct CaptureRing {
  static constexpr int kBuffers = 16;
  explicit CaptureRing(int samples) : buffers(kBuffers, std::vector<int16_t>(samples)) {}
  int QueueAll(AudioInput& input) {
    for (auto& b : buffers) {
      if (int result = input.Queue(b); result != kAudioOk) return result;
    }
    return kAudioOk;
  }
  // Runs `look` over each buffer reported since the last call, in order, and queues it again.
  void Process(AudioInput& input, int filled, const std::function<void(std::span<const int16_t>)>& look) {
    for (; processed < filled; ++processed) {
      auto& b = buffers[processed % kBuffers];
      look(b);
      input.Queue(b);
    }
  }
  std::vector<std::vector<int16_t>> buffers;
  int processed = 0;
};

// A machine with sound cards of its own lists them without any sound server; CI machines have none.
bool SoundCardsPresent() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error)) {
    if (entry.path().filename().string().starts_with("pcm")) return true;
  }
  return false;
}

class PortAudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed";
    server_ = std::make_unique<PulseServer>();
  }
  void StartServer() { ASSERT_TRUE(server_->Start()) << "see " << server_->LogPath(); }

  // Keeps `ahead` blocks of a tenth of a second waiting in the output.
  static void TopUp(AudioOutput& output, Tone& tone, int sampleRateHz, int& written, int played,
                    int ahead = 4) {
    while (written - played < ahead) {
      ASSERT_EQ(output.Write(tone.Next(sampleRateHz / 10)), kAudioOk);
      ++written;
    }
  }

  std::unique_ptr<PulseServer> server_;
};

TEST_F(PortAudioDeviceTest, ListsTheServersDevices) {
  StartServer();
  Recorder recorder;  // clients and buffers outlive the devices that report to them
  PortAudioSystem system;
  PortAudioInput input(system);
  PortAudioOutput output(system);
  const auto inputs = input.DeviceNames();
  const auto outputs = output.DeviceNames();
  ASSERT_FALSE(inputs.empty());
  ASSERT_FALSE(outputs.empty());
  EXPECT_LE(inputs.size(), PortAudioSystem::kMaxDevices);
  EXPECT_LE(outputs.size(), PortAudioSystem::kMaxDevices);
  for (const auto& name : inputs) EXPECT_FALSE(name.empty());
  // A listed device opens by its number, and one past the list is out of range.
  EXPECT_EQ(output.Open(static_cast<int>(outputs.size()), 11025, recorder), kAudioBadDeviceId);
  EXPECT_EQ(input.Open(static_cast<int>(inputs.size()), 11025, 2048, recorder), kAudioBadDeviceId);
  EXPECT_EQ(output.Open(0, 11025, recorder), kAudioOk);
  EXPECT_EQ(output.Open(0, 11025, recorder), kAudioAllocated);
  EXPECT_EQ(input.Open(0, 11025, 2048, recorder), kAudioOk);
}

class ToneLoopbackTest : public PortAudioDeviceTest, public ::testing::WithParamInterface<int> {};

// What the output plays arrives in the input's buffers, at both nominal rates.
TEST_P(ToneLoopbackTest, ToneWrittenIsRecordedFromTheMonitor) {
  const int rate = GetParam();
  StartServer();
  Recorder recorder;
  CaptureRing ring(2048);
  PortAudioSystem system;
  PortAudioInput input(system);
  PortAudioOutput output(system);
  ASSERT_EQ(output.Open(-1, rate, recorder), kAudioOk);
  ASSERT_EQ(input.Open(-1, rate, 2048, recorder), kAudioOk);
  ASSERT_EQ(ring.QueueAll(input), kAudioOk);
  ASSERT_EQ(input.Start(), kAudioOk);

  Tone tone(rate);
  int written = 0;
  double bestShare = 0, rmsAtBest = 0;
  const auto deadline = std::chrono::steady_clock::now() + kFlowLimit;
  while (bestShare < 0.9 && std::chrono::steady_clock::now() < deadline && recorder.InputLost() == 0) {
    TopUp(output, tone, rate, written, recorder.Played());
    const int seen = ring.processed;
    recorder.WaitUntil([&] { return recorder.Filled() > seen; }, seconds(1));
    ring.Process(input, recorder.Filled(), [&](std::span<const int16_t> b) {
      if (double share = ToneShare(b, rate); share > bestShare) {
        bestShare = share;
        rmsAtBest = Rms(b);
      }
    });
  }
  EXPECT_GT(bestShare, 0.9);
  EXPECT_GT(rmsAtBest, kToneAmplitude / std::numbers::sqrt2 / 2);  // within 6 dB of what was played
  EXPECT_EQ(recorder.InputLost(), 0);
  EXPECT_EQ(recorder.OutputLost(), 0);
}

INSTANTIATE_TEST_SUITE_P(NominalRates, ToneLoopbackTest, ::testing::Values(11025, 48000));

// The k-th report is the k-th buffer queued: it is full when reported, the ones queued after the next are
// untouched, and the device never writes to it again. Each buffer rests for a while between its report and
// its next queueing, carrying a mark that must survive.
TEST_F(PortAudioDeviceTest, BuffersAreFilledInQueueOrderAndLeftAloneAfterwards) {
  constexpr int kSamples = 512;
  constexpr int kBuffers = 32;  // half queued, half resting
  constexpr int kReports = 64;
  constexpr int16_t kUnfilled = 0x5A5A;  // never recorded: nothing plays, the monitor gives silence
  constexpr int16_t kRested = 0x2B2B;

  StartServer();
  std::vector<std::vector<int16_t>> buffers(kBuffers, std::vector<int16_t>(kSamples, kUnfilled));
  std::mutex orderMutex;  // guards `order`, `reports` and the buffers' checks against the test's queueing
  std::condition_variable reported;
  std::vector<int> order;
  int reports = 0;
  std::atomic<int> faults{0};

  struct Checker : AudioInputClient {
    std::function<void()> filled;
    void OnBufferFilled() override { filled(); }
    void OnInputLost(int) override {}
  } checker;
  auto onlyHolds = [](const std::vector<int16_t>& b, int16_t value) {
    return std::all_of(b.begin(), b.end(), [&](int16_t s) { return s == value; });
  };
  checker.filled = [&] {
    std::lock_guard lock(orderMutex);
    const int k = reports++;
    reported.notify_all();
    if (k >= static_cast<int>(order.size())) {
      ++faults;
      return;
    }
    auto& full = buffers[order[k]];
    if (std::find(full.begin(), full.end(), kUnfilled) != full.end()) ++faults;
    for (size_t later = k + 2; later < order.size(); ++later) {
      if (!onlyHolds(buffers[order[later]], kUnfilled)) ++faults;
    }
    std::fill(full.begin(), full.end(), kRested);
  };

  PortAudioSystem system;
  PortAudioInput input(system);
  ASSERT_EQ(input.Open(-1, 11025, kSamples, checker), kAudioOk);
  std::unique_lock lock(orderMutex);
  auto queue = [&](int index) {
    order.push_back(index);
    ASSERT_EQ(input.Queue(buffers[index]), kAudioOk);
  };
  for (int i = 0; i < kBuffers / 2; ++i) queue(i);
  ASSERT_EQ(input.Start(), kAudioOk);

  // Buffer i is queued again 16 reports after it was filled; its mark must still be there.
  int queued = kBuffers / 2;
  const auto deadline = std::chrono::steady_clock::now() + kFlowLimit;
  while (queued < kReports + kBuffers / 2) {
    if (!reported.wait_until(lock, deadline, [&] { return queued - reports < kBuffers / 2; })) break;
    const int index = queued % kBuffers;
    if (queued >= kBuffers) {
      if (!onlyHolds(buffers[index], kRested)) ++faults;
      std::fill(buffers[index].begin(), buffers[index].end(), kUnfilled);
    }
    queue(index);
    ++queued;
  }
  lock.unlock();
  input.Close();
  EXPECT_GE(reports, kReports);
  EXPECT_EQ(faults.load(), 0);
}

// Reset drops what waits: no report comes for the dropped blocks, their slots are free the moment it returns,
// and the blocks written next are played.
TEST_F(PortAudioDeviceTest, ResetDropsTheBlocksNotYetPlayed) {
  constexpr int kRate = 11025;
  constexpr int kWaiting = 8;  // half a second each
  StartServer();
  Recorder recorder;
  PortAudioSystem system;
  PortAudioOutput output(system);
  ASSERT_EQ(output.Open(-1, kRate, recorder), kAudioOk);
  Tone tone(kRate);
  for (int i = 0; i < kWaiting; ++i) ASSERT_EQ(output.Write(tone.Next(kRate / 2)), kAudioOk);
  ASSERT_TRUE(recorder.WaitUntil([&] { return recorder.Played() >= 1; }));
  const int playedBefore = recorder.Played();
  ASSERT_LE(playedBefore, kWaiting - 3) << "the machine was too slow to catch blocks still waiting";
  output.Reset();
  const int playedAtReset = recorder.Played();
  EXPECT_LE(playedAtReset, playedBefore + 1) << "the dropped blocks were reported";  // one may just end
  for (int i = 0; i < PortAudioOutput::kMaxBlocks; ++i) {
    ASSERT_EQ(output.Write(tone.Next(kRate / 20)), kAudioOk) << "slot " << i << " still taken";
  }
  EXPECT_TRUE(
      recorder.WaitUntil([&] { return recorder.Played() >= playedAtReset + PortAudioOutput::kMaxBlocks; }));
}

// An output opened beside an input that has run for a while (in duplex, the first transmission after the
// sound server came back): under PulseAudio its first callbacks come in a burst flagged as underflows, and
// what is played into them is thrown away. Every block written at once must still be heard whole.
TEST_F(PortAudioDeviceTest, OutputOpenedBesideARunningInputPlaysEveryBlockWhole) {
  constexpr int kRate = 11025;
  constexpr int kBufferSamples = 1024;
  constexpr int kInputRunBuffers = 2 * kRate / kBufferSamples;  // the burst came after 2 s, not 0.3 s
  constexpr int kBlocks = 8;
  constexpr int kBlockSamples = kRate / 5;
  constexpr int kWindow = 256;  // a quarter of a buffer: 23 ms, finer than a teletype bit
  StartServer();
  Recorder recorder;
  CaptureRing ring(kBufferSamples);
  PortAudioSystem system;
  PortAudioInput input(system);
  PortAudioOutput output(system);
  ASSERT_EQ(input.Open(-1, kRate, kBufferSamples, recorder), kAudioOk);
  ASSERT_EQ(ring.QueueAll(input), kAudioOk);
  ASSERT_EQ(input.Start(), kAudioOk);
  int toneWindows = 0;
  const auto countTone = [&](std::span<const int16_t> buffer) {
    for (size_t w = 0; w + kWindow <= buffer.size(); w += kWindow) {
      const auto window = buffer.subspan(w, kWindow);
      if (ToneShare(window, kRate) > 0.5 && Rms(window) > kToneAmplitude / 4) ++toneWindows;
    }
  };
  // Processes what came in until `done`; false when the input stopped delivering.
  const auto recordUntil = [&](const std::function<bool()>& done) {
    while (!done()) {
      const int seen = ring.processed;
      if (!recorder.WaitUntil([&] { return recorder.Filled() > seen; })) return false;
      ring.Process(input, recorder.Filled(), countTone);
    }
    return true;
  };
  ASSERT_TRUE(recordUntil([&] { return ring.processed >= kInputRunBuffers; }));

  ASSERT_EQ(output.Open(-1, kRate, recorder), kAudioOk);
  Tone tone(kRate);
  for (int i = 0; i < kBlocks; ++i) ASSERT_EQ(output.Write(tone.Next(kBlockSamples)), kAudioOk);
  ASSERT_TRUE(recordUntil([&] { return recorder.Played() == kBlocks; }));
  // A second more covers the way from the output through the server to the input.
  const int lastBuffer = ring.processed + kRate / kBufferSamples;
  ASSERT_TRUE(recordUntil([&] { return ring.processed >= lastBuffer; }));
  // The windows at the tone's two ends may be partly silent.
  EXPECT_GE(toneWindows, kBlocks * kBlockSamples / kWindow - 2);
  EXPECT_EQ(recorder.InputLost(), 0);
  EXPECT_EQ(recorder.OutputLost(), 0);
}

// Close while both streams run and buffers and blocks wait: it is not taken for a loss, nothing of the old
// streams is reported after it, and the same devices open again at once.
TEST_F(PortAudioDeviceTest, CloseStopsEveryReportAndTheDevicesOpenAgain) {
  constexpr int kRate = 11025;
  StartServer();
  Recorder first, second;
  CaptureRing ring(1024);
  PortAudioSystem system;
  PortAudioInput input(system);
  PortAudioOutput output(system);
  Tone tone(kRate);
  int written = 0;

  ASSERT_EQ(output.Open(-1, kRate, first), kAudioOk);
  ASSERT_EQ(input.Open(-1, kRate, 1024, first), kAudioOk);
  ASSERT_EQ(ring.QueueAll(input), kAudioOk);
  ASSERT_EQ(input.Start(), kAudioOk);
  TopUp(output, tone, kRate, written, 0, 8);
  ASSERT_TRUE(first.WaitUntil([&] { return first.Filled() >= 3 && first.Played() >= 1; }));
  input.Close();
  output.Close();
  first.MarkClosed();
  EXPECT_EQ(first.InputLost(), 0) << "a Close asked for is no loss";
  EXPECT_EQ(first.OutputLost(), 0);
  EXPECT_EQ(input.Queue(ring.buffers[0]), kAudioUnknownError);
  EXPECT_EQ(output.Write(tone.Next(100)), kAudioUnknownError);

  ASSERT_EQ(output.Open(-1, kRate, second), kAudioOk);
  ASSERT_EQ(input.Open(-1, kRate, 1024, second), kAudioOk);
  ASSERT_EQ(ring.QueueAll(input), kAudioOk);
  ASSERT_EQ(input.Start(), kAudioOk);
  written = 0;
  TopUp(output, tone, kRate, written, 0);
  EXPECT_TRUE(second.WaitUntil([&] { return second.Filled() >= 3 && second.Played() >= 1; }));
  EXPECT_EQ(first.LateReports(), 0);
}

// Without a sound server both device kinds, and the devices standing for a machine without sound, list
// nothing and refuse to open with the code the user is shown; nothing else they are asked fails worse.
TEST_F(PortAudioDeviceTest, WithoutAServerNothingOpensUntilOneStarts) {
  if (SoundCardsPresent()) GTEST_SKIP() << "this machine's own sound cards are there without a server";
  Recorder recorder;
  std::vector<int16_t> buffer(2048);
  PortAudioSystem system;
  PortAudioInput paInput(system);
  PortAudioOutput paOutput(system);
  NullAudioInput nullInput;
  NullAudioOutput nullOutput;
  for (auto [input, output] : {std::pair<AudioInput*, AudioOutput*>{&paInput, &paOutput},
                               std::pair<AudioInput*, AudioOutput*>{&nullInput, &nullOutput}}) {
    EXPECT_TRUE(input->DeviceNames().empty());
    EXPECT_TRUE(output->DeviceNames().empty());
    EXPECT_EQ(input->Open(-1, 11025, 2048, recorder), kAudioNoDriver);
    EXPECT_EQ(input->Open(0, 11025, 2048, recorder), kAudioBadDeviceId);
    EXPECT_EQ(output->Open(-1, 48000, recorder), kAudioNoDriver);
    EXPECT_EQ(output->Open(3, 48000, recorder), kAudioBadDeviceId);
    EXPECT_EQ(input->Queue(buffer), kAudioUnknownError);
    EXPECT_EQ(input->Start(), kAudioUnknownError);
    EXPECT_EQ(output->Write(buffer), kAudioUnknownError);
    output->Reset();
    input->Close();
    output->Close();
  }
  // The server the system did not find at its start is found once it runs.
  StartServer();
  EXPECT_FALSE(paInput.DeviceNames().empty());
  ASSERT_EQ(paOutput.Open(-1, 11025, recorder), kAudioOk);
  ASSERT_EQ(paOutput.Write(buffer), kAudioOk);
  EXPECT_TRUE(recorder.WaitUntil([&] { return recorder.Played() >= 1; }));
}

struct LossCase {
  const char* name;
  int signal;
  int openWhileDown;  // what opening gives before a new server runs
};
void PrintTo(const LossCase& c, std::ostream* out) {
  *out << c.name;
}

class ServerLossTest : public PortAudioDeviceTest, public ::testing::WithParamInterface<LossCase> {};

// The server dies (or hangs) under both running streams: each device reports the loss once, refuses more
// work with a code, closes promptly, fails to open without holding up the caller while no server answers,
// and once a new server runs the devices open and run again.
TEST_P(ServerLossTest, LossIsReportedAndAFreshOpenWorksOnANewServer) {
  constexpr int kRate = 11025;
  StartServer();
  Recorder before, after;
  CaptureRing ring(1024);
  PortAudioSystem system;
  PortAudioInput input(system);
  PortAudioOutput output(system);
  Tone tone(kRate);
  int written = 0;

  ASSERT_EQ(output.Open(-1, kRate, before), kAudioOk);
  ASSERT_EQ(input.Open(-1, kRate, 1024, before), kAudioOk);
  ASSERT_EQ(ring.QueueAll(input), kAudioOk);
  ASSERT_EQ(input.Start(), kAudioOk);
  TopUp(output, tone, kRate, written, 0, 12);
  ASSERT_TRUE(before.WaitUntil([&] { return before.Filled() >= 3 && before.Played() >= 1; }));

  server_->Signal(GetParam().signal);
  ASSERT_TRUE(before.WaitUntil([&] { return before.InputLost() != 0 && before.OutputLost() != 0; }));
  EXPECT_EQ(before.InputLost(), kAudioNoDriver);
  EXPECT_EQ(before.OutputLost(), kAudioNoDriver);
  EXPECT_EQ(input.Queue(ring.buffers[0]), kAudioNoDriver);
  EXPECT_EQ(output.Write(tone.Next(100)), kAudioNoDriver);

  // These must come back even while the server still hangs; a hang here would last 30 s or for ever.
  int openWhileDown = kAudioOk;
  auto closing = std::async(std::launch::async, [&] {
    input.Close();
    output.Close();
    before.MarkClosed();
    openWhileDown = output.Open(-1, kRate, after);
    input.DeviceNames();
  });
  ASSERT_EQ(closing.wait_for(seconds(10)), std::future_status::ready);
  if (!SoundCardsPresent()) {
    EXPECT_EQ(openWhileDown, GetParam().openWhileDown);
  }

  server_->Signal(SIGKILL);
  server_->Stop();
  StartServer();
  // A close left to finish in the background may keep the library busy a moment: the engine retries.
  int opened = kAudioAllocated;
  const auto deadline = std::chrono::steady_clock::now() + kFlowLimit;
  while (opened == kAudioAllocated && std::chrono::steady_clock::now() < deadline) {
    opened = output.Open(-1, kRate, after);  // waits up to PortAudioSystem::kBusyWaitMs itself
  }
  ASSERT_EQ(opened, kAudioOk);
  ASSERT_EQ(input.Open(-1, kRate, 1024, after), kAudioOk);
  ring.processed = 0;
  ASSERT_EQ(ring.QueueAll(input), kAudioOk);
  ASSERT_EQ(input.Start(), kAudioOk);
  written = 0;
  TopUp(output, tone, kRate, written, 0);
  EXPECT_TRUE(after.WaitUntil([&] { return after.Filled() >= 3 && after.Played() >= 1; }));
  EXPECT_EQ(before.LateReports(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, ServerLossTest,
                         ::testing::Values(LossCase{"Terminated", SIGTERM, kAudioNoDriver},
                                           LossCase{"Killed", SIGKILL, kAudioNoDriver},
                                           LossCase{"Hung", SIGSTOP, kAudioAllocated}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmora
