// The main window `TRxForm`: the thin Qt side of the engine's seam (app/engine.h). It builds the design's
// components (main_window_ui.h), posts the engine's private messages to itself as Qt events whose types are
// the message numbers and hands each back to Engine::HandleMessage, runs `Timer1` (100 ms) and reads the
// engine's status snapshot into the status bar, the menus and the buttons, mirrors the received and sent
// text in the read-only panes, adapts the input pane to the engine's byte offsets, and routes its menus,
// buttons and keys to the engine's entries. It decides nothing itself. The application object
// (application.h) owns the engine and runs the start-up order; it attaches the engine once it exists.
//
// Closing (the title bar's close, File Exit, a signal from the desktop session) runs the engine's shutdown
// once: BeginShutdown, then ShutdownStep every 30 ms without blocking the window, which closes when the
// engine is done. Main thread only, except PostMessage.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/engine.h"
#include "core/ports.h"
#include "core/settings_file.h"
#include "ui/about_box.h"
#include "ui/code_page_text.h"
#include "ui/input_pane_adapter.h"
#include "ui/main_window_ui.h"
#include "ui/text_mirror.h"
#include "ui/user_dialogs.h"

namespace velmora {

// The numbers of the engine's private messages, registered as Qt event types once per process before the
// window is used. False when a number was taken already (then the window cannot work).
bool RegisterMessageEvents();

class MainWindow : public QMainWindow, public MainWindowPort, public EngineEvents, private InputEditClient {
  Q_OBJECT
 public:
  static constexpr int kTimerMs = 100;        // `Timer1`
  static constexpr int kShutdownStepMs = 30;  // the engine's closing rounds
  static constexpr char kTmpBufName[] = "~~tmpbuf.txt";
  // How long the receive pane's frame shows that text arrived in the background: long enough to catch the
  // eye when the user looks back, short enough not to stay as clutter.
  static constexpr int kAlertCueMs = 3000;

  explicit MainWindow(UserDialogs& dialogs, QWidget* parent = nullptr);
  ~MainWindow() override;

  const MainWindowUi& ui() const { return ui_; }
  InputPane& inputPane() { return input_; }
  Engine* engine() const { return engine_; }

  // ---- Start-up (the application object calls these in the start-up order) ----
  void SetOnTop(bool on);
  bool OnTopDown() const;
  // Fonts, colours, sizes and view options of the settings file, and what the settings show in the window
  // (the squelch controls, the sent colour, the alphabet's code page).
  void ApplyAppearance(const Appearance& appearance, const Settings& settings);
  // Button captions and their hints (the macro texts 1..36).
  void ApplyMacroNames(const MacroStore& macros);
  // The window's sizes now, in the settings file's terms; the macro editor's place comes from `previous`.
  WindowGeometry CurrentGeometry(const WindowGeometry& previous) const;
  // The looks as the window shows them now: `base` with the window's sizes, the on-top button, the views'
  // scales (Alt-Z, Ctrl-Z) and the panes' fonts at the size the zoom keys made them.
  Appearance CurrentLook(const Appearance& base) const;
  // The engine exists: the panes and commands reach it from now on, and the timer runs.
  void AttachEngine(Engine& engine);
  // Reads the status snapshot into the status bar, the menus and the buttons (the timer does it too).
  void RefreshStatus();
  bool Closing() const { return closing_; }
  // The frame the visual alert shows on the receive pane.
  const QFrame& alertCue() const { return *alertCue_; }

  // ---- MainWindowPort (any thread) ----
  void PostMessage(int message) override;

  // ---- EngineEvents ----
  void ShowMessage(std::string_view text, std::string_view caption) override;
  void FocusDialFieldAtEnd() override;
  void SpectrumReady() override;
  void TextChanged(TextPaneId pane, const TextChange& change) override;

