// The receivers against noise, mistuning, clock error and sounds that are not teletype, run by hand (about
// half an hour with the defaults; long runs belong in the background with `nice`):
//
//   noise_bench [characters per point (default 30000)] [--no-peer]
//
// Every recording goes through the tracking receiver and the classic receiver (the whole receive chain at the
// default squelch) and, written to a WAV file, through minimodem, in the same run:
// - character error rate against Eb/N0 (6..16 dB) for 45.45 and 50 baud Baudot at 11025 Hz and 45.45 baud at
//   48000 Hz input (a third of the characters), and the Eb/N0 where each reaches 1% and 0.1%;
// - the share of bursts without lead-in (after a gap of noise) whose first character is printed;
// - the error rate at 12 dB on tune, with both tones 40 Hz high, and with the sender's clock 1% fast;
// - characters printed per minute on white noise at -18, -30 and -50 dBFS, on speech (espeak-ng, at two
//   levels) and on silence;
// - decoding speed (CPU time of the receive chain, and of the minimodem process) over the whole run.
// Eb/N0 is that of the real passband signal: Eb = signal power x bit duration, N0 = one-sided noise density,
// so the noise variance is N0 x rate / 2. The error rate is the edit distance from the sent text to the
// decoded text, what is printed on the noise before and after the transmission not counted, over the text
// length. The text is random words of letters and the figures every teletype table shares, with a shift
// after every space. At the end the summary table of the README is printed.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/wav_writer.h"
#include "receive_bench_support.h"

