// The program without its front end: the settings file, the engine and the order in which they start and
// stop, shared by the window (velmora) and the terminal (velmora-cli terminal) so that both run the same
// code. The front end supplies what only it has (its message loop, its events, the input pane, the sound
// devices) and calls Activate once its loop is ready, then runs the loop: messages to engine().HandleMessage,
// the 100 ms timer to engine().Timer1Tick, its commands to the engine's entries; on closing (window closed,
// File, Exit, SIGINT or SIGTERM, whichever comes first) BeginShutdown, then ShutdownStep every 30 ms until it
// returns true. Main thread; no Qt.
//
// Construction is the window's creation and LoadSettings: the settings file is read once (a missing or
// damaged file gives the built-in defaults for what it lacks), the command line's rate is applied over it,
// and the engine is built on the result with the file's exchange port devices. Activate is the first
// activation: the edit fields get their clear texts, the command line's capture file is opened, and the
// engine starts (receive side, exchange port, library and threads, sound input, and with duplex the sound
// output).
#pragma once

#include <string>

#include "app/engine.h"
#include "core/settings_file.h"

namespace velmora {

// The command line's part in starting (the window's "/C file" and "/S rate", the terminal's -C and -S).
struct StartOptions {
  std::string settingsPath = kSettingsFileName;  // VELMORA.INI in the working directory
  std::string captureFile;                       // appended to from the start; empty: none
  double rateHz = 0.0;                           // both sampling rates for this run; 0: the settings' own
};

// What the front end supplies; every reference must outlive the application.
struct FrontEndPorts {
  MainWindowPort& window;
  EngineEvents& events;
  ClockPort& clock;
  InputPane& input;
  AudioInput& audioInput;
  AudioOutput& audioOutput;
};

class ProgramCore {
 public:
  // The rates a sound card can have: the bounds the settings file holds its rates to.
  static constexpr double kMinRateHz = 8000.0;
  static constexpr double kMaxRateHz = 384000.0;
  static bool RateAcceptable(double rateHz) { return rateHz >= kMinRateHz && rateHz <= kMaxRateHz; }

  // Reads the settings file. options.rateHz must be 0 or RateAcceptable.
  ProgramCore(const FrontEndPorts& ports, const StartOptions& options);
  ProgramCore(const ProgramCore&) = delete;  // the engine holds references into it
  ProgramCore& operator=(const ProgramCore&) = delete;

  // The first activation; later calls do nothing.
  void Activate();

  void BeginShutdown() { engine_.BeginShutdown(); }
  bool ShutdownStep() { return engine_.ShutdownStep(); }
  bool Closed() const { return engine_.Closed(); }

  Engine& engine() { return engine_; }
  // The look and geometry the settings file holds, for the window.
  const Appearance& appearance() const { return loaded_.appearance; }
  const std::string& SettingsPath() const { return options_.settingsPath; }

 private:
  struct Loaded {
    Settings settings;
    Appearance appearance;
    MacroStore macros;
    ExchangeOptions exchange;
  };
  static Loaded Load(const StartOptions& options);

  StartOptions options_;
  Loaded loaded_;
  Engine engine_;
  bool activated_ = false;
};

}  // namespace velmora
