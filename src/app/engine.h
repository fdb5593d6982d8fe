// The engine: one facade that owns every process-wide value (settings, tone plan, run state, shift state,
// oscillogram ring), the received and sent text, the received-character sink with its outputs (exchange
// library, exchange port, capture file), the receive chain, the capture path, WAV file decoding, the
// transmitter, the exchange, the macros and the edit fields. Every call runs to completion: none waits,
// sleeps or runs a message loop; a long operation (a dial during a transmission, file decoding, a channel
// change, shutdown) is a state that later messages and timer ticks advance.
//
// The window implements the seam's other side (EnginePorts): it posts the private messages back to
// HandleMessage, calls Timer1Tick every 100 ms, supplies the sound devices, the input pane and the clock,
// receives EngineEvents, reads Status() on its timer and routes its commands to the entries below. Main
// thread only, except that the sound devices reach the engine from their own threads.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/audio_capture.h"
#include "app/capture_file.h"
#include "app/engine_events.h"
#include "app/file_decoding.h"
#include "app/report_queue.h"
#include "app/sound_faults.h"
#include "coding/code_tables.h"
#include "coding/rx_sink.h"
#include "core/audio_device.h"
#include "core/osc_ring.h"
#include "core/ports.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/settings_file.h"
#include "core/text_model.h"
#include "core/text_pane.h"
#include "core/tone_plan.h"
#include "exchange/exchange.h"
#include "receive/receive_chain.h"
#include "transmit/macros.h"
#include "transmit/transmitter.h"

namespace velmora {

// The window's side of the seam; every reference must outlive the engine.
struct EnginePorts {
  MainWindowPort& window;  // posting only
  EngineEvents& events;
  ClockPort& clock;
  InputPane& input;  // `Input`
  AudioInput& audioInput;
  AudioOutput& audioOutput;
};

class Engine : public MacroActions, private TransmitterHost {
 public:
  static constexpr int kMacroCount = 37;
  static constexpr int kEditFieldCount = 4;    // Call, RST, Name, Other
  static constexpr int kShutdownRounds = 350;  // ShutdownStep gives the exchange threads this many calls
  static constexpr int kMenuDrawHoldTicks = 400;
  static constexpr int kFileDialogDrawHoldTicks = 80;

  explicit Engine(const EnginePorts& ports, const Settings& settings = Settings{},
                  ExchangeOptions exchangeOptions = {});
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Start-up of the receive side, after the settings are in place: Initialise, ApplySpeed,
  // ComputeToneConstants, ApplyMode (the mode and speed normalised first).
  void Start();
  // Activation, once: Start, the exchange port, library and threads, the sound input, and with duplex the
  // sound output.
  void Activate();

  // One private message (core/messages.h). Returns false for a number that is not the engine's.
  bool HandleMessage(int message);
  // The 100 ms timer.
  void Timer1Tick();
  // What the status bar, the menus and the buttons show now.
  EngineStatus Status() const;

  // ---- Settings ----
  // The setup dialog's Apply: devices and nominal rate, rates (speed, tone plan, mode and the detectors set
  // up once), duplex, text options, exchange port and library channel; only what changed is restarted.
  void ApplySettings(const Settings& wanted);
  // The Mode menu: refused (false) while a transmission is on.
  bool SetMode(Mode mode);
  void SetSpeed(Speed speed);
  void SetSquelch(bool on, int threshold);  // threshold 1..99
  void SetUnshiftOnSpace(bool on);
  const Settings& settings() const { return settings_; }

  // ---- Commands ----
  void ToggleTx() { transmitter_.ToggleTx(); }
  void Dial(std::string_view numberUtf8);
  // The input pane's key handler and change notifications (Transmitter::InputKeyDown and its verdict).
  KeyVerdict InputKeyDown(int key) { return transmitter_.InputKeyDown(key); }
  void InputBeforeChange() { transmitter_.InputBeforeChange(); }
  void InputChange() { transmitter_.InputChange(); }
  void SendMacro(int number) { transmitter_.SendMacro(number); }
  // Text the user hands over (UTF-8), converted to the alphabet's code page and inserted like a macro.
  void SendText(std::string_view utf8);
  bool SendTextFile(const std::string& path) { return transmitter_.SendTextFile(path); }
  // Clear Buffer: the received text and its overflow.
  void ClearBuffer();
  // The program's own text in the receive pane (the start-up notice), shown like received text but not handed
  // to the exchange or the capture file. UTF-8, CR LF line ends; converted to the alphabet's code page.
  void ShowNotice(std::string_view utf8) { receivedText_.AppendShown(ToCodePage(utf8)); }
  bool OpenCaptureFile(const std::string& path);
  void CloseCaptureFile();  // with the closing message
  // Decode From File: the dialog opened (views held), then the chosen file (empty: cancelled).
  void FileDialogOpened() { run_.DrawHold = kFileDialogDrawHoldTicks; }
  bool DecodeFromFile(const std::string& path);
  // The window's activation and its menus (DrawHold).
  void SetWindowActive(bool active) { windowActive_ = active; }
  void SetMenuOpen(bool open) { run_.DrawHold = open ? kMenuDrawHoldTicks : 0; }
  // The window painted the oscillogram the status called for.
  void MarkOscillogramShown() {
    osc_.OscNewData = false;
    oscillogramDue_ = false;
  }