  // ---- Commands (menu items, buttons, keys) ----
  void ClearBuffer1Click();
  void SaveBuffer1Click();
  void OpenBufferinN1Click();
  void OpenCaptureFile1Click();
  void CloseCaptureFile1Click();
  void SendTextFile1Click();
  void DecodeFromFile1Click();
  void ExitClick() { close(); }
  void TxButtonClick();
  void ClearEditButtonClick();
  void DialButtonClick();
  void HelpContents1Click();  // the manual, in the desktop's browser
  void About1Click();         // the about box, window-modal; a second request while it is open does nothing
  // `ShowMacroBank`: the first row of macro buttons shows the bank the modifiers select (Alt 24, Ctrl 12).
  void ShowMacroBank(Qt::KeyboardModifiers modifiers);
  // Ctrl+Plus, Ctrl+Minus: the three panes' text one point larger or smaller; 0 back to the stored fonts.
  void ZoomPanes(int steps);
  int ZoomSteps() const { return zoomSteps_; }

 signals:
  void FirstShown();      // `FormShow`, the first showing only
  void FirstActivated();  // `FormActivate`, the first activation only
  void SaveSettingsRequested();
  void ShutdownFinished();  // the engine has closed and the window with it: the program may end

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // InputEditClient.
  KeyVerdict InputKeyDown(int key) override;
  void InputBeforeChange() override;
  void InputChange() override;
  int SentPositions() const override { return input_.SentPositions(); }

  // A command the key table binds, and whether the key is consumed (neither the focused control nor the
  // desktop sees it).
  struct KeyCommand {
    std::function<void()> run;
    bool consumed = false;
  };
  std::optional<KeyCommand> FindKeyCommand(const QKeyEvent& key);
  std::optional<KeyCommand> PlainKeyCommand(int key);
  std::optional<KeyCommand> AltKeyCommand(int key, bool ctrl);
  std::optional<KeyCommand> CtrlKeyCommand(const QKeyEvent& key);
  // `FormKeyDown`; true when the key is consumed.
  bool FormKeyDown(const QKeyEvent& key);
  void FormKeyUp(const QKeyEvent& key);
  bool FilterKey(QObject* watched, QEvent* event);
  void FilterMouse(QObject* watched, QEvent* event);
  void RunMacro(int number);
  void RunFirstRowMacro(int column, Qt::KeyboardModifiers modifiers);
  void InsertEndOfTransmission();
  void ToggleCapture();
  void ShowZoomedFonts();
  void AlertIfInactive(const TextChange& change);
  void ConnectUi();
  void ActivateOnce();
  void ApplyGeometry(const Appearance& appearance);
  void SetAlphabet(int alphabet);
  void Tick();
  void ShutdownRound();
  bool SaveBufferTo(const QString& path);
  void SetEditFieldsFromEngine();
  std::string Utf8(const QString& text) const { return text.toUtf8().toStdString(); }

  UserDialogs& dialogs_;
  MainWindowUi ui_;
  QPointer<AboutBox> about_;
  Appearance appearance_;
  CodePageText codec_;
  TextMirror rxMirror_;
  TextMirror sentMirror_;
  InputPaneAdapter input_;
  Engine* engine_ = nullptr;
  QTimer timer1_;
  QTimer shutdownTimer_;
  bool shown_ = false;
  bool activated_ = false;
  bool closing_ = false;
  bool closed_ = false;
  bool finished_ = false;  // ShutdownFinished was emitted
  // Running marks of the commands that open a dialog: a key can reach the command again while it is open.
  bool saveBufferRunning_ = false;
  bool openBufferRunning_ = false;
  bool openCaptureRunning_ = false;
  bool fileDialogRunning_ = false;
  // The macro buttons' names and texts (1..36), for the bank the first row shows.
  std::array<QString, MacroPanel::kButtonCount + 1> macroNames_;
  std::array<QString, MacroPanel::kButtonCount + 1> macroTexts_;
  bool forwardingKey_ = false;
  bool altAlone_ = false;  // Alt is down and no other key came since: its release opens the menu
  int zoomSteps_ = 0;
  // The visual alert: once per time the window is inactive, when received text arrives.
  bool alerted_ = false;
  QFrame* alertCue_ = nullptr;
  QTimer alertCueTimer_;
};

}  // namespace velmora
