// Decoding in white noise, run by hand (about five minutes with the defaults):
//
//   noise_bench [characters per point (default 3000)] [--no-peer]
//
// For 45.45 and 50 baud Baudot at 11025 Hz it sends the same random text (letters and the figures every
// teletype table shares) at Eb/N0 from 6 to 16 dB and prints the character error rate of the whole receive
// chain (default squelch) beside minimodem's on the same WAV file, then the Eb/N0 where each reaches 1% and
// 0.1%. Eb/N0 is that of the real passband signal: Eb = signal power x bit duration, N0 = one-sided noise
// density, so the noise variance is N0 x 11025 / 2. The error rate is the edit distance from the sent text to
// the decoded text (what is printed on the noise before and after the transmission is not counted), divided
// by the text length. Last, the characters printed per minute on white noise alone and on silence.
#include <unistd.h>

#include <algorithm>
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
#include "receive_bench_support.h"

namespace velmora::bench {
namespace {

constexpr double kRateHz = 11025.0;
// Peak of the clean signal: low enough that the noise at 6 dB Eb/N0 (sigma about 5800 at 45.45 baud) seldom
// clips, high enough that the 16-bit rounding (sigma 0.29) is far below the noise at 16 dB.
constexpr double kAmplitude = 1500.0;

struct Point {
  double ebN0Db;
  double ours;
  double peer;  // negative when the peer did not run
};

std::vector<int16_t> AddNoise(const std::vector<int16_t>& clean, double sigma, uint32_t seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gauss(0.0, sigma);
  std::vector<int16_t> noisy(clean.size());
  for (size_t i = 0; i < clean.size(); ++i) {
    const double x = std::floor(clean[i] + gauss(random) + 0.5);
    noisy[i] = static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, x)));
  }
  return noisy;
}

std::string RunPeer(const std::string& wavPath, double baud) {
  const std::string command = "minimodem --rx -q -f '" + wavPath +
                              "' --baudot -M 1400 -S 1800 --stopbits 1.5 " + std::to_string(baud) +
                              " 2>/dev/null";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// Eb/N0 where the error rate first falls to `target`, interpolated on a log scale between the two points
// around it; NaN when it never does.
double Threshold(const std::vector<Point>& points, double Point::*rate, double target, double floorRate) {
  for (size_t i = 1; i < points.size(); ++i) {
    const double a = std::max(points[i - 1].*rate, floorRate), b = std::max(points[i].*rate, floorRate);
    if (a > target && b <= target) {
      const double t = (std::log(a) - std::log(target)) / (std::log(a) - std::log(b));
      return points[i - 1].ebN0Db + t * (points[i].ebN0Db - points[i - 1].ebN0Db);
    }
  }
  return std::nan("");
}

void SweepSpeed(int speedCode, double baud, int characters, bool peer, const std::filesystem::path& dir) {
  const std::string text = RandomText(characters, 1234u + speedCode);
  testing_support::FskTestSignal signal(kRateHz, baud, kAmplitude);
  signal.MarkIdle(static_cast<int>(kRateHz));
  for (int code : BaudotCodes(text)) signal.Character(code, 5);
  signal.MarkIdle(static_cast<int>(kRateHz));
  const double power = kAmplitude * kAmplitude / 2.0;

  std::printf("\n%.2f baud, %zu characters per point\n", baud, text.size());
  std::printf("Eb/N0 dB   Velmora CER   minimodem CER\n");
  std::vector<Point> points;
  for (int db = 6; db <= 16; ++db) {
    const double n0 = power / baud / std::pow(10.0, db / 10.0);
    const std::vector<int16_t> noisy =
        AddNoise(signal.samples, std::sqrt(n0 * kRateHz / 2.0), 77u * db + speedCode);
    ChainDecoder decoder(11025, speedCode);
    decoder.Feed(noisy);
    Point point{static_cast<double>(db), EditDistanceWithin(text, decoder.Received()) / double(text.size()),
                -1.0};
    if (peer) {
      const std::string wav = (dir / ("noise_" + std::to_string(speedCode) + ".wav")).string();
      WavWriter writer;
      if (writer.Open(wav, 11025) && writer.Write(noisy) && writer.Close()) {
        point.peer = EditDistanceWithin(text, RunPeer(wav, baud)) / double(text.size());
      }
      std::filesystem::remove(wav);
    }
    points.push_back(point);
    std::printf("%7d   %10.4f%%   %12.4f%%\n", db, 100.0 * point.ours, 100.0 * point.peer);
    std::fflush(stdout);
  }
  const double floorRate = 0.5 / text.size();
  std::printf("1%% CER at   %6.2f dB      %6.2f dB\n", Threshold(points, &Point::ours, 0.01, floorRate),
              Threshold(points, &Point::peer, 0.01, floorRate));
  std::printf("0.1%% CER at %6.2f dB      %6.2f dB\n", Threshold(points, &Point::ours, 0.001, floorRate),
              Threshold(points, &Point::peer, 0.001, floorRate));
}

// Characters printed per minute at the default squelch on noise alone, for two readings of the level: the
// noise RMS relative to the 16-bit full scale (32768), and relative to the RMS of a full-scale sine (32768 /
// sqrt 2).
void NoiseOnly() {
  constexpr int kMinutes = 5;
  std::printf(
      "\nCharacters printed per minute on noise alone (45.45 baud, squelch threshold 10, %d min each)\n",
      kMinutes);
  std::printf("  level       RMS re 32768   RMS re full-scale sine\n");
  const std::vector<int16_t> silence(static_cast<size_t>(kRateHz * 60 * kMinutes), 0);
  const auto perMinute = [&](double sigma) {
    ChainDecoder decoder(11025, 45);
    decoder.Feed(sigma > 0 ? AddNoise(silence, sigma, 99u) : silence);
    return decoder.Received().size() / double(kMinutes);
  };
  for (double dbfs : {-18.0, -30.0, -50.0}) {
    const double sigma = 32768.0 * std::pow(10.0, dbfs / 20.0);
    std::printf("  %4.0f dBFS   %12.1f   %22.1f\n", dbfs, perMinute(sigma),
                perMinute(sigma / std::sqrt(2.0)));
  }
  std::printf("  silence     %12.1f\n", perMinute(0.0));
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  int characters = 3000;
  bool peer = std::system("command -v minimodem >/dev/null 2>&1") == 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-peer") == 0) {
      peer = false;
    } else {
      characters = std::max(100, std::atoi(argv[i]));
    }
  }
  const auto started = std::chrono::steady_clock::now();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("velmora_noise_bench_" + std::to_string(static_cast<long>(getpid())));
  std::filesystem::create_directories(dir);
  velmora::bench::SweepSpeed(45, 45.45, characters, peer, dir);
  velmora::bench::SweepSpeed(50, 50.0, characters, peer, dir);
  velmora::bench::NoiseOnly();
  std::filesystem::remove_all(dir);
  std::printf("\n(%.0f s)\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return 0;
}
