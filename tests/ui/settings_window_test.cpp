// VELMORA.INI through the window: every key loaded into the engine and the window and saved back by "Save
// Settings" with the same value (keys this program does not know kept), the settings file's edge cases, and
// a damaged file that loads what it can.
#include <pty.h>
#include <unistd.h>
#include <QTest>

#include <functional>

#include "core/ini_file.h"
#include "window_support.h"

namespace velmora {

using testing::ReadFile;
using testing::TestProgram;
using testing::WaitFor;

namespace {

// Every key away from its default, consistent with itself (the oscillogram and the edit fields switched off
// are one pixel high, two rows of macro buttons are 46 pixels), with keys and sections of other versions.
const char kEveryKey[] = R"(; written by hand
[RTTY]
OnTop=1
UseDuplex=1
CharSet=2
Reserved="kept as it was"
Decimator=4
SamplingFreq=47990.5
TxSamplingFreq=48010
SamplingFreq48=47990.5
TxSamplingFreq48=48010
SamplingFreq11=11030
TxSamplingFreq11=11020
Speed=50
WordMode=1
UnshiftOnSpace=0
UnshiftOnSilence=0
BackspaceHandling=0
NilAsBackspace=0
IsSquelch=0
SquelchThreshold=37
Mode=2
UseDtmfNormDetector=0
OscShow=0
EditFieldsShow=0
ShowSentInRx=1
LogarithmicSpectrum=0
LogarithmicOscillogram=0
CopyTransferredData=1
SoundCardNumber=0
OutSoundCardNumber=0
ExchangePortNumber=3
ExchangeSpeed=19200
ExCanal=3
CallOnClear="  CQ  "
RSTOnClear="599"
NameOnClear="Åsa"
OtherOnClear="QTH x"
Receiver=0
FutureKey=5
[Window]
Left=40
Top=30
Height=560
Width=640
FFTHeight=60
RxHeight=120
DHeight=1
IHeight=100
SHeight=50
MacroLeft=100
MacroTop=110
MacroHeight=300
MacroWidth=400
ButMacroHeight=46
EditFieldsHeight=1
FFTBackground=255
OscBackground=32768
[RxFont]
FontName="Courier New"
CharSet=1
Color=255
Height=-16
Pitch=2
Size=12
Style=5
Background=16777215
[TxFont]
FontName="Arial"
CharSet=0
Color=16711680
SentColor=32768
Height=-15
Pitch=1
Size=11
Style=2
Background=65535
[SentFont]
FontName="Times"
CharSet=238
Color=0
Height=-11
Pitch=0
Size=8
Style=8
Background=12632256
[Buttons]
FontName="Verdana"
CharSet=204
Color=128
Height=-12
Pitch=1
Size=9
Style=1
Name1="CQ"
Name13="cq"
Name36="end"
[Macros]
Macro0="~[cl]"
Macro1="CQ CQ DE ~[e1] K"
Macro36="73 ~[rx]"
[Logbook]
Path="/home/op/log.adi"
[ExchangePorts]
COM3=)";

// The file with COM3 on a pseudo-terminal of the test's own.
class EveryKeyFile {
 public:
  // Opens a pseudo-terminal and appends its device name to kEveryKey, which ends in "COM3=", so
  // the file's exchange port names a device that exists while this object lives. Both ends stay
  // open here: the program opens the port by name, which the test checks with PortOpen. Without a
  // pseudo-terminal the whole run stops with qFatal.
  EveryKeyFile() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) qFatal("no pseudo-terminal");
    text_ = std::string(kEveryKey) + name + "\n";
  }
  // Closes both ends, ending the pseudo-terminal behind COM3, so the object has to outlive every
  // program started from Text().
  ~EveryKeyFile() {
    ::close(master_);
    ::close(slave_);
  }
  // The whole settings file: kEveryKey followed by the device name and a final newline.
  const std::string& Text() const { return text_; }

 private:
  // Master and slave descriptors from openpty.
  int master_ = -1;
  int slave_ = -1;
  std::string text_;
};

