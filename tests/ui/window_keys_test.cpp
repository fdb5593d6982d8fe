// The main window's key table and macro buttons, driven with key and mouse events on the real window: the
// macro each key runs, where the focus goes, whether the key still reached the focused control or was
// consumed, and the first row of macro buttons following Ctrl and Alt.
#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include "window_support.h"

namespace velmora {

using testing::TestProgram;
using testing::WaitFor;

namespace {

// Records the key presses that reach one control, after the window has seen them.
class KeyRecorder : public QObject {
 public:
  explicit KeyRecorder(QWidget& target) : target_(target) { target_.installEventFilter(this); }
  ~KeyRecorder() override { target_.removeEventFilter(this); }
  KeyRecorder(const KeyRecorder&) = delete;
  KeyRecorder& operator=(const KeyRecorder&) = delete;
  QList<int> keys;  // the keys pressed, modifier keys too

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &target_ && event->type() == QEvent::KeyPress)
      keys << static_cast<QKeyEvent*>(event)->key();
    return false;
  }

 private:
  QWidget& target_;
};

// Every macro's text names its number, so the input pane shows which one ran.
void NumberTheMacros(TestProgram& program) {
  for (size_t n = 0; n < Engine::kMacroCount; ++n)
    program.engine().Macros()[n] = "M" + std::to_string(n) + ";";
  program.window().ApplyMacroNames(program.engine().macroStore());
}

QString MacroMark(int number) {
  return QStringLiteral("M%1;").arg(number);
}

bool Activate(QWidget& window) {
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

// Back to a quiet window between rows: the input pane empty, no transmission, nothing held.
bool Settle(TestProgram& program) {
  Engine& engine = program.engine();
  engine.ClearTxBuffer();
  if (engine.transmitter().State() != TxState::Off && program.window().ui().TxButton->isChecked()) {
    program.window().TxButtonClick();
  }
  if (!WaitFor([&] { return engine.transmitter().State() == TxState::Off; }, 30000)) return false;
  engine.ClearTxBuffer();
  program.window().RefreshStatus();
  return program.InputText().isEmpty();
}

}  // namespace

class WindowKeysTest : public QObject {
  Q_OBJECT
 private slots:
  void keyTableRunsMacrosMovesFocusAndConsumes();
  void firstRowFollowsModifiersAndAnyMouseButton();
  void macroRowsAndWidthsFollowThePanel();
  void dialFieldEnterMovesOnAndEnterDials();
};

