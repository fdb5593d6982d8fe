// The main window for people who do not use the mouse, do not see the screen or do not hear the signal: names
// and descriptions for screen readers, every control reachable from the keyboard, the visual alert when text
// arrives in the background, and the text size keys. (Arriving text announced: xvfb/announce_test.cpp.)
#include <QAccessible>
#include <QApplication>
#include <QMenuBar>
#include <QSet>
#include <QTest>

#include "window_support.h"

namespace velmora {

using testing::ReadFile;
using testing::TestProgram;
using testing::WaitFor;

namespace {

bool Activate(QWidget& window) {
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

void Receive(Engine& engine, std::string_view bytes) {
  for (const char c : bytes) engine.sink().PutRxChar(static_cast<uint8_t>(c));
}

// Visits every accessible object under `node`.
void Walk(QAccessibleInterface* node, const std::function<void(QAccessibleInterface&)>& visit) {
  if (node == nullptr) return;
  visit(*node);
  for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), visit);
}

}  // namespace

class WindowAccessTest : public QObject {
  Q_OBJECT
 private slots:
  void everyControlHasANameAndADescription();
  void keyboardReachesTheMenuAndTheControls();
  void textArrivingInTheBackgroundAlerts();
  void zoomKeysResizeThePanesAndTheSizeIsSaved();
};

void WindowAccessTest::everyControlHasANameAndADescription() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  QSet<QString> visited;
  QStringList missing;
  Walk(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface& node) {
    const auto* widget = qobject_cast<QWidget*>(node.object());
    if (widget == nullptr || widget == &window) return;
    const QString name = widget->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) return;  // Qt's own parts of a control
    visited.insert(name);
    if (node.text(QAccessible::Name).trimmed().isEmpty()) missing << name + QStringLiteral(" (name)");
    if (node.text(QAccessible::Description).trimmed().isEmpty())
      missing << name + QStringLiteral(" (description)");
  });
  QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
  const QStringList expected = {
      "Panel1",     "OnTopButton", "SquelchEdit", "SquelchUpDown", "SquelchButton", "DialEdit",
      "DialButton", "TxButton",    "FFTBox",      "RxMemo",        "PaintBox1",     "Panel2",
      "ButMacro1",  "ButMacro36",  "Panel3",      "CallLabel",     "E4Edit",        "ClearEditButton",
      "Sent",       "Input",       "StatusBar1",  "StatusPanel5",  "Splitter4",     "MainMenu1"};
  for (const QString& name : expected) QVERIFY2(visited.contains(name), qPrintable(name));
  // The menu's items are announced by their captions.
  Walk(QAccessible::queryAccessibleInterface(window.ui().MainMenu1), [&](QAccessibleInterface& node) {
    if (qobject_cast<QAction*>(node.object()) != nullptr &&
        !static_cast<QAction*>(node.object())->isSeparator())
      QVERIFY2(!node.text(QAccessible::Name).trimmed().isEmpty(), qPrintable(node.object()->objectName()));
  });
}

void WindowAccessTest::keyboardReachesTheMenuAndTheControls() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  const MainWindowUi& ui = window.ui();
  QVERIFY(Activate(window));

  // Alt pressed and released alone opens the menu (F10 runs a macro here); Alt with another key does not.
  ui.Input->setFocus();
  QTest::keyPress(ui.Input, Qt::Key_Alt, Qt::AltModifier);
  QTest::keyClick(ui.Input, Qt::Key_F1, Qt::AltModifier);
  QTest::keyRelease(ui.Input, Qt::Key_Alt, Qt::NoModifier);
  QVERIFY(QApplication::activePopupWidget() == nullptr);
  QTest::keyPress(ui.Input, Qt::Key_Alt, Qt::AltModifier);
  QTest::keyRelease(ui.Input, Qt::Key_Alt, Qt::NoModifier);
  QVERIFY(WaitFor([&] { return ui.File1->isVisible() || ui.MainMenu1->activeAction() != nullptr; }));
  if (QWidget* menu = QApplication::activePopupWidget()) menu->close();

  // Alt-1 leaves the input pane for the edit fields; from there Shift+Tab reaches every control of the
  // toolbar and the panes, Tab the rest of the edit fields.
  QVERIFY(Activate(window));
  QTest::keyClick(ui.Input, Qt::Key_1, Qt::AltModifier);
  QCOMPARE(window.focusWidget(), ui.EditFields[0]);
  QSet<QWidget*> reached;
  for (const Qt::Key key : {Qt::Key_Backtab, Qt::Key_Tab}) {
    ui.EditFields[0]->setFocus();
    for (int i = 0; i < 40; ++i) {
      QWidget* focus = window.focusWidget();
      reached.insert(focus);
      QTest::keyClick(focus, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    }
  }
  for (QWidget* control : std::initializer_list<QWidget*>{
           ui.OnTopButton, ui.SquelchUpDown, ui.SquelchButton, ui.DialEdit, ui.DialButton, ui.TxButton,
           ui.RxMemo, ui.EditFields[3], ui.ClearEditButton, ui.Sent, ui.Input}) {
    QVERIFY2(reached.contains(control), qPrintable(control->objectName()));
  }
  // The squelch threshold follows the arrow keys once it has the focus.
  ui.SquelchUpDown->setFocus();
  const int threshold = ui.SquelchUpDown->value();
  QTest::keyClick(ui.SquelchUpDown, Qt::Key_Up);
  QCOMPARE(program.engine().settings().SquelchThreshold, ui.SquelchUpDown->value());
  QVERIFY(ui.SquelchUpDown->value() != threshold);
}

