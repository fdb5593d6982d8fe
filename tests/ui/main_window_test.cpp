// The main window on the engine: its components as designed and named for screen readers, typing and
// transmitting through the input pane, the TX toggles, and the file commands with their messages.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextBlock>

#include "core/messages.h"
#include "window_support.h"

namespace velmora {

using testing::ReadFile;
using testing::TestProgram;
using testing::WaitFor;
using testing::WriteFile;

namespace {

QString AccessibleName(QObject* object) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
  return accessible != nullptr ? accessible->text(QAccessible::Name).trimmed() : QString();
}

// Characters of the input pane that show in the sent colour.
int ColouredCharacters(const QTextEdit& edit) {
  int count = 0;
  for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      if (fragment.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush)) {
        count += fragment.fragment().length();
      }
    }
  }
  return count;
}

// The colours a strip shows now.
QSet<QRgb> ColoursShown(QWidget& strip) {
  const QImage image = strip.grab().toImage().convertToFormat(QImage::Format_RGB32);
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  return colours;
}

void Receive(Engine& engine, std::string_view bytes) {
  for (const char c : bytes) engine.sink().PutRxChar(static_cast<uint8_t>(c));
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void componentsAreNamedForScreenReadersAndLaidOutAsDesigned();
  void typedTextIsSentColouredAndEchoed();
  void backspaceOverSentTextAndTheTxToggles();
  void bufferCommandsWriteTheReceivedText();
  void captureFileRecordsRawBytesAndReports();
  void textFilesAndRecordingsGoThroughTheEngine();
  void stripsShowTheReceivedSoundAndEndDrawHold();
  void helpMenuOpensTheManualAndOneAboutBox();
  void setupAndMacroEditorChangeTheRunningProgram();
};

void MainWindowTest::componentsAreNamedForScreenReadersAndLaidOutAsDesigned() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  QStringList components = {"Panel1",    "OnTopButton",     "SquelchEdit", "SquelchUpDown", "SquelchButton",
                            "DialEdit",  "DialButton",      "TxButton",    "Bevel1",        "FFTBox",
                            "Splitter1", "Splitter2",       "Splitter3",   "Splitter4",     "RxMemo",
                            "PaintBox1", "Panel2",          "Panel3",      "CallLabel",     "RSTLabel",
                            "NameLabel", "OtherLabel",      "E1Edit",      "E2Edit",        "E3Edit",
                            "E4Edit",    "ClearEditButton", "Sent",        "Input",         "StatusBar1"};
  for (int i = 1; i <= 36; ++i) components << QStringLiteral("ButMacro%1").arg(i);
  for (const QString& name : components) {
    QWidget* widget = window.findChild<QWidget*>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    QVERIFY2(!AccessibleName(widget).isEmpty(), qPrintable(name));
  }
  QCOMPARE(AccessibleName(window.ui().RxMemo), QStringLiteral("Received text"));
  QCOMPARE(AccessibleName(window.ui().Sent), QStringLiteral("Sent text"));
  QCOMPARE(AccessibleName(window.ui().Input), QStringLiteral("Text to send"));
  QCOMPARE(AccessibleName(window.ui().DialEdit), QStringLiteral("Phone Number to Dial"));
  QCOMPARE(AccessibleName(window.ui().TxButton), QStringLiteral("TX"));
  const QStringList items = {"File1",          "ClearBuffer1",     "SaveBuffer1",
                             "OpenBufferinN1", "OpenCaptureFile1", "CloseCaptureFile1",
                             "SendTextFile1",  "DecodeFromFile1",  "SaveSettings1",
                             "Exit",           "Setup1",           "Mode1",
                             "RTTY1",          "ASCII71",          "ASCII81",
                             "DTMF1",          "Speed1",           "N45Baud1",
                             "N48Baud1",       "N50Baud1",         "EditMacroses1",
                             "Help1",          "HelpContents1",    "About1"};
  for (const QString& name : items) {
    const QAction* action = window.findChild<QAction*>(name);
    QVERIFY2(action != nullptr && !action->text().trimmed().isEmpty(), qPrintable(name));
  }

  // The design's size and heights, with no settings file; the input pane takes the rest.
  QCOMPARE(window.size(), QSize(532, 451));
  const MainWindowUi& ui = window.ui();
  const std::vector<std::pair<QWidget*, int>> heights = {{ui.Panel1, 25}, {ui.Bevel1, 2},     {ui.FFTBox, 50},
                                                         {ui.RxMemo, 91}, {ui.PaintBox1, 40}, {ui.Panel2, 23},
                                                         {ui.Panel3, 25}, {ui.Sent, 41}};
  for (const auto& [widget, height] : heights)
    QVERIFY2(widget->height() == height, qPrintable(widget->objectName()));
  QVERIFY(ui.Input->height() > 50);
  QCOMPARE(ui.StatusBar1->findChildren<QLabel*>().size(), 7);
  QCOMPARE(ui.StatusPanels[0]->text(), QStringLiteral("Baudot"));
  QCOMPARE(ui.StatusPanels[1]->text(), QStringLiteral("45.45 Baud"));
  QCOMPARE(ui.StatusPanels[3]->text(), QStringLiteral("UoS"));
  // The first tick shows the free capture buffers: all 16, or one fewer while the input hands one over.
  QVERIFY2(WaitFor([&] {
             const QString text = ui.StatusPanels[5]->text();
             return text == QStringLiteral("FrB: 16") || text == QStringLiteral("FrB: 15");
           }),
           qPrintable(ui.StatusPanels[5]->text()));
  for (int i = 0; i < 7; ++i)
    QCOMPARE(ui.StatusPanels[static_cast<size_t>(i)]->width(), MainWindowUi::kStatusPanelWidths[i]);

  // The resize rules: the macro buttons share the panel's width, the fourth edit field the window's.
  window.resize(500, 451);
  QVERIFY(WaitFor([&] { return ui.Panel2->width() == 500; }));
  QCOMPARE(ui.Panel2->Button(1)->geometry(), QRect(5, 2, 39, 20));
  QCOMPARE(ui.Panel2->Button(14)->geometry(), QRect(5 + 41, 25, 39, 20));
  QCOMPARE(ui.EditFields[3]->width(), 40);
  window.resize(480, 451);
  QVERIFY(WaitFor([&] { return ui.EditFields[3]->width() == 25; }));
  window.resize(600, 451);
  QVERIFY(WaitFor([&] { return ui.EditFields[3]->width() == 140; }));
}

