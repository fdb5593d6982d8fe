// Benchmarks of the DTMF detectors. Run by hand:
//
//   dtmf_bench             speed (Google Benchmark): each detector alone, and the whole DTMF block path of
//   the
//                          receive chain (spectrum, then the detector) at both nominal rates
//   dtmf_bench --compare   Velmora's norm detector and classic detector beside multimon-ng on the same audio
//                          (needs sox, multimon-ng and espeak-ng): sweeps of noise, frequency deviation, tone
//                          duration and twist, then every telephone receiver norm with pass or fail, the SNR
//                          from which every key is found, false keys per hour of speech and speed
//
// Keys are made at the device rate (11025 or 48000 Hz) and go through the receive chain as the program feeds
// it; multimon-ng gets the same audio resampled by sox to 22050 Hz. The speech set (about 34 minutes, see
// dtmf_speech_set.h) is made once into build/dtmf-speech/ and read from there afterwards.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dtmf_bench_decoders.h"
#include "dtmf_norm_signals.h"
#include "dtmf_speech_set.h"
#include "receive/dtmf_detector.h"
#include "receive/dtmf_norm_detector.h"
#include "receive/spectrum.h"

namespace velmora::bench {
namespace {

// --- The detectors under comparison ---

struct Detector {
  // Used as the column heading in the sweeps and the norm table, and compared with "multimon-ng"
  // in Compare to choose how the speech set is decoded.
  const char* name;
  // Turns audio at the given device rate into the keys reported, in order.
  std::function<std::string(const std::vector<int16_t>&, int rateHz)> decode;
};

// The third entry captures `ws` by reference, so the list must not outlive the Workspace. The
// order matters: speechResults is indexed by each detector's position in this vector. Each call of
// a Velmora entry builds a fresh ChainDtmfDecoder, so keys never carry over from one run to the
// next.
std::vector<Detector> Detectors(const Workspace& ws) {
  return {
      {"velmora norm", [](const auto& s, int rate) { return ChainDtmfDecoder(rate, true).Decode(s); }},
      {"velmora classic", [](const auto& s, int rate) { return ChainDtmfDecoder(rate, false).Decode(s); }},
      {"multimon-ng", [&ws](const auto& s, int rate) { return PeerDecode(ws, s, rate); }},
  };
}

// Index 0 is 11025 Hz and index 1 is 48000 Hz. The speech sets and speechResults use the same
// order, and the table lambdas rebuild the index with `rate == 48000`.
constexpr int kRates[] = {11025, 48000};

// `c` is a copy, so setting its rate leaves the caller's conditions untouched. The same seed and
// conditions always give the same audio, so detectors given equal arguments hear identical keys
// and noise.
KeyScore RunKeys(const Detector& detector, KeyConditions c, int rateHz, uint32_t seed) {
  c.rateHz = rateHz;
  std::string expected;
  // MakeKeyPresses appends to `expected`, which is why it starts empty here.
  const std::vector<int16_t> signal = MakeKeyPresses(c, seed, expected);
  return ScoreKeys(expected, detector.decode(signal, rateHz));
}

// --- Sweeps: the share of 64 keys found (and extra keys) by each detector at 11025 Hz ---

void Sweep(const std::vector<Detector>& detectors, const char* title, const char* unit,
           const std::vector<std::pair<double, KeyConditions>>& rows) {
  // Header: the unit label, then one column per detector.
  std::printf("\n%s\n%-12s|", title, unit);
  for (const Detector& d : detectors) std::printf(" %-16s|", d.name);
  std::printf("\n");
  // The seed advances per row, not per detector, so every detector in a row is scored on the same
  // audio.
  uint32_t seed = 1000;
  for (const auto& [value, conditions] : rows) {
    std::printf("%-+12.1f|", value);
    for (const Detector& d : detectors) {
      const KeyScore s = RunKeys(d, conditions, 11025, seed);
      // Prints the share found and the signed count of extra keys, e.g. " 98.4%   +1    |".
      std::printf(" %6.1f%% %+4d    |", s.FoundPercent(), s.extra);
    }
    std::printf("\n");
    ++seed;
  }
}

void Sweeps(const std::vector<Detector>& detectors) {
  std::vector<std::pair<double, KeyConditions>> rows;
  // Thirteen rows, +6 to -6 dB in 1 dB steps. The designated initialiser leaves every other field
  // at its default (100 ms tones and pauses, -12 dBFS).
  for (double snr = 6.0; snr >= -6.0; snr -= 1.0) rows.push_back({snr, {.snrDb = snr}});
  Sweep(detectors, "Against white noise (100 ms tones and pauses, each tone -12 dBFS)", "SNR 3k dB", rows);
  // "both groups" sets both deviations; each "only" variant leaves the other group's deviation at
  // 0.
  for (const char* which : {"both groups", "row tone only", "column tone only"}) {
    rows.clear();
    for (double percent : {-5.0, -3.5, -2.5, -2.0, -1.5, 0.0, 1.5, 2.0, 2.5, 3.5, 5.0}) {
      KeyConditions c;
      if (std::strcmp(which, "column tone only") != 0) c.rowDeviation = percent / 100;
      if (std::strcmp(which, "row tone only") != 0) c.columnDeviation = percent / 100;
      rows.push_back({percent, c});
    }
    Sweep(detectors, (std::string("Against frequency deviation, ") + which).c_str(), "deviation %", rows);
  }
  rows.clear();
  // Tone length varies while the pause stays at the default 100 ms.
  for (double ms : {10.0, 15.0, 20.0, 23.0, 26.0, 30.0, 33.0, 36.0, 40.0, 50.0})
    rows.push_back({ms, {.toneMs = ms}});
  Sweep(detectors, "Against tone duration (100 ms pauses)", "tone ms", rows);
  rows.clear();
  // The row tone stays at -12 dBFS, so +10 dB puts the column tone at -2 dBFS.
  for (double db : {-14.0, -12.0, -10.0, -8.0, -4.0, 0.0, 4.0, 6.0, 8.0, 10.0})
    rows.push_back({db, {.twistDb = db}});
  Sweep(detectors, "Against twist (column level over row level)", "twist dB", rows);
}

// --- The norm table ---

struct Verdict {
  // True only when every condition of the check was met.
  bool pass = false;
  // Short result text, printed in parentheses after pass or FAIL.
  std::string detail;
};

// Every condition must give all its keys (accept) or none (reject).
Verdict AllOrNone(const Detector& d, const std::vector<KeyConditions>& conditions, bool accept, int rateHz) {
  // Starts at the best case for the direction: the lowest share found for accept, the highest for
  // reject.
  double worst = accept ? 100.0 : 0.0;
  int extra = 0;
  // Consecutive seeds per condition, the same series for every detector and rate.
  uint32_t seed = 2000;
  for (const KeyConditions& c : conditions) {
    const KeyScore s = RunKeys(d, c, rateHz, seed++);
    worst = accept ? std::min(worst, s.FoundPercent()) : std::max(worst, s.FoundPercent());
    extra += s.extra;
  }
  // Extra keys fail both directions, so a reject check is not passed by reporting wrong keys
  // instead of none.
  const bool pass = accept ? worst == 100.0 && extra == 0 : worst == 0.0 && extra == 0;
  char detail[64];
  // E.g. "min 98% +2". The temporary string behind the c_str argument lives until the end of the
  // statement, long enough for snprintf to copy it.
  std::snprintf(detail, sizeof detail, "%s %.0f%%%s", accept ? "min" : "max", worst,
                extra != 0 ? (" +" + std::to_string(extra)).c_str() : "");
  return {pass, detail};
}

// The widest run of tone levels (3 dB steps down from -6 dBFS, where the pair just reaches full scale) at
// which every key is found.
Verdict LevelRange(const Detector& d, int rateHz) {
  // top and bottom bound the widest run found so far, runTop is where the current run began, and
  // best = -1 means no level has found every key yet.
  double top = 0.0, bottom = 0.0, best = -1.0, runTop = 0.0;
  bool inRun = false;
  uint32_t seed = 3000;
  // Twenty-five levels, from -6 to -78 dBFS.
  for (double level = -6.0; level >= -78.0; level -= 3.0) {
    KeyConditions c;
    c.levelDb = level;
    const bool all = RunKeys(d, c, rateHz, seed++).All();
    // A level that finds every key right after a failing one starts a new run. E.g. with every key
    // found from -9 to -45 dBFS, runTop = -9 and, at -45, best = 36, top = -9, bottom = -45.
    if (all && !inRun) runTop = level;
    inRun = all;
    if (all && runTop - level > best) {
      best = runTop - level;
      top = runTop;
      bottom = level;
    }
  }
  char detail[64];
  if (best < 0) return {false, "none"};
  std::snprintf(detail, sizeof detail, "%.0f..%.0f dBFS, %.0f dB", top, bottom, best);
  // Needs a span of at least 25 dB. A run of one level has a span of 0.
  return {best >= 25.0, detail};
}

// The lowest SNR (0.5 dB steps down from +10 dB) from which every key of 128 is found at it and above.
Verdict Sensitivity(const Detector& d, int rateHz) {
  // 99 stays only if +10 dB already misses a key.
  double lowest = 99.0;
  uint32_t seed = 4000;
  // Stops at the first SNR that misses a key or adds one, so the result is the bottom of the
  // unbroken run from +10 dB. A success lower down does not count. With 8 rounds, each step sends
  // 128 keys.
  for (double snr = 10.0; snr >= -8.0; snr -= 0.5) {
    KeyConditions c;
    c.snrDb = snr;
    c.rounds = 8;
    if (!RunKeys(d, c, rateHz, seed++).All()) break;
    lowest = snr;
  }
  char detail[64];
  if (lowest > 10.0) return {false, "above +10 dB"};
  std::snprintf(detail, sizeof detail, "%+.1f dB", lowest);
  // Passes when every key is found down to +1 dB or lower.
  return {lowest <= 1.0, detail};
}

struct SpeechResult {
  // Total keys reported over the whole speech set. Every one is false, since the takes hold no
  // keys.
  int falseKeys = 0;
  // Total seconds of audio decoded over the set.
  double audioSeconds = 0.0;
  // Processor seconds spent decoding, the basis of the speed row.
  double cpuSeconds = 0.0;
};

SpeechResult DecodeSpeech(const Workspace& ws, const Detector& d, const std::vector<SpeechRecording>& set,
                          int rateHz, bool isPeer) {
  SpeechResult result;
  // multimon-ng gets the whole set joined into one run. Its processor time comes from PeerDecode's
  // child-process accounting, and its keys are listed for the set as a whole, not per take.
  if (isPeer) {
    std::vector<int16_t> all;
    for (const SpeechRecording& r : set) all.insert(all.end(), r.samples.begin(), r.samples.end());
    result.audioSeconds = all.size() / static_cast<double>(rateHz);
    const std::string keys = PeerDecode(ws, all, rateHz, &result.cpuSeconds);
    if (!keys.empty()) std::printf("  %s, %d Hz, the whole set: \"%s\"\n", d.name, rateHz, keys.c_str());
    result.falseKeys = static_cast<int>(keys.size());
    return result;
  }
  // std::clock counts this process's processor time over all takes, including building each
  // decoder inside `decode`.
  const std::clock_t start = std::clock();
  for (const SpeechRecording& r : set) {
    const std::string keys = d.decode(r.samples, rateHz);
    if (!keys.empty()) std::printf("  %s, %d Hz, %s: \"%s\"\n", d.name, rateHz, r.name.c_str(), keys.c_str());
    result.falseKeys += static_cast<int>(keys.size());
    result.audioSeconds += r.samples.size() / static_cast<double>(rateHz);
  }
  result.cpuSeconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  return result;
}

int Compare() {
  // Each tool is looked up through the shell, and the first one missing ends the comparison with
  // status 1.
  for (const char* tool : {"sox", "multimon-ng", "espeak-ng"}) {
    if (!RunQuietly(std::string("command -v ") + tool)) {
      std::printf("%s is not installed; the comparison needs sox, multimon-ng and espeak-ng\n", tool);
      return 1;
    }
  }
  // The temporary folder lives until Compare returns, and the detector list holds a reference to
  // it.
  const Workspace ws;
  const std::vector<Detector> detectors = Detectors(ws);
  std::printf(
      "DTMF detection: Velmora's norm and classic detectors (receive chain, squelch threshold 10) beside\n"
      "multimon-ng (the same audio resampled to 22050 Hz). Keys: the sixteen in rounds, random phases,\n"
      "each tone -12 dBFS, 100 ms tones and pauses unless stated; SNR: pair power over white noise in 3 "
      "kHz.\n");
  Sweeps(detectors);

  std::printf("\nMaking or reading the speech set (%s/dtmf-speech)...\n", VELMORA_BUILD_DIR);
  std::vector<SpeechRecording> speech[2];
  for (int r = 0; r < 2; ++r) {
    // An empty set means making it failed, and that ends the comparison.
    speech[r] = LoadSpeechSet(std::filesystem::path(VELMORA_BUILD_DIR) / "dtmf-speech", kRates[r]);
    if (speech[r].empty()) {
      std::printf("espeak-ng or sox failed while making the speech set\n");
      return 1;
    }
  }

  // One table row: the norm's label and a check giving a Verdict for one detector at one rate.
  struct Row {
    std::string norm;
    std::function<Verdict(const Detector&, int)> check;
  };
  // Each percentage gives three conditions: both groups (0), row only (1) and column only (2). So
  // {1.5, -1.5} gives six conditions.
  auto deviations = [](std::initializer_list<double> percents) {
    std::vector<KeyConditions> list;
    for (double p : percents) {
      for (int which = 0; which < 3; ++which) {
        KeyConditions c;
        if (which != 2) c.rowDeviation = p / 100;
        if (which != 1) c.columnDeviation = p / 100;
        list.push_back(c);
      }
    }
    return list;
  };
  // The speech set first, so that the takes with false keys are listed before the table.
  std::printf("\nFalse keys on the speech set, by take\n");
  // Two slots per detector, filled before the table so the false-key and speed rows read them
  // instead of decoding the set again.
  std::vector<SpeechResult> speechResults(detectors.size() * 2);
  for (size_t i = 0; i < detectors.size(); ++i) {
    for (int r = 0; r < 2; ++r) {
      speechResults[i * 2 + r] = DecodeSpeech(ws, detectors[i], speech[r], kRates[r],
                                              std::strcmp(detectors[i].name, "multimon-ng") == 0);
    }
  }
  const std::vector<Row> rows = {
      {"accept 1.5% deviation (either group, both)",
       [&](const Detector& d, int rate) {
         // Every key must be found, with no extras, at ±1.5% in either group or both.
         return AllOrNone(d, deviations({1.5, -1.5}), true, rate);
       }},
      {"reject 3.5% deviation and more",
       [&](const Detector& d, int rate) {
         // No key may be reported at any of these deviations.
         return AllOrNone(d, deviations({3.5, -3.5, 4.5, -4.5, 6.0, -6.0}), false, rate);
       }},
      {"accept 40 ms tones",
       [](const Detector& d, int rate) {
         // Tones of 40 ms and longer must all be found.
         return AllOrNone(d, {{.toneMs = 40}, {.toneMs = 45}, {.toneMs = 60}}, true, rate);
       }},
      {"reject 23 ms tones and shorter",
       [](const Detector& d, int rate) {
         // Tones of 23 ms and shorter must give no key at all.
         return AllOrNone(d, {{.toneMs = 23}, {.toneMs = 20}, {.toneMs = 15}, {.toneMs = 10}}, false, rate);
       }},
      {"accept twist +4 dB .. -8 dB",
       [](const Detector& d, int rate) {
         // Twist from the column tone 4 dB above the row tone to 8 dB below it.
         return AllOrNone(d, {{.twistDb = 4}, {.twistDb = 0}, {.twistDb = -4}, {.twistDb = -8}}, true, rate);
       }},
      {"accept a 40 ms pause (each key twice)",
       [](const Detector& d, int rate) {
         // Each key is pressed twice with a 40 ms gap, so both presses must be reported for the
         // key count to match.
         return AllOrNone(d, {{.toneMs = 40, .pauseMs = 40, .pressesPerKey = 2}}, true, rate);
       }},
      {"bridge a 10 ms interruption (one key per tone)",
       [](const Detector& d, int rate) {
         // A 10 ms gap in the middle of each tone: a second report of the same key counts as an
         // extra and fails the row.
         return AllOrNone(d,
                          {{.toneMs = 80, .interruptionMs = 10},
                           {.toneMs = 100, .interruptionMs = 10},
                           {.toneMs = 150, .interruptionMs = 10}},
                          true, rate);
       }},
      {"accept levels over 25 dB", LevelRange},
      {"every key from +1 dB SNR", Sensitivity},
      {"no false key on speech (per hour)",
       [&](const Detector& d, int rate) {
         // Recovers the detector's index from its address. This holds only because the loop below
         // passes references into `detectors` itself.
         const SpeechResult& result = speechResults[(&d - detectors.data()) * 2 + (rate == 48000 ? 1 : 0)];
         char detail[64];
         std::snprintf(detail, sizeof detail, "%d in %.0f min, %.0f/h", result.falseKeys,
                       result.audioSeconds / 60, result.falseKeys * 3600.0 / result.audioSeconds);
         return Verdict{result.falseKeys == 0, detail};
       }},
      {"at least 500x real time",
       [&](const Detector& d, int rate) {
         const SpeechResult& result = speechResults[(&d - detectors.data()) * 2 + (rate == 48000 ? 1 : 0)];
         // The 1e-9 floor keeps the division finite when the clock records no time.
         const double speed = result.audioSeconds / std::max(result.cpuSeconds, 1e-9);
         char detail[64];
         std::snprintf(detail, sizeof detail, "%.0fx", speed);
         return Verdict{speed >= 500.0, detail};
       }},
  };

  std::printf("\nAgainst the telephone receiver norms (AT&T column); pass = every condition met\n");
  std::printf("| %-46s |", "norm");
  for (const Detector& d : detectors) {
    for (int rate : kRates) std::printf(" %s %d Hz |", d.name, rate);
  }
  // Separator: 48 dashes under the norm column, then "---|" per detector-and-rate cell.
  std::printf("\n|%s|", std::string(48, '-').c_str());
  for (size_t i = 0; i < detectors.size() * 2; ++i) std::printf("---|");
  std::printf("\n");
  for (const Row& row : rows) {
    std::printf("| %-46s |", row.norm.c_str());
    // Shows the norm's name while its slower checks run.
    std::fflush(stdout);
    // The cells are gathered and printed together once every check of the row is done.
    std::string cells;
    for (const Detector& d : detectors) {
      for (int rate : kRates) {
        const Verdict v = row.check(d, rate);
        cells += " " + std::string(v.pass ? "pass" : "FAIL") + " (" + v.detail + ") |";
      }
    }
    std::printf("%s\n", cells.c_str());
  }
  std::printf(
      "\nSpeed: seconds of audio per second of processor time over the speech set (Velmora: the whole\n"
      "receive chain in DTMF mode, spectrum included; multimon-ng: its own process, not the resampling).\n");
  return 0;
}

// --- Speed (Google Benchmark) ---

std::vector<int16_t> BenchKeys(int rateHz) {
  // Keys at 20 dB SNR, seed 5, default conditions otherwise.
  KeyConditions c;
  c.rateHz = rateHz;
  c.snrDb = 20;
  std::string expected;
  std::vector<int16_t> signal = MakeKeyPresses(c, 5, expected);
  const size_t block = rateHz == 48000 ? 8192 : 2048;
  // Drops the tail that does not fill a whole block of 2048 samples (8192 at 48000 Hz).
  signal.resize(signal.size() / block * block);
  return signal;
}

void Report(benchmark::State& state, size_t samples, int rateHz) {
  // Audio seconds per run times iterations. kIsRate divides by the elapsed time, giving times real
  // time.
  const double seconds = static_cast<double>(samples) / rateHz * static_cast<double>(state.iterations());
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

// The norm detector alone at 11025 Hz (squelch off, no spectrum needed).
void BM_NormDetector(benchmark::State& state) {
  // The detector and sink are built once, so their state and the captured keys carry over from one
  // iteration to the next.
  const std::vector<int16_t> signal = BenchKeys(11025);
  DtmfNormDetector detector;
  detector.Configure(11025.0);
  // Squelch off, so the timing does not depend on a threshold.
  detector.SetSquelch(false, 0.0);
  KeyCapture keys;
  ReceivedText pane;
  Settings settings;
  ShiftState shift;
  RxSink sink(settings, shift, pane);
  sink.AddOutput(keys);
  OscRing osc;
  for (auto _ : state) {
    for (int16_t x : signal) detector.ProcessSample(x, sink, osc);
  }
  Report(state, signal.size(), 11025);
}

// The classic detector alone at 11025 Hz.
void BM_ClassicDetector(benchmark::State& state) {
  const std::vector<int16_t> signal = BenchKeys(11025);
  DtmfDetector detector;
  detector.Initialise(11025.0);
  KeyCapture keys;
  ReceivedText pane;
  Settings settings;
  ShiftState shift;
  RxSink sink(settings, shift, pane);
  sink.AddOutput(keys);
  OscRing osc;
  // Built for the context only; this benchmark never feeds it samples, unlike the block path.
  Spectrum spectrum;
  const DtmfContext context{sink, osc, spectrum, false, 0.0};
  for (auto _ : state) {
    for (int16_t x : signal) detector.ProcessSample(x, context);
  }
  Report(state, signal.size(), 11025);
}

// What the receive chain does per capture buffer in DTMF mode: decimation at 48000 Hz, the spectrum, then the
// detector.
void BM_BlockPath(benchmark::State& state, int rateHz, bool norm) {
  const std::vector<int16_t> signal = BenchKeys(rateHz);
  // One decoder for every iteration. Each Decode continues the same chain, adds two silent
  // buffers, and extends the same key string.
  ChainDtmfDecoder decoder(rateHz, norm);
  for (auto _ : state) benchmark::DoNotOptimize(decoder.Decode(signal).size());
  Report(state, signal.size(), rateHz);
}

// Each registered benchmark reports in milliseconds, plus the x_realtime counter set by Report.
BENCHMARK(BM_NormDetector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassicDetector)->Unit(benchmark::kMillisecond);
// The block path at both rates with each detector; the capture name labels the result.
BENCHMARK_CAPTURE(BM_BlockPath, Norm11025, 11025, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlockPath, Norm48000, 48000, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlockPath, Classic11025, 11025, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlockPath, Classic48000, 48000, false)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  // --compare anywhere on the command line runs the comparison instead, and the other arguments
  // are ignored.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--compare") == 0) return velmora::bench::Compare();
  }
  benchmark::Initialize(&argc, argv);
  // Options Google Benchmark does not recognise end the program with status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