namespace velmora::bench {
namespace {

namespace fs = std::filesystem;

// Peak of the clean signal at 11025 Hz: low enough that the noise at 6 dB Eb/N0 (sigma about 5800 at 45.45
// baud) seldom clips, high enough that the 16-bit rounding (sigma 0.29) is far below the noise at 16 dB. At
// 48000 Hz the noise of the same density is sqrt(48000/11025) times stronger, so the signal is that much
// weaker.
constexpr double kAmplitude11025 = 1500.0;
constexpr int kCharactersPerChunk = 200;

struct Totals {
  double audioSeconds = 0.0;
  double trackingCpu = 0.0;
  double classicCpu = 0.0;
  double peerCpu = 0.0;
  double peerAudioSeconds = 0.0;
};

struct Decoded {
  std::string tracking;
  std::string classic;
  std::string peer;
  bool peerRan = false;
};

double CpuSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

std::string PeerCommand(const std::string& wav, double baud) {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%g", baud);
  return "minimodem --rx -q -f '" + wav + "' --baudot -M 1400 -S 1800 --stopbits 1.5 " + rate +
         " 2>/dev/null";
}

std::string RunPeer(const std::string& wav, double baud, Totals& totals, double audioSeconds) {
  std::string output;
  const double before = ChildCpuSeconds();
  if (FILE* pipe = popen(PeerCommand(wav, baud).c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  totals.peerCpu += ChildCpuSeconds() - before;
  totals.peerAudioSeconds += audioSeconds;
  return output;
}

// Feeds the same samples, chunk by chunk, to both receivers and to a WAV file for the peer.
class ThreeWay {
 public:
  ThreeWay(int nominalHz, int speedCode, bool peer, const fs::path& dir, Totals& totals)
      : nominalHz_(nominalHz),
        tracking_(nominalHz, speedCode, kReceiverTracking),
        classic_(nominalHz, speedCode, kReceiverClassic),
        peer_(peer),
        wav_((dir / "bench.wav").string()),
        totals_(totals) {
    if (peer_) peer_ = writer_.Open(wav_, static_cast<uint32_t>(nominalHz));
  }

  void Feed(const std::vector<int16_t>& samples) {
    double t = CpuSeconds();
    tracking_.Feed(samples);
    totals_.trackingCpu += CpuSeconds() - t;
    t = CpuSeconds();
    classic_.Feed(samples);
    totals_.classicCpu += CpuSeconds() - t;
    if (peer_) writer_.Write(samples);
    seconds_ += samples.size() / static_cast<double>(nominalHz_);
  }

  Decoded Finish(double baud) {
    tracking_.Finish();
    classic_.Finish();
    totals_.audioSeconds += seconds_;
    Decoded d{tracking_.Received(), classic_.Received(), "", false};
    if (peer_ && writer_.Close()) {
      d.peer = RunPeer(wav_, baud, totals_, seconds_);
      d.peerRan = true;
    }
    fs::remove(wav_);
    return d;
  }

 private:
  int nominalHz_;
  ChainDecoder tracking_;
  ChainDecoder classic_;
  bool peer_;
  std::string wav_;
  WavWriter writer_;
  Totals& totals_;
  double seconds_ = 0.0;
};

struct Transmission {
  int nominalHz = 11025;
  int speedCode = 45;
  double baud = 45.45;
  double toneOffsetHz = 0.0;
  double clockError = 0.0;  // the sender's clock runs fast by this fraction
  double ebN0Db = 12.0;
  uint32_t seed = 1;
};

struct Rates {
  double tracking = 0.0;
  double classic = 0.0;
  double peer = -1.0;  // negative when the peer did not run
};

Rates Send(const Transmission& t, const std::string& text, bool peer, const fs::path& dir, Totals& totals) {
  const double rate = t.nominalHz;
  const double amplitude = kAmplitude11025 * std::sqrt(11025.0 / rate);
  const double n0 = amplitude * amplitude / 2.0 / t.baud / std::pow(10.0, t.ebN0Db / 10.0);
  std::mt19937_64 random(t.seed);
  std::normal_distribution<double> gauss(0.0, std::sqrt(n0 * rate / 2.0));
  const auto noisy = [&](std::vector<int16_t>& samples) {
    for (int16_t& x : samples) {
      x = static_cast<int16_t>(std::clamp(std::floor(x + gauss(random) + 0.5), -32768.0, 32767.0));
    }
  };
  ThreeWay three(t.nominalHz, t.speedCode, peer, dir, totals);
  testing_support::FskTestSignal signal(rate / (1 + t.clockError), t.baud, amplitude, t.toneOffsetHz);
  signal.MarkIdle(static_cast<int>(rate));
  const std::vector<int> codes = BaudotCodes(text);
  for (size_t i = 0; i < codes.size(); ++i) {
    signal.Character(codes[i], 5);
    if (i % kCharactersPerChunk == kCharactersPerChunk - 1 || i + 1 == codes.size()) {
      if (i + 1 == codes.size()) signal.MarkIdle(static_cast<int>(rate));
      noisy(signal.samples);
      three.Feed(signal.samples);
      signal.samples.clear();
    }
  }
  const Decoded d = three.Finish(t.baud);
  const double length = static_cast<double>(text.size());
  return {EditDistanceWithin(text, d.tracking) / length, EditDistanceWithin(text, d.classic) / length,
          d.peerRan ? EditDistanceWithin(text, d.peer) / length : -1.0};
}

struct Point {
  double ebN0Db;
  Rates rates;
};

// Eb/N0 where the error rate first falls to `target`, interpolated on a log scale between the two points
// around it; NaN when it never does.
double Threshold(const std::vector<Point>& points, double Rates::*rate, double target, double floorRate) {
  for (size_t i = 1; i < points.size(); ++i) {
    const double a = std::max(points[i - 1].rates.*rate, floorRate),
                 b = std::max(points[i].rates.*rate, floorRate);
    if (points[i - 1].rates.*rate < 0.0) return std::nan("");
    if (a > target && b <= target) {
      const double t = (std::log(a) - std::log(target)) / (std::log(a) - std::log(b));
      return points[i - 1].ebN0Db + t * (points[i].ebN0Db - points[i - 1].ebN0Db);
    }
  }
  return std::nan("");
}

struct Sweep {
  double at1Percent[3];
  double at01Percent[3];
};

Sweep SweepEbN0(int nominalHz, int speedCode, double baud, int characters, bool peer, const fs::path& dir,
                Totals& totals) {
  const std::string text = RandomText(characters, 1234u + speedCode);
  std::printf("\n%.2f baud at %d Hz, %zu characters per point\n", baud, nominalHz, text.size());
  std::printf("Eb/N0 dB   tracking CER   classic CER   minimodem CER\n");
  std::vector<Point> points;
  for (int db = 6; db <= 16; ++db) {
    Transmission t{nominalHz,
                   speedCode,
                   baud,
                   0.0,
                   0.0,
                   static_cast<double>(db),
                   77u * db + speedCode + static_cast<uint32_t>(nominalHz)};
    const Rates r = Send(t, text, peer, dir, totals);
    points.push_back({static_cast<double>(db), r});
    std::printf("%7d   %11.4f%%  %11.4f%%  %13.4f%%\n", db, 100 * r.tracking, 100 * r.classic, 100 * r.peer);
    std::fflush(stdout);
  }
  const double floorRate = 0.5 / text.size();
  Sweep s{};
  double Rates::*which[3] = {&Rates::tracking, &Rates::classic, &Rates::peer};
  for (int i = 0; i < 3; ++i) {
    s.at1Percent[i] = Threshold(points, which[i], 0.01, floorRate);
    s.at01Percent[i] = Threshold(points, which[i], 0.001, floorRate);
  }
  std::printf("1%% CER at   %9.2f dB  %9.2f dB  %11.2f dB\n", s.at1Percent[0], s.at1Percent[1],
              s.at1Percent[2]);
  std::printf("0.1%% CER at %9.2f dB  %9.2f dB  %11.2f dB\n", s.at01Percent[0], s.at01Percent[1],
              s.at01Percent[2]);
  return s;
}

// Bursts without lead-in: after a gap of noise the first start bit comes at once. Counts the bursts whose
// first character (a letter) is printed, found by its first five characters in the decoded text.
struct Bursts {
  double ebN0Db;
  Rates firstKept;  // fraction of bursts
};

Bursts SendBursts(double ebN0Db, int count, bool peer, const fs::path& dir, Totals& totals) {
  constexpr double kRate = 11025.0, kBaud = 45.45;
  const double n0 = kAmplitude11025 * kAmplitude11025 / 2.0 / kBaud / std::pow(10.0, ebN0Db / 10.0);
  std::mt19937_64 random(31u + static_cast<uint32_t>(ebN0Db));
  std::normal_distribution<double> gauss(0.0, std::sqrt(n0 * kRate / 2.0));
  ThreeWay three(11025, 45, peer, dir, totals);
  std::vector<std::string> heads;
  for (int b = 0; b < count; ++b) {
    std::string text = RandomText(30, 5000u + b);
    text[0] = static_cast<char>('A' + b % 26);  // begins with a letter, sent without a shift before it
    heads.push_back(text.substr(0, 5));
    testing_support::FskTestSignal signal(kRate, kBaud, kAmplitude11025);
    signal.Silence(static_cast<int>(kRate * (1.0 + 0.3 * (b % 6))));
    const std::vector<int> codes = BaudotCodes(text);
    for (size_t i = 2; i < codes.size(); ++i) signal.Character(codes[i], 5);  // no leading letters shifts
    for (int16_t& x : signal.samples) {
      x = static_cast<int16_t>(std::clamp(std::floor(x + gauss(random) + 0.5), -32768.0, 32767.0));
    }
    three.Feed(signal.samples);
  }
  const Decoded d = three.Finish(kBaud);
  const auto kept = [&](const std::string& out) {
    int found = 0;
    size_t from = 0;
    for (const std::string& head : heads) {
      const size_t at = out.find(head, from);
      if (at != std::string::npos) {
        ++found;
        from = at + head.size();
      }
    }
    return found / static_cast<double>(count);
  };
  return {ebN0Db, {kept(d.tracking), kept(d.classic), d.peerRan ? kept(d.peer) : -1.0}};
}

std::vector<Bursts> SweepBursts(bool peer, const fs::path& dir, Totals& totals) {
  constexpr int kBursts = 200;
  std::printf("\nBursts without lead-in after noise: first character printed (%d bursts of 30 characters)\n",
              kBursts);
  std::printf("Eb/N0 dB      tracking      classic    minimodem\n");
  std::vector<Bursts> rows;
  for (double db : {10.0, 12.0, 14.0, 20.0}) {
    rows.push_back(SendBursts(db, kBursts, peer, dir, totals));
    const Rates& r = rows.back().firstKept;
    std::printf("%7.0f   %10.1f%%  %10.1f%%  %10.1f%%\n", db, 100 * r.tracking, 100 * r.classic,
                100 * r.peer);
    std::fflush(stdout);
  }
  return rows;
}

struct Mistuning {
  Rates onTune, toneOffset, clockOff;
};

Mistuning SweepMistuning(int characters, bool peer, const fs::path& dir, Totals& totals) {
  const std::string text = RandomText(characters, 99u);
  std::printf("\nAt 12 dB Eb/N0, 45.45 baud, %zu characters each\n", text.size());
  std::printf("signal                     tracking CER   classic CER   minimodem CER\n");
  Mistuning m;
  const struct {
    const char* name;
    double offset, clock;
    Rates Mistuning::*into;
  } cases[] = {{"on tune", 0.0, 0.0, &Mistuning::onTune},
               {"tones 40 Hz high", 40.0, 0.0, &Mistuning::toneOffset},
               {"sender's clock 1% fast", 0.0, 0.01, &Mistuning::clockOff}};
  for (const auto& c : cases) {
    const Rates r = Send({11025, 45, 45.45, c.offset, c.clock, 12.0, 4242u}, text, peer, dir, totals);
    m.*(c.into) = r;
    std::printf("%-24s %11.4f%%  %11.4f%%  %13.4f%%\n", c.name, 100 * r.tracking, 100 * r.classic,
                100 * r.peer);
    std::fflush(stdout);
  }
  return m;
}

// Characters printed per minute on sounds without a teletype signal.
struct Garbage {
  std::string name;
  Rates perMinute;
};

Garbage PrintedOn(const std::string& name, const std::vector<std::vector<int16_t>>& chunks, bool peer,
                  const fs::path& dir, Totals& totals) {
  ThreeWay three(11025, 45, peer, dir, totals);
  double seconds = 0.0;
  for (const auto& chunk : chunks) {
    three.Feed(chunk);
    seconds += chunk.size() / 11025.0;
  }
  const Decoded d = three.Finish(45.45);
  const double minutes = seconds / 60.0;
  Garbage g{
      name,
      {d.tracking.size() / minutes, d.classic.size() / minutes, d.peerRan ? d.peer.size() / minutes : -1.0}};
  std::printf("%-26s %10.2f   %10.2f   %10.2f\n", name.c_str(), g.perMinute.tracking, g.perMinute.classic,
              g.perMinute.peer);
  std::fflush(stdout);
  return g;
}

std::vector<std::vector<int16_t>> WhiteNoise(double dbfs, int minutes, uint32_t seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gauss(0.0, 32768.0 * std::pow(10.0, dbfs / 20.0));
  std::vector<std::vector<int16_t>> chunks(minutes, std::vector<int16_t>(11025 * 60));
  for (auto& chunk : chunks) {
    for (int16_t& x : chunk) {
      x = static_cast<int16_t>(std::clamp(std::floor(gauss(random) + 0.5), -32768.0, 32767.0));
    }
  }
  return chunks;
}

// Speech from espeak-ng in several voices, English and Russian, at 11025 Hz, normalised to -3 dBFS and then
// lowered by `gainDb`; empty when espeak-ng or sox is missing.
std::vector<std::vector<int16_t>> Speech(const fs::path& dir, double gainDb) {
  static const char* kEnglish =
      "The quick brown fox jumps over the lazy dog. Radio teletype operators often listen for hours to the "
      "noise of the band, waiting for a signal to appear. When the weather is fine, many stations are heard "
      "from distant countries, and the operators exchange reports of signal strength and the conditions of "
      "the band. A textphone lets people who cannot hear well take part in telephone calls by typing what "
      "they "
      "want to say. The other side may answer by voice, and an operator relays the words. Numbers such as "
      "one "
      "two three four five six seven eight nine ten are spoken clearly. Please call me back tomorrow morning "
      "at nine o'clock, or send a message if you cannot reach me.";
  static const char* kRussian =
      "Съешь же ещё этих мягких французских булок, да выпей чаю. Радиолюбители часто слушают эфир часами, "
      "ожидая появления сигнала. В хорошую погоду слышны станции из далёких стран, и операторы обмениваются "
      "сообщениями о силе сигнала и прохождении. Позвоните мне завтра утром в девять часов.";
  struct Voice {
    const char* voice;
    int pitch;
    int speed;
    const char* text;
  };
  const Voice voices[] = {{"en-us", 50, 160, kEnglish},
                          {"en-gb", 70, 150, kEnglish},
                          {"en-us+f3", 40, 170, kEnglish},
                          {"ru", 60, 160, kRussian},
                          {"en-gb-scotland+f2", 80, 140, kEnglish},
                          {"ru+m3", 30, 150, kRussian}};
  std::string parts;
  int n = 0;
  for (const Voice& v : voices) {
    const fs::path text = dir / ("speech" + std::to_string(n) + ".txt");
    const fs::path wav = dir / ("speech" + std::to_string(n) + ".wav");
    std::ofstream(text) << v.text;
    const std::string command = "espeak-ng -v " + std::string(v.voice) + " -p " + std::to_string(v.pitch) +
                                " -s " + std::to_string(v.speed) + " -f '" + text.string() + "' -w '" +
                                wav.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    parts += " '" + wav.string() + "'";
    ++n;
  }
  const fs::path raw = dir / "speech.raw";
  char gain[32];
  std::snprintf(gain, sizeof gain, "%.1f", gainDb);
  const std::string mix = "sox -V1" + parts + " -r 11025 -c 1 -b 16 -e signed -t raw '" + raw.string() +
                          "' norm -3 gain " + gain + " 2>/dev/null";
  if (std::system(mix.c_str()) != 0) return {};
  std::ifstream in(raw, std::ios::binary);
  std::vector<int16_t> samples;
  int16_t x;
  while (in.read(reinterpret_cast<char*>(&x), sizeof x)) samples.push_back(x);
  return {samples};
}

std::vector<Garbage> SweepGarbage(bool peer, const fs::path& dir, Totals& totals) {
  constexpr int kMinutes = 10;
  std::printf("\nCharacters printed per minute without a teletype signal (45.45 baud, default squelch)\n");
  std::printf("sound                        tracking      classic    minimodem\n");
  std::vector<Garbage> rows;
  for (double dbfs : {-18.0, -30.0, -50.0}) {
    char name[64];
    std::snprintf(name, sizeof name, "white noise %.0f dBFS", dbfs);
    rows.push_back(
        PrintedOn(name, WhiteNoise(dbfs, kMinutes, 99u + static_cast<uint32_t>(-dbfs)), peer, dir, totals));
  }
  for (double gain : {0.0, -20.0}) {
    const auto speech = Speech(dir, gain);
    if (speech.empty()) {
      std::printf("speech: espeak-ng or sox is missing, skipped\n");
      break;
    }
    char name[64];
    std::snprintf(name, sizeof name, "speech, peak %.0f dBFS", -3.0 + gain);
    rows.push_back(PrintedOn(name, speech, peer, dir, totals));
  }
  rows.push_back(PrintedOn("silence", {std::vector<int16_t>(11025 * 60 * kMinutes, 0)}, peer, dir, totals));
  return rows;
}

std::string Db(double v) {
  if (std::isnan(v)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dB", v);
  return text;
}

std::string Percent(double v) {
  if (v < 0.0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", 100 * v);
  return text;
}

std::string PerMinute(const std::vector<Garbage>& rows, double Rates::*which) {
  std::string s;
  for (const Garbage& g : rows) {
    if (!s.empty()) s += ", ";
    const double v = g.perMinute.*which;
    char text[32];
    std::snprintf(text, sizeof text, v < 0.0 ? "-" : "%.1f", v);
    s += text;
  }
  return s;
}

void PrintSummary(const Sweep& s45, const Sweep& s50, const Sweep& s48k, const Mistuning& m,
                  const std::vector<Garbage>& garbage, const std::vector<Bursts>& bursts,
                  const Totals& totals) {
  std::printf("\nSummary (45.45 baud at 11025 Hz unless said)\n\n");
  std::printf("| Measure | tracking receiver | classic receiver | minimodem |\n|---|---|---|---|\n");
  const auto sweepRow = [](const char* name, const Sweep& s, bool tenth) {
    const double* v = tenth ? s.at01Percent : s.at1Percent;
    std::printf("| %s | %s | %s | %s |\n", name, Db(v[0]).c_str(), Db(v[1]).c_str(), Db(v[2]).c_str());
  };
  sweepRow("Eb/N0 for 1% character errors", s45, false);
  sweepRow("Eb/N0 for 0.1%", s45, true);
  sweepRow("Eb/N0 for 1%, 50 baud", s50, false);
  sweepRow("Eb/N0 for 0.1%, 50 baud", s50, true);
  sweepRow("Eb/N0 for 1%, 48000 Hz input", s48k, false);
  sweepRow("Eb/N0 for 0.1%, 48000 Hz input", s48k, true);
  std::string names;
  for (const Garbage& g : garbage) names += (names.empty() ? "" : ", ") + g.name;
  std::printf("| characters per minute printed on %s | %s | %s | %s |\n", names.c_str(),
              PerMinute(garbage, &Rates::tracking).c_str(), PerMinute(garbage, &Rates::classic).c_str(),
              PerMinute(garbage, &Rates::peer).c_str());
  std::printf("| CER at 12 dB on tune | %s | %s | %s |\n", Percent(m.onTune.tracking).c_str(),
              Percent(m.onTune.classic).c_str(), Percent(m.onTune.peer).c_str());
  std::printf("| CER at 12 dB with tones 40 Hz off | %s | %s | %s |\n",
              Percent(m.toneOffset.tracking).c_str(), Percent(m.toneOffset.classic).c_str(),
              Percent(m.toneOffset.peer).c_str());
  std::printf("| CER at 12 dB with the sender's clock 1%% off | %s | %s | %s |\n",
              Percent(m.clockOff.tracking).c_str(), Percent(m.clockOff.classic).c_str(),
              Percent(m.clockOff.peer).c_str());
  for (const Bursts& b : bursts) {
    std::printf("| bursts without lead-in at %.0f dB: first character printed | %s | %s | %s |\n", b.ebN0Db,
                Percent(b.firstKept.tracking).c_str(), Percent(b.firstKept.classic).c_str(),
                Percent(b.firstKept.peer).c_str());
  }
  const auto speed = [](double audio, double cpu) {
    char text[32];
    std::snprintf(text, sizeof text, cpu > 0.0 ? "%.0fx" : "-", audio / std::max(cpu, 1e-9));
    return std::string(text);
  };
  std::printf("| decoding speed (CPU time, this run) | %s | %s | %s |\n",
              speed(totals.audioSeconds, totals.trackingCpu).c_str(),
              speed(totals.audioSeconds, totals.classicCpu).c_str(),
              speed(totals.peerAudioSeconds, totals.peerCpu).c_str());
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  using namespace velmora::bench;
  int characters = 30000;
  bool peer = std::system("command -v minimodem >/dev/null 2>&1") == 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-peer") == 0) {
      peer = false;
    } else {
      characters = std::max(100, std::atoi(argv[i]));
    }
  }
  const auto started = std::chrono::steady_clock::now();
  const fs::path dir =
      fs::temp_directory_path() / ("velmora_noise_bench_" + std::to_string(static_cast<long>(getpid())));
  fs::create_directories(dir);
  Totals totals;
  const std::vector<Garbage> garbage = SweepGarbage(peer, dir, totals);
  const std::vector<Bursts> bursts = SweepBursts(peer, dir, totals);
  const Mistuning mistuning = SweepMistuning(characters / 3, peer, dir, totals);
  const Sweep s45 = SweepEbN0(11025, 45, 45.45, characters, peer, dir, totals);
  const Sweep s50 = SweepEbN0(11025, 50, 50.0, characters, peer, dir, totals);
  const Sweep s48k = SweepEbN0(48000, 45, 45.45, characters / 3, peer, dir, totals);
  PrintSummary(s45, s50, s48k, mistuning, garbage, bursts, totals);
  fs::remove_all(dir);
  std::printf("\n(%.0f s)\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return 0;
}
