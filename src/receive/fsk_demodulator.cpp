#include "receive/fsk_demodulator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/sine_table.h"
#include "receive/filter_tables.h"

namespace velmora {

namespace {

// 2^-30 exactly: the scale of the oscillogram values and of the squelch comparison.
constexpr double kTwoToMinus30 = 1.0 / (1 << 30);
constexpr int kOscInterval = 61;  // one oscillogram value per 61 input samples
constexpr int kHistoryMask = FskDemodulator::kHistorySize - 1;
constexpr int kWindowBack = 13 * FskDemodulator::kSlotsPerBit;  // 286: the examined frame starts 13 bits back
constexpr int kMinimumAlignments = 3;
constexpr float kIdleHistory = 0.01f;  // a fresh history reads as idle mark

struct FinalChoice {
  double rBelow;  // normalised baud rate r = baud * 11025 / EffectiveRate below which the row applies
  int path;
  int table;
};

// Path and final table by r: the first row whose bound exceeds r.
constexpr FinalChoice kFinalChoices[] = {
    {45.1, 919, 1},    {50.1, 919, 2},    {57.1, 919, 3},
    {68, 919, 4},      {77, 919, 5},      {84, 919, 6},
    {91, 919, 7},      {101, 919, 8},     {115, 919, 9},
    {151, 2756, 10},   {201, 2756, 4},    {221, 2756, 11},
    {301, 2756, 12},   {401, 2756, 13},   {601, 2756, 14},
    {1201, 11025, 12}, {1601, 11025, 13}, {std::numeric_limits<double>::infinity(), 11025, 14},
};

FinalChoice ChooseFinal(double r) {
  for (const FinalChoice& choice : kFinalChoices) {
    if (r < choice.rBelow) return choice;
  }
  return kFinalChoices[std::size(kFinalChoices) - 1];
}

double BaudForCode(int code) {
  if (code == 45) return 45.45;
  if (code == 48) return 47.6;
  return code;
}

}  // namespace

FskDemodulator::FskDemodulator() : sine_(SineTable().data()) {
  history_.fill(kIdleHistory);
}

void FskDemodulator::Initialise(double effectiveRate) {
  enabled_ = false;
  SetSpeed(45, effectiveRate);
  oscCounter_ = 0;
  enabled_ = true;
}

void FskDemodulator::SetSpeed(int code, double effectiveRate) {
  // A speed of zero or less, or a rate of zero or less, would give an endless slot loop: such a code is taken
  // as 45 and such a rate as 11025 Hz, as the speed menu does for codes it does not know.
  if (code <= 0) code = 45;
  if (!(effectiveRate > 0.0)) effectiveRate = 11025.0;
  speedCode_ = code;
  const double baud = BaudForCode(code);
  samplesPerBit_ = effectiveRate / baud;
  samplesPerSlot_ = samplesPerBit_ * (1.0 / kSlotsPerBit);
  const FinalChoice choice = ChooseFinal(baud * 11025.0 / effectiveRate);

  pathCode_ = 0;
  phaseLower_ = phaseUpper_ = 0;
  c1_ = c2_ = c3_ = 0;
  outputs_.fill(0.0);
  using Cadence = QuadFir::Cadence;
  stageA_.Configure(choice.path == 919 ? filter_tables::PathTable919() : filter_tables::PathTable2756(),
                    Cadence::kEverySecondCall);
  stageB_.Configure(filter_tables::DecimatorTable(), Cadence::kEverySecondCall);
  stageC_.Configure(filter_tables::ThirdRateTable(), Cadence::kEveryThirdCall);
  stageD_.Configure(filter_tables::FinalTable(choice.table), Cadence::kEveryCall);
  pathCode_ = choice.path;

  oscCounter_ = 0;
  skipState_ = 0;
  skipCount_ = 0;
  slotAccumulator_ = 0.0;
  d_ = 0.0;
  historyIndex_ = 0;
  history_.fill(kIdleHistory);
}

void FskDemodulator::SetTones(int lowerInc, int upperInc) {
  lowerInc_ = lowerInc;
  upperInc_ = upperInc;
}

void FskDemodulator::SetDataBits(int n) {
  dataBits_ = (n == 7 || n == 8) ? n : 5;
}

void FskDemodulator::SetSquelch(bool isSquelch, double squelchLevel) {
  isSquelch_ = isSquelch;
  squelchLevel_ = squelchLevel;
}

int FskDemodulator::FinalTableTaps() const {
  return stageD_.Taps();
}

void FskDemodulator::ProcessSample(int16_t x, RxCodeSink& codes, OscRing& osc) {
  if (!enabled_) return;
  if (PathStep(x)) {
    const double upper =
        outputs_[kUpperSin] * outputs_[kUpperSin] + outputs_[kUpperCos] * outputs_[kUpperCos];
    const double lower =
        outputs_[kLowerSin] * outputs_[kLowerSin] + outputs_[kLowerCos] * outputs_[kLowerCos];
    d_ = (upper > 0.0 ? std::sqrt(upper) : 0.0) - (lower > 0.0 ? std::sqrt(lower) : 0.0);
  }
  if (++oscCounter_ >= kOscInterval) {
    oscCounter_ = 0;
    osc.Append(d_ * kTwoToMinus30);  // space positive on the display
  }
  slotAccumulator_ += 1.0;
  while (slotAccumulator_ >= samplesPerSlot_) {
    slotAccumulator_ -= samplesPerSlot_;
    PushSlot(-d_, codes);  // mark positive in the history
  }
}

bool FskDemodulator::PathStep(double x) {
  const int16_t* sine = sine_;
  phaseLower_ = (phaseLower_ + lowerInc_) & kPhaseMask;
  phaseUpper_ = (phaseUpper_ + upperInc_) & kPhaseMask;
  QuadFir::Quad mixed;
  mixed[kLowerSin] = sine[phaseLower_] * x;
  mixed[kUpperSin] = sine[phaseUpper_] * x;
  mixed[kLowerCos] = sine[(phaseLower_ + kQuarterCycle) & kPhaseMask] * x;
  mixed[kUpperCos] = sine[(phaseUpper_ + kQuarterCycle) & kPhaseMask] * x;

  if (pathCode_ == 11025) {
    outputs_ = stageD_.Process(mixed);
    return true;
  }
  const QuadFir::Quad& a = stageA_.Process(mixed);
  // The counters only matter by their parity (and c3 up to 3), so they are kept small instead of growing.
  c1_ ^= 1;
  if (c1_ == 0) return false;
  const QuadFir::Quad& b = stageB_.Process(a);
  c2_ ^= 1;
  if (c2_ == 0) return false;
  if (pathCode_ == 2756) {
    outputs_ = stageD_.Process(b);
    return true;
  }
  const QuadFir::Quad& c = stageC_.Process(b);
  if (++c3_ < 3) return false;
  c3_ = 0;
  outputs_ = stageD_.Process(c);
  return true;
}

void FskDemodulator::PushSlot(double v, RxCodeSink& codes) {
  historyIndex_ = (historyIndex_ + 1) & kHistoryMask;
  history_[historyIndex_] = static_cast<float>(v);
  if (skipState_ == 1) {
    if (--skipCount_ <= 1) skipState_ = 0;
    return;
  }
  Search(codes);
}

void FskDemodulator::Search(RxCodeSink& codes) {
  const int a = (historyIndex_ - kWindowBack) & kHistoryMask;
  const int startOffset = kSlotsPerBit;                               // start-bit centre from p
  const int firstDataOffset = 2 * kSlotsPerBit;                       // data bit 0 centre from p
  const int stopOffset = firstDataOffset + kSlotsPerBit * dataBits_;  // stop-bit centre from p
  if (!(HistoryAt(a + startOffset) <= 0.0f && HistoryAt(a + stopOffset) > 0.0f)) return;

  int valid = 0;
  int bestShift = 0;
  double bestMetric = 0.0;
  double largestStart = 0.0;
  double largestStop = 0.0;
  for (int i = 0; i < kSlotsPerBit; ++i) {
    const int p = a + i;
    const double start = HistoryAt(p + startOffset);
    const double stop = HistoryAt(p + stopOffset);
    if (start > 0.0 || stop <= 0.0) break;
    double metric = -start + stop;
    for (int k = 0; k < dataBits_; ++k)
      metric += std::fabs(HistoryAt(p + firstDataOffset + kSlotsPerBit * k));
    ++valid;
    if (metric > bestMetric) {
      bestMetric = metric;
      bestShift = i;
    }
    largestStart = std::max(largestStart, -start);
    largestStop = std::max(largestStop, stop);
  }
  if (valid < kMinimumAlignments) return;

  skipState_ = 1;
  const double q = std::min(largestStart, largestStop);
  if (isSquelch_ && q * 6.0 * kTwoToMinus30 <= squelchLevel_) {
    skipCount_ = valid;
    return;
  }
  skipCount_ = kSlotsPerBit * dataBits_ + firstDataOffset;
  codes.PutRxCode(ReadCode(a + bestShift));
}

int FskDemodulator::ReadCode(int p) const {
  int code = 0;
  for (int k = 0; k < dataBits_; ++k) {
    const int c = p + 2 * kSlotsPerBit + kSlotsPerBit * k;
    const double s = static_cast<double>(HistoryAt(c - 1)) + HistoryAt(c) + HistoryAt(c + 1);
    code >>= 1;
    if (s > 0.0) code |= 1 << (dataBits_ - 1);
  }
  return code;
}

}  // namespace velmora
