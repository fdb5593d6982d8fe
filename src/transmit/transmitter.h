// The transmit chain on the main thread: the input pane's pump that takes typed text one character at a time
// into TxCodeQueue, turning transmission on and off, TxWriter that synthesises queued entries into eight
// output blocks (lead-in, phase-continuous characters with shift insertion, idle LTRS, fade-out; DTMF symbols
// in DTMF mode and while dialling) and retires them when the device has played them, the sent echo into the
// Sent pane, the input pane's key handling, macros, text files and the dial command. No call waits: the dial
// during a transmission and a backspace over sent text while an end is on its way are kept and carried out
// when that end has played. The engine (app/engine.h) owns one Transmitter and routes the window messages and
// the timer to it; the window routes its buttons and keys through the engine. Everything runs on the main
// thread except OnBlockPlayed and OnOutputLost, which the output device calls on its own thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "coding/code_tables.h"
#include "coding/rx_sink.h"
#include "core/audio_device.h"
#include "core/ports.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/text_model.h"
#include "core/text_pane.h"
#include "core/tone_plan.h"
#include "transmit/exchange_inputs.h"
#include "transmit/macros.h"
#include "transmit/synthesis.h"
#include "transmit/tx_queues.h"

namespace velmora {

// What a transmission changes outside the transmitter: the sound input, which a transmission closes unless
// the card is duplex and reopens when it ends, and the dial field. The engine implements it; the defaults
// stand for a machine without sound input.
class TransmitterHost {
 public:
  virtual ~TransmitterHost() = default;
  virtual bool AudioInputOpen() const { return true; }
  virtual void OpenAudioInput() {}
  virtual void CloseAudioInput() {}
  virtual void DialStarted() {}  // the digits are queued: focus to the dial field, caret at its end
};

enum class TxState { Off = 0, Requested = 1, Running = 3 };
enum class DialState { Idle = 0, Preparing = 1, Dialling = 3 };

// Virtual-key codes the input pane's key handler tells apart.
inline constexpr int kKeyBackspace = 0x08;
inline constexpr int kKeyDelete = 0x2E;

// What the input pane does with a key after the handler has seen it.
enum class KeyVerdict { Apply, Swallow };

struct TransmitterPorts {
  const Settings& settings;
  TonePlan& plan;
  RunState& run;
  ShiftState& shift;
  MainWindowPort& window;
  MessageBoxPort& messages;
  InputPane& input;  // the input pane `Input`
  SentText& sent;    // the Sent pane's text
  AudioOutput& output;
};

class Transmitter : public AudioOutputClient {
 public:
  static constexpr int kBlockCount = 8;
  static constexpr int kBlockSamples =
      24000;  // 48000 bytes: room for the longest entry after a nearly full block
  static constexpr int kTypingHoldTicks = 10;  // one second of timer ticks after a key or a macro

  explicit Transmitter(const TransmitterPorts& ports);
  Transmitter(const Transmitter&) = delete;  // the device holds a pointer to it while open
  Transmitter& operator=(const Transmitter&) = delete;

  // Hooks that other parts plug in; each defaults to doing nothing.
  void SetMacroActions(MacroActions& actions) { macros_ = &actions; }
  void SetExchangeInputs(ExchangeInputs& inputs) { exchange_ = &inputs; }
  void SetRxCharSink(RxCharSink& sink) { rxChars_ = &sink; }
  void SetHost(TransmitterHost& host) { host_ = &host; }

  // Transmission.
  void TxOn();
  void TxOff();
  void ToggleTx();  // the TX button
  void TxPump();
  void TxWriter();
  void SentEcho();
  bool PushTxCode(TxEntry entry) { return codeQueue_.Push(entry); }
  bool PushSentEcho(uint8_t byte) { return echoQueue_.Push(byte); }
  // Takes the oldest entry of TxCodeQueue as TxWriter does, without synthesising it: lets benchmarks and
  // tests stand in for the synthesiser and measure the text intake alone. False when the queue is empty.
  bool TakeQueuedEntry(TxEntry& entry) { return codeQueue_.Pop(entry); }

