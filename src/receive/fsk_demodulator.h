// The FSK demodulator and character decoder. Each sample at EffectiveRate is mixed down with two quadrature
// oscillators (mark 1400 Hz, space 1800 Hz), low-pass filtered by a decimating FIR chain whose final stage is
// chosen by the baud rate, turned into a discriminator value (upper-tone amplitude minus lower-tone
// amplitude), resampled to 22 values per bit into a 512-entry history, and searched for start and stop bits
// 13 bit periods back. Decoded codes go to an RxCodeSink; one oscillogram value per 61 samples goes to the
// OscRing. One instance for the whole run; main thread only; no allocation per sample.
#pragma once

#include <array>
#include <cstdint>

#include "coding/rx_sink.h"
#include "core/osc_ring.h"
#include "receive/fir.h"

namespace velmora {

class FskDemodulator {
 public:
  static constexpr int kHistorySize = 512;
  static constexpr int kSlotsPerBit = 22;

  // Disabled, 5 data bits.
  FskDemodulator();

  // Disable; SetSpeed(45); zero the oscillogram counter; enable.
  void Initialise(double effectiveRate);
  // Speed code 45 (45.45 baud), 48 (47.6 baud), 50, or any integer n meaning n baud. Chooses the filter path
  // and final table, resets filters, phases and the decoder (history 0.01, searching).
  void SetSpeed(int code, double effectiveRate);
  void SetTones(int lowerInc, int upperInc);  // the phase accumulators keep running
  void SetDataBits(int n);                    // 5, 7 or 8
  int DataBits() const { return dataBits_; }
  // The squelch gate of the decoder: a candidate whose weaker framing evidence q has q * 6 * 2^-30 <= level
  // is dropped while the squelch is on.
  void SetSquelch(bool isSquelch, double squelchLevel);

  void ProcessSample(int16_t x, RxCodeSink& codes, OscRing& osc);
  // The decoder's entry: one mark-positive discriminator value per slot (22 per bit). ProcessSample calls it;
  // tools and tests may drive the decoder with it directly.
  void PushSlot(double v, RxCodeSink& codes);

  // Introspection for tests and tools.
  int PathCode() const { return pathCode_; }
  int FinalTableTaps() const;
  double SamplesPerSlot() const { return samplesPerSlot_; }
  double Discriminator() const { return d_; }                    // upper minus lower amplitude
  double NewestSlot() const { return history_[historyIndex_]; }  // the latest history value, mark positive
  bool Enabled() const { return enabled_; }

 private:
  // The four channels (lower-sine, upper-sine, lower-cosine, upper-cosine) pass each stage together: stage A
  // the path table at every second call, stage B table B at every second call, stage C table C at every third
  // call, stage D the final table at every call.
  enum { kLowerSin, kUpperSin, kLowerCos, kUpperCos, kChannels };

  bool PathStep(double x);
  void Search(RxCodeSink& codes);
  int ReadCode(int p) const;
  // The history entry at a position taken modulo its length.
  float HistoryAt(int position) const { return history_[position & (kHistorySize - 1)]; }

  int phaseLower_ = 0;
  int phaseUpper_ = 0;
  int lowerInc_ = 4161;
  int upperInc_ = 5350;
  int pathCode_ = 0;
  int c1_ = 0, c2_ = 0, c3_ = 0;
  const int16_t* sine_;  // the shared sine table, looked up once
  QuadFir stageA_;
  QuadFir stageB_;
  QuadFir stageC_;
  QuadFir stageD_;
  QuadFir::Quad outputs_{};
  bool enabled_ = false;
  int oscCounter_ = 0;

  int historyIndex_ = 0;
  int skipState_ = 0;
  int skipCount_ = 0;
  int dataBits_ = 5;
  bool isSquelch_ = true;
  double squelchLevel_ = 0.0014172;

  int speedCode_ = 45;
  double samplesPerBit_ = 0.0;
  double samplesPerSlot_ = 0.0;
  double slotAccumulator_ = 0.0;
  double d_ = 0.0;
  std::array<float, kHistorySize> history_{};
};

}  // namespace velmora
