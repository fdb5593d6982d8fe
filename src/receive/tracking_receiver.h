// The tracking receiver: the FSK teletype receiver of the Baudot and ASCII modes that the program uses unless
// the settings ask for the classic one (FskDemodulator). It decides each character on whole-bit matched
// filters (integrate and dump over one bit of each tone, BasebandHistory and ToneCorrelator), at the start
// time and bit length that fit the character best, and it follows the signal: the two tones are found within
// +/-5% of nominal (ToneFinder, then corrections from every character), the bit length is measured within
// +/-3%, and while characters follow each other the start of the next one is predicted from the previous
// ones, so that timing rests on many characters rather than one.
//
// Characters are printed only while a teletype signal is judged present (carrier detect): a candidate must
// look like one, its energy concentrated in the tone its bits say (purity) and the other tone quiet
// (dominance), strongly on its own or moderately twice in a row at character spacing; after that the
// characters that keep that nature are printed until two in a row do not, or the tones fall silent. The level
// plays no part, so white noise at any level, speech, hum and clicks print nothing, while the first character
// of a burst that starts without lead-in is printed as soon as it is judged. The user's squelch is an extra
// gate on the level of each printed character.
//
// Value type: Configure, then ProcessSample for every sample at EffectiveRate. No allocation after
// Configure. Main thread only.
#pragma once

#include <array>
#include <complex>
#include <cstdint>

#include "coding/rx_sink.h"
#include "receive/baseband.h"
#include "receive/tone_correlator.h"
#include "receive/tone_finder.h"

namespace velmora {

// What the receiver measures of the signal, for the status bar and `velmora-cli decode --verbose`.
struct CarrierStatus {
  bool present = false;       // a teletype signal is being received (status panel 4, DCD)
  double toneOffsetHz = 0.0;  // mean offset of the two tones from their nominal frequencies
  double markHz = 0.0;        // the measured tones (nominal until a signal is found)
  double spaceHz = 0.0;
  double baud = 0.0;  // the measured speed (nominal until measured)
};

class TrackingReceiver {
 public:
  static constexpr int kMaxDataBits = 8;

  // What a candidate must show to count as a teletype character: its energy concentrated in the tone its bits
  // say (purity: on-tone energy over bit length x band energy; 1 for a clean signal, about 0.06 for white
  // noise), the other tone quiet (dominance: on-tone over off-tone energy), a start edge (little space in the
  // half bit before the start, against a full half bit's), a steady level (no bit much weaker than the mean;
  // the on-tone magnitudes' standard deviation over their mean small), both tones about equally strong
  // (balance: the stronger tone's mean magnitude over the weaker's) and each tone where the filters are
  // tuned (the turn of its sums within the bits, Hz).
  struct Gate {
    double purity;
    double dominance;
    double weakestWindow;
    double spaceBeforeStart;
    double envelopeSpread;
    double toneBalance;
    double toneErrorHz;
  };
  // The gates were set from these features measured on the candidates of 10 minutes of white noise, 4 minutes
  // of speech (espeak-ng, six voices) and a test signal at 6..12 dB Eb/N0: white noise never reached purity
  // 0.15 (5300 candidates), the signal at 8 dB stayed above 0.12 in 999 of 1000; speech reached any purity
  // but its envelope spread has the median 1.0 (the signal at 8 dB: 0.23, 0.46 at most) and its balance the
  // median 4 (the signal: 1.2, 2.9 at most). The strong gate lets 92% of single characters at 12 dB through,
  // the weak one 92% at 8 dB; no candidate of the noise or the speech passed either.
  struct Tuning {
    Gate strong{0.30, 10.0, 0.4, 0.6, 0.30, 2.0, 12.0};  // one candidate alone acquires the carrier
    Gate weak{0.15, 4.0, 0.25, 0.7, 0.45, 2.5, 20.0};    // two at character spacing acquire it
    Gate locked{0.10, 0.0, 0.0, 1e9, 0.60, 4.0, 45.0};   // while held, a character is printed
    // A spectral peak this far above the noise floor retunes the filters (white noise shows one about twice a
    // minute, which costs a search of the last two frames and prints nothing).
    double toneProminence = 10;
    bool timingPrior = true;  // predict each start from the previous characters
    bool trackClock = true;   // measure the bit length
    bool trackTones = true;   // correct the tones from each character
  };

  TrackingReceiver();

  // rateHz: EffectiveRate (4000..48000); markHz, spaceHz: nominal tones; baud > 0; dataBits 5, 7 or 8.
  // Throws std::invalid_argument for values outside those ranges. Resets everything.
  void Configure(double rateHz, double markHz, double spaceHz, double baud, int dataBits);
  // 5, 7 or 8 (anything else means 5); restarts the framing, keeps the tuning.
  void SetDataBits(int n);
  // The user's squelch: while on, a character whose tone amplitude a (peak, 16-bit units) has
  // a * 16000 * 6 * 2^-30 <= level is not printed (the classic decoder's gate on the same scale).
  void SetSquelch(bool isSquelch, double squelchLevel);
  void SetTuning(const Tuning& tuning) { tuning_ = tuning; }