  // Sound output. OpenTxAudio reports its own failures and returns whether the device is open. CloseTxAudio
  // drops the blocks not yet played (the device's Reset does that at once) and closes the device.
  bool OpenTxAudio();
  void CloseTxAudio();
  void OnBlockPlayed() override;           // device thread: count the block, post WM_WAVEOUT_DONE
  void OnOutputLost(int result) override;  // device thread: note the loss, post WM_WAVEOUT_DONE
  // Main thread: a loss the device reported is handled (reported once, the device closed, the unplayed text
  // queued again for the next transmission). TxWriter calls it; the timer too, for a loss while idle.
  void HandleOutputLoss();

  // Input pane events and commands.
  KeyVerdict InputKeyDown(int key);
  void InputBeforeChange() { inputChanging_ = true; }
  void InputChange();
  void SendMacro(int number);
  // Reads a file and sends it like a macro. Anything but a regular file of at most kMaxExpandedBytes (a
  // FIFO, a device, a folder, a larger file) or a file that cannot be read is ignored. Returns whether it was
  // read.
  bool SendTextFile(const std::string& path);
  // Inserts text at the caret as SendMacro does, after expanding it. Long texts go into the pane a portion at
  // a time, so that the pane stays small; the rest waits in PendingText().
  void InsertText(std::string text);
  // The dial command: the input pane is emptied; when no transmission is on the digits go out at once,
  // otherwise the number is kept (DialState Preparing) and dialled as soon as the running transmission has
  // ended by itself. Ignored while a dial is under way (the Dial button is disabled then).
  void Dial(std::string_view number);
  // The cl token and the dialler: empties the input pane, SentPointer 0, empties TxCodeQueue.
  void ClearTxBuffer();
  // The rx token: when a transmission is on and its end not yet requested, queue MarkEnd.
  void RequestEnd();
  // The tx token: when no transmission is on, TxOn.
  void RequestStart();

  // State, for the engine, the timer and the tests.
  TxState State() const { return txState_; }
  bool EndRequested() const { return endRequested_; }
  DialState CurrentDialState() const { return dialState_; }
  int SentPointer() const { return sentPointer_; }
  int BlocksInDevice() const { return inDevice_.load(); }
  bool OutputOpen() const { return outputOpen_; }
  // The window's controls, as the transmission leaves them.
  bool TxButtonDown() const { return txButtonDown_; }
  bool ModeMenuEnabled() const { return modeMenuEnabled_; }
  bool DialButtonEnabled() const { return dialState_ == DialState::Idle; }
  // Backspaces over sent text typed while an end was on its way: sent by the next transmission.
  int PendingBackspaces() const { return pendingBackspaces_; }
  const TxCodeQueue& CodeQueue() const { return codeQueue_; }
  const SentEchoQueue& EchoQueue() const { return echoQueue_; }
  std::string_view PendingText() const { return std::string_view(pendingText_).substr(pendingOffset_); }

 private:
  static constexpr int kLeadIn = 1000;  // an entry value no queue entry takes: the lead-in

  struct OutputBlock {
    std::vector<int16_t> samples;  // kBlockSamples, allocated once
    int count = 0;
    std::string playedText;  // the character bytes synthesised into the block
    bool endFlag = false;
  };

  bool IsFskMode() const { return settings_.Mode != kModeDtmf; }
  bool IsAsciiMode() const { return settings_.Mode == kModeAscii7 || settings_.Mode == kModeAscii8; }
  bool UsesDtmfVariant() const { return settings_.Mode == kModeDtmf || dialState_ == DialState::Dialling; }

