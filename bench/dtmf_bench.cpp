// Benchmarks of the DTMF detector. Run by hand:
//
//   dtmf_bench                  speed of the detector and of the whole DTMF block path, in times real time
//   dtmf_bench --compare        detection beside multimon-ng on the same generated audio (needs sox,
//                               multimon-ng and espeak-ng): rate against noise, frequency deviation, tone
//                               duration and twist, and false digits per hour of English and Russian speech
//
// The audio is made at 11025 Hz for Velmora and resampled by sox to the 22050 Hz that multimon-ng reads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "receive/dtmf_detector.h"
#include "receive/spectrum.h"

namespace velmora {
namespace {

constexpr double kRate = 11025.0;
constexpr const char* kKeys = "123A456B789C*0#D";
constexpr double kRowHz[] = {697, 770, 852, 941};
constexpr double kColumnHz[] = {1209, 1336, 1477, 1633};
// Each tone at a quarter of full scale: the pair peaks at half scale, leaving room for noise and twist.
constexpr double kToneAmplitude = 0.25 * 32767;

class StringSink : public RxCharSink {
 public:
  void PutRxChar(uint8_t byte) override { text.push_back(static_cast<char>(byte)); }
  std::string text;
};

class IdleWindow : public MainWindowPort {
 public:
  void PostMessage(int) override {}
  void ProcessMessagesOnce() override {}
};

// The DTMF path of the receive chain with the default settings (squelch on at threshold 10): each block's
// spectrum, then its samples.
class DtmfPath {
 public:
  DtmfPath() {
    spectrum_.ComputeSquelchLevel(10);
    detector_.Initialise(kRate);
  }

  void ProcessBlock(const int16_t* block, bool withSpectrum, const DtmfContext& context) {
    if (withSpectrum) spectrum_.SpectrumStep(block);
    for (int i = 0; i < Spectrum::kSize; ++i) detector_.ProcessSample(block[i], context);
  }

  DtmfContext Context(bool squelch) {
    return DtmfContext{sink_, osc_, spectrum_, squelch, spectrum_.SquelchLevel(), blocksWaiting_, window_};
  }

  std::string Decode(std::vector<int16_t> signal) {
    signal.resize((signal.size() + Spectrum::kSize - 1) / Spectrum::kSize * Spectrum::kSize, 0);
    const DtmfContext context = Context(true);
    for (size_t at = 0; at < signal.size(); at += Spectrum::kSize)
      ProcessBlock(signal.data() + at, true, context);
    return sink_.text;
  }

