#include "transmit/synthesis.h"

#include <cmath>

#include "core/sine_table.h"

namespace velmora {

namespace {

// Writes samples while there is room; the synthesis functions return how many went in.
class SampleWriter {
 public:
  explicit SampleWriter(std::span<int16_t> out) : out_(out) {}
  bool Put(int sample) {
    if (count_ >= out_.size()) return false;
    out_[count_++] = static_cast<int16_t>(sample);
    return true;
  }
  bool Full() const { return count_ >= out_.size(); }
  int Count() const { return static_cast<int>(count_); }
  int Last() const { return out_[count_ - 1]; }

 private:
  std::span<int16_t> out_;
  size_t count_ = 0;
};

// Advances the oscillator by one sample of the tone with phase increment `inc` and returns the sample.
int NextToneSample(TxOscillator& osc, int inc) {
  osc.phase = (osc.phase + inc) & kPhaseMask;
  return SineTable()[osc.phase];
}

// Emits one bit of tone while the fraction counter (thousandths of a sample) is below `limit1000`.
void EmitBit(int inc, int64_t limit1000, int64_t& counter1000, TxOscillator& osc, SampleWriter& out) {
  while (counter1000 < limit1000 && out.Put(NextToneSample(osc, inc))) counter1000 += 1000;
}

// Sample k of a ramp: the tone sample scaled by a sine-table entry, integer division as on the line since the
// first transmitter (truncation toward zero).
int Scaled(int sineEntry, int toneSample) {
  return sineEntry * toneSample / static_cast<int>(kSineTableAmplitude);
}

// DTMF lengths in samples at decimator 1 (11025 Hz device) and 4 (48000 Hz device); they do not follow
// TxSamplingFreq, only the tone frequencies do.
struct DtmfLengths {
  int tone;      // tone part, about 70 ms
  int gap;       // silence after a tone, about 70 ms
  int pause;     // the pause symbol ".", about 182 ms
  int shortGap;  // an entry without tones, about 10 ms
};
constexpr DtmfLengths kDtmf11025 = {772, 772, 2005, 110};
constexpr DtmfLengths kDtmf48000 = {3362, 3362, 8730, 480};

// Weights of the two sine-table samples: the main part peaks at 32760 with the high group about 3 dB stronger
// (twist); the tail is softer so the cut at the zero crossing does not click.
constexpr double kMainLow = 0.424089;
constexpr double kMainHigh = 0.599661;
constexpr double kTailLow = 0.3536;
constexpr double kTailHigh = 0.5;

struct DtmfPair {
  int lowHz;
  int highHz;
};

// The tone pair of a DTMF symbol; false for an entry that has none.
bool DtmfPairOf(int entry, DtmfPair& pair) {
  static constexpr int kLow[] = {697, 770, 852, 941};
  static constexpr int kHigh[] = {1209, 1336, 1477, 1633};
  static constexpr char kKeypad[4][5] = {"123A", "456B", "789C", "*0#D"};
  if (entry == 'O' || entry == 'o') entry = '0';
  if (entry >= 'a' && entry <= 'd') entry -= 'a' - 'A';
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      if (entry == kKeypad[row][col]) {
        pair = {kLow[row], kHigh[col]};
        return true;
      }
    }
  }
  return false;
}

int WriteSilence(int samples, SampleWriter& out) {
  for (int i = 0; i < samples && out.Put(0); ++i) {
  }
  return out.Count();
}

}  // namespace

int FrameBitsBeforeStop(int mode) {
  switch (mode) {
    case kModeAscii7:
      return 8;
    case kModeAscii8:
      return 9;
    default:
      return 6;
  }
}

int MaxCharacterSamples(double txSamplingFreq) {
  // The slowest speed and the longest frame (ASCII-8: 10 bits); one sample of rounding per bit to spare.
  const int64_t bit1000 = TxBitLength1000For(45, txSamplingFreq);
  return static_cast<int>(10 * bit1000 / 1000) + 11;
}

