// The DTMF detector that holds the telephone receiver norms and stays silent on speech and music. In DTMF
// mode the receive chain feeds it every sample (unless the settings choose the classic DtmfDetector); each
// new key goes to an RxCharSink as its character, and one value per 61 samples goes to the oscillogram.
//
// How it decides. Eight complex mixers sum the input against the eight DTMF frequencies over ticks of about
// 1.45 ms (triangular, two ticks long). Every tick the last 16 ticks (about 23 ms) are read: the strongest
// row and column channel are picked; each tone's frequency is measured from its phase progression and must
// lie within 2% of nominal (the norm accepts 1.5% and rejects 3.5%); the pair must carry most of the energy
// of the DTMF band (purity), no more energy may lie below 550 Hz than in the pair, the twist must lie within
// -10..+6 dB, the ratio of the two frequencies must not be a simple musical interval, and both tones must
// hold their level across the window. A key is reported when it has passed for a run of 12 consecutive ticks
// with steady levels and frequencies (so a 40 ms tone passes and a 23 ms one does not), began out of a
// quieter background, and is not part of a harmonic series (HarmonicSieve). It is then held until both tones
// have been absent for 20 ms, which bridges a 10 ms interruption and separates keys 40 ms apart.
//
// The tolerances of the steadiness tests widen with the noise the window holds, estimated from the band
// energy the pair does not explain, so that keys in noise still pass while clean vowels, which hold their
// level and pitch less well than a key, do not. Main thread only; no allocation after construction.
#pragma once

#include <array>
#include <complex>
#include <cstdint>

#include "coding/rx_sink.h"
#include "core/osc_ring.h"
#include "receive/harmonic_sieve.h"

namespace velmora {

class DtmfNormDetector {
 public:
  // Sample rates it is built for: the receive chain's EffectiveRate at either nominal rate (11025 or 12000
  // Hz) with any sound-card calibration the program accepts.
  static constexpr double kMinRateHz = 8000.0;
  static constexpr double kMaxRateHz = 16000.0;
  static bool SupportsRate(double sampleRateHz) {
    return sampleRateHz >= kMinRateHz && sampleRateHz <= kMaxRateHz;
  }

  // Designs the mixers, filters and timing for the rate (Hz), then resets. Throws std::invalid_argument for a
  // rate outside kMinRateHz..kMaxRateHz. Until configured, ProcessSample does nothing.
  void Configure(double sampleRateHz);
  // Forgets the signal heard so far: mixers, windows, the key in progress and the key held.
  void Reset();
  // The receive chain's squelch: while it is on, a key whose stronger tone reads below the squelch level on
  // the spectrum's scale (a sine of amplitude a, 16-bit units, reads a / 8192) is not taken.
  void SetSquelch(bool isSquelch, double squelchLevel);

  // One sample at the configured rate.
  void ProcessSample(int16_t x, RxCharSink& sink, OscRing& osc);

  bool Configured() const { return configured_; }
  // The key being held (reported and not yet released), or 0.
  char HeldKey() const { return held_.character; }

 private:
  static constexpr int kChannels = 8;  // 697, 770, 852, 941 Hz (rows), 1209, 1336, 1477, 1633 Hz (columns)
  static constexpr int kRows = 4;
  static constexpr int kWindowTicks = 16;
  static constexpr int kQuarterTicks = kWindowTicks / 4;
  static constexpr int kTickRing = 32;     // power of two above kWindowTicks
  static constexpr int kEnergyRing = 128;  // band energy is also looked up before the onset of a key
  static constexpr int kMaxTickSamples = 24;

  using Complex = std::complex<double>;

  // Second-order section, transposed direct form II.
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double Process(double x) {
      const double y = b0 * x + z1;
      z1 = b1 * x - a1 * y + z2;
      z2 = b2 * x - a2 * y;
      return y;
    }
    double Gain(double frequencyHz, double rateHz) const;
  };

  // What the window says about one tone channel.
  struct ToneReading {
    double deviation = 0.0;   // measured frequency relative to nominal, minus 1
    double amplitude = 0.0;   // peak amplitude, 16-bit units (0: nothing to read)
    double steadiness = 0.0;  // level of the weaker half of the window against the stronger, <= 1
    double Power() const { return amplitude * amplitude / 2.0; }
  };

  // What the window says about the strongest row and column tone.
  struct PairReading {
    int key = 0;  // 1 + 4 * row + column (key table order), 0 when a channel is silent
    int row = 0, column = 0;
    ToneReading low, high;
    double pairPower = 0.0;   // the two tones' power as the band filter passes them
    double bandPower = 0.0;   // mean square of the band-filtered input over the window
    double lowPower = 0.0;    // the same below 550 Hz
    double noisePerHz = 0.0;  // band power the pair does not explain, per Hz of band
    double RowHz() const;
    double ColumnHz() const;
  };

