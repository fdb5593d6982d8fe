#include "receive/tracking_receiver.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace velmora {

namespace {

// Tuning and clock tolerance: the tones are searched within +/-5% of nominal (the window textphones allow),
// and the bit length is kept within +/-3% of nominal (2% clock error and a margin).
constexpr double kToneTolerance = 0.05;
constexpr double kClockTolerance = 0.03;

// Retuning from the spectrum happens at most once per this many baseband samples (about 0.2 s), so that a
// noisy spectrum cannot keep the search recomputing.
constexpr int kRetuneHoldSamples = 256;
// A difference smaller than this (Hz) is not worth a recomputation: the loss of a whole-bit filter 3 Hz off
// is below 0.1 dB.
constexpr double kRetuneStepHz = 3.0;
// Searching without a tone in the spectrum for this long (samples, about 1.5 s) returns to nominal tuning.
constexpr int kForgetTuningSamples = 2048;

// How far past the best start so far the search looks for a better one (bits).
constexpr double kBestLead = 0.75;

// Characters follow each other back to back when the next start comes one to two stop bits after the data,
// give or take a tenth of a bit (1, 1.42 of mechanical machines, 1.5 and 2 stop bits are in use).
constexpr double kShortestStop = 1.0;
constexpr double kLongestStop = 2.0;
constexpr double kSpacingSlack = 0.1;

// Loop gains, per character: tones move by this fraction of the error each character measures; the bit
// length and the character period likewise. Chosen so that a 1% clock error or a 40 Hz offset is taken up
// within about ten characters while one noisy character moves little.
constexpr double kToneGain = 0.25;
constexpr double kMaxToneStepHz = 8.0;
// The tones may wander this far past the tolerance before the correction stops them (Hz).
constexpr double kToneMarginHz = 10.0;
constexpr double kClockGain = 0.05;
constexpr double kSpreadGain = 0.05;
// Typical spread sum (j - mean j)^2 of a character's edge numbers, before any is measured: two edges three
// bits apart.
constexpr double kInitialSpread = 4.5;
constexpr double kPeriodGain = 0.1;
constexpr double kTimingVarianceGain = 0.1;
constexpr double kLevelGain = 0.2;

// The prediction of a start is trusted after this many characters in a row came where predicted; the spread
// of the starts about it counts as no less than this fraction of a bit (about half a sample of the search).
constexpr int kPeriodRunsForPrior = 3;
constexpr double kMinTimingSpread = 0.02;
// The spread of the prediction is this share of the spread of single starts about it: the prediction rests
// on the average of many characters. Measured against the true starts of a noisy test signal at 12 dB Eb/N0
// (3500 characters): starts more than a tenth of a bit off were 205 without a prediction, 58 with the share
// 1, 6 with 0.3 and 22 with 0.15 (a prediction held too tightly follows a change of the sender's timing
// late).
constexpr double kPredictionShare = 0.3;

// Carrier checks every bit: the tones are silent when the energy of the last bit in both falls below this
// fraction of the signal's; so many checks in a row end the carrier, as do so many rejected candidates.
constexpr double kQuietFraction = 0.3;
constexpr int kQuietChecksToDrop = 4;
constexpr int kRejectsToDrop = 2;
// While the carrier is held, a candidate weaker than this fraction of the carrier's level is not a character
// of it: at 8 dB Eb/N0 a character's mean magnitude strays from the level by about 15% (one standard
// deviation).
constexpr double kLockedLevelFraction = 0.25;

// Scale of the user's squelch: the classic decoder compares q * 6 * 2^-30 with the level, where q is about
// 16000 times the tone's peak amplitude.
constexpr double kSquelchScale = 16000.0 * 6.0 / (1 << 30);

}  // namespace

TrackingReceiver::TrackingReceiver() {
  Configure(11025.0, 1400.0, 1800.0, 45.45, 5);
}