void MainWindowTest::typedTextIsSentColouredAndEchoed() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  InputEdit& input = *window.ui().Input;
  const QString text = QStringLiteral("CQ CQ CQ DE VELMORA VELMORA VELMORA PSE K AR SK 73 ES GL DE VELMORA");
  QTest::keyClicks(&input, text.left(1));  // one character alone does not start a transmission
  window.RefreshStatus();
  QVERIFY(!window.ui().TxButton->isChecked());
  QTest::keyClicks(&input, text.mid(1));
  QVERIFY(WaitFor([&] { return window.ui().TxButton->isChecked(); }));
  QVERIFY(!window.ui().Mode1->menuAction()->isEnabled());  // no mode change while transmitting
  window.ui().ASCII71->trigger();
  QCOMPARE(program.engine().settings().Mode, kModeBaudot);
  QVERIFY(window.ui().RTTY1->isChecked());

  // The part taken for sending turns grey while the rest stays editable; the Sent pane shows what played.
  const int length = static_cast<int>(text.size());
  QVERIFY(WaitFor([&] { return ColouredCharacters(input) > 0 && ColouredCharacters(input) < length; }));
  QVERIFY(WaitFor([&] { return !window.ui().TxButton->isChecked(); }, 60000));
  QCOMPARE(program.SentText(), text);
  QCOMPARE(program.InputText(), text);
  QCOMPARE(ColouredCharacters(input), length);
  QVERIFY(window.ui().Mode1->menuAction()->isEnabled());

  // Enter finishes the line: it leaves the pane once sent, and typed text after it is not grey.
  QTest::keyClick(&input, Qt::Key_Return);
  QTest::keyClicks(&input, "K");
  QVERIFY(WaitFor([&] { return program.InputText() == QStringLiteral("K"); }, 30000));
  QVERIFY(WaitFor([&] { return program.SentText() == text + QStringLiteral("\nK"); }, 30000));
  QVERIFY(WaitFor([&] { return !window.ui().TxButton->isChecked(); }, 30000));
  QCOMPARE(ColouredCharacters(input), 1);
}

