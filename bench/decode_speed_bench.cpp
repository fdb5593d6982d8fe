// Decoding speed of the receive path in times real time, run by hand:
//
//   decode_speed_bench [--no-peer] [Google Benchmark options]
//
// The benchmarks decode one minute of 45.45 baud Baudot text in light noise: the whole receive chain at 11025
// Hz (spectrum, squelch, receiver, received-character sink) with the tracking receiver (/1) and with the
// classic one (/0), the same at 48000 Hz (with the decimation by four first), and each receiver alone at
// 11025 Hz (the classic demodulator with its decoder; the tracking receiver, which in the chain runs beside
// the classic demodulator that feeds the oscillogram). The counter x_realtime is seconds of
// audio decoded per second. Afterwards the same two recordings are written as WAV files and decoded by
// velmora-cli and by minimodem (when installed), each timed as a whole process run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/wav_writer.h"
#include "receive/fsk_demodulator.h"
#include "receive/tracking_receiver.h"
#include "receive_bench_support.h"

namespace velmora::bench {
namespace {

constexpr double kSeconds = 60.0;

// One minute of text at `rateHz`, peak 8000, with white noise of RMS 800 (well above the threshold of
// errors).
const std::vector<int16_t>& Recording(int rateHz) {
  static std::vector<int16_t> recordings[2];
  std::vector<int16_t>& samples = recordings[rateHz == 48000 ? 1 : 0];
  if (samples.empty()) {
    testing_support::FskTestSignal signal(rateHz, 45.45, 8000.0);
    const std::vector<int> codes = BaudotCodes(RandomText(400, 5));
    size_t next = 0;
    signal.MarkIdle(rateHz / 2);
    while (signal.samples.size() < kSeconds * rateHz) signal.Character(codes[next++ % codes.size()], 5);
    signal.samples.resize(static_cast<size_t>(kSeconds * rateHz));
    std::mt19937_64 random(3);
    std::normal_distribution<double> gauss(0.0, 800.0);
    for (int16_t& x : signal.samples) {
      x = static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, std::floor(x + gauss(random) + 0.5))));
    }
    samples = std::move(signal.samples);
  }
  return samples;
}

void SetRealTime(benchmark::State& state) {
  state.counters["x_realtime"] =
      benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReceiveChain(benchmark::State& state) {
  const int rateHz = static_cast<int>(state.range(0));
  const int receiver = static_cast<int>(state.range(1));
  const std::vector<int16_t>& samples = Recording(rateHz);
  size_t received = 0;
  for (auto _ : state) {
    ChainDecoder decoder(rateHz, 45, receiver);
    decoder.Feed(samples);
    received = decoder.Received().size();
    benchmark::DoNotOptimize(received);
  }
  state.counters["characters"] = static_cast<double>(received);
  SetRealTime(state);
}
BENCHMARK(BM_ReceiveChain)
    ->Args({11025, kReceiverTracking})
    ->Args({11025, kReceiverClassic})
    ->Args({48000, kReceiverTracking})
    ->Args({48000, kReceiverClassic})
    ->Unit(benchmark::kMillisecond);

struct CountCodes : RxCodeSink {
  void PutRxCode(int) override { ++count; }
  int count = 0;
};

void BM_DemodulatorAlone(benchmark::State& state) {
  const std::vector<int16_t>& samples = Recording(11025);
  for (auto _ : state) {
    FskDemodulator demodulator;
    demodulator.Initialise(11025.0);
    demodulator.SetTones(4161, 5349);
    CountCodes codes;
    OscRing osc;
    for (int16_t x : samples) demodulator.ProcessSample(x, codes, osc);
    benchmark::DoNotOptimize(codes.count);
  }
  SetRealTime(state);
}
BENCHMARK(BM_DemodulatorAlone)->Unit(benchmark::kMillisecond);

void BM_TrackingReceiverAlone(benchmark::State& state) {
  const std::vector<int16_t>& samples = Recording(11025);
  for (auto _ : state) {
    TrackingReceiver receiver;
    receiver.Configure(11025.0, 1400.0, 1800.0, 45.45, 5);
    CountCodes codes;
    for (int16_t x : samples) receiver.ProcessSample(x, codes);
    benchmark::DoNotOptimize(codes.count);
  }
  SetRealTime(state);
}
BENCHMARK(BM_TrackingReceiverAlone)->Unit(benchmark::kMillisecond);

// Seconds of audio per second of a whole process run (best of three).
double TimeCommand(const std::string& command) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return std::nan("");
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return kSeconds / best;
}

void ComparePrograms() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("velmora_speed_bench_" + std::to_string(static_cast<long>(getpid())));
  std::filesystem::create_directories(dir);
  const bool peer = std::system("command -v minimodem >/dev/null 2>&1") == 0;
  std::printf("\nWhole programs on the same minute of audio (x real time, best of three runs)\n");
  std::printf("  input      velmora-cli decode   minimodem\n");
  for (int rateHz : {11025, 48000}) {
    const std::string wav = (dir / ("speed_" + std::to_string(rateHz) + ".wav")).string();
    WavWriter writer;
    if (!(writer.Open(wav, rateHz) && writer.Write(Recording(rateHz)) && writer.Close())) continue;
    const double ours = TimeCommand(std::string("'") + VELMORA_CLI_PATH + "' decode '" + wav + "'");
    const double theirs =
        peer ? TimeCommand("minimodem --rx -q -f '" + wav + "' --baudot -M 1400 -S 1800 --stopbits 1.5 45.45")
             : std::nan("");
    std::printf("  %5d Hz   %18.0f   %9.0f\n", rateHz, ours, theirs);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  bool peer = true;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-peer") == 0) {
      peer = false;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (peer) velmora::bench::ComparePrograms();
  return 0;
}