  void ProcessSample(int16_t x, RxCodeSink& codes) {
    std::complex<double> b;
    if (front_.Push(x, b)) OnBaseband(b, codes);
  }

  CarrierStatus Status() const;

 private:
  // The energies of one frame's windows: start bit, data bits, the first bit of the stop.
  struct Frame {
    double metric = 0.0;
    std::array<std::complex<double>, kMaxDataBits + 2> mark{};
    std::array<std::complex<double>, kMaxDataBits + 2> space{};
  };
  // What a decided frame says.
  struct Character {
    double start = 0.0;
    double startMl = 0.0;  // the best start without the prediction
    int code = 0;
    double purity = 0.0;            // on-tone energy over T x band energy, 1 for a clean signal
    double dominance = 0.0;         // on-tone energy over off-tone energy
    double amplitude = 0.0;         // mean on-tone |sum| per window
    double offEnergy = 0.0;         // mean off-tone |sum|^2 per window
    double windowEnd = 0.0;         // the last start the search looked at
    double envelopeSpread = 0.0;    // standard deviation of the on-tone magnitudes over their mean
    double weakestWindow = 0.0;     // the smallest on-tone magnitude over their mean
    double spaceBeforeStart = 0.0;  // space in the half bit before the start, over a full half bit's
    double toneBalance = 1.0;       // the stronger tone's mean magnitude over the weaker's
    double markErrorHz = 0.0;       // the tones' offsets from the filters, from the turn within each bit
    double spaceErrorHz = 0.0;
  };
  enum class State { kSearching, kLocked };

  void OnBaseband(std::complex<double> b, RxCodeSink& codes);
  void Scan(RxCodeSink& codes);
  void ConsiderStart(int64_t t);
  void Decide(RxCodeSink& codes);
  bool MeasureFrame(double start, double bit, Frame& frame) const;
  double Metric(double start, double bit) const;
  double Refine(double start, double bit) const;
  Character Describe(double start, double bit) const;
  double Prior(double start) const;

  static bool Passes(const Character& c, const Gate& gate);
  bool BackToBack(double gap) const;  // start-to-start time, baseband samples
  void OnSearchingCandidate(const Character& c, RxCodeSink& codes);
  void OnLockedCandidate(const Character& c, RxCodeSink& codes);
  void Lock(const Character& c);
  void Unlock();
  void Follow(const Character& c);
  void FollowTones(const Character& c);
  void FollowClock(const Character& c);
  void Emit(const Character& c, RxCodeSink& codes);
  void CheckCarrier();
  void RetuneFromSpectrum();
  void Retune(double markHz, double spaceHz);

  int FrameWindows() const { return dataBits_ + 2; }

  Tuning tuning_;
  BasebandDecimator front_;
  BasebandHistory history_;
  ToneCorrelator markFilter_;
  ToneCorrelator spaceFilter_;
  ToneFinder finder_;

  // Configuration.
  double rateHz_ = 11025.0;
  double basebandRateHz_ = 0.0;
  double centreHz_ = 1600.0;
  double nominalMarkHz_ = -200.0;  // relative to the centre
  double nominalSpaceHz_ = 200.0;
  double nominalBit_ = 0.0;  // baseband samples per bit at the nominal speed
  int dataBits_ = 5;
  bool isSquelch_ = true;
  double squelchLevel_ = 0.0014172;

  // Search.
  State state_ = State::kSearching;
  double bit_ = 0.0;         // the bit length in use
  int64_t scan_ = 0;         // the next start time to look at
  int64_t printedUpTo_ = 0;  // the earliest start of a character after the last one printed
  bool windowOpen_ = false;
  double windowEnd_ = 0.0;
  double bestStart_ = 0.0, bestScore_ = 0.0;
  double bestMlStart_ = 0.0, bestMlScore_ = 0.0;
  bool predicted_ = false;  // the open window contains a predicted start
  double predictedStart_ = 0.0;
  double predictionSpread_ = 0.0;  // its standard deviation, baseband samples

  // Acquisition: a moderate candidate waits for a second one at character spacing.
  bool pending_ = false;
  Character pendingCharacter_;
  int64_t resumeAfterPending_ = 0;  // where the search goes on when the pair does not form

  // Tracking (while locked).
  double lastStart_ = 0.0;
  double period_ = 0.0;          // start-to-start time of characters sent back to back, 0 while unknown
  int periodRuns_ = 0;           // characters in a row that came where predicted
  double timingVariance_ = 0.0;  // of the start measured against the prediction, baseband samples^2
  double amplitude_ = 0.0;       // mean on-tone |sum| per window
  double noise_ = 0.0;           // mean off-tone |sum|^2 per window
  double clockSpread_ = 4.5;     // running mean of the edges' spread per character (FollowClock)
  int rejected_ = 0;             // candidates in a row that did not look like the signal
  int quietChecks_ = 0;          // carrier checks in a row that found the tones silent
  int64_t nextCarrierCheck_ = 0;
  int64_t retuneHold_ = 0;       // no spectral retune before this sample
  int64_t lastProminentAt_ = 0;  // the last time the spectrum showed a tone
};

}  // namespace velmora