void MainWindowTest::backspaceOverSentTextAndTheTxToggles() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  InputEdit& input = *window.ui().Input;
  QTest::keyClicks(&input, "RYRY");
  QVERIFY(WaitFor(
      [&] { return program.SentText() == QStringLiteral("RYRY") && !window.ui().TxButton->isChecked(); },
      30000));
  QTest::keyClick(&input, Qt::Key_Delete);  // swallowed
  QCOMPARE(program.InputText(), QStringLiteral("RYRY"));
  // A backspace over sent text goes out (NIL as backspace is on) and takes the character from both panes.
  QTest::keyClick(&input, Qt::Key_Backspace);
  QCOMPARE(program.InputText(), QStringLiteral("RYR"));
  QVERIFY(WaitFor([&] { return program.SentText() == QStringLiteral("RYR"); }, 30000));
  QVERIFY(WaitFor([&] { return !window.ui().TxButton->isChecked(); }, 30000));

  // Scroll Lock and Ctrl-T switch the transmission on and off from anywhere in the window.
  for (const auto& [key, modifiers] :
       {std::pair{Qt::Key_ScrollLock, Qt::NoModifier}, std::pair{Qt::Key_T, Qt::ControlModifier}}) {
    QTest::keyClick(window.ui().DialEdit, key, modifiers);
    QVERIFY(window.ui().TxButton->isChecked());
    QVERIFY(program.engine().transmitter().State() != TxState::Off);
    QTest::keyClick(&input, key, modifiers);
    QVERIFY(!window.ui().TxButton->isChecked());
    QVERIFY(WaitFor([&] { return program.engine().transmitter().State() == TxState::Off; }, 30000));
  }
  QVERIFY(window.ui().DialEdit->text().isEmpty());  // the keys never reached the field
  QTest::mouseClick(window.ui().TxButton, Qt::LeftButton);
  QVERIFY(program.engine().transmitter().State() != TxState::Off);
  QTest::mouseClick(window.ui().TxButton, Qt::LeftButton);
  QVERIFY(WaitFor([&] { return program.engine().transmitter().State() == TxState::Off; }, 30000));
}

void MainWindowTest::bufferCommandsWriteTheReceivedText() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  Engine& engine = program.engine();
  Receive(engine, "FIRST LINE\rSECOND\n");
  QCOMPARE(program.RxText(), QStringLiteral("FIRST LINE\nSECOND\n"));

  // Save Buffer: the dialog's file gets the text as shown, CR LF line ends; a cancel writes nothing.
  const QString saved = program.File("saved.txt");
  program.dialogs().answers = {saved};
  window.ui().SaveBuffer1->trigger();
  QCOMPARE(ReadFile(saved), std::string("FIRST LINE\r\nSECOND\r\n"));
  window.ui().SaveBuffer1->trigger();  // cancelled
  QCOMPARE(program.dialogs().titles.back(), QStringLiteral("Save buffer to file"));
  QVERIFY(program.dialogs().messages.empty());
  program.dialogs().answers = {program.File("no/such/folder/x.txt")};
  window.ui().SaveBuffer1->trigger();
  QVERIFY(program.dialogs().Shown(QStringLiteral("File Open Error!")));

  // Beyond 25000 characters the lines trimmed from the pane come first in the saved file, not in the
  // editor's copy.
  const std::string line = std::string(60, 'X') + "\r\n";
  while (engine.receivedText().RxOverflowText().empty()) Receive(engine, line);
  program.dialogs().answers = {saved};
  window.ui().SaveBuffer1->trigger();
  const std::string all = ReadFile(saved);
  QCOMPARE(all, engine.receivedText().SaveBufferBytes());
  QVERIFY(all.rfind("FIRST LINE\r\nSECOND\r\n", 0) == 0);
  window.ui().OpenBufferinN1->trigger();
  QCOMPARE(ReadFile(program.File("~~tmpbuf.txt")), engine.receivedText().TmpBufBytes());
  QCOMPARE(program.dialogs().opened, std::vector<QString>{QDir(program.Folder()).filePath("~~tmpbuf.txt")});

  // Clear Buffer empties the pane and the trimmed lines; a save right after it writes an empty file.
  window.ui().ClearBuffer1->trigger();
  QCOMPARE(program.RxText(), QString());
  program.dialogs().answers = {saved};
  window.ui().SaveBuffer1->trigger();
  QCOMPARE(ReadFile(saved), std::string());
}