void WindowAccessTest::textArrivingInTheBackgroundAlerts() {
  QWidget other;
  other.resize(100, 100);
  other.show();
  {
    TestProgram program;
    QVERIFY(program.Start());
    MainWindow& window = program.window();
    const QFrame& cue = window.alertCue();
    // In front, arriving text shows no cue.
    QVERIFY(Activate(window));
    Receive(program.engine(), "A");
    QVERIFY(!cue.isVisible());
    // Behind another window: the cue shows for a moment, once until the window was in front again.
    QVERIFY(Activate(other));
    Receive(program.engine(), "B");
    QVERIFY(cue.isVisible());
    QCOMPARE(cue.geometry(), window.ui().RxMemo->rect());
    QVERIFY(WaitFor([&] { return !cue.isVisible(); }, 3 * MainWindow::kAlertCueMs));
    Receive(program.engine(), "C");
    QVERIFY(!cue.isVisible());
    QVERIFY(Activate(window));
    QVERIFY(Activate(other));
    Receive(program.engine(), "D");
    QVERIFY(cue.isVisible());
    QVERIFY(program.app().SaveSettings());
    QVERIFY(ReadFile(program.File("VELMORA.INI")).find("VisualAlert=1") != std::string::npos);
  }
  // Switched off in the settings file: no cue, and it stays off when saved.
  TestProgram program("[RTTY]\r\nVisualAlert=0\r\n");
  QVERIFY(program.Start());
  QVERIFY(Activate(other));
  Receive(program.engine(), "E");
  QVERIFY(!program.window().alertCue().isVisible());
  QVERIFY(program.app().SaveSettings());
  QVERIFY(ReadFile(program.File("VELMORA.INI")).find("VisualAlert=0") != std::string::npos);
}

void WindowAccessTest::zoomKeysResizeThePanesAndTheSizeIsSaved() {
  TestProgram program;
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  const MainWindowUi& ui = window.ui();
  QVERIFY(Activate(window));
  const std::array<QWidget*, 3> panes = {ui.RxMemo, ui.Input, ui.Sent};
  std::array<int, 3> stored{};
  for (size_t i = 0; i < panes.size(); ++i) stored[i] = panes[i]->font().pointSize();
  const auto sizesAre = [&](int steps) {
    for (size_t i = 0; i < panes.size(); ++i) {
      if (panes[i]->font().pointSize() != stored[i] + steps) return false;
    }
    return true;
  };
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int steps;
  };
  for (const Step& step :
       {Step{Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 1},
        Step{Qt::Key_Equal, Qt::ControlModifier, 2},
        Step{Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 3},
        Step{Qt::Key_Minus, Qt::ControlModifier, 2}, Step{Qt::Key_0, Qt::ControlModifier, 0},
        Step{Qt::Key_Plus, Qt::ControlModifier, 1}}) {
    QTest::keyClick(ui.Input, step.key, step.modifiers);
    QVERIFY2(sizesAre(step.steps), qPrintable(QString::number(step.steps)));
  }
  QCOMPARE(program.InputText(), QString());  // the keys typed nothing
  // Saved with the fonts: the next start shows the same size, with no zoom of its own.
  QVERIFY(program.app().SaveSettings());
  Settings settings;
  Appearance look;
  MacroStore macros;
  LoadSettings(program.File("VELMORA.INI").toStdString(), settings, look, macros);
  QCOMPARE(look.RxFont.Font.Size, stored[0] + 1);
  QCOMPARE(look.SentFont.Font.Size, stored[2] + 1);
  // Other fonts applied (the setup dialog) replace the zoomed ones.
  window.ApplyAppearance(look, program.engine().settings());
  QCOMPARE(window.ZoomSteps(), 0);
  QVERIFY(sizesAre(1));
}

}  // namespace velmora

QTEST_MAIN(velmora::WindowAccessTest)
#include "window_access_test.moc"