void TrackingReceiver::Configure(double rateHz, double markHz, double spaceHz, double baud, int dataBits) {
  if (!(baud > 0.0 && baud <= 300.0))
    throw std::invalid_argument("TrackingReceiver: baud must be in (0, 300]");
  if (!(markHz > 0.0 && spaceHz > markHz && spaceHz < rateHz / 2))
    throw std::invalid_argument("TrackingReceiver: tones must satisfy 0 < markHz < spaceHz < rateHz/2");
  rateHz_ = rateHz;
  centreHz_ = (markHz + spaceHz) / 2;
  front_.Configure(rateHz, centreHz_);
  basebandRateHz_ = front_.OutputRateHz();
  nominalMarkHz_ = markHz - centreHz_;
  nominalSpaceHz_ = spaceHz - centreHz_;
  nominalBit_ = basebandRateHz_ / baud;
  if (nominalBit_ * (kMaxDataBits + 4) > kBasebandHistorySize / 2)
    throw std::invalid_argument("TrackingReceiver: baud too low for the rate");
  finder_.Configure(basebandRateHz_, centreHz_, nominalMarkHz_, nominalSpaceHz_, kToneTolerance);
  history_.Reset();
  markFilter_.Reset();
  spaceFilter_.Reset();
  markFilter_.Tune(nominalMarkHz_, basebandRateHz_);
  spaceFilter_.Tune(nominalSpaceHz_, basebandRateHz_);
  bit_ = nominalBit_;
  clockSpread_ = kInitialSpread;
  SetDataBits(dataBits);
}

void TrackingReceiver::SetDataBits(int n) {
  dataBits_ = (n == 7 || n == 8) ? n : 5;
  Unlock();
  scan_ = printedUpTo_ = history_.Count();
}

void TrackingReceiver::SetSquelch(bool isSquelch, double squelchLevel) {
  isSquelch_ = isSquelch;
  squelchLevel_ = squelchLevel;
}

CarrierStatus TrackingReceiver::Status() const {
  CarrierStatus s;
  s.present = state_ == State::kLocked;
  s.markHz = centreHz_ + markFilter_.FrequencyHz();
  s.spaceHz = centreHz_ + spaceFilter_.FrequencyHz();
  s.toneOffsetHz =
      (markFilter_.FrequencyHz() - nominalMarkHz_ + spaceFilter_.FrequencyHz() - nominalSpaceHz_) / 2;
  s.baud = basebandRateHz_ / bit_;
  return s;
}

void TrackingReceiver::OnBaseband(std::complex<double> b, RxCodeSink& codes) {
  history_.Push(b);
  markFilter_.Push(b);
  spaceFilter_.Push(b);
  if (state_ == State::kSearching && finder_.Update(history_)) RetuneFromSpectrum();
  if (state_ == State::kLocked) CheckCarrier();
  Scan(codes);
}

// ---- Search -----------------------------------------------------------------------------------------------

void TrackingReceiver::Scan(RxCodeSink& codes) {
  // A start can be judged once the first bit of its stop, plus one sample for the interpolation, is in.
  const double span = FrameWindows() * bit_ + 2.0;
  const int64_t newest = history_.Count() - 1;
  const int64_t oldest = history_.Count() - kBasebandHistorySize + 2;
  if (scan_ < oldest) scan_ = oldest;
  if (scan_ < printedUpTo_) scan_ = printedUpTo_;
  while (scan_ + span <= newest) {
    if (windowOpen_ && scan_ > windowEnd_) {
      Decide(codes);
      continue;
    }
    if (state_ == State::kSearching && pending_ && !windowOpen_ &&
        scan_ > pendingCharacter_.start + (dataBits_ + kLongestStop + 1 + kSpacingSlack) * bit_) {
      // No second character came where one should have: the first was not the start of a signal.
      pending_ = false;
      scan_ = resumeAfterPending_;
      continue;
    }
    ConsiderStart(scan_);
    ++scan_;
  }
}

void TrackingReceiver::ConsiderStart(int64_t t) {
  const double start = static_cast<double>(t);
  Frame frame;
  if (!MeasureFrame(start, bit_, frame)) return;
  if (!windowOpen_) {
    windowOpen_ = true;
    windowEnd_ = start + bit_;
    predicted_ = false;
    bestMlScore_ = bestScore_ = -1e300;
    if (state_ == State::kLocked && period_ > 0.0 && tuning_.timingPrior) {
      const double m = std::max(1.0, std::floor((start - lastStart_) / period_ + 0.5));
      const double predicted = lastStart_ + m * period_;
      if (start >= predicted - bit_ && start <= predicted + bit_ / 2) {
        windowEnd_ = std::max(windowEnd_, predicted + bit_ / 2);
        if (periodRuns_ >= kPeriodRunsForPrior) {
          predicted_ = true;
          predictedStart_ = predicted;
          const double spread = std::max(std::sqrt(timingVariance_), kMinTimingSpread * bit_);
          predictionSpread_ = kPredictionShare * spread * m;
        }
      }
    }
  }
  const double score = frame.metric + Prior(start);
  if (score > bestScore_) {
    bestScore_ = score;
    bestStart_ = start;
    // The best start must be the best within most of a bit either way: a frame that begins a bit early, in
    // the noise before a burst, must not win because the true one lay just past the window.
    windowEnd_ = std::max(windowEnd_, start + kBestLead * bit_);
  }
  if (frame.metric > bestMlScore_) {
    bestMlScore_ = frame.metric;
    bestMlStart_ = start;
  }
}