  // Writer steps.
  void RetirePlayedBlocks(bool dtmfVariant);
  bool FillBlocks(bool dtmfVariant);  // false when a write failed and the application ends
  int NextFskEntry(OutputBlock& block);
  int NextDtmfEntry(OutputBlock& block);
  int SynthesizeEntry(int entry, bool dtmfVariant, OutputBlock& block);
  bool WriteBlock(OutputBlock& block);
  void EndTransmission(bool dtmfVariant);
  void StartDialling();
  // A block could not be written or the device was lost: reported once, the device closed, the text of the
  // blocks not played queued again in front of what waits, the transmission ended.
  void FailOutput(const std::string& text, const OutputBlock* unwritten);
  void SetTxButton(bool down);

  // Pump steps. They read the input pane only near SentPointer, never the whole of it.
  void KeepCaretAtSendPoint();
  void PullExchangeInputs();
  // Expands a deferred token at SentPointer; false when one is still being typed and the pump must wait.
  bool ExpandDeferredToken();
  // Whether the end of the pane's text may still grow: the typing hold runs, a long text is being fed, or
  // other programs' text waits in the exchange.
  bool MoreTextMayCome() const;
  bool HoldUnfinishedWord() const;
  void TakeCharacter();
  void PushSpelled(unsigned char c);
  // The first position at or after `from` that holds a character at or below space or a "]" (the end of a
  // word or a token); CharCount() when there is none.
  int FindWordEnd(int from) const;
  void FeedPendingText();
  void InsertAtCaret(const std::string& text);
  void AppendAtEnd(const std::string& text, bool caretToEnd);
  void RunDeferredInsertions();

  const Settings& settings_;
  TonePlan& plan_;
  RunState& run_;
  ShiftState& shift_;
  MainWindowPort& window_;
  MessageBoxPort& messages_;
  InputPane& input_;
  SentText& sent_;
  AudioOutput& output_;

  class NoRxChars : public RxCharSink {
   public:
    void PutRxChar(uint8_t /*byte*/) override {}
  };
  ExchangeInputs noExchange_;
  NoRxChars noRxChars_;
  TransmitterHost noHost_;
  MacroActions* macros_ = nullptr;
  ExchangeInputs* exchange_ = &noExchange_;
  RxCharSink* rxChars_ = &noRxChars_;
  TransmitterHost* host_ = &noHost_;

  TxCodeQueue codeQueue_;
  SentEchoQueue echoQueue_;
  std::array<OutputBlock, kBlockCount> blocks_;
  TxOscillator osc_;
  bool outputOpen_ = false;
  int fillIndex_ = 0;
  int retireIndex_ = 0;
  std::atomic<int> inDevice_{0};
  std::atomic<int> played_{0};
  std::atomic<int> outputLost_{0};  // the result code of a loss the device reported; 0 none

  TxState txState_ = TxState::Off;
  bool endRequested_ = false;
  bool endQueued_ = false;  // TxOff or rx has put MarkEnd in the queue and the writer has not taken it yet
  bool restartAfterEnd_ = false;  // TX on came while the end was on its way: start again once it has played
  bool txButtonDown_ = false;     // the window's TX button
  bool modeMenuEnabled_ = true;   // the Mode menu: disabled while a transmission is on
  int idleCount_ = 0;
  DialState dialState_ = DialState::Idle;
  std::string dialNumber_;  // kept while a running transmission ends (DialState Preparing)
  int pendingBackspaces_ = 0;
  int sentPointer_ = 0;

  bool writerRunning_ = false;
  bool pumpRunning_ = false;
  bool echoRunning_ = false;
  bool inputChanging_ = false;
  // After TX off with no output device the pump does not restart the transmission by itself (it would only
  // report the same failure again); the next key, text or TX on tries again.
  bool autoStartHeld_ = false;
  std::vector<std::string> deferredInsertions_;  // macros chosen while the pump was running
  std::string pendingText_;                      // a long text, fed into the pane from pendingOffset_ on
  size_t pendingOffset_ = 0;
};

}  // namespace velmora
