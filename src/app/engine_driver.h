// Runs the engine without a window, a sound card or real time: the reference user of the engine's seam. A
// message queue stands in for the main window's message loop, a virtual clock for time (advancing it runs the
// 100 ms timer ticks that fall due), a MemoryAudioOutput plays each written block in n / rate seconds of that
// virtual time and a MemoryAudioInput hears a recording as that time passes. A
// whole session therefore runs as fast as the machine computes it, and the same input always gives the same
// samples. The date and time tokens read the virtual clock too, unless the driver is given another source of
// civil time (the command-line tool gives the system's). The command-line tool uses TransmitText and
// TransmitDial, which hand the samples on as they are played; the tests drive sessions directly.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/engine.h"
#include "app/memory_audio_input.h"
#include "core/text_pane.h"
#include "transmit/memory_audio_output.h"

namespace velmora {

// Message boxes, recorded instead of shown.
struct RecordedMessage {
  std::string text;
  std::string caption;
};

struct RecordingMessages {
  std::vector<RecordedMessage> shown;
};

// The window's part of the seam and nothing else: the message queue, the virtual clock, the engine's events
// (recorded), the memory sound devices and the memory input pane.
class EngineDriver : public MainWindowPort, public ClockPort, public EngineEvents {
 public:
  static constexpr int kStepMs = 10;   // virtual time advances in steps of this size
  static constexpr int kTickMs = 100;  // Timer1

  // `civilTime`, when given, answers LocalNow, UtcNow, StandardBiasMinutes and ShortDate in place of the
  // virtual clock (its TickMs is not used); it must outlive the driver. The engine is started (its receive
  // side set up) but not activated: Activate() opens the sound input and starts the exchange.
  explicit EngineDriver(const Settings& settings = Settings{}, ClockPort* civilTime = nullptr,
                        ExchangeOptions exchangeOptions = {});
  EngineDriver(const EngineDriver&) = delete;
  EngineDriver& operator=(const EngineDriver&) = delete;

  Engine& engine() { return engine_; }
  Transmitter& transmitter() { return engine_.transmitter(); }
  MemoryAudioOutput& output() { return output_; }
  MemoryAudioInput& audioInput() { return audioInput_; }
  MemoryTextPane& input() { return input_; }
  const SentText& sent() const { return engine_.sentText(); }
  const ReceivedText& rx() const { return engine_.receivedText(); }
  RecordingMessages& messages() { return messages_; }
  int DialFieldFocused() const { return dialFieldFocused_; }
  int SpectrumsReady() const { return spectrumsReady_; }

  // Advances virtual time by `ms`, dispatching messages after every step.
  void RunFor(int ms);
  // Handles the messages pending now and those they post, without letting virtual time pass.
  void DispatchPending() { DrainMessages(); }
  // Advances virtual time by `ms` without dispatching messages (they wait, or a test drops them).
  void SleepMs(int ms) { Advance(ms, false); }
  // Runs until `done` holds (checked after every step) or `maxMs` of virtual time have passed; returns
  // done().
  bool RunUntil(const std::function<bool()>& done, int64_t maxMs);
  // Runs until the transmitter is off (and its last messages handled); returns whether it ended in time.
  bool RunUntilTxOff(int64_t maxMs);
  // The window's closing: BeginShutdown, then ShutdownStep every 30 ms of virtual time until it is done.
  void Close();

  // The user types into the input pane: each byte is one key press ("\r" is Enter and gives CR LF).
  void Type(std::string_view keys);
  // One key through the input pane's key handler, applied to the pane when the handler lets it through.
  void PressKey(int key, std::string_view text);

  // MainWindowPort, any thread: the exchange threads and the devices post too.
  void PostMessage(int message) override;

  // ClockPort: virtual time, starting at 2026-01-01 00:00:00 local time, UTC one hour behind (or the civil
  // time source's answers).
  int64_t TickMs() override { return nowMs_; }
  CivilTime LocalNow() override;
  CivilTime UtcNow() override;
  int StandardBiasMinutes() override;
  std::string ShortDate(const CivilTime& date) override;

  // EngineEvents.
  void ShowMessage(std::string_view text, std::string_view caption) override {
    messages_.shown.push_back({std::string(text), std::string(caption)});
  }
  void FocusDialFieldAtEnd() override { ++dialFieldFocused_; }
  void SpectrumReady() override { ++spectrumsReady_; }

  int PendingMessages() const;
  // Discards every pending message unhandled, as a message loop that loses them would; returns how many.
  int DropPendingMessages();

 private:
  void Advance(int ms, bool dispatchMessages);
  void DrainMessages();
  bool TakeMessage(int& message);

  RecordingMessages messages_;
  MemoryTextPane input_;
  MemoryAudioOutput output_;
  MemoryAudioInput audioInput_;
  ClockPort* civilTime_;
  mutable std::mutex pendingLock_;
  std::deque<int> pending_;
  int64_t nowMs_ = 0;
  int64_t nextTickMs_ = kTickMs;
  int dialFieldFocused_ = 0;
  int spectrumsReady_ = 0;
  Engine engine_;  // last: built on the members above
};

// One whole transmission of `text` (typed into the input pane, TX on, run until it ends by itself after the
// text) in the mode, speed and rates of `settings`. The samples the sound card would play, at 48000 Hz when
// settings.Decimator is 4 and 11025 Hz otherwise, go to `sink` block by block as they are played, so memory
// does not grow with the length of the transmission. Returns false when the transmission did not end within
// a bound proportional to the text. `civilTime` as for EngineDriver.
bool TransmitText(const Settings& settings, std::string_view text, SampleSink& sink,
                  ClockPort* civilTime = nullptr);

// One dial command for `number` (the dial field's text), run until the transmission ends; as above.
bool TransmitDial(const Settings& settings, std::string_view number, SampleSink& sink);

// `bytes` queued straight into the transmitter, past the input pane (no line-end normalisation, no NUL before
// spaces, no tokens), and played to the end; as above.
bool TransmitBytes(const Settings& settings, std::string_view bytes, SampleSink& sink);

// The same, collected into memory (empty when the transmission did not end in time): for tests and short
// recordings.
std::vector<int16_t> TransmitTextToSamples(const Settings& settings, std::string_view text);
std::vector<int16_t> TransmitDialToSamples(const Settings& settings, std::string_view number);

}  // namespace velmora