double TrackingReceiver::Prior(double start) const {
  if (!predicted_ || !(noise_ > 0.0)) return 0.0;
  // The metric sums on-tone magnitudes; in log-likelihood units it is multiplied by 2A/N (high-SNR form of
  // ln I0). The prediction is Gaussian with its measured spread.
  const double toNats = 2.0 * amplitude_ / noise_;
  const double d = (start - predictedStart_) / predictionSpread_;
  return -0.5 * d * d / toNats;
}

bool TrackingReceiver::MeasureFrame(double start, double bit, Frame& frame) const {
  const int windows = FrameWindows();
  const double stopFrom = start + (windows - 1) * bit;
  // Quick test: the start bit must be space and the stop bit mark.
  const std::complex<double> startSpace = spaceFilter_.Sum(start, start + bit);
  const std::complex<double> startMark = markFilter_.Sum(start, start + bit);
  if (std::norm(startSpace) <= std::norm(startMark)) return false;
  const std::complex<double> stopMark = markFilter_.Sum(stopFrom, stopFrom + bit);
  const std::complex<double> stopSpace = spaceFilter_.Sum(stopFrom, stopFrom + bit);
  if (std::norm(stopMark) <= std::norm(stopSpace)) return false;
  frame.mark[0] = startMark;
  frame.space[0] = startSpace;
  frame.mark[windows - 1] = stopMark;
  frame.space[windows - 1] = stopSpace;
  // The half bit before the start belongs to the previous stop bit or to the idle mark: it must be mark too.
  // Without it a frame half a bit late, whose start window still lies in space, would score nearly as well
  // when the data begin with spaces.
  double metric =
      std::abs(markFilter_.Sum(start - bit / 2, start)) + std::abs(startSpace) + std::abs(stopMark);
  for (int k = 1; k < windows - 1; ++k) {
    const double from = start + k * bit;
    frame.mark[k] = markFilter_.Sum(from, from + bit);
    frame.space[k] = spaceFilter_.Sum(from, from + bit);
    metric += std::sqrt(std::max(std::norm(frame.mark[k]), std::norm(frame.space[k])));
  }
  frame.metric = metric;
  return true;
}

double TrackingReceiver::Metric(double start, double bit) const {
  Frame frame;
  return MeasureFrame(start, bit, frame) ? frame.metric : -1e300;
}

// The start to a fraction of a sample: the vertex of the parabola through the metric half a sample either
// side.
double TrackingReceiver::Refine(double start, double bit) const {
  const double m0 = Metric(start, bit);
  const double mBefore = Metric(start - 0.5, bit);
  const double mAfter = Metric(start + 0.5, bit);
  const double curve = mBefore - 2 * m0 + mAfter;
  if (!(curve < 0.0) || mBefore < -1e299 || mAfter < -1e299) return start;
  const double shift = 0.5 * (mBefore - mAfter) / curve;
  return start + 0.5 * std::clamp(shift, -1.0, 1.0);
}