void WindowKeysTest::keyTableRunsMacrosMovesFocusAndConsumes() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  const MainWindowUi& ui = window.ui();
  Engine& engine = program.engine();
  NumberTheMacros(program);
  engine.EditFieldClearValues() = {"CALL", "599", "NAME", "QTH"};
  QVERIFY(Activate(window));

  const auto capturing = [&] { return engine.Status().closeCaptureEnabled; };
  const auto figures = [&] { return engine.shift().RxShiftState != kRxLetters; };
  struct Row {
    const char* name;
    QWidget* from;  // has the focus when the key comes
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int macro;     // the macro the key runs; -1 none
    QWidget* to;   // has the focus afterwards
    bool reaches;  // the control that had the focus sees the key
    std::function<bool()> effect = [] { return true; };
    std::function<void()> before = [] {};
  };
  const auto alt = Qt::AltModifier;
  const auto ctrl = Qt::ControlModifier;
  const auto shift = Qt::ShiftModifier;
  const auto none = Qt::NoModifier;
  const auto keypad = Qt::KeypadModifier;
  QWidget* input = ui.Input;
  const std::vector<Row> rows = {
      {"plain letter", input, Qt::Key_A, none, -1, input, true, [&] { return program.InputText() == "a"; }},
      {"any key ends DrawHold", input, Qt::Key_Shift, shift, -1, input, true,
       [&] { return engine.run().DrawHold == 0; }, [&] { engine.SetMenuOpen(true); }},
      {"Esc", input, Qt::Key_Escape, none, 0, input, true},
      {"F1", input, Qt::Key_F1, none, 1, input, true},
      {"F1 in an edit field: the macro takes the focus to the input pane", ui.EditFields[1], Qt::Key_F1, none,
       1, input, true},
      {"F10 does not open the menu", input, Qt::Key_F10, none, 10, input, false,
       [&] { return ui.MainMenu1->activeAction() == nullptr; }},
      {"F12", input, Qt::Key_F12, none, 12, input, true},
      {"Shift-F1 runs nothing", input, Qt::Key_F1, shift, -1, input, true},
      {"Ctrl-F1", input, Qt::Key_F1, ctrl, 13, input, true},
      {"Ctrl-F4", input, Qt::Key_F4, ctrl, 16, input, false},
      {"Ctrl-F10", input, Qt::Key_F10, ctrl, 22, input, false},
      {"Ctrl-F12", input, Qt::Key_F12, ctrl, 24, input, true},
      {"Alt-F1", input, Qt::Key_F1, alt, 25, input, true},
      {"Ctrl-Alt-F1: Alt wins", input, Qt::Key_F1, ctrl | alt, 25, input, true},
      {"Alt-F4 runs macro 28 and keeps the window", input, Qt::Key_F4, alt, 28, input, false,
       [&] { return window.isVisible() && !window.Closing(); }},
      {"Alt-F6", input, Qt::Key_F6, alt, 30, input, false},
      {"Alt-F10", input, Qt::Key_F10, alt, 34, input, false},
      {"Alt-F12", input, Qt::Key_F12, alt, 36, input, true},
      {"keypad * sets figures", input, Qt::Key_Asterisk, keypad, -1, input, false, figures},
      {"keypad - sets letters", input, Qt::Key_Minus, keypad, -1, input, false, [&] { return !figures(); },
       [&] { SetRxFigures(engine.shift()); }},
      {"keypad * with Ctrl and Shift", input, Qt::Key_Asterisk, keypad | ctrl | shift, -1, input, false,
       figures},
      {"keypad - with Alt", ui.EditFields[0], Qt::Key_Minus, keypad | alt, -1, ui.EditFields[0], false,
       [&] { return !figures() && ui.EditFields[0]->text().isEmpty(); },
       [&] { SetRxFigures(engine.shift()); }},
      {"Alt-1", input, Qt::Key_1, alt, -1, ui.EditFields[0], false,
       [&] { return program.InputText().isEmpty(); }},
      {"Alt-2", input, Qt::Key_2, alt, -1, ui.EditFields[1], false},
      {"Alt-3", input, Qt::Key_3, alt, -1, ui.EditFields[2], false},
      {"Alt-4 with Ctrl", input, Qt::Key_4, alt | ctrl, -1, ui.EditFields[3], false},
      {"Alt-Shift-1", input, Qt::Key_Exclam, alt | shift, -1, ui.EditFields[0], false},
      {"Alt with a keypad digit", input, Qt::Key_1, alt | keypad, -1, input, true},
      {"Alt-A clears the fields", input, Qt::Key_A, alt, -1, ui.EditFields[0], false,
       [&] { return ui.EditFields[2]->text() == "NAME" && engine.EditFields()[0] == "CALL"; },
       [&] { ui.EditFields[2]->setText("changed"); }},
      {"Alt-D empties the receive pane", input, Qt::Key_D, alt, -1, input, false,
       [&] { return program.RxText().isEmpty() && program.InputText().isEmpty(); },
       [&] { engine.ShowNotice("RECEIVED"); }},
      {"Alt-G alone does nothing", input, Qt::Key_G, alt, -1, input, true,
       [&] { return program.dialogs().titles.empty() && program.InputText().isEmpty(); }},
      {"Ctrl-Alt-G decodes a recording", input, Qt::Key_G, ctrl | alt, -1, input, false,
       [&] { return program.dialogs().titles == std::vector<QString>{"Decode From File"}; }},
      {"Alt-L opens a capture file", input, Qt::Key_L, alt, -1, input, false, capturing,
       [&] { program.dialogs().answers = {program.File("capture.txt")}; }},
      {"Alt-L again closes it", input, Qt::Key_L, alt, -1, input, false, [&] { return !capturing(); }},
      {"Alt-Z: linear spectrum", input, Qt::Key_Z, alt, -1, input, false,
       [&] { return !window.CurrentLook({}).View.LogarithmicSpectrum; }},
      {"Ctrl-Z: linear oscillogram", input, Qt::Key_Z, ctrl, -1, input, false,
       [&] {
         const Appearance look = window.CurrentLook({});
         return !look.View.LogarithmicOscillogram && !look.View.LogarithmicSpectrum;
       }},
      {"Ctrl-N opens the buffer in the editor", input, Qt::Key_N, ctrl, -1, input, false,
       [&] { return program.dialogs().opened.size() == 1; }},
      {"Ctrl-S saves the buffer", ui.DialEdit, Qt::Key_S, ctrl, -1, ui.DialEdit, false,
       [&] {
         return program.dialogs().titles.back() == "Save buffer to file" && ui.DialEdit->text().isEmpty();
       }},
      {"Ctrl-T", input, Qt::Key_T, ctrl, -1, input, false, [&] { return ui.TxButton->isChecked(); }},
      {"Scroll Lock", input, Qt::Key_ScrollLock, none, -1, input, true,
       [&] { return ui.TxButton->isChecked(); }},
      {"Alt-T through the button's accelerator", input, Qt::Key_T, alt, -1, input, false,
       [&] { return WaitFor([&] { return ui.TxButton->isChecked(); }) && program.InputText().isEmpty(); }},
      {"Alt-] ends the transmission after the text", ui.EditFields[0], Qt::Key_BracketRight, alt, -1, input,
       false, [&] { return program.InputText() == "`[rx]"; }},
      {"Ctrl-]", input, Qt::Key_BracketRight, ctrl, -1, input, false,
       [&] { return program.InputText() == "`[rx]"; }},
  };

  for (const Row& row : rows) {
    QVERIFY2(Settle(program), row.name);
    row.before();
    row.from->setFocus();
    QVERIFY2(WaitFor([&] { return window.focusWidget() == row.from; }), row.name);
    const KeyRecorder recorder(*row.from);
    QTest::keyClick(row.from, row.key, row.modifiers);
    if (row.macro >= 0) {
      QVERIFY2(program.InputText() == MacroMark(row.macro),
               qPrintable(row.name + (": " + program.InputText())));
    }
    QVERIFY2(window.focusWidget() == row.to, row.name);
    QVERIFY2(recorder.keys.contains(row.key) == row.reaches, row.name);
    QVERIFY2(row.effect(), row.name);
    program.dialogs().titles.clear();
  }
  // The window is still there and still takes keys.
  QVERIFY(Settle(program));
  QTest::keyClick(ui.Input, Qt::Key_F2);
  QCOMPARE(program.InputText(), MacroMark(2));
}

