// The program's application object: it owns the settings (Settings, Appearance, MacroStore and the exchange
// ports' devices), the main window, the engine and the control socket's server, and runs the start-up order:
// `FormCreate` when it is constructed (the built-in defaults, `CheckWorkingDirectory` with DefaultDir, the
// early "OnTop" read), `FormShow` at the window's first showing, `FormActivate` at its first activation
// (LoadSettings and what the window shows of them, the command line, the engine created and activated: the
// exchange, the sound input, with duplex the output; the timer; the control socket). The sound devices, the
// clock and the desktop's dialogs are given to it: the program passes PortAudio's devices and the system
// clock, the tests memory devices. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/engine.h"
#include "core/audio_device.h"
#include "core/ports.h"
#include "core/settings_file.h"
#include "ui/control_server.h"
#include "ui/macros_form.h"
#include "ui/main_window.h"
#include "ui/setup_form.h"
#include "ui/user_dialogs.h"

namespace velmora {

// What the application runs on; every reference must outlive it.
struct ProgramPorts {
  AudioInput& input;
  AudioOutput& output;
  ClockPort& clock;
  UserDialogs& dialogs;
};

// DefaultDir from the system-wide settings file: QSettings(SystemScope, "Quenby", "Velmora"), key
// "DefaultDir" (on Linux /etc/xdg/Quenby/Velmora.conf, or the first folder of XDG_CONFIG_DIRS).
std::optional<std::string> ReadDefaultDir();

class Application : public QObject {
  Q_OBJECT
 public:
  Application(const ProgramPorts& ports, CommandLine commandLine, QObject* parent = nullptr);
  ~Application() override;

  MainWindow& window() { return *window_; }
  Engine* engine() { return engine_.get(); }
  const Appearance& appearance() const { return appearance_; }

  // Shows the window; `FormShow` and then `FormActivate` follow from its events.
  void Show();
  // `FormActivate`: once; the window's first activation calls it.
  void FormActivate();
  // "Save Settings": everything into VELMORA.INI in the working directory (the window's current sizes, the
  // engine's settings, macros and edit-field texts); a failure is reported in a message box.
  bool SaveSettings();
  // Setup and Edit Macros: the dialog, filled from the values in use; what it hands back is applied here.
  void OpenSetup();
  void OpenMacroEditor();
  SetupForm* setupForm() { return setup_; }
  MacrosForm* macrosForm() { return macroEditor_; }

 private:
  void FormCreate();
  void FormShow();
  void StartControlServer();
  // What the setup dialog edits: the engine's settings, the looks with the window's current sizes, the rows
  // of macro buttons showing.
  SetupValues RunningSetupValues() const;
  // In the order the dialog asks: the settings through the engine, the view options and rows, the fonts
  // and colours only when a font or colour dialog was confirmed.
  void ApplySetup(const SetupValues& values, bool appearanceChanged);
  void ApplyMacros(const MacroStore& macros);
  void SaveMacros();

  ProgramPorts ports_;
  CommandLine commandLine_;
  Settings settings_;
  Appearance appearance_;
  MacroStore macros_;
  ExchangeOptions exchangeOptions_;
  std::string attention_;  // the ATTENTION text of CheckWorkingDirectory, UTF-8
  bool activated_ = false;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<Engine> engine_;  // destroyed before the window it reports to
  std::unique_ptr<ControlServer> control_;
  SetupForm* setup_ = nullptr;         // made at the first Setup, a child of the window
  MacrosForm* macroEditor_ = nullptr;  // made at the first Edit Macros, a child of the window
};

}  // namespace velmora
