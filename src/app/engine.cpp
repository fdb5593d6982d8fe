/*
 * Builds the engine's parts in member order, handing each the shared settings_, plan_, run_ and
 * shift_ it needs, then links the sink's outputs and the transmitter's collaborators in the
 * constructor body. Activate runs once: it normalises mode and speed before the receive chain is
 * set up, then opens the exchange and the sound devices inside a DevicesOpeningScope.
 * HandleMessage and Timer1Tick both deliver queued reports first, then advance the transmitter,
 * capture, file decoding and exchange by one step; Status reads the outcome for the window.
 * ApplySettings restarts only what differs from the current settings, in a fixed order: devices,
 * rates and tone plan, duplex, options, exchange. Shutdown is split into BeginShutdown, which acts
 * only once, and repeated ShutdownStep calls that end when the exchange threads stop or the round
 * limit passes.
 */
#include "app/engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/charset.h"
#include "core/messages.h"

namespace velmora {

namespace {
constexpr int kIgnoredMessage1 = 0x8194;  // accepted from other programs, no action
constexpr int kIgnoredMessage2 = 0x8197;
// Below this many waiting blocks the views are repainted; with a larger backlog processing catches up first.
constexpr int kRepaintBacklogLimit = 3;
// Rates closer than this are the same rate (the setup dialog shows two decimals).
constexpr double kRateTolerance = 0.0001;

}  // namespace

// Members are built in declaration order, so shift_, receivedText_ and the sink exist before
// receive_ takes them; the lambdas handed to capture_ and fileDecoding_ reach receive_ only when
// those parts call them.
Engine::Engine(const EnginePorts& ports, const Settings& settings, ExchangeOptions exchangeOptions)
    : events_(ports.events),
      clock_(ports.clock),
      settings_(settings),
      reports_(&ports.events),
      soundFaults_(reports_),
      audioInput_(ports.audioInput, soundFaults_),
      audioOutput_(ports.audioOutput, soundFaults_),
      receivedEvents_(ports.events, TextPaneId::Received),
      sentEvents_(ports.events, TextPaneId::Sent),
      sink_(settings_, shift_, receivedText_),
      receive_(settings_, plan_, run_, shift_, sink_, osc_, ports.window),
      capture_(settings_, run_, audioInput_, ports.window, soundFaults_.Reports(SoundFaults::kInput),
               [this](const int16_t* samples) { receive_.ProcessCaptureBuffer(samples); }),
      fileDecoding_(settings_, run_, ports.clock, ports.window, reports_,
                    [this](const int16_t* block) { receive_.ProcessReceiveBlock(block, true); }),
      captureFile_(reports_),
      transmitter_(TransmitterPorts{settings_, plan_, run_, shift_, ports.window,
                                    soundFaults_.Reports(SoundFaults::kOutput), ports.input, sentText_,
                                    audioOutput_}),
      exchange_(settings_, run_, ports.window, reports_, *this, std::move(exchangeOptions)) {
  receivedText_.SetListener(&receivedEvents_);
  sentText_.SetListener(&sentEvents_);
  // Every character the sink takes is offered to these three outputs: the exchange library, the
  // exchange port and the capture file.
  sink_.AddOutput(exchange_.LibraryOutput());
  sink_.AddOutput(exchange_.PortOutput());
  sink_.AddOutput(captureFile_);
  // The engine serves as the transmitter's macro actions and, through its private base, as its
  // host for opening and closing the input.
  transmitter_.SetMacroActions(*this);
  transmitter_.SetRxCharSink(sink_);
  transmitter_.SetExchangeInputs(exchange_);
  transmitter_.SetHost(*this);
}

Engine::~Engine() {
  // The flag is set first so that Timer1Tick, which returns early on ClosingFlag, does no work
  // while the parts below are torn down.
  run_.ClosingFlag = true;
  exchange_.Shutdown();
  capture_.Close();
  transmitter_.CloseTxAudio();
}

// ---- Start-up ----

void Engine::Start() {
  // Initialise and ApplyModeAndSpeed then work only from the normalised mode and speed codes.
  settings_.Mode = NormalisedMode(settings_.Mode);
  settings_.SpeedCode = NormalisedSpeed(settings_.SpeedCode);
  receive_.Initialise();
  ApplyModeAndSpeed();
}

void Engine::ApplyModeAndSpeed() {
  receive_.ApplySpeed();
  // Tone constants are computed after the speed is applied and before the mode, so ApplyMode sees
  // both.
  receive_.ComputeToneConstants();
  receive_.ApplyMode();
}

void Engine::Activate() {
  // ClosingFlag also stops a late activation from opening devices once shutdown has begun.
  if (activated_ || run_.ClosingFlag) return;
  activated_ = true;
  Start();
  // Port number 0 leaves the exchange port unset.
  if (settings_.ExchangePortNumber != 0) exchange_.SetExchangePort(settings_.ExchangePortNumber);
  exchange_.Start();
  DevicesOpeningScope opening(run_);
  OpenAudioInput();
  // Without duplex, the output stays closed here.
  if (settings_.UseDuplex) transmitter_.OpenTxAudio();
}

void Engine::OpenAudioInput() {
  // An input that is already open keeps its spectrum peaks.
  if (capture_.IsOpen()) return;
  receive_.spectrum().ClearPeaks();
  capture_.Open();
}

// ---- Messages and the timer ----

bool Engine::HandleMessage(int message) {
  reports_.Deliver();
  switch (message) {
    case WM_SENT_ECHO:
      transmitter_.SentEcho();
      return true;
    case WM_TX_PUMP:
      transmitter_.TxPump();
      return true;
    case WM_TX_OFF:
      transmitter_.TxOff();
      return true;
    case WM_TX_ON:
      transmitter_.TxOn();
      return true;
    case WM_WAVEOUT_DONE:
      transmitter_.TxWriter();
      return true;
    case WM_WAVEIN_DATA:
      capture_.OnInputBlock();
      fileDecoding_.Advance();
      return true;
    case WM_VIEWS_REPAINT:
      // With a backlog of 2 blocks the views repaint; at 3 or more they wait unless a redraw is
      // forced.
      if (run_.BlocksWaiting.load() < kRepaintBacklogLimit || receive_.ForcedRedraw())
        events_.SpectrumReady();
      return true;
    // These return true so the caller treats them as handled even though nothing happens.
    case kIgnoredMessage1:
    case kIgnoredMessage2:
      return true;
    default:
      return false;
  }
}

void Engine::Timer1Tick() {
  // The typing hold counts down even on ticks whose remaining work is skipped.
  if (run_.TypingHold > 0) --run_.TypingHold;    // 1
  // Guards against re-entry: tickRunning_ stays set until the tick's end.
  if (tickRunning_ || run_.ClosingFlag) return;  // 2; closing stops the timer's work
  tickRunning_ = true;
  reports_.Deliver();
  if (run_.DrawHold > 0) {  // 3
    --run_.DrawHold;
    // An inactive window drops any hold at once.
    if (!windowActive_) run_.DrawHold = 0;
  }
  // File decoding lets the oscillogram through whatever the backlog.
  oscillogramDue_ = osc_.OscNewData && run_.DrawHold == 0 &&  // 4
                    (run_.BlocksWaiting.load() < kRepaintBacklogLimit || run_.FileDecoding);
  TickFreeBuffers();  // 5
  transmitter_.HandleOutputLoss();
  // The writer refills the device while it holds fewer than kBlockCount blocks.
  if (transmitter_.State() != TxState::Off && transmitter_.BlocksInDevice() < Transmitter::kBlockCount) {
    transmitter_.TxWriter();  // 6
  }
  // The input may stay open with duplex, and otherwise only while nothing is being sent.
  capture_.Tick(settings_.UseDuplex || transmitter_.State() == TxState::Off);
  FollowInputWithIdleOutput();
  // A waiting backlog is processed here even if no input message arrives.
  if (run_.BlocksWaiting.load() != 0) capture_.OnInputBlock();  // 7
  fileDecoding_.Advance();
  exchange_.Tick(clock_.TickMs());
  transmitter_.TxPump();  // 8
  transmitter_.SentEcho();
  tickRunning_ = false;  // 9
}

// With UseDuplex the output stays open between transmissions, but an idle output plays nothing and may not
// notice that the sound server or card went away; while it stays open the sound layer does not look for the
// devices again, so the input could not come back either. A lost input is taken as news for both: the idle
// output is closed with it and opened again once the input is back.
void Engine::FollowInputWithIdleOutput() {
  if (!settings_.UseDuplex || transmitter_.State() != TxState::Off) return;
  if (capture_.Lost()) {
    // If the output is already closed there is nothing to pair with the input.
    if (!transmitter_.OutputOpen()) return;
    DevicesOpeningScope opening(run_);
    transmitter_.CloseTxAudio();
    outputClosedWithInput_ = true;
  } else if (outputClosedWithInput_ && capture_.IsOpen()) {
    // Clearing the flag before the open means a failed open is not repeated on every tick.
    outputClosedWithInput_ = false;  // tried once: otherwise the next transmission opens it
    DevicesOpeningScope opening(run_);
    if (!transmitter_.OutputOpen()) transmitter_.OpenTxAudio();
  }
}

void Engine::TickFreeBuffers() {
  const int n = run_.BuffersQueued.load();
  // A rise by exactly one is not shown.
  if (n < shownFreeBuffers_ || n > shownFreeBuffers_ + 1) {
    shownFreeBuffers_ = n;
    freeBuffersText_ = "FrB: " + std::to_string(n);
  }
}

EngineStatus Engine::Status() const {
  EngineStatus s;
  const Mode mode = ModeOf(settings_.Mode);
  switch (mode) {
    case Mode::Ascii7:
      s.modeText = "ASCII-7";
      break;
    case Mode::Ascii8:
      s.modeText = "ASCII-8";
      break;
    case Mode::Dtmf:
      s.modeText = "DTMF";
      break;
    case Mode::Baudot:
      s.modeText = "Baudot";
      break;
  }
  if (mode != Mode::Dtmf) {
    const Speed speed = SpeedOf(settings_.SpeedCode);
    // Baud48 reads "47.6 Baud", Baud50 "50 Baud", and every other code "45.45 Baud".
    s.speedText = speed == Speed::Baud48 ? "47.6 Baud" : speed == Speed::Baud50 ? "50 Baud" : "45.45 Baud";
  }
  s.captureText = captureFile_.IsOpen() ? "Capt" : "";
  s.unshiftText = settings_.UnshiftOnSpace ? "UoS" : " ";
  s.dcdText = receive_.DcdText();
  s.freeBuffersText = freeBuffersText_;
  s.txButtonDown = transmitter_.TxButtonDown();
  s.modeMenuEnabled = transmitter_.ModeMenuEnabled();
  s.speedMenuEnabled = mode != Mode::Dtmf;
  s.dialButtonEnabled = transmitter_.DialButtonEnabled();
  s.decodeFromFileEnabled = !run_.FileDecoding;
  s.openCaptureEnabled = !captureFile_.IsOpen();
  s.closeCaptureEnabled = captureFile_.IsOpen();
  s.drawHold = run_.DrawHold;
  s.oscillogramDue = oscillogramDue_;
  if (mode != Mode::Dtmf) {
    const CarrierStatus carrier = receive_.Carrier();
    // Without a carrier, s.carrier keeps its default value.
    if (carrier.present)
      s.carrier = CarrierValues{carrier.markHz, carrier.spaceHz, carrier.toneOffsetHz, carrier.baud};
  }
  return s;
}

// ---- Settings ----

bool Engine::SetMode(Mode mode) {
  // The settings stay unchanged while a transmission is on.
  if (transmitter_.State() != TxState::Off) return false;
  settings_.Mode = static_cast<int>(mode);
  receive_.ApplyMode();
  return true;
}

void Engine::SetSpeed(Speed speed) {
  settings_.SpeedCode = static_cast<int>(speed);
  receive_.ApplySpeed();
}

void Engine::SetSquelch(bool on, int threshold) {
  settings_.IsSquelch = on;
  // A threshold of 0 becomes 1; 150 becomes 99.
  settings_.SquelchThreshold = std::clamp(threshold, 1, 99);
  receive_.ApplySquelch();
}

void Engine::SetUnshiftOnSpace(bool on) {
  settings_.UnshiftOnSpace = on;
}

void Engine::ApplySettings(const Settings& wanted) {
  // 1. Devices and nominal rate.
  const bool nominalChanged = DecimatorOf(wanted) != DecimatorOf(settings_);
  // New card numbers also reopen both devices, even at the same nominal rate.
  if (nominalChanged || wanted.SoundCardNumber != settings_.SoundCardNumber ||
      wanted.OutSoundCardNumber != settings_.OutSoundCardNumber) {
    ReopenAudioDevices(wanted);
  }
  // 2. Rates, and with them (or a changed mode or speed) the tone plan, once.
  settings_.SamplingFreq11 = wanted.SamplingFreq11;
  settings_.TxSamplingFreq11 = wanted.TxSamplingFreq11;
  settings_.SamplingFreq48 = wanted.SamplingFreq48;
  settings_.TxSamplingFreq48 = wanted.TxSamplingFreq48;
  // 11025.0 against 11025.00005 counts as unchanged, while 11025.01 counts as changed.
  const bool ratesChanged = nominalChanged ||
                            std::fabs(wanted.SamplingFreq - settings_.SamplingFreq) > kRateTolerance ||
                            std::fabs(wanted.TxSamplingFreq - settings_.TxSamplingFreq) > kRateTolerance;
  const bool transmitting = transmitter_.State() != TxState::Off;
  // During a transmission the current mode is kept, and only speed and rates may change.
  const int mode =
      transmitting ? settings_.Mode : NormalisedMode(wanted.Mode);  // no mode change while sending
  const int speed = NormalisedSpeed(wanted.SpeedCode);
  if (ratesChanged) {
    settings_.SamplingFreq = wanted.SamplingFreq;
    settings_.TxSamplingFreq = wanted.TxSamplingFreq;
    (DecimatorOf(settings_) == 4 ? settings_.SamplingFreq48 : settings_.SamplingFreq11) = wanted.SamplingFreq;
    (DecimatorOf(settings_) == 4 ? settings_.TxSamplingFreq48 : settings_.TxSamplingFreq11) =
        wanted.TxSamplingFreq;
  }
  if (ratesChanged || mode != settings_.Mode || speed != settings_.SpeedCode) {
    settings_.Mode = mode;
    settings_.SpeedCode = speed;
    // Only a rate change re-initialises the receive chain; a change of mode or speed alone just
    // reapplies them.
    if (ratesChanged) receive_.Initialise();
    ApplyModeAndSpeed();
  }
  // 3. Duplex: switching it off closes the device the current direction does not use.
  if (wanted.UseDuplex != settings_.UseDuplex) {
    settings_.UseDuplex = wanted.UseDuplex;
    // Switching duplex on opens nothing here; switching it off closes the input during a
    // transmission and the output otherwise.
    if (!settings_.UseDuplex) {
      DevicesOpeningScope opening(run_);
      if (transmitting) {
        capture_.Close();
      } else {
        transmitter_.CloseTxAudio();
      }
    }
  }
  // 4, 7. Text and view options.
  settings_.WordMode = wanted.WordMode;
  settings_.TtyAlphabet = wanted.TtyAlphabet;
  settings_.UnshiftOnSpace = wanted.UnshiftOnSpace;
  settings_.UnshiftOnSilence = wanted.UnshiftOnSilence;
  settings_.NilAsBackspace = wanted.NilAsBackspace;
  settings_.BackspaceHandling = wanted.BackspaceHandling;
  settings_.ShowSentInRx = wanted.ShowSentInRx;
  // The receivers the settings choose are looked at with every block.
  settings_.Receiver = wanted.Receiver;
  settings_.UseDtmfNormDetector = wanted.UseDtmfNormDetector;
  settings_.SentColor = wanted.SentColor;
  settings_.ReservedText = wanted.ReservedText;
  settings_.CopyTransferredData = wanted.CopyTransferredData;
  // SetSquelch clamps the threshold and reapplies the squelch only when something changed.
  if (wanted.IsSquelch != settings_.IsSquelch || wanted.SquelchThreshold != settings_.SquelchThreshold) {
    SetSquelch(wanted.IsSquelch, wanted.SquelchThreshold);
  }
  // 10. Exchange port.
  if (wanted.ExchangePortNumber != settings_.ExchangePortNumber ||
      wanted.ExchangeSpeed != settings_.ExchangeSpeed) {
    settings_.ExchangeSpeed = wanted.ExchangeSpeed;
    // A changed speed alone also resets the port, with the new speed already in settings_.
    exchange_.SetExchangePort(wanted.ExchangePortNumber);
  }
  // 11. Exchange library channel: initialised by the timer once its pause is over.
  if (wanted.ExCanal != settings_.ExCanal) exchange_.SetChannel(wanted.ExCanal, clock_.TickMs());
}

void Engine::ReopenAudioDevices(const Settings& wanted) {
  DevicesOpeningScope opening(run_);
  soundFaults_.Rearm();  // the user chose these devices: how they fare is news
  // The transmit state is read before either device is closed.
  const bool transmitting = transmitter_.State() != TxState::Off;
  transmitter_.CloseTxAudio();
  capture_.Close();
  // The new decimator and card numbers are in settings_ before anything is reopened.
  settings_.Decimator = DecimatorOf(wanted);
  settings_.SoundCardNumber = wanted.SoundCardNumber;
  settings_.OutSoundCardNumber = wanted.OutSoundCardNumber;
  // During a simplex transmission the input stays closed.
  if (wanted.UseDuplex || !transmitting) OpenAudioInput();
  // A transmission goes on, on the new device.
  if (wanted.UseDuplex || transmitting) transmitter_.OpenTxAudio();
}

// ---- Commands ----

std::string Engine::ToCodePage(std::string_view utf8) const {
  return Utf8ToCodePage(utf8, CodePageForAlphabet(settings_.TtyAlphabet));
}

void Engine::Dial(std::string_view numberUtf8) {
  transmitter_.Dial(ToCodePage(numberUtf8));
}

void Engine::SendText(std::string_view utf8) {
  transmitter_.InsertText(ToCodePage(utf8));
}

void Engine::ClearBuffer() {
  ClearRxPane();
  run_.DrawHold = 0;
}

bool Engine::OpenCaptureFile(const std::string& path) {
  return captureFile_.Open(path);
}

void Engine::CloseCaptureFile() {
  run_.DrawHold = 0;
  captureFile_.Close(true);
}

bool Engine::DecodeFromFile(const std::string& path) {
  run_.DrawHold = 0;
  // DrawHold is cleared even when the dialog was cancelled.
  if (path.empty()) return false;  // the dialog was cancelled
  return fileDecoding_.Start(path);
}

std::string Engine::EditFieldText(int field) {
  // A field outside 0..3 gives an empty string.
  return field >= 0 && field < kEditFieldCount ? ToCodePage(editFields_[field]) : std::string();
}

std::string Engine::MacroText(int number) {
  // A macro number outside 0..36 gives an empty string.
  return number >= 0 && number < kMacroCount ? ToCodePage(macroStore_.Macros[number]) : std::string();
}

// ---- Shutdown ----

void Engine::BeginShutdown() {
  // shutdownRounds_ is -1 until the first call, so every later call returns here.
  if (shutdownRounds_ >= 0) return;
  shutdownRounds_ = 0;
  run_.ClosingFlag = true;
  // Clearing this flag stops further library traffic before the exchange is asked to stop.
  run_.ExchangeLibReady = false;
  exchange_.BeginShutdown();
  fileDecoding_.Stop();
  capture_.Close();
  transmitter_.CloseTxAudio();
  captureFile_.Close(false);
}

bool Engine::ShutdownStep() {
  // Makes ShutdownStep work even without an earlier BeginShutdown; later calls return at once.
  BeginShutdown();
  // Once closed, further steps return true without delivering reports or counting rounds.
  if (closed_) return true;
  reports_.Deliver();
  ++shutdownRounds_;
  // If the threads never acknowledge, the 350th call finishes the shutdown anyway.
  if (exchange_.ThreadsStopped() || shutdownRounds_ >= kShutdownRounds) {
    exchange_.FinishShutdown();
    reports_.Deliver();
    closed_ = true;
  }
  return closed_;
}

}  // namespace velmora
