// The setup dialog ("Setup", objectName "SetupForm"): sound devices and rates, alphabet and text options,
// what the main window shows, fonts and colours, the exchange port and library channel, and the receiver
// choices. It edits copies: Open fills it from plain values (SetupValues, SetupLists) each time, and Apply
// (also inside OK and Save) hands back new copies through Applied; the program applies them (the Settings
// through Engine::ApplySettings, which restarts only what changed; the look and the macro-button rows to the
// window) and saves on SaveRequested. Cancel and closing by the title bar apply nothing.
//
// Modeless; stays on top of the other windows while shown. The first time its first page is shown it takes
// its captions from the localisation file (LocaliseSetupForm). Main thread.
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/settings_file.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace velmora {

class LookPage;

// The values the dialog edits and hands back.
struct SetupValues {
  Settings settings;
  Appearance appearance;
  int macroRows = 0;  // rows of macro buttons, 0 (hidden) .. 3
  bool operator==(const SetupValues&) const = default;
};

// The lists the dialog offers, read by the program when it opens the dialog.
struct SetupLists {
  std::vector<std::string> inputDevices;     // AudioInput::DeviceNames(): the index is the device number
  std::vector<std::string> outputDevices;    // AudioOutput::DeviceNames()
  std::map<int, std::string> exchangePorts;  // COMn -> device, where it is not /dev/ttyS(n-1)
};

class SetupForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxDevices = 64;       // device lists offer at most this many devices
  static constexpr int kExchangePorts = 15;    // COM1..COM15
  static constexpr int kExchangeChannels = 9;  // library channels 1..9
  static constexpr int kMaxMacroRows = 3;
  // Rates below this are typing mistakes: Apply keeps the rate in use instead. Hz.
  static constexpr double kLowestRateHz = 8000.0;
  // Rates closer than this to the rate in use count as unchanged (Hz): a rate shown with two decimals and
  // applied again does not restart anything.
  static constexpr double kRateToleranceHz = 0.0001;
  // DrawHold values (timer ticks): the views pause while the dialog is worked with, and resume when it goes.
  static constexpr int kDrawHoldTicks = 3000;

  explicit SetupForm(QWidget* parent = nullptr);
  ~SetupForm() override;

  // Fills the dialog from `values` and `lists` and shows it, modeless and on top.
  void Open(const SetupValues& values, const SetupLists& lists);
  // Fills the dialog without showing it.
  void Fill(const SetupValues& values, const SetupLists& lists);

  // Where Apply reads the values in use at that moment, which the dialog's edits are laid over: the mode,
  // speed, squelch and window sizes may change in the main window while the dialog stays open, and Apply
  // must not take them back. Without a source, the values of the last Open or Apply.
  void SetRunningValues(std::function<SetupValues()> source) { runningValues_ = std::move(source); }
  // The localisation file read the first time the "Interface" page is shown; empty: none.
  void SetMessagesFile(std::string path) { messagesFile_ = std::move(path); }

  // What Apply would hand back now, over `running`; appearanceChanged tells whether the looks were taken.
  SetupValues Edited(const SetupValues& running, bool* appearanceChanged = nullptr) const;

 signals:
  // Apply (also inside OK and Save): the new values. `appearanceChanged`: a font or colour dialog was
  // confirmed since the dialog was filled or last applied, so the panes, views and buttons take the looks.
  // The program takes them in this order: values.settings through Engine::ApplySettings (devices and nominal
  // rate, rates, duplex, text options, exchange port and channel), then the view options (oscillogram, edit
  // fields, scales), the macro-button rows, and the looks when appearanceChanged.
  void Applied(const velmora::SetupValues& values, bool appearanceChanged);
  // Save, after Applied: write the settings file (SaveSettings, macros included).
  void SaveRequested();
  // The views' DrawHold: kDrawHoldTicks while the dialog is worked with, 0 when it goes.
  void DrawHoldRequested(int ticks);

 protected:
  void closeEvent(QCloseEvent* event) override;  // FormCloseQuery: hidden, nothing applied
  void reject() override;                        // Escape: as Cancel
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Controls;

  void BuildPages();
  QWidget* BuildInterfacePage();
  QWidget* BuildTextPage();
  QWidget* BuildViewPage();
  QWidget* BuildExchangePage();
  QWidget* BuildReceiverPage();
  void BuildButtons();

  void FillDevices(QComboBox* box, const std::vector<std::string>& names, int device);
  void FillRates(const Settings& settings);
  void FillExchangePorts(const std::map<int, std::string>& ports);
  void NominalFreqBoxChange(int index);
  double RateOf(const QLineEdit* edit, double fallback) const;
  void ShowPair(double inputHz, double outputHz);

  void Apply();
  void SetupOKClick();
  void SetupApplyClick();
  void SetupSaveClick();
  void SetupCancelClick();
  void HideAsNormalWindow();

  std::unique_ptr<Controls> ui_;
  LookPage* lookPage_;
  std::function<SetupValues()> runningValues_;
  SetupValues lastValues_;
  std::string messagesFile_;
  bool localised_ = false;
  // The nominal-rate choice while the dialog is open: 1 (11025 Hz) or 4 (48000 Hz), and the working rate pair
  // of each, which NominalFreqBoxChange switches the rate edits between.
  int workingNominal_ = 1;
  double pair11_[2] = {11025.0, 11025.0};
  double pair48_[2] = {48000.0, 48000.0};
};

}  // namespace velmora
