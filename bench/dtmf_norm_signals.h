// Key presses for the DTMF benchmark: the sixteen keys in rounds, with the deviation, duration, pause, twist,
// level, interruption and noise of one test condition, at 11025 or 48000 Hz, and the score of what a detector
// reported against what was sent. Bench programs only; header only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace velmora::bench {

inline constexpr const char* kDtmfKeys = "123A456B789C*0#D";
inline constexpr double kDtmfRowHz[] = {697, 770, 852, 941};
inline constexpr double kDtmfColumnHz[] = {1209, 1336, 1477, 1633};

// How the keys of one test run are made.
struct KeyConditions {
  int rateHz = 11025;         // 11025 or 48000
  double snrDb = 60.0;        // untwisted pair power over white-noise power in a 3 kHz band
  double rowDeviation = 0.0;  // relative frequency error of the row tone, e.g. 0.015
  double columnDeviation = 0.0;
  double toneMs = 100.0;
  double pauseMs = 100.0;
  double twistDb = 0.0;         // column level relative to the row level
  double levelDb = -12.0;       // row tone amplitude relative to full scale
  double interruptionMs = 0.0;  // silence in the middle of every tone (phase runs on), 0 for none
  int rounds = 4;               // each round sends all sixteen keys
  int pressesPerKey = 1;        // 2: every key twice in a row (the pause must separate them)
};

inline int16_t SaturateSample(double value) {
  return static_cast<int16_t>(std::clamp(std::floor(value + 0.5), -32768.0, 32767.0));
}

// The audio of the keys and, in `expected`, the keys in order.
inline std::vector<int16_t> MakeKeyPresses(const KeyConditions& c, uint32_t seed, std::string& expected) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> phase(0.0, 2 * std::numbers::pi);
  const double rate = c.rateHz;
  std::vector<double> clean;
  auto silence = [&](double ms) { clean.insert(clean.end(), static_cast<size_t>(ms * rate / 1000), 0.0); };
  const double rowAmplitude = 32767.0 * std::pow(10.0, c.levelDb / 20);
  const double columnAmplitude = rowAmplitude * std::pow(10.0, c.twistDb / 20);
  silence(200);
  for (int round = 0; round < c.rounds; ++round) {
    for (int k = 0; k < 16; ++k) {
      for (int press = 0; press < c.pressesPerKey; ++press) {
        const double row = kDtmfRowHz[k / 4] * (1 + c.rowDeviation);
        const double column = kDtmfColumnHz[k % 4] * (1 + c.columnDeviation);
        const double rowPhase = phase(rng), columnPhase = phase(rng);
        const int samples = static_cast<int>(c.toneMs * rate / 1000);
        const int breakSamples = static_cast<int>(c.interruptionMs * rate / 1000);
        const int breakFrom = (samples - breakSamples) / 2;
        for (int t = 0; t < samples; ++t) {
          const bool muted = breakSamples > 0 && t >= breakFrom && t < breakFrom + breakSamples;
          clean.push_back(muted ? 0.0
                                : rowAmplitude * std::sin(2 * std::numbers::pi * row * t / rate + rowPhase) +
                                      columnAmplitude *
                                          std::sin(2 * std::numbers::pi * column * t / rate + columnPhase));
        }
        silence(c.pauseMs);
        expected.push_back(kDtmfKeys[k]);
      }
    }
  }
  silence(300);
  // White noise over the whole band, its power set by the power it has in 3 kHz.
  const double pairPower = rowAmplitude * rowAmplitude;
  const double noisePower = pairPower * std::pow(10.0, -c.snrDb / 10) * (rate / 2) / 3000.0;
  std::normal_distribution<double> noise(0.0, std::sqrt(noisePower));
  std::vector<int16_t> signal(clean.size());
  for (size_t i = 0; i < clean.size(); ++i) signal[i] = SaturateSample(clean[i] + noise(rng));
  return signal;
}

// Keys found in order (longest common subsequence) and keys reported beyond them.
struct KeyScore {
  int sent = 0;
  int found = 0;
  int extra = 0;
  double FoundPercent() const { return sent == 0 ? 0.0 : 100.0 * found / sent; }
  bool All() const { return found == sent && extra == 0; }
  bool None() const { return found == 0 && extra == 0; }
};

inline KeyScore ScoreKeys(const std::string& expected, const std::string& got) {
  std::vector<std::vector<int>> lcs(expected.size() + 1, std::vector<int>(got.size() + 1, 0));
  for (size_t i = 1; i <= expected.size(); ++i) {
    for (size_t j = 1; j <= got.size(); ++j) {
      lcs[i][j] =
          expected[i - 1] == got[j - 1] ? lcs[i - 1][j - 1] + 1 : std::max(lcs[i - 1][j], lcs[i][j - 1]);
    }
  }
  const int found = lcs[expected.size()][got.size()];
  return {static_cast<int>(expected.size()), found, static_cast<int>(got.size()) - found};
}

}  // namespace velmora::bench
