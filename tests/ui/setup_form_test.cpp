// The setup dialog driven as a user drives it: what it shows when it opens (device lists, rates, every
// option), the nominal-rate switch with its two rate pairs, the rate parse rule, the font and colour dialogs
// and the appearance flag, what Apply, OK, Save, Cancel and the title bar hand back or not, names for screen
// readers, and a screenshot of each page.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QtTest>
#include <string>
#include <vector>

#include "ui/look_page.h"
#include "ui/setup_form.h"
#include "ui_test_support.h"

namespace velmora {

using test::AnswerNextModal;
using test::Child;
using test::Click;
using test::TypeInto;

namespace {

// What the program would see of the dialog: each value handed back, and the order of the signals.
struct Recorder {
  std::vector<SetupValues> applied;
  std::vector<bool> appearanceChanged;
  QStringList events;  // "applied", "save", "hold N"

  explicit Recorder(SetupForm& form) {
    QObject::connect(&form, &SetupForm::Applied, [this](const SetupValues& values, bool looks) {
      applied.push_back(values);
      appearanceChanged.push_back(looks);
      events << QStringLiteral("applied");
    });
    QObject::connect(&form, &SetupForm::SaveRequested, [this] { events << QStringLiteral("save"); });
    QObject::connect(&form, &SetupForm::DrawHoldRequested,
                     [this](int ticks) { events << QStringLiteral("hold %1").arg(ticks); });
  }
};

SetupLists TwoDevicesEach() {
  return {{"Card A", "Card B"}, {"Out A", "Out B"}, {}};
}

// Every value the dialog edits set away from its default, and the values it does not edit too.
SetupValues EveryValueChanged() {
  SetupValues v;
  Settings& s = v.settings;
  s.UseDuplex = true;
  s.SoundCardNumber = 1;
  s.OutSoundCardNumber = 0;
  s.Decimator = 4;
  s.SamplingFreq = s.SamplingFreq48 = 47990.5;
  s.TxSamplingFreq = s.TxSamplingFreq48 = 48010.25;
  s.SamplingFreq11 = 11020.0;
  s.TxSamplingFreq11 = 11030.0;
  s.Mode = kModeAscii7;
  s.SpeedCode = 50;
  s.TtyAlphabet = kAlphabetSwedish;
  s.UnshiftOnSpace = s.UnshiftOnSilence = s.NilAsBackspace = s.BackspaceHandling = false;
  s.WordMode = s.ShowSentInRx = true;
  s.Receiver = kReceiverClassic;
  s.UseDtmfNormDetector = false;
  s.IsSquelch = false;
  s.SquelchThreshold = 42;
  s.ExchangePortNumber = 15;
  s.ExchangeSpeed = 1234;  // not in the list: the box is free text
  s.ExCanal = 9;
  s.SentColor = 0x123456;
  s.ReservedText = "kept";
  s.CopyTransferredData = true;
  Appearance& a = v.appearance;
  a.View = {.OnTop = true,
            .OscShow = false,
            .EditFieldsShow = false,
            .LogarithmicSpectrum = false,
            .LogarithmicOscillogram = false};
  a.Geometry.Width = 900;
  a.FFTBackground = 0x0000FF;
  a.OscBackground = kColorWindow;
  a.RxFont.Font = {.Name = "DejaVu Serif",
                   .CharSet = 1,
                   .Color = 0x00FF00,
                   .Height = -16,
                   .Pitch = 1,
                   .Size = 12,
                   .Style = kFontItalic | kFontUnderline};
  a.ClearTexts[kCallField] = "  N0CALL ";
  v.macroRows = 2;
  return v;
}

QString TextOf(SetupForm& form, const char* edit) {
  return Child<QLineEdit>(form, edit)->text();
}

}  // namespace

class SetupFormTest : public QObject {
  Q_OBJECT