int SynthesizeCharacter(int code, const Settings& settings, const TonePlan& plan, TxOscillator& osc,
                        std::span<int16_t> out) {
  SampleWriter writer(out);
  const int64_t bit1000 = plan.TxBitLength1000;
  const int bitsBeforeStop = FrameBitsBeforeStop(settings.Mode);
  int64_t counter1000 = 0;
  for (int bit = 0; bit < bitsBeforeStop; ++bit) {
    const bool mark = bit > 0 && ((code >> (bit - 1)) & 1) != 0;  // bit 0 is the start bit (space)
    EmitBit(mark ? plan.TxLowerInc : plan.TxUpperInc, bit1000, counter1000, osc, writer);
    counter1000 -= bit1000;
  }
  // The stop bit: 1.5 bits in Baudot, 1 in ASCII. Its remainder is dropped so every character starts afresh.
  const bool baudot = bitsBeforeStop == 6;
  const int64_t stop1000 = baudot ? 3 * bit1000 / 2 : bit1000;
  EmitBit(plan.TxLowerInc, stop1000, counter1000, osc, writer);
  return writer.Count();
}

int LeadInSamples(const Settings& settings) {
  return DecimatorOf(settings) * 4000;
}

int SynthesizeLeadIn(const Settings& settings, const TonePlan& plan, TxOscillator& osc,
                     std::span<int16_t> out) {
  SampleWriter writer(out);
  const int decimator = DecimatorOf(settings);
  WriteSilence(decimator * 1200, writer);
  // The rise: a quarter sine period of the table over 16 (decimator 1) or 64 (decimator 4) samples.
  const int step = 512 / decimator;
  const int riseSamples = kQuarterCycle / step;
  for (int k = 0; k < riseSamples; ++k) {
    if (!writer.Put(Scaled(SineTable()[k * step], NextToneSample(osc, plan.TxLowerInc)))) break;
  }
  const int total = LeadInSamples(settings);
  while (writer.Count() < total && writer.Put(NextToneSample(osc, plan.TxLowerInc))) {
  }
  return writer.Count();
}

int SynthesizeFadeOut(const TonePlan& plan, TxOscillator& osc, std::span<int16_t> out) {
  SampleWriter writer(out);
  for (int k = 0; k < kFadeOutHoldSamples && writer.Put(NextToneSample(osc, plan.TxLowerInc)); ++k) {
  }
  // Falling half of a cosine quarter: table entries 8192 (full) to 16256 (near zero) in steps of 128.
  for (int k = 0; k < kFadeOutFallSamples; ++k) {
    if (!writer.Put(Scaled(SineTable()[kQuarterCycle + 128 * k], NextToneSample(osc, plan.TxLowerInc))))
      break;
  }
  return writer.Count();
}

int DtmfToneSamples(const Settings& settings) {
  return (DecimatorOf(settings) == 4 ? kDtmf48000 : kDtmf11025).tone;
}

int SynthDtmfSymbol(int entry, const Settings& settings, std::span<int16_t> out) {
  const DtmfLengths& lengths = DecimatorOf(settings) == 4 ? kDtmf48000 : kDtmf11025;
  SampleWriter writer(out);
  if (entry == '.') return WriteSilence(lengths.pause, writer);
  DtmfPair pair;
  if (!DtmfPairOf(entry, pair)) return WriteSilence(lengths.shortGap, writer);

  const int lowInc = PhaseIncrement(pair.lowHz, settings.TxSamplingFreq);
  const int highInc = PhaseIncrement(pair.highHz, settings.TxSamplingFreq);
  int lowPhase = 0;
  int highPhase = 0;
  const auto next = [&](double lowWeight, double highWeight) {
    lowPhase = (lowPhase + lowInc) & kPhaseMask;
    highPhase = (highPhase + highInc) & kPhaseMask;
    return static_cast<int>(
        std::floor(lowWeight * SineTable()[lowPhase] + highWeight * SineTable()[highPhase] + 0.5));
  };

  for (int i = 0; i < lengths.tone && writer.Put(next(kMainLow, kMainHigh)); ++i) {
  }
  // The tail runs on to just before the combined wave turns from negative to non-negative, so the tone stops
  // near a zero crossing. Within one period of the high tone the wave dips below zero (at the high trough the
  // low tone cannot outweigh it) and rises again, so kDtmfTailMaxSamples only guards a broken buffer or rate.
  int tail = 0;
  while (!writer.Full() && writer.Last() >= 0 && tail < kDtmfTailMaxSamples) {
    writer.Put(next(kTailLow, kTailHigh));
    ++tail;
  }
  while (!writer.Full() && writer.Last() < 0 && tail < kDtmfTailMaxSamples) {
    const int sample = next(kTailLow, kTailHigh);
    if (sample >= 0) break;
    writer.Put(sample);
    ++tail;
  }
  return WriteSilence(lengths.gap, writer);
}

}  // namespace velmora
