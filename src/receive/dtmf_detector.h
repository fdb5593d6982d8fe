// The DTMF detector: eight quadrature mixers with 275-sample moving averages measure the eight DTMF tones;
// the strongest row and column tones are validated (level against its own recent peak, squelch, twist,
// third-tone margin, one tone per group) and debounced with per-key score counters; each new key goes to an
// RxCharSink as its character. One instance for the whole run; main thread only; no allocation after
// Initialise.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "coding/rx_sink.h"
#include "core/osc_ring.h"

namespace velmora {

class Spectrum;

// What one sample's processing reaches outside the detector.
struct DtmfContext {
  RxCharSink& sink;          // receives the digit characters
  OscRing& osc;              // one value per 61 samples
  const Spectrum& spectrum;  // the current block's bins, for the squelch test
  bool isSquelch;
  double squelchLevel;
};

class DtmfDetector {
 public:
  static constexpr int kAverageLength = 275;
  static constexpr char kKeyTable[] = " 147*2580369#ABCD";

  // Sets increments, bins and zeroed averages for the rate; clears counters, last key and peak; enables.
  void Initialise(double effectiveRate);
  void ProcessSample(int16_t x, const DtmfContext& context);

  // Spectrum bins of the eight tones (for the display's markers).
  const std::array<int, 8>& DtmfBins() const { return bins_; }
  bool Enabled() const { return enabled_; }

 private:
  // The sixteen moving averages (in-phase and quadrature of the eight tones) share one ring: they advance
  // together, and one row of the ring per sample keeps the update within two cache lines.
  static constexpr int kAverages = 16;
  using AverageRow = std::array<double, kAverages>;
  struct Channel {
    int phase = 0;      // 15-bit accumulator
    int increment = 0;  // floor(f x 32768 / rate + 0.5)
  };

  int Decide(const std::array<double, 8>& m, const DtmfContext& context, bool& strong);
  void Debounce(int key, bool strong, const DtmfContext& context);

  std::array<Channel, 8> channels_{};
  std::vector<AverageRow> ring_;  // kAverageLength rows once initialised
  AverageRow sums_{};             // running sums: each new value replaces the oldest
  int position_ = 0;
  std::array<int, 8> bins_{};
  std::array<int, 17> counters_{};
  int lastKey_ = 0;
  double effectiveRate_ = 11025.0;
  double level_ = 0.0;
  double peak_ = 0.0;
  double decay_ = 0.0;
  int oscCounter_ = 0;
  bool enabled_ = false;
};

}  // namespace velmora
