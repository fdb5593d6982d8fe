// The engine aggregate: one object that owns every process-wide value (settings, tone plan, run state, shift
// state, oscillogram ring), the received-character sink, the receive chain, the transmitter, the 37 macro
// texts and the four edit fields, and wires them to the outside interfaces it is given. The window (or the
// command-line tool, or a test driver) posts the private messages to HandleMessage, calls Timer1Tick every
// 100 ms and routes its commands to the members. The exchange plugs in through SetRxOutputs and
// SetExchangeInputs; the capture device and the views through SetCaptureControl and SetViewHooks. Main thread
// only, except that the output device reaches the transmitter from its own thread.
#pragma once

#include <array>
#include <string>

#include "coding/code_tables.h"
#include "coding/rx_sink.h"
#include "core/osc_ring.h"
#include "core/ports.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/text_pane.h"
#include "core/tone_plan.h"
#include "receive/receive_chain.h"
#include "transmit/audio_output.h"
#include "transmit/exchange_inputs.h"
#include "transmit/macros.h"
#include "transmit/transmitter.h"

namespace velmora {

// The outside world the engine is built on; every reference must outlive the engine.
struct EnginePorts {
  MainWindowPort& window;
  MessageBoxPort& messages;
  StatusPort& status;
  ClockPort& clock;
  TextPane& rxPane;     // `RxMemo`
  TextPane& sentPane;   // `Sent`
  TextPane& inputPane;  // `Input`
  AudioOutput& output;
  TransmitControls& controls;
};

// The timer's and the messages' duties that belong to the receive side and the views. Defaults do nothing.
class ViewHooks {
 public:
  virtual ~ViewHooks() = default;
  virtual void TickDrawHold() {}     // tick step 3: count DrawHold down (zero when the window is not active)
  virtual void TickOscillogram() {}  // tick step 4: repaint when OscNewData is set and few blocks wait
  virtual void TickFreeBuffers() {}  // tick step 5: the "FrB: " status panel
  virtual void OnInputBlock() {}     // tick step 7 and WM_WAVEIN_DATA: the capture path
  virtual void PaintSpectrum() {}    // WM_VIEWS_REPAINT
};

class Engine : public MacroActions {
 public:
  static constexpr int kMacroCount = 37;
  static constexpr int kEditFieldCount = 4;  // Call, RST, Name, Other

  explicit Engine(const EnginePorts& ports, const Settings& settings = Settings{});
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Start-up, after the settings are in place: Initialise, ApplySpeed, ComputeToneConstants, ApplyMode.
  void Start();

  // One private message (core/messages.h). Returns false for a number that is not the engine's.
  bool HandleMessage(int message);
  // The 100 ms timer.
  void Timer1Tick();

  // Hooks. The engine keeps references; each must outlive it or be replaced first.
  void SetRxOutputs(RxOutputs& outputs) { rxOutputs_.target = &outputs; }
  void SetExchangeInputs(ExchangeInputs& inputs) { transmitter_.SetExchangeInputs(inputs); }
  void SetCaptureControl(CaptureControl& capture) { transmitter_.SetCaptureControl(capture); }
  void SetViewHooks(ViewHooks& hooks) { viewHooks_ = &hooks; }

  Settings& settings() { return settings_; }
  TonePlan& plan() { return plan_; }
  RunState& run() { return run_; }
  ShiftState& shift() { return shift_; }
  OscRing& osc() { return osc_; }
  RxSink& sink() { return sink_; }
  ReceiveChain& receive() { return receive_; }
  Transmitter& transmitter() { return transmitter_; }

  // Macro texts 0..36 (0 Esc, 1..12 F-keys, 13..24 Ctrl, 25..36 Alt) and the edit fields with their clear
  // values.
  std::array<std::string, kMacroCount>& Macros() { return macros_; }
  std::array<std::string, kEditFieldCount>& EditFields() { return editFields_; }
  std::array<std::string, kEditFieldCount>& EditFieldClearValues() { return editFieldClearValues_; }

  // MacroActions, on the main thread.
  void ClearTxBuffer() override { transmitter_.ClearTxBuffer(); }
  void ClearRxPane() override;
  void ClearSentPane() override { sentPane_.Clear(); }
  void ClearEditFields() override { editFields_ = editFieldClearValues_; }
  std::string EditFieldText(int field) override;
  std::string MacroText(int number) override;
  void RequestEnd() override { transmitter_.RequestEnd(); }
  void RequestStart() override { transmitter_.RequestStart(); }
  ClockPort& Clock() override { return clock_; }

 private:
  // Forwards to whatever the exchange plugs in later; nothing until then.
  struct ForwardingRxOutputs : RxOutputs {
    RxOutputs* target = nullptr;
    void PutToExchangeLibrary(uint8_t byte) override {
      if (target != nullptr) target->PutToExchangeLibrary(byte);
    }
    void PutToExchangePort(uint8_t byte) override {
      if (target != nullptr) target->PutToExchangePort(byte);
    }
    void CaptureChar(uint8_t byte) override {
      if (target != nullptr) target->CaptureChar(byte);
    }
  };

  static std::array<std::string, kMacroCount> DefaultMacros();

  Settings settings_;
  TonePlan plan_;
  RunState run_;
  ShiftState shift_;
  OscRing osc_;
  ClockPort& clock_;
  TextPane& rxPane_;
  TextPane& sentPane_;
  ForwardingRxOutputs rxOutputs_;
  RxSink sink_;
  ReceiveChain receive_;
  Transmitter transmitter_;
  ViewHooks noViewHooks_;
  ViewHooks* viewHooks_ = &noViewHooks_;
  std::array<std::string, kMacroCount> macros_;
  std::array<std::string, kEditFieldCount> editFields_;
  std::array<std::string, kEditFieldCount> editFieldClearValues_;
  bool tickRunning_ = false;
};

}  // namespace velmora
