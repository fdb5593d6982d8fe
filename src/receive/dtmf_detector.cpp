#include "receive/dtmf_detector.h"

#include <cmath>

#include "core/sine_table.h"
#include "core/tone_plan.h"
#include "receive/spectrum.h"

namespace velmora {

namespace {
constexpr std::array<double, 8> kToneHz = {697.0, 770.0, 852.0, 941.0, 1209.0, 1336.0, 1477.0, 1633.0};
constexpr int kRowChannels = 4;  // channels 0..3 are rows, 4..7 columns
constexpr double kSampleScale = 1.0 / 32768.0;
constexpr double kTableScale = 1.0 / kSineTableAmplitude;  // undoes the sine table's amplitude of 32000
constexpr int kOscInterval = 61;    // one oscillogram value per 61 samples, as the FSK demodulator does
constexpr double kOscNoKey = -0.1;  // drawn just below the zero line while no key is decided

// Decision thresholds: a level below a fifth of its recent peak is the tail of a tone; the second tone must
// be within 6x (weak beyond 3x) of the first; a third tone above half the second (weak above a third) means
// speech or noise, not a key.
constexpr double kPeakFraction = 0.2;
constexpr double kTwistReject = 6.0;
constexpr double kTwistWeak = 3.0;
constexpr double kThirdReject = 2.0;
constexpr double kThirdWeak = 3.0;

// Debounce: a strong decision scores 100, a weak one 10 (and 5 for "no key"); 13750 reports. So a strong key
// needs 138 net samples (12.5 ms at 11025 Hz) and a weak one 1375.
constexpr int kStrongScore = 100;
constexpr int kWeakScore = 10;
constexpr int kWeakNoKeyScore = 5;
constexpr int kReportScore = 13750;
}  // namespace

void DtmfDetector::Initialise(double effectiveRate) {
  effectiveRate_ = effectiveRate;
  for (int c = 0; c < 8; ++c) {
    Channel& channel = channels_[c];
    channel.phase = 0;
    channel.increment = PhaseIncrement(kToneHz[c], effectiveRate);
    bins_[c] = RoundHalfUp(kToneHz[c] * Spectrum::kSize / effectiveRate);
  }
  ring_.assign(kAverageLength, AverageRow{});
  sums_.fill(0.0);
  position_ = 0;
  counters_.fill(0);
  lastKey_ = 0;
  level_ = 0.0;
  peak_ = 0.0;
  decay_ = 0.0;
  oscCounter_ = 0;
  enabled_ = true;
}

void DtmfDetector::ProcessSample(int16_t x, const DtmfContext& context) {
  if (!enabled_) return;
  const SineTableArray& sine = SineTable();
  const double u = x * kSampleScale * kTableScale;
  AverageRow mixed;
  for (int c = 0; c < 8; ++c) {
    Channel& channel = channels_[c];
    channel.phase = (channel.phase + channel.increment) & kPhaseMask;
    mixed[2 * c] = sine[channel.phase] * u;
    mixed[2 * c + 1] = sine[(channel.phase + kQuarterCycle) & kPhaseMask] * u;
  }
  AverageRow& oldest = ring_[position_];
  for (int j = 0; j < kAverages; ++j) {
    sums_[j] = sums_[j] - oldest[j] + mixed[j];
    oldest[j] = mixed[j];
  }
  if (++position_ == kAverageLength) position_ = 0;
  std::array<double, 8> magnitude;
  for (int c = 0; c < 8; ++c) {
    const double i = sums_[2 * c] / kAverageLength;
    const double q = sums_[2 * c + 1] / kAverageLength;
    magnitude[c] = std::sqrt(i * i + q * q);
  }
  bool strong = true;
  const int key = Decide(magnitude, context, strong);
  Debounce(key, strong, context);
  if (++oscCounter_ == kOscInterval) {
    oscCounter_ = 0;
    context.osc.Append(key != 0 ? level_ : kOscNoKey);
  }
}

int DtmfDetector::Decide(const std::array<double, 8>& m, const DtmfContext& context, bool& strong) {
  // The three largest, lower channel first among equals.
  std::array<double, 3> top = {-1.0, -1.0, -1.0};
  std::array<int, 3> channel = {0, 0, 0};
  for (int c = 0; c < 8; ++c) {
    for (int place = 0; place < 3; ++place) {
      if (m[c] > top[place]) {
        for (int lower = 2; lower > place; --lower) {
          top[lower] = top[lower - 1];
          channel[lower] = channel[lower - 1];
        }
        top[place] = m[c];
        channel[place] = c;
        break;
      }
    }
  }
  const double m1 = top[0], m2 = top[1], m3 = top[2];
  strong = true;
  level_ = (m1 + m2) * 0.5 - m3;
  if (level_ > peak_) {
    peak_ = level_;
    decay_ = peak_ / effectiveRate_;  // a peak not renewed falls to zero in one second
  } else {
    peak_ -= decay_;
  }
  if (kPeakFraction * peak_ > level_) return 0;
  if (context.isSquelch) {
    const double binMagnitude = context.spectrum.Magnitude(bins_[channel[0]]);
    if (context.squelchLevel * context.squelchLevel > binMagnitude * binMagnitude) return 0;
  }
  if (m2 * kTwistReject < m1) return 0;
  if (m2 * kTwistWeak < m1) strong = false;
  if (m3 * kThirdReject > m2) {
    strong = true;
    return 0;
  }
  if (m3 * kThirdWeak > m2) strong = false;
  const bool firstIsRow = channel[0] < kRowChannels;
  const bool secondIsRow = channel[1] < kRowChannels;
  if (firstIsRow == secondIsRow) {
    strong = true;
    return 0;
  }
  const int row = firstIsRow ? channel[0] : channel[1];
  const int column = firstIsRow ? channel[1] : channel[0];
  return 1 + row + 4 * (column - kRowChannels);
}

void DtmfDetector::Debounce(int key, bool strong, const DtmfContext& context) {
  if (strong) {
    counters_[key] += kStrongScore;
  } else {
    counters_[key] += kWeakScore;
    counters_[0] += kWeakNoKeyScore;
    if (counters_[0] >= kReportScore) key = 0;
  }
  if (counters_[key] < kReportScore) return;
  counters_.fill(0);
  if (key == lastKey_) return;
  lastKey_ = key;
  if (key != 0) context.sink.PutRxChar(static_cast<uint8_t>(kKeyTable[key]));
}

}  // namespace velmora
