// The receive chain's entry: the mode and speed switches, the tone plan, and ProcessReceiveBlock, through
// which every block of 2048 samples at EffectiveRate passes (live capture, WAV files, the command-line
// decoder): the spectrum, then by mode the squelch step and the FSK receiver the `Receiver` setting chooses
// (the tracking receiver, or the classic demodulator and decoder), or the DTMF detector the settings choose
// (UseDtmfNormDetector). The classic demodulator runs in every FSK mode because the oscillogram shows its
// discriminator. Capture buffers of 48000 Hz input are decimated by four first (DecimateCaptureBuffer). The
// chain reads the settings and never writes them: the engine stores a normalised mode, speed or squelch
// threshold first and then calls the matching Apply. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "coding/code_tables.h"
#include "coding/rx_sink.h"
#include "core/osc_ring.h"
#include "core/ports.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/tone_plan.h"
#include "receive/dtmf_detector.h"
#include "receive/dtmf_norm_detector.h"
#include "receive/fir.h"
#include "receive/fsk_demodulator.h"
#include "receive/spectrum.h"
#include "receive/tracking_receiver.h"

namespace velmora {

class ReceiveChain {
 public:
  static constexpr int kBlockSize = 2048;

  ReceiveChain(const Settings& settings, TonePlan& plan, RunState& run, ShiftState& shift, RxSink& sink,
               OscRing& osc, MainWindowPort& window);

  // Start-up order: Initialise, ApplySpeed, ComputeToneConstants, ApplyMode. Each applies what the settings
  // hold (settings.Mode and settings.SpeedCode normalised by NormalisedMode and NormalisedSpeed).
  void Initialise();
  void ApplyMode();
  void ApplySpeed();
  void ComputeToneConstants();
  void ApplySquelch();  // the squelch level for settings.SquelchThreshold

  // One block of 2048 samples at EffectiveRate; forced = true for file blocks (always request a repaint).
  void ProcessReceiveBlock(const int16_t* samples, bool forced);
  // Decimates one capture buffer of 8192 samples at 48000 Hz into `block` (2048 samples), through the two
  // decimation stages the chain owns for the whole run.
  void DecimateCaptureBuffer(const int16_t* samples, std::array<int16_t, kBlockSize>& block);
  // Step 4 of the capture path: one capture buffer of 2048 x Decimator samples, decimated when the nominal
  // rate is 48000 Hz, then ProcessReceiveBlock with forced = false.
  void ProcessCaptureBuffer(const int16_t* samples);

  Spectrum& spectrum() { return spectrum_; }
  FskDemodulator& demodulator() { return demodulator_; }
  DtmfDetector& dtmf() { return dtmf_; }
  DtmfNormDetector& dtmfNorm() { return dtmfNorm_; }
  TrackingReceiver& tracking() { return tracking_; }
  bool ForcedRedraw() const { return forcedRedraw_; }
  // The carrier state and the measured tones and speed, for the status bar; the classic receiver measures
  // nothing (no carrier, nominal tones and speed).
  CarrierStatus Carrier() const;
  // The carrier-detect panel's text: "DCD" while the tracking receiver holds a carrier, a single space
  // otherwise and after every mode or speed change.
  const std::string& DcdText() const { return dcdText_; }

 private:
  // Codes of the classic decoder while the tracking receiver is in use: dropped.
  struct DiscardCodes : RxCodeSink {
    void PutRxCode(int) override {}
  };

  bool UsesTracking() const { return settings_.Receiver != kReceiverClassic && trackingUsable_; }
  // Gives the tracking receiver the rate, tones, speed and data bits of the settings; resets it.
  void ConfigureTracking();
  void ShowCarrier(bool present);
  // DTMF mode: both tones of the plan move to their midpoint (the display draws the DTMF markers instead).
  void CollapseTonePlan();
  void FeedDtmf(const int16_t* samples);

  const Settings& settings_;
  TonePlan& plan_;
  RunState& run_;
  ShiftState& shift_;
  RxSink& sink_;
  OscRing& osc_;
  MainWindowPort& window_;
  std::string dcdText_;
  Spectrum spectrum_;
  FskDemodulator demodulator_;
  DtmfDetector dtmf_;
  DtmfNormDetector dtmfNorm_;
  TrackingReceiver tracking_;
  DiscardCodes discard_;
  bool trackingUsable_ = true;  // false while the effective rate is outside what the tracking receiver takes
  bool carrierShown_ = false;   // what status panel 4 shows
  bool trackingFed_ = false;    // the tracking receiver had the last FSK block
  QuarterDecimator decimator_;
  std::array<int16_t, kBlockSize> decimated_{};  // the decimated capture buffer
  bool forcedRedraw_ = false;
};

}  // namespace velmora