void MainWindowTest::captureFileRecordsRawBytesAndReports() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  const QString capture = program.File("capture.txt");
  program.dialogs().answers = {capture};
  window.ui().OpenCaptureFile1->trigger();
  QCOMPARE(program.dialogs().titles.back(), QStringLiteral("Open capture file"));
  QCOMPARE(window.ui().StatusPanels[2]->text(), QStringLiteral("Capt"));
  QVERIFY(!window.ui().OpenCaptureFile1->isEnabled());
  QVERIFY(window.ui().CloseCaptureFile1->isEnabled());
  Receive(program.engine(), "AB\rC\bD");
  window.ui().CloseCaptureFile1->trigger();
  QVERIFY(program.dialogs().Shown(QStringLiteral("Capture file was closed")));
  QCOMPARE(window.ui().StatusPanels[2]->text(), QString());
  QCOMPARE(ReadFile(capture), std::string("AB\rC\bD"));  // raw: the lone CR and the backspace as received
  // The same file again is appended to.
  program.dialogs().answers = {capture};
  window.ui().OpenCaptureFile1->trigger();
  Receive(program.engine(), "E");
  window.ui().CloseCaptureFile1->trigger();
  QCOMPARE(ReadFile(capture), std::string("AB\rC\bDE"));
  program.dialogs().answers = {program.File("no/such/folder/capture.txt")};
  window.ui().OpenCaptureFile1->trigger();
  QVERIFY(program.dialogs().Shown(QStringLiteral("File Open Error!")));
  QVERIFY(window.ui().OpenCaptureFile1->isEnabled());
}

void MainWindowTest::textFilesAndRecordingsGoThroughTheEngine() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  WriteFile(program.File("send.txt"), "FILE TEXT");
  program.dialogs().answers = {program.File("send.txt")};
  window.ui().SendTextFile1->trigger();
  QCOMPARE(program.dialogs().titles.back(), QStringLiteral("Select File"));
  QVERIFY(WaitFor([&] { return program.SentText() == QStringLiteral("FILE TEXT"); }, 30000));

  // A recording at a rate the nominal rate cannot take is refused with its message; one it can take is
  // decoded into the receive pane.
  const QString example = QStringLiteral(VELMORA_SOURCE_DIR "/examples/hello-baudot-45.wav");
  program.dialogs().answers = {QStringLiteral(VELMORA_SOURCE_DIR "/README.md"), example};
  window.ui().DecodeFromFile1->trigger();
  QVERIFY(program.dialogs().Shown(QStringLiteral("File Open Error!")));
  window.ui().DecodeFromFile1->trigger();
  QCOMPARE(program.dialogs().titles.back(), QStringLiteral("Decode From File"));
  QVERIFY(!window.ui().DecodeFromFile1->isEnabled());  // one file at a time
  QVERIFY(WaitFor([&] { return program.RxText().contains(QStringLiteral("CQ CQ DE VELMORA 73")); }, 30000));
  QVERIFY(WaitFor([&] { return window.ui().DecodeFromFile1->isEnabled(); }, 30000));
}

void MainWindowTest::stripsShowTheReceivedSoundAndEndDrawHold() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  SpectrumView& spectrum = *window.ui().FFTBox;
  OscillogramView& oscillogram = *window.ui().PaintBox1;
  const QSet<QRgb> silentSpectrum = ColoursShown(spectrum);
  const QSet<QRgb> silentOscillogram = ColoursShown(oscillogram);

  // A recording through the receive chain: the spectrum shows its traces (the smoothed one blue, the peaks
  // green) and the oscillogram its levels, in colours the silent strips did not have.
  program.dialogs().answers = {QStringLiteral(VELMORA_SOURCE_DIR "/examples/hello-baudot-45.wav")};
  window.ui().DecodeFromFile1->trigger();
  QVERIFY(WaitFor([&] { return program.RxText().contains(QStringLiteral("HELLO")); }, 30000));
  QVERIFY(WaitFor([&] {
    const QSet<QRgb> shown = ColoursShown(spectrum);
    return shown.contains(qRgb(0, 0, 255)) && shown.contains(qRgb(0, 128, 0)) &&
           !silentSpectrum.contains(qRgb(0, 0, 255));
  }));
  QVERIFY(WaitFor([&] { return ColoursShown(oscillogram) != silentOscillogram; }));

  // A click on either strip ends the hold a menu put on the views.
  for (QWidget* strip : {static_cast<QWidget*>(&spectrum), static_cast<QWidget*>(&oscillogram)}) {
    program.engine().SetMenuOpen(true);
    QVERIFY(program.engine().run().DrawHold > 0);
    QTest::mouseClick(strip, Qt::RightButton);
    QCOMPARE(program.engine().run().DrawHold, 0);
  }
}

