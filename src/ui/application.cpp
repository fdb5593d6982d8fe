/*
 * Owns the main window, the engine, the control server and the setup and macro dialogs, and wires
 * window actions to them. Construction only builds the window, checks the working directory and
 * reads the on-top flag. Settings, the engine and the control server wait for the window's first
 * activation, which runs once. Handlers that touch the engine return early while engine_ is null,
 * since their actions can fire before that activation.
 */
#include "ui/application.h"

#include <QSettings>
#include <cstdio>
#include <utility>

#include "app/control_socket.h"
#include "app/working_directory.h"
#include "ui/localisation.h"

namespace velmora {

// A missing system value gives nullopt; a stored empty string comes back as an empty string, not
// nullopt.
std::optional<std::string> ReadDefaultDir() {
  const QSettings system(QSettings::SystemScope, QStringLiteral("Quenby"), QStringLiteral("Velmora"));
  const QVariant value = system.value(QStringLiteral("DefaultDir"));
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

Application::Application(const ProgramPorts& ports, CommandLine commandLine, QObject* parent)
    : QObject(parent), ports_(ports), commandLine_(std::move(commandLine)) {
  FormCreate();
}

// The control server is released first, then the engine, before the other members are destroyed.
Application::~Application() {
  control_.reset();
  engine_.reset();
}

void Application::FormCreate() {
  // The built-in defaults hold until the settings are loaded: fresh structs are exactly those.
  window_ = std::make_unique<MainWindow>(ports_.dialogs);
  // The check's message is kept until the engine exists and is shown after activation.
  attention_ = CheckWorkingDirectory(ReadDefaultDir());
  window_->SetOnTop(ReadOnTop(kSettingsFileName));
  connect(window_.get(), &MainWindow::FirstShown, this, &Application::FormShow);
  connect(window_.get(), &MainWindow::FirstActivated, this, &Application::FormActivate);
  connect(window_.get(), &MainWindow::SaveSettingsRequested, this, &Application::SaveSettings);
  connect(window_->ui().Setup1, &QAction::triggered, this, &Application::OpenSetup);
  connect(window_->ui().EditMacroses1, &QAction::triggered, this, &Application::OpenMacroEditor);
  // Once the engine has closed, other programs find no control socket.
  connect(window_.get(), &MainWindow::ShutdownFinished, this, [this] { control_.reset(); });
}

void Application::Show() {
  window_->show();
}

void Application::FormShow() {
  LocaliseMainForm(*window_,
                   kMessagesFileName);  // the menus in the language of MESSAGES.INI, if there is one
}

void Application::FormActivate() {
  // The flag is set before loading, so a second activation, including one during the loading
  // below, returns at once.
  if (activated_ || window_->Closing()) return;
  activated_ = true;
  LoadSettings(kSettingsFileName, settings_, appearance_, macros_);
  exchangeOptions_.portDevices = ReadExchangePorts(kSettingsFileName);
  window_->ApplyAppearance(appearance_, settings_);
  window_->ApplyMacroNames(macros_);
  window_->setWindowTitle(QStringLiteral(" Quenby Velmora"));
  // The command-line rate overrides the loaded setting before the engine is built from it.
  if (commandLine_.rateHz) ApplyRateOption(settings_, *commandLine_.rateHz);

  engine_ = std::make_unique<Engine>(
      EnginePorts{*window_, *window_, ports_.clock, window_->inputPane(), ports_.input, ports_.output},
      settings_, exchangeOptions_);
  engine_->macroStore() = macros_;
  engine_->EditFieldClearValues() = appearance_.ClearTexts;
  window_->AttachEngine(*engine_);
  window_->ClearEditButtonClick();
  if (!attention_.empty()) engine_->ShowNotice(attention_);
  if (commandLine_.captureFile) engine_->OpenCaptureFile(*commandLine_.captureFile);
  engine_->Activate();
  window_->inputPane().SetFocus();
  window_->RefreshStatus();
  // Started last, so a command from another program only arrives once the engine is active.
  StartControlServer();
}

void Application::StartControlServer() {
  control_ = std::make_unique<ControlServer>(*window_);
  QString error;
  if (!control_->Listen(QString::fromStdString(ControlSocketPath()), error)) {
    std::fprintf(stderr, "velmora: no control socket (--tx-on, --tx-off): %s\n", qPrintable(error));
    // Without a socket the program runs on; only the remote tx commands are unavailable.
    control_.reset();
  }
}

bool Application::SaveSettings() {
  if (engine_ == nullptr) return false;
  Appearance appearance = window_->CurrentLook(appearance_);
  // The clear texts are taken from the engine, where they may have changed since loading.
  appearance.ClearTexts = engine_->EditFieldClearValues();
  const IniWriteResult result =
      velmora::SaveSettings(kSettingsFileName, engine_->settings(), appearance, engine_->macroStore());
  if (!result.ok) window_->ShowMessage(result.message, "Error");
  return result.ok;
}

SetupValues Application::RunningSetupValues() const {
  const Appearance appearance = window_->CurrentLook(appearance_);
  return SetupValues{engine_->settings(), appearance, window_->ui().Panel2->Rows()};
}

void Application::OpenSetup() {
  if (engine_ == nullptr || window_->Closing()) return;
  // Created once, parented to the window and reused, so its signals are connected only once.
  if (setup_ == nullptr) {
    setup_ = new SetupForm(window_.get());
    setup_->SetMessagesFile(kMessagesFileName);
    setup_->SetRunningValues([this] { return RunningSetupValues(); });
    connect(setup_, &SetupForm::Applied, this, &Application::ApplySetup);
    connect(setup_, &SetupForm::SaveRequested, this, &Application::SaveSettings);
    connect(setup_, &SetupForm::DrawHoldRequested, this, [this](int ticks) {
      // A hold asked for after the engine is gone is ignored.
      if (engine_ != nullptr) engine_->run().DrawHold = ticks;
    });
  }
  const SetupLists lists{ports_.input.DeviceNames(), ports_.output.DeviceNames(),
                         exchangeOptions_.portDevices};
  setup_->Open(RunningSetupValues(), lists);
}

void Application::ApplySetup(const SetupValues& values, bool appearanceChanged) {
  if (engine_ == nullptr) return;
  engine_->ApplySettings(values.settings);
  const Appearance before = appearance_;
  // Without an appearance change the previous appearance stays, but the view always comes from the
  // dialog.
  appearance_ = appearanceChanged ? values.appearance : before;
  appearance_.View = values.appearance.View;
  // The window keeps the sizes it has now; only the rows of macro buttons come from the dialog.
  appearance_.Geometry = window_->CurrentGeometry(before.Geometry);
  // E.g. three rows give a macro panel three button heights tall.
  appearance_.Geometry.ButMacroHeight = values.macroRows * MacroPanel::kButtonHeight;
  window_->ApplyAppearance(appearance_, engine_->settings());
}

void Application::OpenMacroEditor() {
  if (engine_ == nullptr || window_->Closing()) return;
  if (macroEditor_ == nullptr) {
    macroEditor_ = new MacrosForm(window_.get());
    connect(macroEditor_, &MacrosForm::Applied, this, &Application::ApplyMacros);
    connect(macroEditor_, &MacrosForm::SaveRequested, this, &Application::SaveMacros);
  }
  // The editor starts from the engine's current macros; Applied replaces them and the button
  // names, and SaveRequested writes them to the settings file.
  macroEditor_->Open(engine_->macroStore());
}

void Application::ApplyMacros(const MacroStore& macros) {
  if (engine_ == nullptr) return;
  engine_->macroStore() = macros;
  window_->ApplyMacroNames(macros);
}

void Application::SaveMacros() {
  if (engine_ == nullptr) return;
  const IniWriteResult result = velmora::SaveMacros(kSettingsFileName, engine_->macroStore());
  if (!result.ok) window_->ShowMessage(result.message, "Error");
}

}  // namespace velmora
