#include "receive/receive_chain.h"

#include <stdexcept>

#include "core/messages.h"

namespace velmora {

namespace {

// Below this many waiting blocks a repaint is requested after each spectrum; with a larger backlog processing
// catches up first.
constexpr int kRepaintBacklogLimit = 3;

double EffectiveRateOf(const Settings& settings) {
  return settings.SamplingFreq / DecimatorOf(settings);
}

}  // namespace

ReceiveChain::ReceiveChain(const Settings& settings, TonePlan& plan, RunState& run, ShiftState& shift,
                           RxSink& sink, OscRing& osc, MainWindowPort& window)
    : settings_(settings), plan_(plan), run_(run), shift_(shift), sink_(sink), osc_(osc), window_(window) {}

void ReceiveChain::Initialise() {
  const double rate = EffectiveRateOf(settings_);
  dtmf_.Initialise(rate);
  // A rate the norm detector is not built for (the settings file admits 8000..384000 Hz; sound cards run
  // within a few per cent of 11025 or 12000 Hz) leaves it unconfigured, and DTMF mode uses the classic one.
  if (DtmfNormDetector::SupportsRate(rate)) {
    dtmfNorm_.Configure(rate);
  } else {
    dtmfNorm_ = DtmfNormDetector{};
  }
  demodulator_.Initialise(rate);
  ConfigureTracking();
  spectrum_.ComputeSquelchLevel(settings_.SquelchThreshold);
}

void ReceiveChain::ConfigureTracking() {
  const double rate = EffectiveRateOf(settings_);
  const int bits = settings_.Mode == kModeAscii7 ? 7 : settings_.Mode == kModeAscii8 ? 8 : 5;
  // The tones of the plan (in DTMF mode collapsed to one, so the nominal pair stands in).
  double markHz = plan_.RxLowerInc * rate / 32768.0;
  double spaceHz = plan_.RxUpperInc * rate / 32768.0;
  if (!(spaceHz > markHz)) {
    markHz = 1400.0;
    spaceHz = 1800.0;
  }
  // A calibrated rate the tracking receiver cannot work at (an effective rate outside 4000..48000 Hz, which
  // the settings file allows) leaves the classic receiver in charge rather than stopping reception.
  try {
    tracking_.Configure(rate, markHz, spaceHz, BaudOfSpeedCode(settings_.SpeedCode), bits);
    trackingUsable_ = true;
  } catch (const std::invalid_argument&) {
    trackingUsable_ = false;
  }
}

void ReceiveChain::ApplyMode() {
  run_.DrawHold = 0;
  const int code = settings_.Mode;
  if (code == kModeAscii7 || code == kModeAscii8) {
    demodulator_.SetDataBits(code == kModeAscii7 ? 7 : 8);
  } else if (code == kModeDtmf) {
    CollapseTonePlan();
  } else {
    demodulator_.SetDataBits(5);
  }
  tracking_.SetDataBits(code == kModeAscii7 ? 7 : code == kModeAscii8 ? 8 : 5);
  if (code != kModeDtmf) {
    // Restoring the two-tone plan is a full recomputation from the current rates.
    ComputeToneConstants();
    ApplySpeed();
  }
  dcdText_ = " ";
  carrierShown_ = false;
  run_.SpectrumGeometryDirty = true;
}

void ReceiveChain::CollapseTonePlan() {
  const int rxMid = HalfTowardZero(plan_.RxLowerInc + plan_.RxUpperInc);
  plan_.RxLowerInc = plan_.RxUpperInc = rxMid;
  plan_.LowerBin = plan_.UpperBin = (rxMid + 8) / 16;
  const int txMid = HalfTowardZero(plan_.TxLowerInc + plan_.TxUpperInc);
  plan_.TxLowerInc = plan_.TxUpperInc = txMid;
}

void ReceiveChain::ApplySpeed() {
  run_.DrawHold = 0;
  const int code = NormalisedSpeed(settings_.SpeedCode);
  demodulator_.SetSpeed(code, EffectiveRateOf(settings_));
  ConfigureTracking();
  plan_.TxBitLength1000 = TxBitLength1000For(code, settings_.TxSamplingFreq);
  dcdText_ = " ";  // the demodulator's reset forgets any carrier it had
  carrierShown_ = false;
}

void ReceiveChain::ComputeToneConstants() {
  velmora::ComputeToneConstants(settings_, plan_);
  demodulator_.SetTones(plan_.RxLowerInc, plan_.RxUpperInc);
  ConfigureTracking();
}

void ReceiveChain::ApplySquelch() {
  spectrum_.ComputeSquelchLevel(settings_.SquelchThreshold);
}

void ReceiveChain::ProcessReceiveBlock(const int16_t* samples, bool forced) {
  forcedRedraw_ = forced;
  spectrum_.SpectrumStep(samples);
  if (run_.BlocksWaiting.load() < kRepaintBacklogLimit || forcedRedraw_)
    window_.PostMessage(WM_VIEWS_REPAINT);
  switch (settings_.Mode) {
    case kModeBaudot:
    case kModeAscii7:
    case kModeAscii8:
      spectrum_.SquelchStep(settings_, plan_, shift_);
      demodulator_.SetSquelch(settings_.IsSquelch, spectrum_.SquelchLevel());
      // A tracking receiver that missed blocks (the setting chose the classic one for a while) starts afresh
      // rather than join its old samples to the new ones.
      if (UsesTracking() && !trackingFed_) ConfigureTracking();
      trackingFed_ = UsesTracking();
      if (!trackingFed_) {
        for (int i = 0; i < kBlockSize; ++i) demodulator_.ProcessSample(samples[i], sink_, osc_);
        ShowCarrier(false);
        break;
      }
      for (int i = 0; i < kBlockSize; ++i) demodulator_.ProcessSample(samples[i], discard_, osc_);
      tracking_.SetSquelch(settings_.IsSquelch, spectrum_.SquelchLevel());
      for (int i = 0; i < kBlockSize; ++i) tracking_.ProcessSample(samples[i], sink_);
      ShowCarrier(tracking_.Status().present);
      break;
    case kModeDtmf:
      trackingFed_ = false;
      FeedDtmf(samples);
      break;
    default:
      break;
  }
}

void ReceiveChain::FeedDtmf(const int16_t* samples) {
  if (settings_.UseDtmfNormDetector && dtmfNorm_.Configured()) {
    dtmfNorm_.SetSquelch(settings_.IsSquelch, spectrum_.SquelchLevel());
    for (int i = 0; i < kBlockSize; ++i) dtmfNorm_.ProcessSample(samples[i], sink_, osc_);
    return;
  }
  const DtmfContext context{sink_, osc_, spectrum_, settings_.IsSquelch, spectrum_.SquelchLevel()};
  for (int i = 0; i < kBlockSize; ++i) dtmf_.ProcessSample(samples[i], context);
}

CarrierStatus ReceiveChain::Carrier() const {
  if (UsesTracking()) return tracking_.Status();
  const double rate = EffectiveRateOf(settings_);
  CarrierStatus status;
  status.markHz = plan_.RxLowerInc * rate / 32768.0;
  status.spaceHz = plan_.RxUpperInc * rate / 32768.0;
  status.baud = BaudOfSpeedCode(settings_.SpeedCode);
  return status;
}

// The one place where the carrier reaches status panel 4; mode and speed changes blank it.
void ReceiveChain::ShowCarrier(bool present) {
  if (present == carrierShown_) return;
  carrierShown_ = present;
  dcdText_ = present ? "DCD" : " ";
}

void ReceiveChain::DecimateCaptureBuffer(const int16_t* samples, std::array<int16_t, kBlockSize>& block) {
  for (int k = 0; k < kBlockSize; ++k) {
    const int16_t* x = samples + 4 * k;
    block[k] = decimator_.Quarter(x[0], x[1], x[2], x[3]);
  }
}

void ReceiveChain::ProcessCaptureBuffer(const int16_t* samples) {
  if (settings_.Decimator == 4) {
    DecimateCaptureBuffer(samples, decimated_);
    ProcessReceiveBlock(decimated_.data(), false);
  } else {
    ProcessReceiveBlock(samples, false);
  }
}

}  // namespace velmora