// Keys that differ between two files: (section, key, first value, second value).
std::vector<std::string> Differences(const IniFile& expected, const IniFile& actual,
                                     const std::vector<std::string>& sections) {
  // Only the keys of expected are checked: each one is looked up in actual with "<missing>" as the
  // default, so a key the save adds is never reported, but a key it drops is. An IHeight of 100
  // saved as 233 gives the entry "Window.IHeight: 100 -> 233".
  std::vector<std::string> differences;
  for (const std::string& section : sections) {
    for (const auto& [key, value] : expected.ReadSection(section)) {
      const std::string got = actual.ReadString(section, key, "<missing>");
      if (got != value) differences.push_back(section + "." + key + ": " + value + " -> " + got);
    }
  }
  return differences;
}

// The nine sections of kEveryKey, including those with keys this program does not read.
const std::vector<std::string> kSections = {"RTTY",    "Window", "RxFont",  "TxFont",       "SentFont",
                                            "Buttons", "Macros", "Logbook", "ExchangePorts"};

}  // namespace

// Loads VELMORA.INI into a started program, checks the engine and the window, saves it back and
// compares the files.
class SettingsWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void everyKeyLoadsAndSavesBackUnchanged();
  void edgeCasesOfTheSettingsFile();
  void aDamagedFileLoadsWhatItCanAndLosesNoKey();
};

// Works in two passes: the first program loads the hand-written file, shows it and saves it; the
// second loads that save and must write it back unchanged.
void SettingsWindowTest::everyKeyLoadsAndSavesBackUnchanged() {
  // Declared outside the block so COM3 stays a live pseudo-terminal for both programs.
  const EveryKeyFile file;
  std::string firstSave;
  {
    TestProgram program(file.Text());
    QVERIFY(program.Start());
    MainWindow& window = program.window();
    const MainWindowUi& ui = window.ui();
    // What the window shows of the file.
    const Settings& settings = program.engine().settings();
    // Mode=2 in the file.
    QCOMPARE(settings.Mode, kModeAscii7);
    QVERIFY(ui.ASCII71->isChecked());
    QVERIFY(ui.N50Baud1->isChecked());
    QCOMPARE(ui.StatusPanels[0]->text(), QStringLiteral("ASCII-7"));
    // UnshiftOnSpace=0, so the panel shows only blanks.
    QCOMPARE(ui.StatusPanels[3]->text().trimmed(), QString());  // no "UoS"
    QCOMPARE(ui.SquelchEdit->text(), QStringLiteral("37"));
    // IsSquelch=0 switches the squelch off, while the threshold still shows.
    QVERIFY(!ui.SquelchButton->isChecked());
    QVERIFY(ui.OnTopButton->isChecked());
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(ui.EditFields[0]->text(), QStringLiteral("  CQ  "));
    QCOMPARE(ui.EditFields[2]->text(), QStringLiteral("Åsa"));
    // ButMacroHeight=46 gives two rows; Button(1) takes Name1 as its text and Macro1 as its
    // tooltip.
    QCOMPARE(ui.Panel2->Rows(), 2);
    QCOMPARE(ui.Panel2->Button(1)->text(), QStringLiteral("CQ"));
    QCOMPARE(ui.Panel2->Button(1)->toolTip(), QStringLiteral("CQ CQ DE ~[e1] K"));
    // OscShow=0 and EditFieldsShow=0 leave the oscillogram and the edit fields one pixel high.
    QCOMPARE(ui.PaintBox1->height(), 1);
    QCOMPARE(ui.Panel3->height(), 1);
    QCOMPARE(ui.RxMemo->height(), 120);
    QCOMPARE(window.pos(), QPoint(40, 30));  // the frame's place
    QCOMPARE(window.size(), QSize(640, 560));
    // RxFont Style=5 is bold plus underline, and Pitch=2 is fixed pitch.
    QVERIFY(ui.RxMemo->font().bold() && ui.RxMemo->font().underline() && !ui.RxMemo->font().italic());
    QCOMPARE(ui.RxMemo->font().pointSize(), 12);
    QVERIFY(ui.RxMemo->font().fixedPitch());
    // Colours are read with red in the low byte: 255 is pure red, and Background 65535 (0x00FFFF)
    // gives red 255, green 255 and blue 0, which is yellow.
    QCOMPARE(ui.RxMemo->palette().color(QPalette::Text), QColor(255, 0, 0));
    QCOMPARE(ui.Input->palette().color(QPalette::Base), QColor(255, 255, 0));
    // SentFont Style=8 is strike-out.
    QVERIFY(ui.Sent->font().strikeOut());
    // Decimator=4 selects the 48000 Hz nominal rate.
    QCOMPARE(program.devices().input.SampleRate(), 48000);
    QVERIFY(program.devices().output.IsOpen());  // duplex: the output is open from the start
    QCOMPARE(settings.ExchangePortNumber, 3);
    QVERIFY(program.engine().exchange().PortOpen());

    window.ui().SaveSettings1->trigger();
    QVERIFY(program.dialogs().messages.empty());
    firstSave = ReadFile(program.File("VELMORA.INI"));
    const IniFile original(file.Text());
    const IniFile saved(firstSave);
    std::vector<std::string> differences = Differences(original, saved, kSections);
    // The input pane takes the window's height that the other parts leave; it is saved as it is.
    const std::string inputHeight = std::to_string(ui.Input->height());
    QCOMPARE(saved.ReadString("Window", "IHeight", ""), inputHeight);
    // Removes only the one expected IHeight difference; any other difference fails, and the
    // message names just the first.
    std::erase(differences, "Window.IHeight: 100 -> " + inputHeight);
    QVERIFY2(differences.empty(), differences.empty() ? "" : differences.front().c_str());
    // rfind at position 0 tests for a prefix, so the comment has to stay on the first line.
    QVERIFY(firstSave.rfind("; written by hand\n", 0) == 0);  // comments stay where they were
  }
  // Loaded again and saved again, the file stays byte for byte the same.
  TestProgram again(firstSave);
  QVERIFY(again.Start());
  again.window().ui().SaveSettings1->trigger();
  QCOMPARE(ReadFile(again.File("VELMORA.INI")), firstSave);
}