TrackingReceiver::Character TrackingReceiver::Describe(double start, double bit) const {
  Frame f;
  Character c;
  c.start = start;
  if (!MeasureFrame(start, bit, f)) {
    c.purity = c.dominance = 0.0;
    return c;
  }
  const int windows = FrameWindows();
  double on = 0.0, off = 0.0, magnitude = 0.0, magnitude2 = 0.0, weakest = 1e300;
  double markSum = 0.0, spaceSum = 0.0;
  int marks = 0;
  std::complex<double> turnMark, turnSpace;
  const double half = bit / 2;
  for (int k = 0; k < windows; ++k) {
    const double em = std::norm(f.mark[k]), es = std::norm(f.space[k]);
    const bool mark = k == windows - 1 || (k > 0 && em > es);
    if (k > 0 && k < windows - 1 && mark) c.code |= 1 << (k - 1);
    on += mark ? em : es;
    off += mark ? es : em;
    const double m = std::sqrt(mark ? em : es);
    weakest = std::min(weakest, m);
    magnitude += m;
    magnitude2 += m * m;
    (mark ? markSum : spaceSum) += m;
    marks += mark ? 1 : 0;
    const double from = start + k * bit;
    const ToneCorrelator& filter = mark ? markFilter_ : spaceFilter_;
    const std::complex<double> turn =
        filter.Sum(from + half, from + bit) * std::conj(filter.Sum(from, from + half));
    (mark ? turnMark : turnSpace) += turn;
  }
  // Space in the half bit before the start, against what a full half bit of space would give: a start edge
  // follows mark or silence.
  const double halfSpace = std::abs(spaceFilter_.Sum(start - bit / 2, start));
  const double spaceMean = (windows - marks) > 0 ? spaceSum / (windows - marks) : 0.0;
  c.spaceBeforeStart = spaceMean > 0.0 ? halfSpace / (spaceMean / 2) : 0.0;
  const double band = history_.Energy(start, start + windows * bit);
  c.purity = band > 0.0 ? on / (bit * band) : 0.0;
  c.dominance = off > 0.0 ? on / off : 1e9;
  c.amplitude = magnitude / windows;
  c.offEnergy = off / windows;
  c.weakestWindow = c.amplitude > 0.0 ? weakest / c.amplitude : 0.0;
  const double meanSquare = magnitude2 / windows;
  c.envelopeSpread = c.amplitude > 0.0
                         ? std::sqrt(std::max(0.0, meanSquare - c.amplitude * c.amplitude)) / c.amplitude
                         : 1.0;
  const double markMean = markSum / marks;
  c.toneBalance = std::max(markMean, spaceMean) / std::max(1e-300, std::min(markMean, spaceMean));
  const double toHz = basebandRateHz_ / (2 * std::numbers::pi * half);
  c.markErrorHz = std::arg(turnMark) * toHz;  // 0 for a tone the frame does not hold
  c.spaceErrorHz = std::arg(turnSpace) * toHz;
  return c;
}

void TrackingReceiver::Decide(RxCodeSink& codes) {
  windowOpen_ = false;
  const double start = Refine(bestStart_, bit_);
  Character c = Describe(start, bit_);
  c.startMl = bestMlStart_;
  c.windowEnd = windowEnd_;
  if (state_ == State::kLocked) {
    OnLockedCandidate(c, codes);
  } else {
    OnSearchingCandidate(c, codes);
  }
}

bool TrackingReceiver::BackToBack(double gap) const {
  return gap >= (dataBits_ + 1 + kShortestStop - kSpacingSlack) * bit_ &&
         gap <= (dataBits_ + 1 + kLongestStop + kSpacingSlack) * bit_;
}

// ---- Carrier detect ---------------------------------------------------------------------------------------

bool TrackingReceiver::Passes(const Character& c, const Gate& gate) {
  return c.purity >= gate.purity && c.dominance >= gate.dominance && c.weakestWindow >= gate.weakestWindow &&
         c.spaceBeforeStart <= gate.spaceBeforeStart && c.envelopeSpread <= gate.envelopeSpread &&
         c.toneBalance <= gate.toneBalance && std::fabs(c.markErrorHz) <= gate.toneErrorHz &&
         std::fabs(c.spaceErrorHz) <= gate.toneErrorHz;
}

void TrackingReceiver::OnSearchingCandidate(const Character& c, RxCodeSink& codes) {
  const bool strong = Passes(c, tuning_.strong);
  const bool weak = Passes(c, tuning_.weak);
  if (pending_) {
    if (weak && BackToBack(c.start - pendingCharacter_.start)) {
      Lock(pendingCharacter_);
      Emit(pendingCharacter_, codes);
      Follow(c);
      Emit(c, codes);
      return;
    }
    if (!strong) {
      // The pair did not form: look again from just after the first candidate.
      pending_ = false;
      scan_ = resumeAfterPending_;
      return;
    }
    pending_ = false;
  }
  if (strong) {
    Lock(c);
    Emit(c, codes);
    return;
  }
  if (weak) {
    pending_ = true;
    pendingCharacter_ = c;
    resumeAfterPending_ = static_cast<int64_t>(std::floor(c.windowEnd)) + 1;
    scan_ = static_cast<int64_t>(std::ceil(c.start + (dataBits_ + 1.75) * bit_));
  }
}

