// What the engine tells the window: one small interface for the few one-off events, and the status snapshot
// the window's timer reads (Engine::Status). Everything else the window shows it reads as plain values: the
// received and sent text (through the text events), the spectrum and oscillogram arrays.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/text_model.h"

namespace velmora {

enum class TextPaneId { Received, Sent };

// Implemented by the window. Every call comes on the main thread, from inside an engine call.
class EngineEvents {
 public:
  virtual ~EngineEvents() = default;
  // A message box with an OK button only. Reports made on other threads (the exchange writer) are queued by
  // the engine and arrive here on the main thread.
  virtual void ShowMessage(std::string_view text, std::string_view caption) = 0;
  // The dial command has queued its digits: focus to the dial field, caret at its end, nothing selected.
  virtual void FocusDialFieldAtEnd() {}
  // A block's spectrum is ready and should be painted (WM_VIEWS_REPAINT passed its backlog test).
  virtual void SpectrumReady() {}
  // The received or the sent text changed; the view mirrors the change.
  virtual void TextChanged(TextPaneId /*pane*/, const TextChange& /*change*/) {}
};

// The measured carrier, where the receiver provides it (the tracking receiver, while it holds a signal).
struct CarrierValues {
  double markHz = 0.0;
  double spaceHz = 0.0;
  double toneOffsetHz = 0.0;  // mean offset of the two tones from their nominal frequencies
  double baud = 0.0;
};

// A snapshot of everything the status bar, the menus and the buttons show. Cheap to take on every tick.
struct EngineStatus {
  std::string modeText;         // panel 0: "Baudot", "ASCII-7", "ASCII-8", "DTMF"
  std::string speedText;        // panel 1: "45.45 Baud", "47.6 Baud", "50 Baud"; empty in DTMF mode
  std::string captureText;      // panel 2: "Capt" while a capture file is open
  std::string unshiftText;      // panel 3: "UoS" while UnshiftOnSpace is on, else a single space
  std::string dcdText;          // panel 4
  std::string freeBuffersText;  // panel 5: "FrB: n", changed only by the timer's rule
  bool txButtonDown = false;
  bool modeMenuEnabled = true;
  bool speedMenuEnabled = true;
  bool dialButtonEnabled = true;
  bool decodeFromFileEnabled = true;
  bool openCaptureEnabled = true;
  bool closeCaptureEnabled = false;
  int drawHold = 0;             // while non-zero the views are not repainted
  bool oscillogramDue = false;  // the last tick found new oscillogram data to paint (MarkOscillogramShown)
  std::optional<CarrierValues> carrier;
};

}  // namespace velmora
