// The setup dialog over a running engine, wired as the program wires it (Applied -> Engine::ApplySettings):
// what restarts is observed through the engine's seam only, the memory sound devices counting their opens and
// closes and the exchange port on a pseudo-terminal whose name disappears after the first opening, so that
// any reopening of the port fails where the test sees it.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "app/engine_driver.h"
#include "core/scratch_folder.h"
#include "core/settings_file.h"
#include "ui/macros_form.h"
#include "ui/setup_form.h"
#include "ui_test_support.h"

namespace velmora {

using test::AnswerNextModal;
using test::Child;
using test::Click;
using test::TypeInto;

namespace {

// The COM number mapped to the pseudo-terminal in ExchangeOptions::portDevices and selected by
// Settings::ExchangePortNumber.
constexpr int kPort = 3;

// The program's part: the engine (in the driver), the look and the rows it applies, and the dialog.
class Program {
 public:
  // The dialog's Applied hands its values to Engine::ApplySettings; the appearance is replaced
  // only when looks is set, although View is always taken, and the macro rows are always taken.
  // SaveRequested writes the engine's current settings and macros with this appearance to
  // settingsFile. Activate is called only after every signal is connected.
  Program(const Settings& settings, const ExchangeOptions& options)
      : options_(options), driver_(settings, nullptr, options) {
    QObject::connect(&form, &SetupForm::Applied, [this](const SetupValues& values, bool looks) {
      driver_.engine().ApplySettings(values.settings);
      if (looks) appearance = values.appearance;
      appearance.View = values.appearance.View;
      rows = values.macroRows;
    });
    form.SetRunningValues([this] { return Running(); });
    QObject::connect(&macros, &MacrosForm::Applied,
                     [this](const MacroStore& store) { driver_.engine().macroStore() = store; });
    QObject::connect(&form, &SetupForm::SaveRequested, [this] {
      saved =
          SaveSettings(settingsFile, driver_.engine().settings(), appearance, driver_.engine().macroStore())
              .ok;
    });
    driver_.engine().Activate();
  }

  // The state the dialog opens on, and through SetRunningValues the values it compares against.
  SetupValues Running() { return {driver_.engine().settings(), appearance, rows}; }
  void OpenSetup() {
    // The device lists come from the driver's memory devices and the port map.
    form.Open(Running(),
              {driver_.audioInput().DeviceNames(), driver_.output().DeviceNames(), options_.portDevices});
  }
  EngineDriver& driver() { return driver_; }

  // What the last Apply handed back; rows starts at one.
  Appearance appearance;
  int rows = 1;
  SetupForm form;
  MacrosForm macros;
  std::string settingsFile;
  // Whether the last SaveSettings call reported ok.
  bool saved = false;

 private:
  // Declared before driver_, so it is initialized first.
  ExchangeOptions options_;
  EngineDriver driver_;
};

}  // namespace

class SetupEngineTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();
  void onlyFontsRestartNoDeviceAndLeaveThePort();
  void duplexOffClosesTheOutputOnly();
  void nominalRateReopensAtTheStoredCalibration();
  void cancelLeavesTheEngineAlone();
  void saveWritesWhatLoadsBack();

 private:
  // An engine with duplex on (both devices open) and the exchange on COM3, whose device name is then removed.
  std::unique_ptr<Program> StartWithPort();

  // Holds the port links and the settings file, created once for all tests.
  std::unique_ptr<ScratchFolder> folder_;
  // Master end of the current test's pseudo-terminal, closed by cleanup after each test so the
  // next StartWithPort opens a fresh one.
  int master_ = -1;
};

void SetupEngineTest::initTestCase() {
  folder_ = std::make_unique<ScratchFolder>();
}

void SetupEngineTest::cleanup() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

// The program is built while the link exists, so the exchange opens COM3 through it; the link is
// then removed, and any later reopening of the port fails with "COM-port open error!". The
// master's descriptor number gives the link its name.
std::unique_ptr<Program> SetupEngineTest::StartWithPort() {
  int slave = -1;
  char name[256] = {};
  if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) qFatal("openpty failed");
  close(slave);  // the exchange opens the device by its name
  const std::string link = folder_->File("ttyV" + std::to_string(master_));
  std::filesystem::create_symlink(name, link);
  Settings settings;
  settings.UseDuplex = true;
  settings.ExchangePortNumber = kPort;
  ExchangeOptions options;
  options.portDevices[kPort] = link;
  auto program = std::make_unique<Program>(settings, options);
  std::filesystem::remove(link);
  return program;
}