// Each case starts a program of its own from its file text and runs its check on it.
void SettingsWindowTest::edgeCasesOfTheSettingsFile() {
  struct Case {
    const char* name;
    std::string ini;
    std::function<void(TestProgram&)> check;
  };
  const std::vector<Case> cases = {
      {"no file: the defaults and the design size", "",
       [](TestProgram& p) {
         // A default-constructed Settings is the reference for "no file".
         Settings defaults;
         QVERIFY(p.engine().settings() == defaults);
         QCOMPARE(p.window().size(), QSize(MainWindowUi::kDesignWidth, MainWindowUi::kDesignHeight));
         QCOMPARE(p.window().ui().FFTBox->height(), MainWindowUi::kFFTBoxHeight);
       }},
      {"Decimator 2 loads as 1", "[RTTY]\nDecimator=2\n",
       [](TestProgram& p) {
         // Decimator 2 is read as 1, so the input opens at the 11025 Hz nominal rate.
         QCOMPARE(DecimatorOf(p.engine().settings()), 1);
         QCOMPARE(p.devices().input.SampleRate(), 11025);
       }},
      {"ExchangeSpeed 5 loads as 9600", "[RTTY]\nExchangeSpeed=5\n",
       [](TestProgram& p) { QCOMPARE(p.engine().settings().ExchangeSpeed, 9600); }},
      {"ExchangeSpeed 1000000 loads as 9600", "[RTTY]\nExchangeSpeed=1000000\n",
       [](TestProgram& p) { QCOMPARE(p.engine().settings().ExchangeSpeed, 9600); }},
      {"the current rate replaces the stored pair of its nominal rate; the other pair stays in the file",
       "[RTTY]\nDecimator=4\nSamplingFreq=47990\nSamplingFreq48=48000\nSamplingFreq11=11000\n",
       [](TestProgram& p) {
         // Decimator=4 makes 48000 the nominal rate, so the current SamplingFreq of 47990 replaces
         // the stored 48000, and the 11 kHz pair is left alone.
         QCOMPARE(p.engine().settings().SamplingFreq48, 47990.0);
         p.window().ui().SaveSettings1->trigger();
         const IniFile saved(ReadFile(p.File("VELMORA.INI")));
         QCOMPARE(saved.ReadString("RTTY", "SamplingFreq48", ""), std::string("47990"));
         QCOMPARE(saved.ReadString("RTTY", "SamplingFreq11", ""), std::string("11000"));
       }},
      {"a clear text keeps its spaces", "[RTTY]\nRSTOnClear=\"  5nn \"\n",
       [](TestProgram& p) {
         // The quotes keep the leading and trailing spaces, on load and on save.
         QCOMPARE(p.window().ui().EditFields[1]->text(), QStringLiteral("  5nn "));
         p.window().ui().SaveSettings1->trigger();
         QVERIFY(ReadFile(p.File("VELMORA.INI")).find("RSTOnClear=\"  5nn \"") != std::string::npos);
       }},
      {"font style 5 is bold and underline", "[RxFont]\nStyle=5\n",
       [](TestProgram& p) {
         const QFont font = p.window().ui().RxMemo->font();
         QVERIFY(font.bold() && font.underline() && !font.italic() && !font.strikeOut());
       }},
      {"a stray mode is Baudot", "[RTTY]\nMode=7\n",
       [](TestProgram& p) {
         // 7 is no known mode, so Mode falls back to Baudot.
         QCOMPARE(p.engine().settings().Mode, kModeBaudot);
         QCOMPARE(p.window().ui().StatusPanels[0]->text(), QStringLiteral("Baudot"));
       }},
      {"three rows of macro buttons, switched-off edit fields",
       "[RTTY]\nEditFieldsShow=0\n[Window]\nButMacroHeight=69\n",
       [](TestProgram& p) {
         // Two rows are 46 pixels, which implies 23 a row; 69 is three rows.
         QCOMPARE(p.window().ui().Panel2->height(), 69);
         QCOMPARE(p.window().ui().Panel3->height(), 1);
       }},
  };
  // A failing QCOMPARE inside a check returns only from its lambda, so the failure flag is read
  // after each case to stop the loop and name the case.
  for (const Case& c : cases) {
    TestProgram program(c.ini);
    QVERIFY2(program.Start(), c.name);
    c.check(program);
    if (QTest::currentTestFailed()) QFAIL(c.name);
  }
}