void TrackingReceiver::OnLockedCandidate(const Character& c, RxCodeSink& codes) {
  // Besides the nature of the signal, a character must come at about the carrier's level: a fade-out or the
  // filters' ringing after a transmission stops is as pure as the signal, but much weaker.
  if (!Passes(c, tuning_.locked) || c.amplitude < kLockedLevelFraction * amplitude_) {
    if (++rejected_ >= kRejectsToDrop) Unlock();
    return;
  }
  rejected_ = 0;
  Follow(c);
  Emit(c, codes);
}

void TrackingReceiver::Lock(const Character& c) {
  state_ = State::kLocked;
  pending_ = false;
  rejected_ = 0;
  quietChecks_ = 0;
  period_ = 0.0;
  periodRuns_ = 0;
  timingVariance_ = 0.0;
  amplitude_ = c.amplitude;
  noise_ = c.offEnergy;
  lastStart_ = c.start;
  nextCarrierCheck_ = history_.Count() + static_cast<int64_t>(bit_);
  scan_ = static_cast<int64_t>(std::ceil(c.start + (dataBits_ + 1.75) * bit_));
  FollowTones(c);
}

void TrackingReceiver::Unlock() {
  state_ = State::kSearching;
  pending_ = false;
  windowOpen_ = false;
  rejected_ = 0;
  period_ = 0.0;
  periodRuns_ = 0;
  lastProminentAt_ = history_.Count();
}

void TrackingReceiver::CheckCarrier() {
  if (history_.Count() < nextCarrierCheck_) return;
  nextCarrierCheck_ += static_cast<int64_t>(bit_);
  const double to = static_cast<double>(history_.Count() - 1);
  const double energy =
      std::norm(markFilter_.Sum(to - bit_, to)) + std::norm(spaceFilter_.Sum(to - bit_, to));
  if (energy < kQuietFraction * amplitude_ * amplitude_) {
    if (++quietChecks_ >= kQuietChecksToDrop) Unlock();
  } else {
    quietChecks_ = 0;
  }
}

void TrackingReceiver::Emit(const Character& c, RxCodeSink& codes) {
  // Whatever happens later, the search never goes back over a character that was printed.
  printedUpTo_ = static_cast<int64_t>(std::ceil(c.start + (dataBits_ + 1.75) * bit_));
  const double peak = 2.0 * c.amplitude / bit_;  // |sum| of a tone of peak a over one bit is a/2 per sample
  if (isSquelch_ && peak * kSquelchScale <= squelchLevel_) return;
  codes.PutRxCode(c.code);
}

// ---- Tracking ---------------------------------------------------------------------------------------------

void TrackingReceiver::Follow(const Character& c) {
  const double gap = c.start - lastStart_;
  if (BackToBack(gap)) {
    if (period_ <= 0.0) {
      period_ = gap;
      periodRuns_ = 1;
    } else {
      const double error = c.startMl - (lastStart_ + period_);
      timingVariance_ += kTimingVarianceGain * (error * error - timingVariance_);
      period_ += kPeriodGain * (gap - period_);
      ++periodRuns_;
    }
  } else if (period_ > 0.0 && std::fabs(gap - std::floor(gap / period_ + 0.5) * period_) > bit_ / 2) {
    periodRuns_ = 0;  // the sender paused for a time that is no whole number of characters
  }
  lastStart_ = c.start;
  amplitude_ += kLevelGain * (c.amplitude - amplitude_);
  noise_ += kLevelGain * (c.offEnergy - noise_);
  scan_ = static_cast<int64_t>(std::ceil(c.start + (dataBits_ + 1.75) * bit_));
  FollowTones(c);
  FollowClock(c);
}

// The tones' offsets from the filters that Describe measured (the turn of each on-tone sum between the first
// and the second half of its bit), taken up in part, within the tolerance around nominal.
void TrackingReceiver::FollowTones(const Character& c) {
  if (!tuning_.trackTones) return;
  const auto correct = [&](ToneCorrelator& filter, double errorHz, double nominal) {
    const double step = std::clamp(kToneGain * errorHz, -kMaxToneStepHz, kMaxToneStepHz);
    const double limit = kToneTolerance * (centreHz_ + nominal) + kToneMarginHz;
    filter.Tune(std::clamp(filter.FrequencyHz() + step, nominal - limit, nominal + limit), basebandRateHz_);
  };
  correct(markFilter_, c.markErrorHz, nominalMarkHz_);
  correct(spaceFilter_, c.spaceErrorHz, nominalSpaceHz_);
}