 private slots:
  void fillsTheDeviceLists_data();
  void fillsTheDeviceLists();
  void applyUntouchedHandsBackWhatItWasFilledWith();
  void eachControlReachesItsValue();
  void nominalRateSwitchShowsEachPair();
  void rateParseRule_data();
  void rateParseRule();
  void exchangePortListAndSpeed();
  void fontAndColourDialogsSetTheLooks();
  void cancelledDialogsChangeNothing();
  void okApplySaveCancelAndTitleBar();
  void applyKeepsWhatTheMainWindowChanged();
  void everyControlHasAnAccessibleName();
  void screenshots();
};

void SetupFormTest::fillsTheDeviceLists_data() {
  QTest::addColumn<int>("devices");
  QTest::addColumn<int>("setting");
  QTest::addColumn<int>("items");
  QTest::addColumn<int>("selected");
  QTest::newRow("no sound system, default device") << 0 << -1 << 1 << 0;
  QTest::newRow("no sound system, a stored device") << 0 << 0 << 1 << -1;
  QTest::newRow("default device") << 2 << -1 << 3 << 0;
  QTest::newRow("second device") << 2 << 1 << 3 << 2;
  QTest::newRow("a device no longer there") << 2 << 2 << 3 << -1;
  QTest::newRow("64th device") << 70 << 63 << 65 << 64;
  QTest::newRow("65th device is never offered") << 70 << 64 << 65 << -1;
}

void SetupFormTest::fillsTheDeviceLists() {
  QFETCH(int, devices);
  QFETCH(int, setting);
  QFETCH(int, items);
  QFETCH(int, selected);
  SetupLists lists;
  for (int n = 0; n < devices; ++n) lists.inputDevices.push_back(n == 1 ? "" : "Card " + std::to_string(n));
  lists.outputDevices = lists.inputDevices;
  SetupValues values;
  values.settings.SoundCardNumber = setting;
  values.settings.OutSoundCardNumber = setting;
  SetupForm form;
  Recorder recorder(form);
  form.Open(values, lists);
  for (const char* name : {"InCardNumBox", "OutCardNumBox"}) {
    auto* list = Child<QComboBox>(form, name);
    QCOMPARE(list->count(), items);
    QCOMPARE(list->currentIndex(), selected);
    QCOMPARE(list->itemText(0), QStringLiteral("DEFAULT"));
    if (devices > 0) QCOMPARE(list->itemText(1), QStringLiteral("0  Card 0"));
    if (devices > 1) QCOMPARE(list->itemText(2), QStringLiteral("1  "));  // a device without a name
  }
  // A list without a selection is applied as the default device, and shows it from then on.
  Click(form, "SetupApply");
  QCOMPARE(recorder.applied.back().settings.SoundCardNumber, selected <= 0 ? -1 : selected - 1);
  QCOMPARE(recorder.applied.back().settings.OutSoundCardNumber, selected <= 0 ? -1 : selected - 1);
  QCOMPARE(Child<QComboBox>(form, "InCardNumBox")->currentIndex(), std::max(selected, 0));
}

void SetupFormTest::applyUntouchedHandsBackWhatItWasFilledWith() {
  for (const SetupValues& values : {SetupValues{}, EveryValueChanged()}) {
    SetupForm form;
    Recorder recorder(form);
    form.Open(values, TwoDevicesEach());
    Click(form, "SetupApply");
    QCOMPARE(recorder.applied.size(), size_t{1});
    QVERIFY(recorder.applied[0] == values);
    QCOMPARE(recorder.appearanceChanged[0], false);
  }
}

// Each control changed alone reaches its own value and no other.
void SetupFormTest::eachControlReachesItsValue() {
  struct Case {
    const char* name;
    std::function<void(SetupForm&)> edit;
    std::function<void(SetupValues&)> expect;
  };
  const auto check = [](const char* control) { return [control](SetupForm& form) { Click(form, control); }; };
  const auto choose = [](const char* control, int index) {
    return [control, index](SetupForm& form) {
      test::ShowPageOf(*Child(form, control));
      Child<QComboBox>(form, control)->setCurrentIndex(index);
    };
  };
  const std::vector<Case> cases = {
      {"input device", choose("InCardNumBox", 2), [](SetupValues& v) { v.settings.SoundCardNumber = 1; }},
      {"output device", choose("OutCardNumBox", 1),
       [](SetupValues& v) { v.settings.OutSoundCardNumber = 0; }},
      {"duplex", check("DuplexCardBox"), [](SetupValues& v) { v.settings.UseDuplex = true; }},
      {"Russian", check("RussianCharsetButton"), [](SetupValues& v) { v.settings.TtyAlphabet = 1; }},
      {"Swedish", check("SwedishCharsetButton"), [](SetupValues& v) { v.settings.TtyAlphabet = 2; }},
      {"unshift on space", check("UosBox"), [](SetupValues& v) { v.settings.UnshiftOnSpace = false; }},
      {"NIL as backspace", check("UseNilAsBsBox"), [](SetupValues& v) { v.settings.NilAsBackspace = false; }},
      {"whole words", check("WholeWordBox"), [](SetupValues& v) { v.settings.WordMode = true; }},
      {"unshift on silence", check("UnshiftOnSilBox"),
       [](SetupValues& v) { v.settings.UnshiftOnSilence = false; }},
      {"oscillogram", check("ShowOcsBox"), [](SetupValues& v) { v.appearance.View.OscShow = false; }},
      {"edit fields", check("ShowEditBox"), [](SetupValues& v) { v.appearance.View.EditFieldsShow = false; }},
      {"log oscillogram", check("LogOscBox"),
       [](SetupValues& v) { v.appearance.View.LogarithmicOscillogram = false; }},
      {"log spectrum", check("LogSpecBox"),
       [](SetupValues& v) { v.appearance.View.LogarithmicSpectrum = false; }},
      {"sent in RX", check("ShowSentBox"), [](SetupValues& v) { v.settings.ShowSentInRx = true; }},
      {"button rows", choose("NumOfMacroBox", 0), [](SetupValues& v) { v.macroRows = 0; }},
      {"exchange port", choose("DataExBox", 4), [](SetupValues& v) { v.settings.ExchangePortNumber = 4; }},
      {"library channel", choose("ExCanalBox", 2), [](SetupValues& v) { v.settings.ExCanal = 2; }},
      {"classic receiver", check("ClassicReceiverButton"),
       [](SetupValues& v) { v.settings.Receiver = kReceiverClassic; }},
      {"classic DTMF detector", check("DtmfClassicButton"),
       [](SetupValues& v) { v.settings.UseDtmfNormDetector = false; }},
  };
  SetupValues start;
  start.macroRows = 1;
  for (const Case& c : cases) {
    SetupForm form;
    Recorder recorder(form);
    form.Open(start, TwoDevicesEach());
    c.edit(form);
    Click(form, "SetupApply");
    SetupValues expected = start;
    c.expect(expected);
    QVERIFY2(recorder.applied.back() == expected, c.name);
  }
}

// The 48000 Hz choice shows its stored calibration; switching back shows the 11025 Hz values as last typed;
// Apply stores only the pair of the nominal rate in use.
void SetupFormTest::nominalRateSwitchShowsEachPair() {
  SetupValues values;
  Settings& s = values.settings;
  s.SamplingFreq = s.SamplingFreq11 = 11020.0;
  s.TxSamplingFreq = s.TxSamplingFreq11 = 11030.0;
  s.SamplingFreq48 = 47990.0;
  s.TxSamplingFreq48 = 48010.0;
  SetupForm form;
  Recorder recorder(form);
  form.Open(values, {});
  auto* nominal = Child<QComboBox>(form, "NominalFreqBox");
  QCOMPARE(TextOf(form, "InSamplingRateEdit"), QStringLiteral("11020.00"));
  nominal->setCurrentIndex(1);
  QCOMPARE(TextOf(form, "InSamplingRateEdit"), QStringLiteral("47990.00"));
  QCOMPARE(TextOf(form, "OutSamplingRateEdit"), QStringLiteral("48010.00"));
  TypeInto(form, "InSamplingRateEdit", QStringLiteral("47995"));
  nominal->setCurrentIndex(0);
  QCOMPARE(TextOf(form, "InSamplingRateEdit"), QStringLiteral("11020.00"));
  TypeInto(form, "InSamplingRateEdit", QStringLiteral("11021,5"));
  nominal->setCurrentIndex(2);  // the empty item counts as 11025 Hz: the same pair
  QCOMPARE(TextOf(form, "InSamplingRateEdit"), QStringLiteral("11021.50"));
  nominal->setCurrentIndex(1);
  QCOMPARE(TextOf(form, "InSamplingRateEdit"), QStringLiteral("47995.00"));
  nominal->setCurrentIndex(0);
  Click(form, "SetupApply");
  const Settings& applied = recorder.applied.back().settings;
  QCOMPARE(applied.Decimator, 1);
  QCOMPARE(applied.SamplingFreq, 11021.5);
  QCOMPARE(applied.SamplingFreq11, 11021.5);
  QCOMPARE(applied.TxSamplingFreq, 11030.0);
  QCOMPARE(applied.SamplingFreq48, 47990.0);  // typed, but not the nominal rate applied

  // Opened again at 48000 Hz: that pair is in the edits, the other is kept for the switch.
  SetupValues at48 = values;
  at48.settings.Decimator = 4;
  at48.settings.SamplingFreq = at48.settings.SamplingFreq48;
  at48.settings.TxSamplingFreq = at48.settings.TxSamplingFreq48;
  form.Open(at48, {});
  QCOMPARE(nominal->currentIndex(), 1);
  QCOMPARE(TextOf(form, "OutSamplingRateEdit"), QStringLiteral("48010.00"));
  nominal->setCurrentIndex(0);
  QCOMPARE(TextOf(form, "OutSamplingRateEdit"), QStringLiteral("11030.00"));
}

void SetupFormTest::rateParseRule_data() {
  QTest::addColumn<int>("nominalItem");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<double>("applied");
  // The dialog opens at 11025 Hz nominal with the rates 11025 (in use) and 48000 (stored for 48000 Hz).
  QTest::newRow("decimal comma") << 0 << "11000,5" << 11000.5;
  QTest::newRow("decimal point") << 0 << "11000.5" << 11000.5;
  QTest::newRow("number then text") << 0 << "11010abc" << 11010.0;
  QTest::newRow("8000 is taken") << 0 << "8000" << 8000.0;
  QTest::newRow("7000 keeps the rate") << 0 << "7000" << 11025.0;
  QTest::newRow("just below 8000 keeps it") << 0 << "7999.99" << 11025.0;
  QTest::newRow("empty keeps it") << 0 << "" << 11025.0;
  QTest::newRow("no number keeps it") << 0 << "fast" << 11025.0;
  QTest::newRow("within 0.0001 is no change") << 0 << "11025.00004" << 11025.0;
  QTest::newRow("48000 Hz chosen, typed") << 1 << "47990,25" << 47990.25;
  // Keeping 11025 Hz on the 48000 Hz device would put every tone four times off: the stored 48000 Hz
  // calibration stands in for an unreadable entry there.
  QTest::newRow("48000 Hz chosen, 7000 keeps its calibration") << 1 << "7000" << 48000.0;
}

void SetupFormTest::rateParseRule() {
  QFETCH(int, nominalItem);
  QFETCH(QString, typed);
  QFETCH(double, applied);
  SetupForm form;
  Recorder recorder(form);
  form.Open(SetupValues{}, {});
  Child<QComboBox>(form, "NominalFreqBox")->setCurrentIndex(nominalItem);
  TypeInto(form, "InSamplingRateEdit", typed);
  Click(form, "SetupApply");
  const Settings& s = recorder.applied.back().settings;
  QCOMPARE(s.SamplingFreq, applied);
  QCOMPARE(nominalItem == 1 ? s.SamplingFreq48 : s.SamplingFreq11, applied);
  QCOMPARE(s.TxSamplingFreq, nominalItem == 1 ? 48000.0 : 11025.0);
}

void SetupFormTest::exchangePortListAndSpeed() {
  SetupLists lists;
  lists.exchangePorts[3] = "/dev/ttyUSB0";
  SetupForm form;
  Recorder recorder(form);
  form.Open(SetupValues{}, lists);
  auto* ports = Child<QComboBox>(form, "DataExBox");
  QCOMPARE(ports->count(), 16);
  QCOMPARE(ports->itemText(0), QStringLiteral("NONE"));
  QVERIFY(ports->itemText(1).startsWith(QStringLiteral("COM1")));
  QVERIFY(ports->itemText(1).contains(QStringLiteral("/dev/ttyS0")));
  QVERIFY(ports->itemText(3).contains(QStringLiteral("/dev/ttyUSB0")));
  QVERIFY(ports->itemText(15).contains(QStringLiteral("/dev/ttyS14")));
  QCOMPARE(Child<QComboBox>(form, "ExSpeedBox")->currentText(), QStringLiteral("9600"));

  const struct {
    const char* typed;
    int speed;
  } speeds[] = {{"1200", 1200}, {"250000", 250000}, {"fast", 9600}, {"4800x", 9600}, {"", 9600}};
  for (const auto& c : speeds) {
    TypeInto(*Child<QComboBox>(form, "ExSpeedBox")->lineEdit(), QString::fromLatin1(c.typed));
    Click(form, "SetupApply");
    QVERIFY2(recorder.applied.back().settings.ExchangeSpeed == c.speed, c.typed);
  }
}

// A confirmed font or colour dialog changes its sample and sets the flag; Apply hands the looks back once.
void SetupFormTest::fontAndColourDialogsSetTheLooks() {
  SetupValues values;
  SetupForm form;
  Recorder recorder(form);
  form.Open(values, {});
  QFont serif(QStringLiteral("DejaVu Serif"));
  serif.setPointSize(14);
  serif.setItalic(true);
  serif.setUnderline(true);
  int answered = 0;
  AnswerNextModal<QFontDialog>(
      [&](QFontDialog& dialog) {
        dialog.setCurrentFont(serif);
        dialog.accept();
      },
      &answered);
  Click(form, "RxFontButton");
  QCOMPARE(answered, 1);
  QCOMPARE(Child<QTextEdit>(form, "RxSampleMemo")->font().family(), QStringLiteral("DejaVu Serif"));
  AnswerNextModal<QFontDialog>([&](QFontDialog& dialog) {
    dialog.setCurrentFont(serif);
    dialog.accept();
  });
  Click(form, "SetMacroFontButton");  // without effects: no underline on a button
  AnswerNextModal<QColorDialog>([](QColorDialog& dialog) {
    dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
    dialog.accept();
  });
  Click(form, "TxSentFontButton");
  AnswerNextModal<QColorDialog>([](QColorDialog& dialog) {
    dialog.setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
    dialog.accept();
  });
  Click(form, "SpecBackButton");
  // The sent part of the transmit sample is drawn in the new sent colour, the rest in the font's colour.
  QTextCursor sent(Child<QTextEdit>(form, "TxSampleMemo")->document());
  sent.setPosition(1);
  QCOMPARE(sent.charFormat().foreground().color(), QColor(0x12, 0x34, 0x56));
  sent.setPosition(LookPage::kSentSampleLength + 1);
  QVERIFY(sent.charFormat().foreground().color() != QColor(0x12, 0x34, 0x56));

  Click(form, "SetupApply");
  QCOMPARE(recorder.appearanceChanged.back(), true);
  const SetupValues& applied = recorder.applied.back();
  const FontSettings& rx = applied.appearance.RxFont.Font;
  QCOMPARE(QString::fromStdString(rx.Name), QStringLiteral("DejaVu Serif"));
  QCOMPARE(rx.Size, 14);
  QCOMPARE(rx.Height, -19);  // 14 pt at 96 pixels an inch
  QCOMPARE(rx.Style, kFontItalic | kFontUnderline);
  QCOMPARE(rx.CharSet, values.appearance.RxFont.Font.CharSet);  // what the font dialog does not choose
  QCOMPARE(rx.Color, values.appearance.RxFont.Font.Color);
  QCOMPARE(applied.appearance.ButtonFont.Style, kFontItalic);
  QCOMPARE(applied.settings.SentColor, 0x563412);  // 0x00BBGGRR
  QCOMPARE(applied.appearance.FFTBackground, 0xEFCDAB);
  // Untouched looks go back exactly as they came, system colours included.
  QCOMPARE(applied.appearance.TxFont, values.appearance.TxFont);
  QCOMPARE(applied.appearance.OscBackground, values.appearance.OscBackground);
  // Nothing else moved.
  SetupValues rest = applied;
  rest.appearance = values.appearance;
  rest.settings.SentColor = values.settings.SentColor;
  QVERIFY(rest == values);

  Click(form, "SetupApply");
  QCOMPARE(recorder.appearanceChanged.back(), false);  // the flag went with the first Apply
}

void SetupFormTest::cancelledDialogsChangeNothing() {
  SetupForm form;
  Recorder recorder(form);
  form.Open(SetupValues{}, {});
  const QFont before = Child<QTextEdit>(form, "RxSampleMemo")->font();
  AnswerNextModal<QFontDialog>([](QFontDialog& dialog) {
    dialog.setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 20));
    dialog.reject();
  });
  Click(form, "RxFontButton");
  AnswerNextModal<QColorDialog>([](QColorDialog& dialog) {
    dialog.setCurrentColor(Qt::red);
    dialog.reject();
  });
  Click(form, "RxBackButton");
  QCOMPARE(Child<QTextEdit>(form, "RxSampleMemo")->font(), before);
  Click(form, "SetupApply");
  QCOMPARE(recorder.appearanceChanged.back(), false);
  QVERIFY(recorder.applied.back() == SetupValues{});
}

