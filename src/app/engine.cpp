#include "app/engine.h"

#include <cstdio>

#include "core/messages.h"

namespace velmora {

namespace {
constexpr int kIgnoredMessage1 = 0x8194;  // accepted from other programs, no action
constexpr int kIgnoredMessage2 = 0x8197;
}  // namespace

Engine::Engine(const EnginePorts& ports, const Settings& settings)
    : settings_(settings),
      clock_(ports.clock),
      rxPane_(ports.rxPane),
      sentPane_(ports.sentPane),
      sink_(settings_, shift_, ports.rxPane, rxOutputs_),
      receive_(settings_, plan_, run_, shift_, sink_, osc_, ports.window, ports.status),
      transmitter_(TransmitterPorts{settings_, plan_, run_, shift_, ports.window, ports.messages, ports.clock,
                                    ports.inputPane, ports.sentPane, ports.output, ports.controls}),
      macros_(DefaultMacros()) {
  transmitter_.SetMacroActions(*this);
  transmitter_.SetRxCharSink(sink_);
}

std::array<std::string, Engine::kMacroCount> Engine::DefaultMacros() {
  std::array<std::string, kMacroCount> macros;
  macros[0] = "~[cl]`[rx]";
  char text[32];
  for (int i = 1; i <= 12; ++i) {
    std::snprintf(text, sizeof text, "Macro for F%d", i);
    macros[i] = text;
    std::snprintf(text, sizeof text, "Macro for Ctrl-F%d", i);
    macros[12 + i] = text;
    std::snprintf(text, sizeof text, "Macro for Alt-F%d", i);
    macros[24 + i] = text;
  }
  return macros;
}

void Engine::Start() {
  receive_.Initialise();
  receive_.ApplySpeed(settings_.SpeedCode);
  receive_.ComputeToneConstants();
  receive_.ApplyMode(settings_.Mode);
}

bool Engine::HandleMessage(int message) {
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
      viewHooks_->OnInputBlock();
      return true;
    case WM_VIEWS_REPAINT:
      viewHooks_->PaintSpectrum();
      return true;
    case kIgnoredMessage1:
    case kIgnoredMessage2:
      return true;
    default:
      return false;
  }
}

void Engine::Timer1Tick() {
  if (run_.TypingHold > 0) --run_.TypingHold;  // 1
  if (tickRunning_) return;                    // 2: a tick nested in a dialog's message loop is dropped
  tickRunning_ = true;
  viewHooks_->TickDrawHold();     // 3
  viewHooks_->TickOscillogram();  // 4
  viewHooks_->TickFreeBuffers();  // 5
  if (transmitter_.State() != TxState::Off && transmitter_.BlocksInDevice() < Transmitter::kBlockCount) {
    transmitter_.TxWriter();  // 6
  }
  if (run_.BlocksWaiting.load() != 0) viewHooks_->OnInputBlock();  // 7
  transmitter_.TxPump();                                           // 8
  transmitter_.SentEcho();
  tickRunning_ = false;  // 9
}

void Engine::ClearRxPane() {
  rxPane_.Clear();
  sink_.ClearOverflowText();
}

std::string Engine::EditFieldText(int field) {
  return field >= 0 && field < kEditFieldCount ? editFields_[field] : std::string();
}

std::string Engine::MacroText(int number) {
  return number >= 0 && number < kMacroCount ? macros_[number] : std::string();
}

}  // namespace velmora