void SetupEngineTest::onlyFontsRestartNoDeviceAndLeaveThePort() {
  auto program = StartWithPort();
  EngineDriver& driver = program->driver();
  QVERIFY(driver.engine().exchange().PortOpen());
  QVERIFY(driver.output().IsOpen());
  const int inputOpens = driver.audioInput().OpenCount();
  const int outputOpens = driver.output().OpenCount();
  const int outputCloses = driver.output().CloseCount();
  const Settings before = driver.engine().settings();

  program->OpenSetup();
  // Each answer is registered before the click that opens the modal font dialog, and it picks the
  // same font for both buttons.
  for (const char* button : {"RxFontButton", "SetMacroFontButton"}) {
    AnswerNextModal<QFontDialog>([](QFontDialog& dialog) {
      dialog.setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 15));
      dialog.accept();
    });
    Click(program->form, button);
  }
  Click(program->form, "SetupApply");
  QCOMPARE(QString::fromStdString(program->appearance.RxFont.Font.Name), QStringLiteral("DejaVu Serif"));
  QCOMPARE(driver.audioInput().OpenCount(), inputOpens);
  QCOMPARE(driver.output().OpenCount(), outputOpens);
  QCOMPARE(driver.output().CloseCount(), outputCloses);
  QVERIFY(driver.engine().exchange().PortOpen());
  QVERIFY(driver.messages().shown.empty());
  // Fonts alone leave the engine's settings equal to those before the dialog.
  QVERIFY(driver.engine().settings() == before);

  // The same observation sees a restart: a new speed reopens the port, whose name is gone; a new input
  // device reopens the sound input.
  auto* speed = Child<QComboBox>(program->form, "ExSpeedBox");
  speed->setEditText(QStringLiteral("4800"));
  Child<QComboBox>(program->form, "InCardNumBox")->setCurrentIndex(1);
  Click(program->form, "SetupApply");
  QCOMPARE(driver.audioInput().OpenCount(), inputOpens + 1);
  QVERIFY(!driver.engine().exchange().PortOpen());
  QCOMPARE(driver.messages().shown.size(), size_t{1});
  QCOMPARE(driver.messages().shown[0].text, std::string("COM-port open error!"));
  driver.Close();
}

void SetupEngineTest::duplexOffClosesTheOutputOnly() {
  auto program = StartWithPort();
  EngineDriver& driver = program->driver();
  QVERIFY(driver.output().IsOpen());
  QVERIFY(driver.audioInput().IsOpen());
  const int inputOpens = driver.audioInput().OpenCount();
  program->OpenSetup();
  // The click turns duplex off; it was on from StartWithPort.
  Click(program->form, "DuplexCardBox");
  Click(program->form, "SetupOK");
  QVERIFY(!driver.output().IsOpen());
  QVERIFY(driver.audioInput().IsOpen());
  // Closing the output leaves the input open without a reopen, and the port stays open.
  QCOMPARE(driver.audioInput().OpenCount(), inputOpens);
  QCOMPARE(driver.engine().settings().UseDuplex, false);
  QVERIFY(driver.engine().exchange().PortOpen());
  driver.Close();
}

void SetupEngineTest::nominalRateReopensAtTheStoredCalibration() {
  Settings settings;
  settings.SamplingFreq48 = 47990.0;
  Program program(settings, {});
  EngineDriver& driver = program.driver();
  program.OpenSetup();
  // Index 1 selects the 48000 Hz nominal rate: the input reopens at 48000, Decimator becomes 4,
  // SamplingFreq takes the stored 47990, and SamplingFreq11 keeps its default of 11025.
  Child<QComboBox>(program.form, "NominalFreqBox")->setCurrentIndex(1);
  Click(program.form, "SetupApply");
  QCOMPARE(driver.audioInput().SampleRate(), 48000);
  QCOMPARE(driver.engine().settings().Decimator, 4);
  QCOMPARE(driver.engine().settings().SamplingFreq, 47990.0);
  QCOMPARE(driver.engine().settings().SamplingFreq11, 11025.0);
  // Applied again unchanged: nothing restarts.
  const int opens = driver.audioInput().OpenCount();
  Click(program.form, "SetupApply");
  QCOMPARE(driver.audioInput().OpenCount(), opens);
  driver.Close();
}

// Changes the input device, the nominal rate, duplex and the exchange, then cancels: no device is
// reopened and the port stays open.
void SetupEngineTest::cancelLeavesTheEngineAlone() {
  auto program = StartWithPort();
  EngineDriver& driver = program->driver();
  const Settings before = driver.engine().settings();
  const int inputOpens = driver.audioInput().OpenCount();
  program->OpenSetup();
  Child<QComboBox>(program->form, "InCardNumBox")->setCurrentIndex(1);
  Child<QComboBox>(program->form, "NominalFreqBox")->setCurrentIndex(1);
  Click(program->form, "DuplexCardBox");
  Child<QComboBox>(program->form, "DataExBox")->setCurrentIndex(0);
  Click(program->form, "SetupCancel");
  QVERIFY(driver.engine().settings() == before);
  QCOMPARE(driver.audioInput().OpenCount(), inputOpens);
  QVERIFY(driver.output().IsOpen());
  QVERIFY(driver.engine().exchange().PortOpen());
  driver.Close();
}