 private:
  StringSink sink_;
  OscRing osc_;
  Spectrum spectrum_;
  std::atomic<int> blocksWaiting_{0};
  IdleWindow window_;
  DtmfDetector detector_;
};

// How the keys of one test run are made.
struct Conditions {
  double snrDb = 30.0;           // pair power over white-noise power in the 5.5 kHz band
  double rowDeviation = 0.0;     // relative frequency error of the row tone, e.g. 0.015
  double columnDeviation = 0.0;  // of the column tone
  double toneMs = 100.0;
  double gapMs = 100.0;
  double twistDb = 0.0;  // column level relative to the row level
  int rounds = 4;        // each round sends all sixteen keys
};

int16_t Saturate(double value) {
  return static_cast<int16_t>(std::clamp(std::floor(value + 0.5), -32768.0, 32767.0));
}

std::vector<int16_t> MakeKeys(const Conditions& c, std::mt19937& rng, std::string& expected) {
  std::uniform_real_distribution<double> phase(0.0, 2 * std::numbers::pi);
  std::vector<double> clean;
  auto silence = [&](double ms) { clean.insert(clean.end(), static_cast<size_t>(ms * kRate / 1000), 0.0); };
  silence(200);
  const double columnAmplitude = kToneAmplitude * std::pow(10.0, c.twistDb / 20);
  for (int round = 0; round < c.rounds; ++round) {
    for (int k = 0; k < 16; ++k) {
      const double row = kRowHz[k / 4] * (1 + c.rowDeviation);
      const double column = kColumnHz[k % 4] * (1 + c.columnDeviation);
      const double rowPhase = phase(rng), columnPhase = phase(rng);
      const int samples = static_cast<int>(c.toneMs * kRate / 1000);
      for (int t = 0; t < samples; ++t) {
        clean.push_back(kToneAmplitude * std::sin(2 * std::numbers::pi * row * t / kRate + rowPhase) +
                        columnAmplitude * std::sin(2 * std::numbers::pi * column * t / kRate + columnPhase));
      }
      silence(c.gapMs);
      expected.push_back(kKeys[k]);
    }
  }
  silence(300);
  // Noise against the power of an untwisted pair, so that twist changes only the column tone.
  std::normal_distribution<double> noise(0.0, kToneAmplitude / std::pow(10.0, c.snrDb / 20));
  std::vector<int16_t> signal(clean.size());
  for (size_t i = 0; i < clean.size(); ++i) signal[i] = Saturate(clean[i] + noise(rng));
  return signal;
}

// Keys found in order (longest common subsequence) and keys reported beyond them.
struct Score {
  int found = 0;
  int extra = 0;
};

Score Compare(const std::string& expected, const std::string& got) {
  std::vector<std::vector<int>> lcs(expected.size() + 1, std::vector<int>(got.size() + 1, 0));
  for (size_t i = 1; i <= expected.size(); ++i) {
    for (size_t j = 1; j <= got.size(); ++j) {
      lcs[i][j] =
          expected[i - 1] == got[j - 1] ? lcs[i - 1][j - 1] + 1 : std::max(lcs[i - 1][j], lcs[i][j - 1]);
    }
  }
  const int found = lcs[expected.size()][got.size()];
  return {found, static_cast<int>(got.size()) - found};
}

// --- The peer: files, sox and multimon-ng ---

struct Workspace {
  std::filesystem::path dir;
  Workspace() {
    char pattern[] = "/tmp/velmora-dtmf-bench.XXXXXX";
    dir = mkdtemp(pattern);
  }
  ~Workspace() { std::filesystem::remove_all(dir); }
};

void WriteRaw(const std::filesystem::path& path, const std::vector<int16_t>& signal) {
  std::ofstream out(path, std::ios::binary);
  for (int16_t v : signal) {
    const auto u = static_cast<uint16_t>(v);
    out.put(static_cast<char>(u & 0xFF)).put(static_cast<char>(u >> 8));
  }
}

std::vector<int16_t> ReadRaw(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> signal(bytes.size() / 2);
  for (size_t i = 0; i < signal.size(); ++i) {
    signal[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                     (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return signal;
}

std::string Quote(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

bool Run(const std::string& command) {
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// multimon-ng's digits for audio at 11025 Hz, resampled to 22050 Hz by sox.
std::string PeerDecode(const Workspace& ws, const std::vector<int16_t>& signal) {
  const auto in = ws.dir / "in11025.raw";
  const auto up = ws.dir / "in22050.raw";
  WriteRaw(in, signal);
  const std::string raw = "-t raw -e signed -b 16 -c 1";
  if (!Run("sox -G " + raw + " -r 11025 " + Quote(in) + " " + raw + " -r 22050 " + Quote(up))) return "?sox";
  FILE* pipe = popen(("multimon-ng -q -t raw -a DTMF " + Quote(up) + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return "?multimon";
  std::string digits;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    if (std::strncmp(line, "DTMF: ", 6) == 0 && line[6] != '\0') digits.push_back(line[6]);
  }
  pclose(pipe);
  return digits;
}

// --- The comparison tables ---

struct Row {
  std::string label;
  std::vector<Conditions> columns;  // one per pair of result columns
};

double Percent(const Score& s, size_t expected) {
  return 100.0 * s.found / static_cast<double>(expected);
}

// Runs one condition through both detectors; prints "ours% (+extra)  peer% (+extra)" cells.
std::pair<double, double> RunCell(const Workspace& ws, const Conditions& c, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string expected;
  const std::vector<int16_t> signal = MakeKeys(c, rng, expected);
  const Score ours = Compare(expected, DtmfPath().Decode(signal));
  const Score peer = Compare(expected, PeerDecode(ws, signal));
  std::printf("  %5.1f%% %+3d  %5.1f%% %+3d |", Percent(ours, expected.size()), ours.extra,
              Percent(peer, expected.size()), peer.extra);
  return {Percent(ours, expected.size()), Percent(peer, expected.size())};
}

void PrintHeader(const char* title, const char* rowName, const std::vector<std::string>& groups) {
  std::printf("\n%s\n%-14s|", title, rowName);
  for (const auto& g : groups) std::printf(" %-24s|", g.c_str());
  std::printf("\n%-14s|", "");
  for (size_t i = 0; i < groups.size(); ++i) std::printf("  %-11s %-11s|", "velmora", "multimon-ng");
  std::printf("\n");
}

struct NormCheck {
  std::string what;
  bool mustAccept;
  double ours;
  double peer;
};

const char* Verdict(bool mustAccept, double percent) {
  // Accepting means finding at least 95% of the keys; rejecting, at most 5%.
  if (mustAccept) return percent >= 95.0 ? "accepts (meets)" : "misses (fails)";
  return percent <= 5.0 ? "rejects (meets)" : "accepts (fails)";
}

void CompareNoise(const Workspace& ws) {
  PrintHeader("Detection against white noise (100 ms tones, 100 ms gaps; % of 64 keys, +extra digits)",
              "SNR dB", {"both tones -10 dBFS"});
  for (double snr : {20.0, 10.0, 6.0, 3.0, 0.0, -3.0, -6.0, -9.0, -12.0, -15.0, -18.0}) {
    std::printf("%-14.0f|", snr);
    Conditions c;
    c.snrDb = snr;
    RunCell(ws, c, 100 + static_cast<uint32_t>(snr + 50));
    std::printf("\n");
  }
}

void CompareDeviation(const Workspace& ws, std::vector<NormCheck>& norms) {
  PrintHeader("Detection against frequency deviation (SNR 30 dB)", "deviation %",
              {"both groups", "row tone only", "column tone only"});
  for (double percent :
       {-5.0, -4.0, -3.5, -3.0, -2.5, -2.0, -1.5, -1.0, 0.0, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0}) {
    std::printf("%-+14.1f|", percent);
    const double d = percent / 100;
    Conditions both, row, column;
    both.rowDeviation = both.columnDeviation = d;
    row.rowDeviation = d;
    column.columnDeviation = d;
    const uint32_t seed = 200 + static_cast<uint32_t>(percent * 10 + 100);
    const auto rates = RunCell(ws, both, seed);
    RunCell(ws, row, seed + 1000);
    RunCell(ws, column, seed + 2000);
    std::printf("\n");
    if (std::abs(std::abs(percent) - 1.5) < 1e-9 || std::abs(std::abs(percent) - 3.5) < 1e-9) {
      const bool accept = std::abs(percent) < 2;
      char what[64];
      std::snprintf(what, sizeof what, "%+.1f%% deviation (both groups)", percent);
      norms.push_back({what, accept, rates.first, rates.second});
    }
  }
}

void CompareDuration(const Workspace& ws, std::vector<NormCheck>& norms) {
  PrintHeader("Detection against tone duration (100 ms gaps, SNR 30 dB)", "tone ms", {"both tones -10 dBFS"});
  for (double ms : {10.0, 15.0, 20.0, 23.0, 25.0, 30.0, 35.0, 40.0, 50.0, 60.0, 80.0}) {
    std::printf("%-14.0f|", ms);
    Conditions c;
    c.toneMs = ms;
    const auto rates = RunCell(ws, c, 300 + static_cast<uint32_t>(ms));
    std::printf("\n");
    if (ms == 40.0 || ms == 23.0) {
      norms.push_back({ms == 40.0 ? "40 ms tones" : "23 ms tones", ms == 40.0, rates.first, rates.second});
    }
  }
}

void CompareTwist(const Workspace& ws) {
  PrintHeader("Detection against twist (column level relative to row, SNR 30 dB)", "twist dB",
              {"row -10 dBFS"});
  for (double db :
       {-18.0, -16.0, -14.0, -12.0, -10.0, -8.0, -6.0, -4.0, 0.0, 4.0, 6.0, 8.0, 10.0, 12.0, 14.0, 16.0}) {
    std::printf("%-+14.0f|", db);
    Conditions c;
    c.twistDb = db;
    RunCell(ws, c, 400 + static_cast<uint32_t>(db + 50));
    std::printf("\n");
  }
}

// Speech of espeak-ng at several speeds and pitches; no key is in it, so every digit is false.
void CompareSpeech(const Workspace& ws) {
  struct Voice {
    const char* language;
    const char* text;
  };
  const Voice voices[] = {
      {"en",
       "Good morning. The weather station on the north coast reports light rain, a west wind of twelve knots "
       "and "
       "a falling barometer. Ships in the outer harbour should expect a swell of two metres by the evening. "
       "Please repeat the figures slowly: one two three, four five six, seven eight nine, and zero. The "
       "meeting "
       "of the radio club moves to Thursday at half past seven, in the library hall beside the railway "
       "station. "
       "Bring your logbooks, your questions and, if you can, a friend who has never heard a teleprinter "
       "sing."},
      {"ru",
       "Доброе утро. Метеостанция на северном побережье сообщает о слабом дожде, западном ветре двенадцать "
       "узлов и падении давления. Судам во внешней гавани следует ожидать волнения до двух метров к вечеру. "
       "Повторите цифры медленно: один два три, четыре пять шесть, семь восемь девять и ноль. Собрание "
       "радиоклуба переносится на четверг, половина восьмого, в зал библиотеки рядом с вокзалом. Приносите "
       "свои журналы, свои вопросы и, если можете, друга, который никогда не слышал, как поёт телетайп."},
  };
  std::printf("\nFalse digits in speech (espeak-ng, 4 speeds x 3 pitches per language)\n");
  std::printf("%-10s| %9s | %-12s %-12s | %-12s %-12s\n", "language", "seconds", "velmora", "multimon-ng",
              "velmora/h", "multimon/h");
  for (const Voice& voice : voices) {
    std::vector<int16_t> speech;
    for (int speed : {120, 160, 200, 240}) {
      for (int pitch : {25, 50, 75}) {
        const auto wav = ws.dir / "speech.wav";
        const auto raw = ws.dir / "speech.raw";
        const std::string say = "espeak-ng -v " + std::string(voice.language) + " -s " +
                                std::to_string(speed) + " -p " + std::to_string(pitch) + " -w " + Quote(wav) +
                                " \"" + voice.text + "\"";
        if (!Run(say) || !Run("sox " + Quote(wav) + " -t raw -e signed -b 16 -c 1 -r 11025 " + Quote(raw))) {
          std::printf("%-10s| espeak-ng or sox failed\n", voice.language);
          return;
        }
        const std::vector<int16_t> part = ReadRaw(raw);
        speech.insert(speech.end(), part.begin(), part.end());
      }
    }
    const double seconds = speech.size() / kRate;
    const std::string ours = DtmfPath().Decode(speech);
    const std::string peer = PeerDecode(ws, speech);
    std::printf("%-10s| %9.1f | %-12zu %-12zu | %-12.0f %-12.0f   (velmora \"%s\", multimon-ng \"%s\")\n",
                voice.language, seconds, ours.size(), peer.size(), ours.size() * 3600 / seconds,
                peer.size() * 3600 / seconds, ours.c_str(), peer.c_str());
  }
}

int CompareWithPeer() {
  for (const char* tool : {"sox", "multimon-ng", "espeak-ng"}) {
    if (!Run(std::string("command -v ") + tool + " >/dev/null")) {
      std::printf("%s is not installed; the comparison needs sox, multimon-ng and espeak-ng\n", tool);
      return 1;
    }
  }
  const Workspace ws;
  std::printf("DTMF detection: Velmora (11025 Hz, squelch threshold 10) beside multimon-ng (22050 Hz)\n");
  std::printf(
      "Telephone receiver norms: must accept 40 ms tones and +/-1.5%% deviation; "
      "must reject 23 ms tones and +/-3.5%% deviation.\n");
  std::vector<NormCheck> norms;
  CompareNoise(ws);
  CompareDeviation(ws, norms);
  CompareDuration(ws, norms);
  CompareTwist(ws);
  CompareSpeech(ws);
  std::printf("\nAgainst the norms (accept = at least 95%% found, reject = at most 5%% found)\n");
  std::printf("%-32s| %-10s| %-22s| %-22s\n", "condition", "norm", "velmora", "multimon-ng");
  for (const NormCheck& n : norms) {
    std::printf("%-32s| %-10s| %5.1f%% %-15s| %5.1f%% %-15s\n", n.what.c_str(),
                n.mustAccept ? "accept" : "reject", n.ours, Verdict(n.mustAccept, n.ours), n.peer,
                Verdict(n.mustAccept, n.peer));
  }
  return 0;
}

// --- Speed ---

std::vector<int16_t> BenchSignal() {
  std::mt19937 rng(5);
  std::string expected;
  Conditions c;
  c.snrDb = 20;
  std::vector<int16_t> signal = MakeKeys(c, rng, expected);
  signal.resize(signal.size() / Spectrum::kSize * Spectrum::kSize);
  return signal;
}

void RunBlocks(benchmark::State& state, bool withSpectrum) {
  const std::vector<int16_t> signal = BenchSignal();
  DtmfPath path;
  const DtmfContext context = path.Context(withSpectrum);
  for (auto _ : state) {
    for (size_t at = 0; at < signal.size(); at += Spectrum::kSize) {
      path.ProcessBlock(signal.data() + at, withSpectrum, context);
    }
  }
  const double audioSeconds =
      static_cast<double>(signal.size()) / kRate * static_cast<double>(state.iterations());
  state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
  state.SetItemsProcessed(static_cast<int64_t>(signal.size()) * state.iterations());
}

// The detector alone (squelch off, so no spectrum is needed).
void BM_DtmfDetector(benchmark::State& state) {
  RunBlocks(state, false);
}
// What ProcessReceiveBlock does in DTMF mode: the block's spectrum, then the detector with the squelch test.
void BM_DtmfBlockPath(benchmark::State& state) {
  RunBlocks(state, true);
}

BENCHMARK(BM_DtmfDetector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DtmfBlockPath)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--compare") == 0) return velmora::CompareWithPeer();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
