// How Velmora takes in text that another program sends as fast as it can, run by hand:
//
//   exchange_intake_bench [Google Benchmark options]
//
// A sender writes printable lines (with a "~[tx]" token every 128 kB) on a pseudo-terminal mapped to COM3, or
// on a channel socket of the shipped exchange library, into an engine whose message loop is a real-time
// stand-in (tests/app/exchange_intake_support.h). The synthesiser is replaced by a stand-in that takes the
// transmit code queue empty after every engine call: at 45 baud the text would take days to play, so what is
// measured is the intake alone (port or socket, inbox, input pane, pump). Each run checks that every byte
// arrived once and in order. Counters:
//   longest_call_ms  the longest single engine call, the longest the window would freeze;
//   longest_cpu_ms   the most processor time one engine call took (without the time a loaded machine did not
//                    run the thread; on a virtual machine it still holds time the host took);
//   MB_per_s         megabytes taken in per second; the run's own time is the time to take all of it in.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/exchange_intake_support.h"
#include "support/fd_probe.h"

namespace velmora::bench {
namespace {

constexpr int kChannel = 5;

// About `bytes` of lines, in parts of 128 kB with a token between them.
std::string Text(size_t bytes) {
  std::string text;
  for (unsigned part = 0; text.size() < bytes; ++part) {
    if (part > 0) text += "~[tx]";
    text += test::PlainLines(128 << 10, part);
  }
  return text;
}

std::string Expected(std::string text) {
  for (size_t at; (at = text.find("~[tx]")) != std::string::npos;) text.erase(at, 5);
  return text;
}

void RunIntake(benchmark::State& state, bool serialPort) {
  const std::string text = Text(static_cast<size_t>(state.range(0)));
  const std::string expected = Expected(text);
  for (auto _ : state) {
    Settings settings;
    ExchangeOptions options;
    options.libraryName = VELMORA_QUENBYEX_PATH;
    int sender = -1;
    if (serialPort) {
      sender = test::OpenPeerPort(settings, options);
    } else {
      settings.ExCanal = kChannel;
    }
    test::IntakeLoop loop(settings, options);
    if (!serialPort) sender = test::ConnectToChannel(kChannel);
    if (sender < 0) {
      state.SkipWithError("no pseudo-terminal or channel socket");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    std::thread writer([&] { test::WriteAll(sender, text); });
    const bool whole = loop.RunUntilTaken(expected.size(), 30 * 60 * 1000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(sender);  // a writer still blocked (the run timed out) fails now
    writer.join();
    state.SetIterationTime(seconds);
    if (!whole || loop.Taken() != expected) {
      state.SkipWithError("the text did not arrive whole and in order");
      return;
    }
    state.counters["longest_call_ms"] = std::chrono::duration<double, std::milli>(loop.LongestCall()).count();
    state.counters["longest_cpu_ms"] =
        std::chrono::duration<double, std::milli>(loop.LongestCallCpu()).count();
    state.counters["MB_per_s"] = static_cast<double>(expected.size()) / 1e6 / seconds;
  }
}

void BM_IntakeFromSerialPort(benchmark::State& state) {
  RunIntake(state, true);
}
void BM_IntakeFromLibraryChannel(benchmark::State& state) {
  RunIntake(state, false);
}

// 4 MB is the size the intake must take without a stall over 50 ms; the smaller sizes show how the time grows
// with the size.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(256 << 10)->Arg(1 << 20)->Arg(4 << 20)->Iterations(1)->UseManualTime()->Unit(
      benchmark::kMillisecond);
}
BENCHMARK(BM_IntakeFromSerialPort)->Apply(Sizes);
BENCHMARK(BM_IntakeFromLibraryChannel)->Apply(Sizes);

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  // The library's channel sockets go to a private folder of this run.
  char pattern[] = "/tmp/velmora-intake-bench-XXXXXX";
  const std::string runtimeDir = mkdtemp(pattern);
  setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(runtimeDir);
  return 0;
}