void WindowKeysTest::firstRowFollowsModifiersAndAnyMouseButton() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  const MainWindowUi& ui = window.ui();
  Engine& engine = program.engine();
  NumberTheMacros(program);
  QVERIFY(Activate(window));
  MacroPanel& panel = *ui.Panel2;
  QCOMPARE(panel.Button(1)->text(), QStringLiteral("F1"));

  // Holding Ctrl or Alt relabels the first row at once; releasing restores it. The other rows keep theirs.
  struct Held {
    Qt::Key key;
    Qt::KeyboardModifier modifier;
    const char* first;
  };
  for (const Held& held :
       {Held{Qt::Key_Control, Qt::ControlModifier, "cF1"}, Held{Qt::Key_Alt, Qt::AltModifier, "aF1"}}) {
    QTest::keyPress(ui.Input, held.key, held.modifier);
    QCOMPARE(panel.Button(1)->text(), QString::fromLatin1(held.first));
    QCOMPARE(panel.Button(13)->text(), QStringLiteral("cF1"));
    QCOMPARE(panel.Button(25)->text(), QStringLiteral("aF1"));
    QTest::keyRelease(ui.Input, held.key, Qt::NoModifier);
    QCOMPARE(panel.Button(1)->text(), QStringLiteral("F1"));
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();  // Alt alone opens the menu
  }
  // Moving the mouse over the panel with Ctrl held shows the second bank too.
  QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), panel.mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                   Qt::NoButton, Qt::ControlModifier);
  QApplication::sendEvent(&panel, &move);
  QCOMPARE(panel.Button(12)->text(), QStringLiteral("cF12"));
  QMouseEvent back(QEvent::MouseMove, QPointF(1, 1), panel.mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&panel, &back);
  QCOMPARE(panel.Button(12)->text(), QStringLiteral("F12"));

  // The first row acts when any mouse button goes down, with the bank of the modifiers held; a whole click
  // runs the macro once. The other rows act on a click.
  struct Press {
    int button;
    Qt::MouseButton mouse;
    Qt::KeyboardModifiers modifiers;
    int macro;
  };
  for (const Press& press :
       {Press{3, Qt::RightButton, Qt::NoModifier, 3}, Press{1, Qt::LeftButton, Qt::NoModifier, 1},
        Press{2, Qt::MiddleButton, Qt::ControlModifier, 14},
        Press{12, Qt::LeftButton, Qt::AltModifier | Qt::ControlModifier, 36},
        Press{13, Qt::LeftButton, Qt::NoModifier, 13}, Press{36, Qt::LeftButton, Qt::AltModifier, 36}}) {
    QVERIFY(Settle(program));
    engine.SetMenuOpen(true);
    QTest::mouseClick(panel.Button(press.button), press.mouse, press.modifiers);
    QCOMPARE(program.InputText(), MacroMark(press.macro));
    QCOMPARE(engine.run().DrawHold, 0);
  }
  // A screen reader's press (a click without the mouse) runs the macro the first row shows.
  QVERIFY(Settle(program));
  panel.Button(5)->click();
  QCOMPARE(program.InputText(), MacroMark(5));
  QCOMPARE(panel.Button(5)->accessibleDescription(), QStringLiteral("Macro F5: M5;"));

  // A press in the input pane, on the edit fields' panel or on a field's label only ends DrawHold.
  for (QWidget* target :
       {ui.Input->viewport(), static_cast<QWidget*>(ui.Panel3), static_cast<QWidget*>(ui.RSTLabel)}) {
    engine.SetMenuOpen(true);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QVERIFY2(engine.run().DrawHold == 0, qPrintable(target->objectName()));
  }
}

