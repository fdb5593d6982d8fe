// Peak memory and speed of `velmora-cli encode` over text lengths, run by hand:
//
//   encode_memory_bench [Google Benchmark options]
//
// Each benchmark writes N bytes of text (lines of about 60 characters: call signs, words and figures) to a
// temporary file and runs the tool as a child process on it, writing the recording to /dev/null. Counters:
// peak_rss_MB is the child's peak resident memory (getrusage of the child), audio_h the hours of audio
// recorded, x_realtime seconds of audio made per second of wall time. The recording is written as the
// transmitter plays it, so peak_rss_MB grows only by the text itself, a few bytes per byte (while the whole
// recording was held, 100 kB of text took 0.9 GB and 1 MB about 9 GB). 1 MB of text is 46 hours of audio and
// takes a while: --benchmark_filter=/10000/ for a quick look.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

extern char** environ;

namespace {

std::string TextOfLength(size_t bytes) {
  static const char* const words[] = {"CQ",    "DE",  "VELMORA", "THE",  "QUICK",
                                      "BROWN", "FOX", "73",      "1234", "RYRY"};
  std::mt19937 random(7);
  std::string text;
  size_t lineStart = 0;
  while (text.size() < bytes) {
    text += words[random() % 10];
    if (text.size() - lineStart > 60) {
      text += '\n';
      lineStart = text.size();
    } else {
      text += ' ';
    }
  }
  text.resize(bytes);
  return text;
}

struct ChildRun {
  int status = -1;
  long peakKb = 0;
  double seconds = 0.0;
};

ChildRun RunTool(const std::string& textFile) {
  const char* argv[] = {VELMORA_CLI_PATH, "encode", "--file", textFile.c_str(), "-o", "/dev/null", nullptr};
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return run;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakKb = usage.ru_maxrss;  // kilobytes on Linux
  return run;
}

void BM_EncodePeakMemory(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  char path[] = "/tmp/velmora-encode-bench.XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("cannot create a temporary file");
    return;
  }
  close(fd);
  std::ofstream(path, std::ios::binary) << TextOfLength(bytes);
  ChildRun run;
  for (auto _ : state) {
    run = RunTool(path);
    if (run.status != 0) {
      state.SkipWithError("velmora-cli encode failed");
      break;
    }
    state.SetIterationTime(run.seconds);
  }
  std::remove(path);
  // A Baudot character at 45.45 baud lasts 7.5 bits of 22 ms.
  const double audioSeconds = static_cast<double>(bytes) * 7.5 * 0.022;
  state.counters["peak_rss_MB"] = static_cast<double>(run.peakKb) / 1024.0;
  state.counters["audio_h"] = audioSeconds / 3600.0;
  state.counters["x_realtime"] = run.seconds > 0.0 ? audioSeconds / run.seconds : 0.0;
}
BENCHMARK(BM_EncodePeakMemory)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