  // The run of consecutive ticks that passed with the same key.
  struct Run {
    int key = 0;
    int ticks = 0;
    bool vetoed = false;                               // failed a report-time test; waits for the run to end
    double rowAmplitude = 0.0, columnAmplitude = 0.0;  // at the run's first tick
    double rowDeviation = 0.0, columnDeviation = 0.0;
  };

  struct Held {
    int key = 0;
    char character = 0;
    std::array<double, 2> quarterPower{};  // reference level of each tone, for the presence test
    int absentTicks = 0;
  };

  void DesignFilters(double sampleRateHz);
  void EndTick(RxCharSink& sink);
  // The window's ticks of a channel, oldest first (kWindowTicks of them, contiguous), and the sums of the
  // kQuarterTicks ticks ending at each of them.
  const Complex* WindowTicks(int channel) const {
    return history_[channel].ticks.data() + newest_ + kTickRing - kWindowTicks + 1;
  }
  const Complex* WindowQuarters(int channel) const {
    return history_[channel].quarters.data() + newest_ + kTickRing - kWindowTicks + 1;
  }
  Complex QuarterSum(int quarter, int channel) const {
    return WindowQuarters(channel)[quarter * kQuarterTicks + kQuarterTicks - 1];
  }
  double RecentEnergy(int ticks, int endsAgo) const;  // mean square over `ticks` ticks ending `endsAgo` ago
  ToneReading ReadTone(int channel) const;
  PairReading ReadPair() const;
  bool PairPasses(const PairReading& pair) const;
  bool RunHoldsSteady(const PairReading& pair) const;
  bool BeganOutOfQuiet(const PairReading& pair) const;
  void TrackHeldKey();
  void Decide(const PairReading& pair, bool passes, RxCharSink& sink);
  void Report(const PairReading& pair, RxCharSink& sink);
  double NoiseAmplitude(const PairReading& pair, double seconds, double bandwidthFactor) const;

  // Configuration.
  double rateHz_ = 0.0;
  int tickSamples_ = 0;
  double windowSeconds_ = 0.0;
  std::array<double, kChannels> mixHz_{};       // the frequency each mixer really uses
  std::array<int, kChannels> tickPhaseStep_{};  // 15-bit phase advance of one tick
  // Mixer weights per position within a tick: the rising half of a tick's triangular window (cosines of the
  // eight channels, then minus their sines), then the falling half likewise.
  std::array<std::array<double, 4 * kChannels>, kMaxTickSamples> mixer_{};
  std::array<Biquad, 4> band_{};                     // the DTMF band, 500..2000 Hz
  std::array<Biquad, 3> low_{};                      // 150..550 Hz
  std::array<double, kChannels> bandPowerGain_{};    // |H(f)|^2 of the band filter at each mixer frequency
  double bandWidthHz_ = 1.0;                         // noise bandwidth of the band filter
  std::array<double, kWindowTicks / 2> halfHann_{};  // over half a window, summing to 1
  std::array<double, kWindowTicks> hann_{};          // over the window, summing to 1
  std::array<double, kWindowTicks> hannSlope_{};     // its derivative, on the same scale
  bool isSquelch_ = true;
  double squelchAmplitude_ = 0.0;
  bool configured_ = false;

  // Sample path.
  std::array<double, 4 * kChannels> sums_{};
  std::array<Complex, kChannels> rising_{};  // the last tick's rising half, for the next tick
  std::array<int, kChannels> tickPhase_{};
  double bandEnergy_ = 0.0;
  double lowEnergy_ = 0.0;
  int tickPosition_ = 0;
  int oscCounter_ = 0;
  HarmonicSieve sieve_;

  // Ticks. Each channel keeps its last kTickRing ticks twice over (written at i and i + kTickRing), so that
  // the window is always one contiguous run.
  struct ChannelHistory {
    std::array<Complex, 2 * kTickRing> ticks{};
    std::array<Complex, 2 * kTickRing> quarters{};
  };
  std::array<ChannelHistory, kChannels> history_{};
  int newest_ = 0;  // ring index of the newest tick
  std::array<double, kEnergyRing> tickBandEnergy_{};
  std::array<double, kTickRing> tickLowEnergy_{};
  uint32_t tickCount_ = 0;  // wraps harmlessly: only its low bits index the rings

  // Decisions.
  Run run_;
  Held held_;
  double oscLevel_ = 0.0;
};

}  // namespace velmora