  // ---- Shutdown ----
  // Steps 1-6 of closing (once): ClosingFlag, no more library traffic, the exchange threads asked to stop,
  // the timer's work stopped, the sound input and output and the capture file closed.
  void BeginShutdown();
  // Called every 30 ms after BeginShutdown (by the timer or the window's closing loop): true once both
  // exchange threads have acknowledged or 350 calls have passed; the port is closed then. The window closes
  // after the first true.
  bool ShutdownStep();
  bool Closed() const { return closed_; }

  // ---- Parts, for the tool, the driver and the tests ----
  TonePlan& plan() { return plan_; }
  RunState& run() { return run_; }
  ShiftState& shift() { return shift_; }
  OscRing& osc() { return osc_; }
  RxSink& sink() { return sink_; }
  ReceiveChain& receive() { return receive_; }
  Transmitter& transmitter() { return transmitter_; }
  Exchange& exchange() { return exchange_; }
  AudioCapture& capture() { return capture_; }
  FileDecoding& fileDecoding() { return fileDecoding_; }
  const ReceivedText& receivedText() const { return receivedText_; }
  const SentText& sentText() const { return sentText_; }

  // Macro texts 0..36 (0 Esc, 1..12 F-keys, 13..24 Ctrl, 25..36 Alt), button names and the edit fields, in
  // UTF-8; converted to the alphabet's code page where they enter the transmit text.
  std::array<std::string, kMacroCount>& Macros() { return macroStore_.Macros; }
  MacroStore& macroStore() { return macroStore_; }
  std::array<std::string, kEditFieldCount>& EditFields() { return editFields_; }
  std::array<std::string, kEditFieldCount>& EditFieldClearValues() { return editFieldClearValues_; }

  // MacroActions, on the main thread.
  void ClearTxBuffer() override { transmitter_.ClearTxBuffer(); }
  void ClearRxPane() override { receivedText_.Clear(); }
  void ClearSentPane() override { sentText_.Clear(); }
  void ClearEditFields() override { editFields_ = editFieldClearValues_; }
  std::string EditFieldText(int field) override;
  std::string MacroText(int number) override;
  void RequestEnd() override { transmitter_.RequestEnd(); }
  void RequestStart() override { transmitter_.RequestStart(); }
  ClockPort& Clock() override { return clock_; }

 private:
  // Text changes of one pane, forwarded to the window's events.
  struct TextEvents : TextListener {
    TextEvents(EngineEvents& e, TextPaneId p) : events(e), pane(p) {}
    void OnTextChanged(const TextChange& change) override { events.TextChanged(pane, change); }
    EngineEvents& events;
    TextPaneId pane;
  };

  // TransmitterHost.
  bool AudioInputOpen() const override { return capture_.IsOpen(); }
  void OpenAudioInput() override;
  void CloseAudioInput() override { capture_.Close(); }
  void DialStarted() override { events_.FocusDialFieldAtEnd(); }

  void ApplyModeAndSpeed();  // the receive chain follows the settings' mode and speed
  void ReopenAudioDevices(const Settings& wanted);
  std::string ToCodePage(std::string_view utf8) const;
  void TickFreeBuffers();
  void FollowInputWithIdleOutput();

  EngineEvents& events_;
  ClockPort& clock_;
  Settings settings_;
  TonePlan plan_;
  RunState run_;
  ShiftState shift_;
  OscRing osc_;
  ReportQueue reports_;
  SoundFaults soundFaults_;  // the sound devices' failures, one message per incident
  WatchedAudioInput audioInput_;
  WatchedAudioOutput audioOutput_;
  bool outputClosedWithInput_ =
      false;  // FollowInputWithIdleOutput: the idle duplex output waits for the input
  ReceivedText receivedText_;
  SentText sentText_;
  TextEvents receivedEvents_;
  TextEvents sentEvents_;
  RxSink sink_;
  ReceiveChain receive_;
  AudioCapture capture_;
  FileDecoding fileDecoding_;
  CaptureFile captureFile_;
  Transmitter transmitter_;
  Exchange exchange_;
  MacroStore macroStore_;
  std::array<std::string, kEditFieldCount> editFields_;
  std::array<std::string, kEditFieldCount> editFieldClearValues_;
  bool activated_ = false;
  bool tickRunning_ = false;
  bool windowActive_ = true;
  bool oscillogramDue_ = false;
  int shownFreeBuffers_ = 99;                  // `ShownFreeBuffers`: the first tick always writes the panel
  std::string freeBuffersText_ = "FrB: 15/8";  // the design text until the first tick
  int shutdownRounds_ = -1;                    // -1 until BeginShutdown
  bool closed_ = false;
};

}  // namespace velmora