void WindowKeysTest::macroRowsAndWidthsFollowThePanel() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  MacroPanel& panel = *window.ui().Panel2;
  // SetMacroRows: 0 hides the buttons in a 1-pixel panel, 2 and 3 show that many rows, anything else one.
  for (const auto& [rows, height, shown] : {std::tuple{0, 1, 0}, std::tuple{1, 23, 1}, std::tuple{2, 46, 2},
                                            std::tuple{3, 69, 3}, std::tuple{7, 23, 1}}) {
    panel.SetRows(rows);
    QVERIFY(WaitFor([&] { return panel.height() == height; }));
    int visibleRows = 0;
    for (const int first : {1, 13, 25}) {
      const QRect button = panel.Button(first)->geometry();
      visibleRows += button.bottom() < panel.height() ? 1 : 0;
    }
    QCOMPARE(visibleRows, shown);
  }
  // FormResize: a panel 146 pixels wide gives buttons 10 wide at 2, 14, 26...; the three rows share columns.
  window.resize(146 + 0, window.height());
  const int width = panel.width();
  QCOMPARE(MacroPanel::ButtonWidth(146), 10);
  QCOMPARE(MacroPanel::FirstLeft(146), 2);
  QCOMPARE(panel.Button(2)->x(), MacroPanel::FirstLeft(width) + MacroPanel::ButtonWidth(width) + 2);
  QCOMPARE(panel.Button(14)->x(), panel.Button(2)->x());
  QCOMPARE(panel.Button(26)->x(), panel.Button(2)->x());
  QCOMPARE(MacroPanel::ButtonWidth(500), 39);
  QCOMPARE(MacroPanel::FirstLeft(500), 5);
}

void WindowKeysTest::dialFieldEnterMovesOnAndEnterDials() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  const MainWindowUi& ui = window.ui();
  Engine& engine = program.engine();
  QVERIFY(Activate(window));
  ui.DialEdit->setFocus();
  QTest::keyClicks(ui.DialEdit, "555-1234");
  QTest::keyClick(ui.DialEdit, Qt::Key_Return);
  QCOMPARE(window.focusWidget(), ui.DialButton);
  QVERIFY(engine.transmitter().State() == TxState::Off);
  QTest::keyClick(ui.DialButton, Qt::Key_Return);
  // Dialling: the button waits, the transmission runs, the dial field has the focus with its caret at the
  // end.
  window.RefreshStatus();
  QVERIFY(!ui.DialButton->isEnabled());
  QVERIFY(WaitFor([&] { return window.focusWidget() == ui.DialEdit; }));
  QCOMPARE(ui.DialEdit->cursorPosition(), 8);
  QVERIFY(!ui.DialEdit->hasSelectedText());
  QVERIFY(WaitFor([&] { return engine.transmitter().State() != TxState::Off; }));
  QVERIFY(WaitFor([&] { return ui.DialButton->isEnabled() && engine.transmitter().State() == TxState::Off; },
                  60000));
}

}  // namespace velmora

QTEST_MAIN(velmora::WindowKeysTest)
#include "window_keys_test.moc"