void SettingsWindowTest::aDamagedFileLoadsWhatItCanAndLosesNoKey() {
  // Mode is not a number, Speed is empty, and the lines of control bytes and without "=" must
  // survive the save as they are.
  std::string damaged = "[RTTY]\nMode=four\nSpeed=\n\x01\x02\xff\xfe binary junk\nno equals sign here\n";
  // 10 << 20 is 10485760 characters on one line.
  damaged += "Note=" + std::string(10 << 20, 'x') + "\n";  // a 10 MB line
  // "55abc" is read as 55 from its leading digits, while Width=wide leaves the design width.
  damaged += "SquelchThreshold=55abc\nCallOnClear=\"DL1ABC\"\n[Window]\nWidth=wide\n";
  TestProgram program(damaged);
  QVERIFY(program.Start());
  const Settings& settings = program.engine().settings();
  QCOMPARE(settings.Mode, kModeBaudot);
  QCOMPARE(settings.SpeedCode, 45);
  QCOMPARE(settings.SquelchThreshold, 55);
  QCOMPARE(program.window().ui().EditFields[0]->text(), QStringLiteral("DL1ABC"));
  QCOMPARE(program.window().width(), MainWindowUi::kDesignWidth);
  program.window().ui().SaveSettings1->trigger();
  const std::string saved = ReadFile(program.File("VELMORA.INI"));
  // The unknown key keeps its whole 10 MB value through the save.
  QVERIFY(saved.find("Note=" + std::string(10 << 20, 'x') + "\n") != std::string::npos);
  QVERIFY(saved.find("no equals sign here") != std::string::npos);
  QCOMPARE(IniFile(saved).ReadString("RTTY", "CallOnClear", ""), std::string("DL1ABC"));
}

}  // namespace velmora

QTEST_MAIN(velmora::SettingsWindowTest)
#include "settings_window_test.moc"