// Save writes VELMORA.INI that a fresh start loads into the same state, macros included (those applied, not
// the macro editor's unapplied edits); Cancel afterwards changes neither the file nor the engine.
void SetupEngineTest::saveWritesWhatLoadsBack() {
  Program program(Settings{}, {});
  // Without a file name the save request would have nowhere to write in the scratch folder.
  program.settingsFile = folder_->File(kSettingsFileName);
  Engine& engine = program.driver().engine();
  program.macros.Open(engine.macroStore());
  TypeInto(program.macros, "MacroEdit1", QStringLiteral("  CQ CQ de N0CALL  "));
  TypeInto(program.macros, "BNEdit1", QStringLiteral("CQ"));
  // MEditApply replaces the engine's macro store; MacroEdit2, typed afterwards, never reaches it.
  Click(program.macros, "MEditApply");
  TypeInto(program.macros, "MacroEdit2", QStringLiteral("never applied"));

  program.OpenSetup();
  SetupForm& form = program.form;
  // A decimal comma in the input rate and a decimal point in the output rate.
  TypeInto(form, "InSamplingRateEdit", QStringLiteral("11020,5"));
  TypeInto(form, "OutSamplingRateEdit", QStringLiteral("11030.25"));
  // Each click flips one box or button away from the default settings.
  for (const char* box : {"DuplexCardBox", "RussianCharsetButton", "UosBox", "UseNilAsBsBox", "WholeWordBox",
                          "UnshiftOnSilBox", "ShowOcsBox", "ShowEditBox", "LogOscBox", "LogSpecBox",
                          "ShowSentBox", "ClassicReceiverButton", "DtmfClassicButton"}) {
    Click(form, box);
  }
  // The speed is typed into the combo box's editable line.
  TypeInto(*Child<QComboBox>(form, "ExSpeedBox")->lineEdit(), QStringLiteral("19200"));
  AnswerNextModal<QFontDialog>([](QFontDialog& dialog) {
    dialog.setCurrentFont(QFont(QStringLiteral("DejaVu Sans Mono"), 11));
    dialog.accept();
  });
  // A monospace family, which is stored as Pitch 2 and checked below.
  Click(form, "SentFontButton");
  AnswerNextModal<QColorDialog>([](QColorDialog& dialog) {
    dialog.setCurrentColor(QColor(10, 20, 30));
    dialog.accept();
  });
  Click(form, "OscBackButton");
  Click(form, "SetupSave");
  QVERIFY(program.saved);
  // RussianCharsetButton selects the Russian alphabet.
  QCOMPARE(engine.settings().TtyAlphabet, kAlphabetRussian);
  QCOMPARE(program.appearance.SentFont.Font.Pitch, 2);

  Settings settings;
  Appearance appearance;
  MacroStore macros;
  // Loads into fresh objects, so equality shows that the file alone holds the state.
  LoadSettings(program.settingsFile, settings, appearance, macros);
  QVERIFY(settings == engine.settings());
  QVERIFY(appearance == program.appearance);
  QVERIFY(macros == engine.macroStore());
  QCOMPARE(macros.Macros[1], std::string("  CQ CQ de N0CALL  "));
  // Macro 2 keeps its default text because its edit was never applied.
  QCOMPARE(macros.Macros[2], DefaultMacroTexts()[2]);
  // Opened on the loaded state, the dialog shows it: applied untouched, it hands the same values back.
  SetupForm reopened;
  reopened.Open({settings, appearance, program.rows}, {});
  QVERIFY(reopened.Edited({settings, appearance, program.rows}) ==
          (SetupValues{settings, appearance, program.rows}));

  // Snapshot of the saved file, compared again after the cancelled edits.
  const std::string bytes = ReadBytes(program.settingsFile);
  const Settings before = engine.settings();
  program.OpenSetup();
  Click(form, "EngCharsetButton");
  TypeInto(form, "InSamplingRateEdit", QStringLiteral("9000"));
  Click(form, "SetupCancel");
  QCOMPARE(ReadBytes(program.settingsFile), bytes);
  QVERIFY(engine.settings() == before);
  program.driver().Close();
}

}  // namespace velmora

QTEST_MAIN(velmora::SetupEngineTest)
#include "setup_engine_test.moc"
