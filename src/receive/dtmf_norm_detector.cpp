#include "receive/dtmf_norm_detector.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "core/sine_table.h"
#include "core/tone_plan.h"

namespace velmora {

namespace {

constexpr std::array<double, 8> kToneHz = {697.0, 770.0, 852.0, 941.0, 1209.0, 1336.0, 1477.0, 1633.0};
constexpr char kKeyOf[4][5] = {"123A", "456B", "789C", "*0#D"};
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kLnDb = std::numbers::ln10 / 20.0;  // natural log of an amplitude ratio per dB

// A tick is 16 samples at 11025 Hz (1.45 ms): its triangular window (two ticks long) passes every tone within
// 5% of a channel almost unchanged, and decisions once per tick cost little per sample.
constexpr double kTickRateHz = 11025.0 / 16.0;

// --- Tests of each tick's window. The values were set against the norm cases and the speech set of
// dtmf_bench --compare (keys at 0..60 dB SNR, 34 minutes of speech and music), then checked on 28 minutes of
// other voices.

// Frequency: the norm accepts 1.5% and rejects 3.5%. 2% leaves 0.5% for the measurement (a key measures
// within 0.1% of its deviation at 30 dB SNR, within about 0.3% at +1 dB) and lets fewer voice harmonics in
// than the half-way 2.5% did (one more false key on the speech set).
constexpr double kMaxDeviation = 0.020;
// Twist (column level over row level): the norm accepts -8..+4 dB; 2 dB more either side absorbs the
// measurement at low SNR.
constexpr double kMinTwistDb = -10.0;
constexpr double kMaxTwistDb = 6.0;
// The pair's share of the energy in 500..2000 Hz. Noise at +1 dB SNR (3 kHz band) leaves about 0.73; vowels
// with sharp formants reach 0.9, so purity alone cannot tell them from keys and the later tests must.
constexpr double kMinPurity = 0.6;
constexpr double kBandLowHz = 500.0;
constexpr double kBandHighHz = 2000.0;
// A key has nothing below 650 Hz; voices and music put their fundamentals and bass there. Energy in
// 150..550 Hz may not exceed the pair's (noise at +1 dB puts 0.1 of it there). Below 150 Hz (hum) is ignored.
constexpr double kMaxLowRatio = 1.0;
constexpr double kLowBandLowHz = 150.0;
constexpr double kLowBandHighHz = 550.0;
// Simple intervals a voice or a melody forms with its own harmonics (octave, fifth, fourth, sixth and a few
// wider ones). No key comes within 3.5% of them, even with both tones 1.5% off in opposite directions.
constexpr double kConsonances[] = {4.0 / 3, 3.0 / 2, 5.0 / 3, 9.0 / 5, 2.0, 11.0 / 5, 9.0 / 4, 5.0 / 2};
constexpr double kConsonanceTolerance = 0.005;
// Below this peak amplitude (16-bit units, -72 dBFS) nothing is decided, squelch or not.
constexpr double kMinAmplitude = 8.0;

// Steadiness: each tone's level in the two halves of the window, in the run's level from its first tick, and
// its frequency over the run, may differ by a fixed margin plus this many standard deviations of the noise
// the window holds. The margins absorb what a clean key shows (window edges, leakage of the other tone).
constexpr double kNoiseSigmas = 4.0;
constexpr double kHalvesMarginDb = 1.0;
constexpr double kLevelMarginDb = 1.0;
constexpr double kGlideMargin = 0.003;
// Noise bandwidth of a Hann window relative to a plain one of the same length.
constexpr double kHannNoiseFactor = 1.5;
// Standard deviation of the measured frequency, per unit of noise amplitude over tone amplitude and per
// window length (fitted to keys in noise: 0.45 / (SNR^0.5 T)).
constexpr double kFrequencyNoiseFactor = 0.45;

// --- Reporting.
// Consecutive ticks a key must pass: with the window this makes the shortest reported tone about 33 ms,
// between the norm's 23 ms (reject) and 40 ms (accept).
constexpr int kReportTicks = 12;
// A held key is released once both tones have been absent for 14 ticks (20 ms): a 10 ms interruption is
// bridged (absent about 8 ms), a 40 ms pause is not (about 38 ms).
constexpr int kReleaseTicks = 14;
// Absent: a tone more than 10 dB under its level when reported, or the pair less than a quarter of the band
// energy, over the newest quarter window.
constexpr double kPresenceDropDb = 10.0;
constexpr double kPresencePurity = 0.25;
// Onset: somewhere in the 40 ms before the tones began there must be 14.5 ms with less band energy than 0.8
// times the pair's. Keys follow pauses; harmonic pairs inside running speech or music do not.
constexpr int kQuietTicks = 10;
constexpr int kQuietSearchTicks = 28;
constexpr int kQuietSlackTicks = 2;  // the onset is known to within a couple of ticks
constexpr double kMaxQuietRatio = 0.8;

constexpr int kOscInterval = 61;    // one oscillogram value per 61 samples, as the other detectors give
constexpr double kOscNoKey = -0.1;  // drawn just below the zero line while no key is held

// Butterworth quality factors of the two sections of a fourth-order filter.
constexpr double kButterworthQ4[2] = {0.54119610014619698, 1.3065629648763766};

}  // namespace

double DtmfNormDetector::Biquad::Gain(double frequencyHz, double rateHz) const {
  const std::complex<double> z = std::polar(1.0, -kTwoPi * frequencyHz / rateHz);
  return std::abs((b0 + z * (b1 + z * b2)) / (1.0 + z * (a1 + z * a2)));
}

namespace {

// sums[j] += x * weights[j] for the 32 mixer sums of one sample: the detector's main cost per sample. A free
// function over distinct arrays so that the compiler uses vector instructions; built for AVX2 as well and
// chosen when the program loads, as the FIR sums are.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "default")))
#endif
void MixSample(double x, const double* __restrict weights, double* __restrict sums) {
  for (int j = 0; j < 32; ++j) sums[j] += x * weights[j];
}

// A second-order high- or low-pass section by the bilinear transform, pre-warped at the corner.
void DesignSection(double cornerHz, double q, double rateHz, bool highPass, double& b0, double& b1,
                   double& b2, double& a1, double& a2) {
  const double w0 = kTwoPi * cornerHz / rateHz;
  const double alpha = std::sin(w0) / (2.0 * q);
  const double c = std::cos(w0);
  const double a0 = 1.0 + alpha;
  const double edge = (highPass ? 1.0 + c : 1.0 - c) / 2.0;
  b0 = edge / a0;
  b1 = (highPass ? -2.0 : 2.0) * edge / a0;
  b2 = edge / a0;
  a1 = -2.0 * c / a0;
  a2 = (1.0 - alpha) / a0;
}

}  // namespace

double DtmfNormDetector::PairReading::RowHz() const {
  return kToneHz[row] * (1.0 + low.deviation);
}

double DtmfNormDetector::PairReading::ColumnHz() const {
  return kToneHz[column] * (1.0 + high.deviation);
}

void DtmfNormDetector::Configure(double sampleRateHz) {
  if (!SupportsRate(sampleRateHz)) {
    throw std::invalid_argument("DtmfNormDetector: sample rate " + std::to_string(sampleRateHz) +
                                " Hz outside 8000..16000 Hz");
  }
  rateHz_ = sampleRateHz;
  tickSamples_ = std::min(kMaxTickSamples, RoundHalfUp(sampleRateHz / kTickRateHz));
  windowSeconds_ = kWindowTicks * tickSamples_ / sampleRateHz;
  for (int c = 0; c < kChannels; ++c) {
    const int increment = PhaseIncrement(kToneHz[c], sampleRateHz);
    mixHz_[c] = increment * sampleRateHz / kSineTableSize;
    const double radiansPerSample = kTwoPi * increment / kSineTableSize;
    for (int j = 0; j < tickSamples_; ++j) {
      const double rise = (j + 0.5) / tickSamples_;
      const double cosine = std::cos(radiansPerSample * j);
      const double sine = std::sin(radiansPerSample * j);
      mixer_[j][c] = rise * cosine;
      mixer_[j][kChannels + c] = -rise * sine;
      mixer_[j][2 * kChannels + c] = (1.0 - rise) * cosine;
      mixer_[j][3 * kChannels + c] = -(1.0 - rise) * sine;
    }
    tickPhaseStep_[c] = (increment * tickSamples_) & kPhaseMask;
  }
  DesignFilters(sampleRateHz);
  double halfSum = 0.0, fullSum = 0.0;
  for (int t = 0; t < kWindowTicks / 2; ++t) {
    halfHann_[t] = std::pow(std::sin(std::numbers::pi * (t + 0.5) / (kWindowTicks / 2)), 2);
    halfSum += halfHann_[t];
  }
  for (double& w : halfHann_) w /= halfSum;
  for (int t = 0; t < kWindowTicks; ++t) {
    hann_[t] = std::pow(std::sin(std::numbers::pi * (t + 0.5) / kWindowTicks), 2);
    hannSlope_[t] = std::numbers::pi / kWindowTicks * std::sin(kTwoPi * (t + 0.5) / kWindowTicks);
    fullSum += hann_[t];
  }
  for (int t = 0; t < kWindowTicks; ++t) {
    hann_[t] /= fullSum;
    hannSlope_[t] /= fullSum;
  }
  sieve_.Configure(sampleRateHz);
  configured_ = true;
  Reset();
}

void DtmfNormDetector::DesignFilters(double sampleRateHz) {
  for (int s = 0; s < 2; ++s) {
    Biquad& high = band_[s];
    DesignSection(kBandLowHz, kButterworthQ4[s], sampleRateHz, true, high.b0, high.b1, high.b2, high.a1,
                  high.a2);
    Biquad& low = band_[2 + s];
    DesignSection(kBandHighHz, kButterworthQ4[s], sampleRateHz, false, low.b0, low.b1, low.b2, low.a1,
                  low.a2);
    Biquad& bass = low_[1 + s];
    DesignSection(kLowBandHighHz, kButterworthQ4[s], sampleRateHz, false, bass.b0, bass.b1, bass.b2, bass.a1,
                  bass.a2);
  }
  DesignSection(kLowBandLowHz, std::numbers::sqrt2 / 2, sampleRateHz, true, low_[0].b0, low_[0].b1,
                low_[0].b2, low_[0].a1, low_[0].a2);
  auto bandGain = [&](double f) {
    double gain = 1.0;
    for (const Biquad& section : band_) gain *= section.Gain(f, sampleRateHz);
    return gain;
  };
  for (int c = 0; c < kChannels; ++c) bandPowerGain_[c] = std::pow(bandGain(mixHz_[c]), 2);
  // Noise bandwidth: the integral of |H(f)|^2 from 0 to half the rate.
  constexpr int kSteps = 2000;
  double sum = 0.0;
  for (int i = 0; i < kSteps; ++i) sum += std::pow(bandGain((i + 0.5) * sampleRateHz / 2 / kSteps), 2);
  bandWidthHz_ = sum * sampleRateHz / 2 / kSteps;
}

void DtmfNormDetector::Reset() {
  for (Biquad& section : band_) section.z1 = section.z2 = 0.0;
  for (Biquad& section : low_) section.z1 = section.z2 = 0.0;
  sums_.fill(0.0);
  rising_.fill(Complex{});
  tickPhase_.fill(0);
  bandEnergy_ = 0.0;
  lowEnergy_ = 0.0;
  tickPosition_ = 0;
  oscCounter_ = 0;
  sieve_.Reset();
  history_.fill(ChannelHistory{});
  newest_ = 0;
  tickBandEnergy_.fill(0.0);
  tickLowEnergy_.fill(0.0);
  tickCount_ = 0;
  run_ = Run{};
  held_ = Held{};
  oscLevel_ = kOscNoKey;
}

void DtmfNormDetector::SetSquelch(bool isSquelch, double squelchLevel) {
  isSquelch_ = isSquelch;
  squelchAmplitude_ = squelchLevel * 8192.0;  // the spectrum reads a sine of amplitude a as a / 8192
}

void DtmfNormDetector::ProcessSample(int16_t x, RxCharSink& sink, OscRing& osc) {
  if (!configured_) return;
  const double v = x;
  MixSample(v, mixer_[tickPosition_].data(), sums_.data());
  double band = v;
  for (Biquad& section : band_) band = section.Process(band);
  bandEnergy_ += band * band;
  double low = v;
  for (Biquad& section : low_) low = section.Process(low);
  lowEnergy_ += low * low;
  sieve_.Push(x);
  if (++tickPosition_ == tickSamples_) EndTick(sink);
  if (++oscCounter_ == kOscInterval) {
    oscCounter_ = 0;
    osc.Append(held_.key != 0 ? oscLevel_ : kOscNoKey);
  }
}

double DtmfNormDetector::RecentEnergy(int ticks, int endsAgo) const {
  double sum = 0.0;
  for (int k = endsAgo; k < endsAgo + ticks; ++k)
    sum += tickBandEnergy_[(tickCount_ - k) & (kEnergyRing - 1)];
  return sum / (ticks * tickSamples_);
}

void DtmfNormDetector::EndTick(RxCharSink& sink) {
  const SineTableArray& sine = SineTable();
  ++tickCount_;
  newest_ = (newest_ + 1) & (kTickRing - 1);
  for (int c = 0; c < kChannels; ++c) {
    // The sums ran from phase 0 at the tick's start; turning them by the tick's own phase joins the ticks
    // into one continuous mix. A tick's value is its rising half plus the previous tick's falling half.
    const int phase = tickPhase_[c];
    const Complex turn(sine[(phase + kQuarterCycle) & kPhaseMask] / kSineTableAmplitude,
                       -sine[phase] / kSineTableAmplitude);
    ChannelHistory& h = history_[c];
    h.ticks[newest_] = h.ticks[newest_ + kTickRing] =
        rising_[c] + Complex(sums_[2 * kChannels + c], sums_[3 * kChannels + c]) * turn;
    rising_[c] = Complex(sums_[c], sums_[kChannels + c]) * turn;
    tickPhase_[c] = (phase + tickPhaseStep_[c]) & kPhaseMask;
    const Complex* last = h.ticks.data() + newest_ + kTickRing - (kQuarterTicks - 1);
    h.quarters[newest_] = h.quarters[newest_ + kTickRing] = last[0] + last[1] + last[2] + last[3];
  }
  tickBandEnergy_[tickCount_ & (kEnergyRing - 1)] = bandEnergy_;
  tickLowEnergy_[tickCount_ & (kTickRing - 1)] = lowEnergy_;
  sums_.fill(0.0);
  bandEnergy_ = 0.0;
  lowEnergy_ = 0.0;
  tickPosition_ = 0;

  const PairReading pair = ReadPair();
  Decide(pair, pair.key != 0 && PairPasses(pair), sink);
}

DtmfNormDetector::ToneReading DtmfNormDetector::ReadTone(int channel) const {
  ToneReading reading;
  const Complex* ticks = WindowTicks(channel);
  const Complex* quarters = WindowQuarters(channel);
  // Coarse frequency: the phase turn between quarter-window sums that lie a quarter window apart, over every
  // such pair in the window (unambiguous to +-86 Hz, 5% of the highest tone). The complex arithmetic is
  // written out in this function: it runs twice per tick.
  double turnRe = 0.0, turnIm = 0.0;
  for (int j = kQuarterTicks - 1; j + kQuarterTicks < kWindowTicks; ++j) {
    const Complex& later = quarters[j + kQuarterTicks];
    const Complex& earlier = quarters[j];
    turnRe += later.real() * earlier.real() + later.imag() * earlier.imag();
    turnIm += later.imag() * earlier.real() - later.real() * earlier.imag();
  }
  if (turnRe == 0.0 && turnIm == 0.0) return reading;
  const double cyclesPerTick = std::atan2(turnIm, turnRe) / (kTwoPi * kQuarterTicks);
  const double tickRateHz = rateHz_ / tickSamples_;
  const double offsetHz = cyclesPerTick * tickRateHz;

  // The ticks turned back by that offset: summed plainly for the level, under a Hann window per half for the
  // steadiness, and under a Hann window and its derivative for the fine frequency (both windows keep the
  // other group's tone out).
  const double stepRe = std::cos(kTwoPi * cyclesPerTick), stepIm = -std::sin(kTwoPi * cyclesPerTick);
  double rotRe = 1.0, rotIm = 0.0;
  double plainRe = 0.0, plainIm = 0.0, hannRe = 0.0, hannIm = 0.0, slopeRe = 0.0, slopeIm = 0.0;
  double halfRe[2] = {0.0, 0.0}, halfIm[2] = {0.0, 0.0};
  for (int t = 0; t < kWindowTicks; ++t) {
    const double re = ticks[t].real() * rotRe - ticks[t].imag() * rotIm;
    const double im = ticks[t].real() * rotIm + ticks[t].imag() * rotRe;
    plainRe += re;
    plainIm += im;
    const int half = t / (kWindowTicks / 2);
    const double halfWeight = halfHann_[t % (kWindowTicks / 2)];
    halfRe[half] += re * halfWeight;
    halfIm[half] += im * halfWeight;
    hannRe += re * hann_[t];
    hannIm += im * hann_[t];
    slopeRe += re * hannSlope_[t];
    slopeIm += im * hannSlope_[t];
    const double nextRe = rotRe * stepRe - rotIm * stepIm;
    rotIm = rotRe * stepIm + rotIm * stepRe;
    rotRe = nextRe;
  }
  const double hannPower = hannRe * hannRe + hannIm * hannIm;
  if (hannPower == 0.0) return reading;
  // A residual offset e (cycles per tick) makes slope / hann = -i 2 pi e.
  const double residual = -(slopeIm * hannRe - slopeRe * hannIm) / hannPower / kTwoPi;
  reading.deviation = (mixHz_[channel] + offsetHz + residual * tickRateHz) / kToneHz[channel] - 1.0;
  // A tick's triangular window (the square of a plain one) loses a little of a tone off its channel.
  const double x = std::numbers::pi * offsetHz / rateHz_;
  const double plainTick =
      std::abs(x) < 1e-12 ? 1.0 : std::abs(std::sin(x * tickSamples_) / (tickSamples_ * std::sin(x)));
  reading.amplitude = 2.0 * std::sqrt(plainRe * plainRe + plainIm * plainIm) /
                      (kWindowTicks * tickSamples_ * plainTick * plainTick);
  const double first = std::sqrt(halfRe[0] * halfRe[0] + halfIm[0] * halfIm[0]);
  const double second = std::sqrt(halfRe[1] * halfRe[1] + halfIm[1] * halfIm[1]);
  reading.steadiness =
      std::max(first, second) > 0.0 ? std::min(first, second) / std::max(first, second) : 0.0;
  return reading;
}

DtmfNormDetector::PairReading DtmfNormDetector::ReadPair() const {
  PairReading pair;
  // The strongest channel of each group, by the power of its quarter-window sums.
  std::array<double, kChannels> power{};
  for (int c = 0; c < kChannels; ++c) {
    for (int q = 0; q < 4; ++q) power[c] += std::norm(QuarterSum(q, c));
  }
  pair.row = static_cast<int>(std::max_element(power.begin(), power.begin() + kRows) - power.begin());
  pair.column = static_cast<int>(std::max_element(power.begin() + kRows, power.end()) - power.begin());
  if (power[pair.row] == 0.0 || power[pair.column] == 0.0) return pair;
  pair.low = ReadTone(pair.row);
  pair.high = ReadTone(pair.column);
  if (pair.low.amplitude == 0.0 || pair.high.amplitude == 0.0) return pair;
  pair.key = 1 + 4 * pair.row + (pair.column - kRows);
  pair.pairPower =
      pair.low.Power() * bandPowerGain_[pair.row] + pair.high.Power() * bandPowerGain_[pair.column];
  pair.bandPower = RecentEnergy(kWindowTicks, 0);
  double low = 0.0;
  for (int k = 0; k < kWindowTicks; ++k) low += tickLowEnergy_[(tickCount_ - k) & (kTickRing - 1)];
  pair.lowPower = low / (kWindowTicks * tickSamples_);
  pair.noisePerHz = std::max(0.0, pair.bandPower - pair.pairPower) / bandWidthHz_;
  return pair;
}

double DtmfNormDetector::NoiseAmplitude(const PairReading& pair, double seconds,
                                        double bandwidthFactor) const {
  // White noise of this density puts a standard deviation of sqrt(N0 / T) on the in-phase part of a
  // tone amplitude read over T seconds (more under a tapered window).
  return std::sqrt(bandwidthFactor * pair.noisePerHz / seconds);
}

bool DtmfNormDetector::PairPasses(const PairReading& pair) const {
  if (std::abs(pair.low.deviation) > kMaxDeviation || std::abs(pair.high.deviation) > kMaxDeviation)
    return false;
  const double twistDb = 10.0 * std::log10(pair.high.Power() / pair.low.Power());
  if (twistDb < kMinTwistDb || twistDb > kMaxTwistDb) return false;
  if (pair.pairPower < kMinPurity * pair.bandPower) return false;
  if (pair.lowPower > kMaxLowRatio * pair.pairPower) return false;
  const double ratio = pair.ColumnHz() / pair.RowHz();
  for (double consonance : kConsonances) {
    if (std::abs(ratio / consonance - 1.0) < kConsonanceTolerance) return false;
  }
  const double stronger = std::max(pair.low.amplitude, pair.high.amplitude);
  if (stronger < kMinAmplitude || (isSquelch_ && stronger < squelchAmplitude_)) return false;
  // Both halves of the window at one level: the window lies inside the tone.
  const double halfNoise = std::sqrt(2.0) * NoiseAmplitude(pair, windowSeconds_ / 2, kHannNoiseFactor);
  for (const ToneReading* tone : {&pair.low, &pair.high}) {
    const double allowed = kHalvesMarginDb * kLnDb + kNoiseSigmas * halfNoise / tone->amplitude;
    if (std::log(tone->steadiness) < -allowed) return false;
  }
  return true;
}

bool DtmfNormDetector::RunHoldsSteady(const PairReading& pair) const {
  const double levelNoise = std::sqrt(2.0) * NoiseAmplitude(pair, windowSeconds_, 1.0);
  auto levelHolds = [&](double now, double start) {
    return std::abs(std::log(now / start)) <= kLevelMarginDb * kLnDb + kNoiseSigmas * levelNoise / now;
  };
  auto frequencyHolds = [&](double now, double start, double amplitude, int channel) {
    const double sigma = kFrequencyNoiseFactor * levelNoise / (amplitude * windowSeconds_ * kToneHz[channel]);
    return std::abs(now - start) <= kGlideMargin + kNoiseSigmas * sigma;
  };
  return levelHolds(pair.low.amplitude, run_.rowAmplitude) &&
         levelHolds(pair.high.amplitude, run_.columnAmplitude) &&
         frequencyHolds(pair.low.deviation, run_.rowDeviation, pair.low.amplitude, pair.row) &&
         frequencyHolds(pair.high.deviation, run_.columnDeviation, pair.high.amplitude, pair.column);
}

bool DtmfNormDetector::BeganOutOfQuiet(const PairReading& pair) const {
  // The run began when the window had just filled with the tones, so they began a window earlier.
  const int onsetAgo = std::min(run_.ticks - 1 + kWindowTicks, kEnergyRing - kQuietSearchTicks - kQuietTicks);
  double quietest = RecentEnergy(kQuietTicks, onsetAgo - kQuietSlackTicks);
  for (int endsAgo = onsetAgo - kQuietSlackTicks + 1; endsAgo <= onsetAgo + kQuietSearchTicks; ++endsAgo) {
    quietest = std::min(quietest, RecentEnergy(kQuietTicks, endsAgo));
  }
  return quietest <= kMaxQuietRatio * pair.pairPower;
}

void DtmfNormDetector::TrackHeldKey() {
  const int channels[2] = {(held_.key - 1) / 4, kRows + (held_.key - 1) % 4};
  bool present = true;
  double pairPower = 0.0;
  for (int g = 0; g < 2; ++g) {
    const Complex sum = QuarterSum(3, channels[g]);
    if (std::norm(sum) < held_.quarterPower[g] * std::pow(10.0, -kPresenceDropDb / 10.0)) present = false;
    const double amplitude = 2.0 * std::abs(sum) / (kQuarterTicks * tickSamples_);
    pairPower += amplitude * amplitude / 2.0 * bandPowerGain_[channels[g]];
  }
  if (pairPower < kPresencePurity * RecentEnergy(kQuarterTicks, 0)) present = false;
  held_.absentTicks = present ? 0 : held_.absentTicks + 1;
  if (held_.absentTicks >= kReleaseTicks) held_ = Held{};
}

void DtmfNormDetector::Decide(const PairReading& pair, bool passes, RxCharSink& sink) {
  if (held_.key != 0) TrackHeldKey();
  if (!passes) {
    run_ = Run{};
    return;
  }
  if (pair.key == run_.key && RunHoldsSteady(pair)) {
    ++run_.ticks;
  } else {
    run_ = Run{pair.key,           1, false, pair.low.amplitude, pair.high.amplitude, pair.low.deviation,
               pair.high.deviation};
  }
  if (pair.key == held_.key) oscLevel_ = (pair.low.amplitude + pair.high.amplitude) / 4.0 / 32768.0;
  if (run_.ticks < kReportTicks || pair.key == held_.key || run_.vetoed) return;
  if (!BeganOutOfQuiet(pair) ||
      sieve_.IsHarmonic(pair.RowHz(), pair.ColumnHz(), std::min(pair.low.amplitude, pair.high.amplitude))) {
    run_.vetoed = true;
    return;
  }
  Report(pair, sink);
}

void DtmfNormDetector::Report(const PairReading& pair, RxCharSink& sink) {
  held_ = Held{};
  held_.key = pair.key;
  held_.character = kKeyOf[pair.row][pair.column - kRows];
  for (int g = 0; g < 2; ++g) {
    double total = 0.0;
    for (int q = 0; q < 4; ++q) total += std::norm(QuarterSum(q, g == 0 ? pair.row : pair.column));
    held_.quarterPower[g] = total / 4.0;
  }
  oscLevel_ = (pair.low.amplitude + pair.high.amplitude) / 4.0 / 32768.0;
  sink.PutRxChar(static_cast<uint8_t>(held_.character));
}

}  // namespace velmora