void MainWindowTest::helpMenuOpensTheManualAndOneAboutBox() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  window.ui().HelpContents1->trigger();
  QCOMPARE(program.dialogs().opened.size(), size_t{1});
  QVERIFY(program.dialogs().opened[0].endsWith(QStringLiteral("manual/index.html")));
  QVERIFY(QFile::exists(program.dialogs().opened[0]));

  const auto shownBoxes = [&] {
    int shown = 0;
    for (const AboutBox* box : window.findChildren<AboutBox*>()) shown += box->isVisible() ? 1 : 0;
    return shown;
  };
  window.ui().About1->trigger();
  window.ui().About1->trigger();  // while it is open: nothing more
  QCOMPARE(shownBoxes(), 1);
  QVERIFY(window.findChild<AboutBox*>()->isModal());
  window.findChild<AboutBox*>()->accept();
  QVERIFY(WaitFor([&] { return window.findChildren<AboutBox*>().isEmpty(); }));
  window.ui().About1->trigger();  // closed: it opens again
  QCOMPARE(shownBoxes(), 1);
}

void MainWindowTest::setupAndMacroEditorChangeTheRunningProgram() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  Engine& engine = program.engine();
  const auto click = [](QWidget& form, const char* name) {
    auto* button = form.findChild<QPushButton*>(QLatin1String(name));
    QVERIFY2(button != nullptr, name);
    button->click();
  };

  // Setup: the dialog shows the values in use; what Apply hands back reaches the engine and the window, the
  // window's sizes stay; Save writes the file.
  window.resize(560, 480);
  window.ui().Setup1->trigger();
  SetupForm& setup = *program.app().setupForm();
  QVERIFY(setup.isVisible());
  SetupValues edited = setup.Edited(SetupValues{});
  QCOMPARE(edited.settings.TtyAlphabet, engine.settings().TtyAlphabet);
  edited.settings.TtyAlphabet = kAlphabetRussian;
  edited.appearance.View.OscShow = false;
  edited.macroRows = 2;
  setup.Fill(edited, SetupLists{});
  click(setup, "SetupApply");
  QCOMPARE(engine.settings().TtyAlphabet, kAlphabetRussian);
  Receive(engine, "\xC0");  // the window reads the text in the Russian alphabet's code page now
  QCOMPARE(program.RxText(), QStringLiteral("\u0410"));
  QCOMPARE(window.ui().Panel2->Rows(), 2);
  QVERIFY(WaitFor([&] { return window.ui().PaintBox1->height() <= 1; }));
  QCOMPARE(window.size(), QSize(560, 480));
  click(setup, "SetupSave");
  const std::string ini = ReadFile(program.File(QStringLiteral("VELMORA.INI")));
  QVERIFY2(ini.find("CharSet=1") != std::string::npos, ini.c_str());
  QVERIFY(ini.find("OscShow=0") != std::string::npos);

  // Edit Macros: Apply gives the buttons their names and the engine the texts; Save writes them.
  window.ui().EditMacroses1->trigger();
  MacrosForm& editor = *program.app().macrosForm();
  QVERIFY(editor.isVisible());
  MacroStore macros = engine.macroStore();
  macros.ButtonNames[1] = "CQ";
  macros.Macros[1] = "CQ CQ DE <MYCALL>";
  editor.Fill(macros);
  click(editor, "MEditApply");
  QCOMPARE(window.ui().Panel2->Button(1)->text(), QStringLiteral("CQ"));
  QCOMPARE(engine.macroStore().Macros[1], std::string("CQ CQ DE <MYCALL>"));
  click(editor, "MEditSave");
  QVERIFY(ReadFile(program.File(QStringLiteral("VELMORA.INI"))).find("CQ CQ DE <MYCALL>") !=
          std::string::npos);
}

}  // namespace velmora

QTEST_MAIN(velmora::MainWindowTest)
#include "main_window_test.moc"