void SetupFormTest::okApplySaveCancelAndTitleBar() {
  SetupForm form;
  Recorder recorder(form);
  const SetupValues values = EveryValueChanged();
  const auto editEverything = [&] {
    Click(form, "DuplexCardBox");
    Click(form, "EngCharsetButton");
    TypeInto(form, "InSamplingRateEdit", QStringLiteral("47000"));
    Child<QComboBox>(form, "DataExBox")->setCurrentIndex(0);
    AnswerNextModal<QFontDialog>([](QFontDialog& dialog) {
      dialog.setCurrentFont(QFont(QStringLiteral("DejaVu Sans Mono"), 16));
      dialog.accept();
    });
    Click(form, "TxFontButton");
  };

  // Opening holds the views and keeps the dialog above the other windows.
  form.Open(values, TwoDevicesEach());
  QCOMPARE(recorder.events, QStringList{"hold 3000"});
  QVERIFY(form.isVisible());
  QVERIFY(!form.isModal());
  QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  // Cancel and the title bar: hidden, a normal window again, views resumed, nothing handed back; the next
  // opening shows the values given, not the edits.
  for (const auto& close : {std::function<void()>([&] { Click(form, "SetupCancel"); }),
                            std::function<void()>([&] { form.close(); }),
                            std::function<void()>([&] { QTest::keyClick(&form, Qt::Key_Escape); })}) {
    recorder.events.clear();
    form.Open(values, TwoDevicesEach());
    editEverything();
    close();
    QVERIFY(!form.isVisible());
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(recorder.events, (QStringList{"hold 3000", "hold 0"}));
    QVERIFY(recorder.applied.empty());
    form.Open(values, TwoDevicesEach());
    QCOMPARE(Child<QTextEdit>(form, "TxSampleMemo")->font().family(),
             QString::fromStdString(values.appearance.TxFont.Font.Name));
    QCOMPARE(form.Edited(values), values);
  }

  // Apply keeps the dialog open; Save applies, then asks for the file; OK applies and hides.
  recorder.events.clear();
  editEverything();
  Click(form, "SetupApply");
  QVERIFY(form.isVisible());
  Click(form, "SetupSave");
  QVERIFY(form.isVisible());
  Click(form, "SetupOK");
  QVERIFY(!form.isVisible());
  QVERIFY(!form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  QCOMPARE(recorder.events,
           (QStringList{"hold 3000", "applied", "hold 3000", "applied", "save", "applied", "hold 0"}));
  const Settings& applied = recorder.applied[0].settings;
  QCOMPARE(applied.UseDuplex, false);
  QCOMPARE(applied.TtyAlphabet, kAlphabetEnglish);
  QCOMPARE(applied.SamplingFreq, 47000.0);
  QCOMPARE(applied.ExchangePortNumber, 0);
  QCOMPARE(recorder.appearanceChanged, (std::vector<bool>{true, false, false}));
  QVERIFY(recorder.applied[1] == recorder.applied[0]);
}

// The mode, speed and squelch change in the main window while the dialog is open; Apply lays the dialog's
// edits over the values in use then, so it does not take those changes back.
void SetupFormTest::applyKeepsWhatTheMainWindowChanged() {
  SetupValues running;
  SetupForm form;
  Recorder recorder(form);
  form.SetRunningValues([&running] { return running; });
  form.Open(running, {});
  Click(form, "WholeWordBox");
  running.settings.Mode = kModeDtmf;
  running.settings.SpeedCode = 50;
  running.settings.SquelchThreshold = 77;
  running.appearance.Geometry.Height = 512;
  Click(form, "SetupApply");
  SetupValues expected = running;
  expected.settings.WordMode = true;
  QVERIFY(recorder.applied.back() == expected);
}

// Every control, on every page, has a name a screen reader can say: found by walking the accessibility
// tree from the dialog, as an assistive tool walks it.
void SetupFormTest::everyControlHasAnAccessibleName() {
  SetupForm form;
  form.Open(SetupValues{}, TwoDevicesEach());
  QSet<QObject*> named;
  QStringList unnamed;
  int tabs = 0;
  test::WalkAccessible(QAccessible::queryAccessibleInterface(&form), [&](QAccessibleInterface& node) {
    const QString name = node.text(QAccessible::Name);
    if (node.role() == QAccessible::PageTab) ++tabs;
    if (!test::IsControlRole(node.role())) return;
    // On Linux a list's name is its current item, which does not say what the list chooses: its label says
    // that, through the label relation a screen reader follows.
    bool saysWhatItIs = !name.trimmed().isEmpty();
    if (node.role() == QAccessible::ComboBox) {
      saysWhatItIs = false;
      for (const auto& [label, relation] : node.relations(QAccessible::Label)) {
        saysWhatItIs = saysWhatItIs || !label->text(QAccessible::Name).trimmed().isEmpty();
      }
    }
    if (!saysWhatItIs) {
      unnamed << QStringLiteral("%1 (role %2)")
                     .arg(node.object() ? node.object()->objectName() : QStringLiteral("?"))
                     .arg(node.role());
    } else if (node.object() != nullptr) {
      named.insert(node.object());
    }
  });
  QCOMPARE(tabs, 6);
  int controls = 0;
  for (QWidget* widget : form.findChildren<QWidget*>()) {
    const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                         qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget);
    if (!control || widget->objectName().startsWith(QStringLiteral("qt_"))) continue;
    ++controls;
    if (!named.contains(widget)) unnamed << widget->objectName() + QStringLiteral(" (not reached)");
  }
  QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
  QVERIFY(controls >= 45);
}

// One picture per page, kept in the build folder (and under Xvfb by tests/scripts/dialogs_screenshots.sh).
void SetupFormTest::screenshots() {
  SetupForm form;
  form.Open(EveryValueChanged(), TwoDevicesEach());
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  auto* pages = Child<QTabWidget>(form, "PageControl1");
  for (int i = 0; i < pages->count(); ++i) {
    pages->setCurrentIndex(i);
    const QImage shot = form.grab().toImage();
    const QString path = test::ScreenshotDir() + QStringLiteral("/setup-%1.png").arg(i + 1);
    QVERIFY(shot.save(path));
    // A drawn page has text and frames: many colours, not one flat fill.
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3) {
      for (int x = 0; x < shot.width(); x += 3) colours.insert(shot.pixel(x, y));
    }
    QVERIFY2(colours.size() > 8, qPrintable(path));
  }
}

}  // namespace velmora

QTEST_MAIN(velmora::SetupFormTest)
#include "setup_form_test.moc"