// The bit length from the character's transitions: each edge's place against where the present bit length
// puts it, from the two tones' share of the bit-long stretch centred on it (early-late), and the straight
// line through those places; its slope is the error of the bit length. The start edge always counts (the
// start bit follows mark); a character needs one more edge to say anything.
void TrackingReceiver::FollowClock(const Character& c) {
  if (!tuning_.trackClock) return;
  const int windows = FrameWindows();
  const auto isMark = [&](int k) {
    return k < 0 || k == windows - 1 || (k > 0 && ((c.code >> (k - 1)) & 1) != 0);
  };
  const double half = bit_ / 2;
  double sumJ = 0.0, sumD = 0.0, sumJJ = 0.0, sumJD = 0.0;
  int edges = 0;
  for (int j = 0; j < windows; ++j) {
    const bool before = isMark(j - 1), after = isMark(j);
    if (before == after) continue;
    const double edge = c.start + j * bit_;
    const double early = std::abs((before ? markFilter_ : spaceFilter_).Sum(edge - half, edge + half));
    const double late = std::abs((after ? markFilter_ : spaceFilter_).Sum(edge - half, edge + half));
    if (!(early + late > 0.0)) continue;
    const double offset = half * (early - late) / (early + late);  // positive: the edge comes later
    sumJ += j;
    sumD += offset;
    sumJJ += double(j) * j;
    sumJD += j * offset;
    ++edges;
  }
  if (edges < 2) return;
  const double spread = sumJJ - sumJ * sumJ / edges;
  if (!(spread > 0.0)) return;
  // The slope weighs by how far apart the edges lie (two neighbouring edges say little): a step of the least
  // squares kind, scaled by this character's spread against the usual one.
  const double covariance = sumJD - sumJ * sumD / edges;  // slope x spread, samples per bit x bits^2
  clockSpread_ += kSpreadGain * (spread - clockSpread_);
  bit_ = std::clamp(bit_ + kClockGain * covariance / clockSpread_, nominalBit_ * (1 - kClockTolerance),
                    nominalBit_ * (1 + kClockTolerance));
}

// ---- Tuning from the spectrum ---------------------------------------------------------------------------

void TrackingReceiver::RetuneFromSpectrum() {
  const ToneFinder::Peak& mark = finder_.Mark();
  const ToneFinder::Peak& space = finder_.Space();
  const bool markSeen = mark.prominence >= tuning_.toneProminence;
  const bool spaceSeen = space.prominence >= tuning_.toneProminence;
  const int64_t now = history_.Count();
  if (!markSeen && !spaceSeen) {
    const bool offNominal =
        markFilter_.FrequencyHz() != nominalMarkHz_ || spaceFilter_.FrequencyHz() != nominalSpaceHz_;
    if (offNominal && now - lastProminentAt_ > kForgetTuningSamples) Retune(nominalMarkHz_, nominalSpaceHz_);
    return;
  }
  lastProminentAt_ = now;
  if (now < retuneHold_) return;
  // A tone seen alone brings the other along at the nominal shift, scaled as a clock error would scale it.
  const double shift = nominalSpaceHz_ - nominalMarkHz_;
  double markHz = mark.frequencyHz, spaceHz = space.frequencyHz;
  if (!spaceSeen) spaceHz = markHz + shift * (centreHz_ + markHz) / (centreHz_ + nominalMarkHz_);
  if (!markSeen) markHz = spaceHz - shift * (centreHz_ + spaceHz) / (centreHz_ + nominalSpaceHz_);
  if (std::fabs(markHz - markFilter_.FrequencyHz()) < kRetuneStepHz &&
      std::fabs(spaceHz - spaceFilter_.FrequencyHz()) < kRetuneStepHz)
    return;
  retuneHold_ = now + kRetuneHoldSamples;
  Retune(markHz, spaceHz);
}

void TrackingReceiver::Retune(double markHz, double spaceHz) {
  markFilter_.Tune(markHz, basebandRateHz_);
  spaceFilter_.Tune(spaceHz, basebandRateHz_);
  // Everything not yet decided is looked at again at the new tuning: the frame under search, and a waiting
  // first character with the one that should follow it.
  const int64_t now = history_.Count();
  int64_t from = now - static_cast<int64_t>((2 * dataBits_ + 6) * bit_);
  from = std::max({from, now - kBasebandHistorySize + 4, printedUpTo_});
  markFilter_.Recompute(history_, from);
  spaceFilter_.Recompute(history_, from);
  pending_ = false;
  windowOpen_ = false;
  scan_ = from + 1;
}

}  // namespace velmora
