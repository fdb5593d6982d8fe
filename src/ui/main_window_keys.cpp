// The main window's keys and macro buttons. The window sees every key before the control that has the focus
// (an application event filter: key preview), runs what the key table binds and consumes some keys, so that
// neither the focused control nor the desktop sees them. The first row of macro buttons follows Ctrl and Alt:
// it shows, and runs, the macros the held modifier selects.
//
// Keys the table binds with Alt or Ctrl held (other than the function keys) are consumed here too: Qt hands
// Alt+letter to an editor as that letter, which would put "1" into the input pane after Alt-1 moved the focus
// away from it, or type "d" after Alt-D emptied the receive pane.
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QStyle>

#include "coding/code_tables.h"
#include "ui/main_window.h"

namespace velmora {

namespace {

constexpr Qt::KeyboardModifiers kHeldMask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// The modifiers held once this key event has happened: the press of Ctrl or Alt reports them held, its
// release no longer (platforms differ in what the event itself carries).
Qt::KeyboardModifiers HeldAfter(const QKeyEvent& key) {
  Qt::KeyboardModifiers held = key.modifiers() & kHeldMask;
  const bool press = key.type() == QEvent::KeyPress;
  const auto follow = [&](Qt::KeyboardModifier modifier) { held.setFlag(modifier, press); };
  if (key.key() == Qt::Key_Control) follow(Qt::ControlModifier);
  if (key.key() == Qt::Key_Alt) follow(Qt::AltModifier);
  if (key.key() == Qt::Key_Shift) follow(Qt::ShiftModifier);
  return held;
}

// F1..F12 as 1..12; 0 for any other key.
int FunctionKeyNumber(int key) {
  return key >= Qt::Key_F1 && key <= Qt::Key_F12 ? key - Qt::Key_F1 + 1 : 0;
}

// The digit keys 1..4 of the main keyboard (with Shift the US layout's symbols on them) as 1..4; 0 else.
int EditFieldKey(const QKeyEvent& key) {
  if (key.modifiers() & Qt::KeypadModifier) return 0;
  constexpr std::array<std::pair<int, int>, 8> keys = {{{Qt::Key_1, 1},
                                                        {Qt::Key_2, 2},
                                                        {Qt::Key_3, 3},
                                                        {Qt::Key_4, 4},
                                                        {Qt::Key_Exclam, 1},
                                                        {Qt::Key_At, 2},
                                                        {Qt::Key_NumberSign, 3},
                                                        {Qt::Key_Dollar, 4}}};
  for (const auto& [qtKey, field] : keys) {
    if (key.key() == qtKey) return field;
  }
  return 0;
}

}  // namespace

// ---- The key filter ----

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (engine_ == nullptr || closing_) return false;
  const auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return FilterKey(watched, event);
    case QEvent::MouseButtonPress:
      altAlone_ = false;  // Alt held for a click does not open the menu when it is released
      FilterMouse(watched, event);
      return false;
    default:
      return false;
  }
}

bool MainWindow::FilterKey(QObject* watched, QEvent* event) {
  // A key on its way to the control, after the window has seen it.
  if (forwardingKey_) return false;
  auto& key = static_cast<QKeyEvent&>(*event);
  if (event->type() == QEvent::ShortcutOverride) {
    // A bound key comes to the table as a key press, not to a menu's or a button's accelerator.
    if (!FindKeyCommand(key)) return false;
    event->accept();
    return true;
  }
  if (event->type() == QEvent::KeyRelease) {
    FormKeyUp(key);
    return false;
  }
  // A key no control takes travels up to the window, passing this filter at each parent: the window acts
  // on it here once and then hands it to the control itself.
  if (!FormKeyDown(key)) {
    const QScopedValueRollback forwarding(forwardingKey_, true);
    QCoreApplication::sendEvent(watched, event);
  }
  event->accept();
  return true;
}

void MainWindow::FilterMouse(QObject* watched, QEvent* /*event*/) {
  // A press in the input pane, on the edit fields' panel or on one of their labels ends DrawHold.
  const MainWindowUi& ui = ui_;
  if (watched == ui.Input->viewport() || watched == ui.Panel3 || watched == ui.CallLabel ||
      watched == ui.RSTLabel || watched == ui.NameLabel || watched == ui.OtherLabel) {
    engine_->run().DrawHold = 0;
  }
}

bool MainWindow::FormKeyDown(const QKeyEvent& key) {
  engine_->run().DrawHold = 0;
  altAlone_ = key.key() == Qt::Key_Alt && (key.modifiers() & kHeldMask & ~Qt::AltModifier) == 0;
  bool consumed = false;
  if (std::optional<KeyCommand> command = FindKeyCommand(key)) {
    command->run();
    consumed = command->consumed;
  }
  ShowMacroBank(HeldAfter(key));
  return consumed;
}

void MainWindow::FormKeyUp(const QKeyEvent& key) {
  ShowMacroBank(HeldAfter(key));
  const bool menuByAlt = key.key() == Qt::Key_Alt && altAlone_;
  altAlone_ = false;
  // Alt pressed and released alone takes the keyboard to the menu, as F10 would on other desktops (F10
  // runs macro 10 here), unless the style does that itself.
  if (menuByAlt && !style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, ui_.MainMenu1)) {
    ui_.MainMenu1->setActiveAction(ui_.File1->menuAction());
  }
}

std::optional<MainWindow::KeyCommand> MainWindow::FindKeyCommand(const QKeyEvent& key) {
  const int k = key.key();
  const Qt::KeyboardModifiers held = key.modifiers() & kHeldMask;
  // The keypad's "*" and "-" set the receive shift, whatever modifiers are held.
  if (key.modifiers() & Qt::KeypadModifier) {
    if (k == Qt::Key_Asterisk) return KeyCommand{[this] { SetRxFigures(engine_->shift()); }, true};
    if (k == Qt::Key_Minus) return KeyCommand{[this] { SetRxLetters(engine_->shift()); }, true};
  }
  if (held == Qt::NoModifier) return PlainKeyCommand(k);
  const bool alt = held & Qt::AltModifier;
  const bool ctrl = held & Qt::ControlModifier;
  // Alt-] or Ctrl-]: the end-of-transmission token at the caret.
  if ((alt || ctrl) && (k == Qt::Key_BracketRight || k == Qt::Key_BraceRight)) {
    return KeyCommand{[this] { InsertEndOfTransmission(); }, true};
  }
  if (alt) {
    if (const int field = EditFieldKey(key)) {
      return KeyCommand{[this, field] { ui_.EditFields[static_cast<size_t>(field - 1)]->setFocus(); }, true};
    }
    return AltKeyCommand(k, ctrl);
  }
  if (ctrl) return CtrlKeyCommand(key);
  return std::nullopt;
}

std::optional<MainWindow::KeyCommand> MainWindow::PlainKeyCommand(int key) {
  if (key == Qt::Key_Escape) return KeyCommand{[this] { RunMacro(0); }, false};
  if (const int f = FunctionKeyNumber(key)) return KeyCommand{[this, f] { RunMacro(f); }, f == 10};
  if (key == Qt::Key_ScrollLock) return KeyCommand{[this] { TxButtonClick(); }, false};
  return std::nullopt;
}

std::optional<MainWindow::KeyCommand> MainWindow::AltKeyCommand(int key, bool ctrl) {
  if (const int f = FunctionKeyNumber(key)) {
    return KeyCommand{[this, f] { RunMacro(24 + f); }, f == 4 || f == 6 || f == 10};
  }
  switch (key) {
    case Qt::Key_A:
      return KeyCommand{[this] { ClearEditButtonClick(); }, true};
    case Qt::Key_D:
      return KeyCommand{[this] { ClearBuffer1Click(); }, true};
    case Qt::Key_G:
      if (!ctrl) return std::nullopt;
      return KeyCommand{[this] {
                          if (engine_->Status().decodeFromFileEnabled) DecodeFromFile1Click();
                        },
                        true};
    case Qt::Key_L:
      return KeyCommand{[this] { ToggleCapture(); }, true};
    case Qt::Key_Z:
      return KeyCommand{[this] {
                          appearance_.View.LogarithmicSpectrum = !appearance_.View.LogarithmicSpectrum;
                          SpectrumReady();
                        },
                        true};
    default:
      return std::nullopt;
  }
}

std::optional<MainWindow::KeyCommand> MainWindow::CtrlKeyCommand(const QKeyEvent& key) {
  const int k = key.key();
  if (const int f = FunctionKeyNumber(k))
    return KeyCommand{[this, f] { RunMacro(12 + f); }, f == 4 || f == 10};
  switch (k) {
    case Qt::Key_N:
      return KeyCommand{[this] { OpenBufferinN1Click(); }, true};
    case Qt::Key_S:
      return KeyCommand{[this] { SaveBuffer1Click(); }, true};
    case Qt::Key_T:
      return KeyCommand{[this] { TxButtonClick(); }, true};
    case Qt::Key_Z:
      return KeyCommand{
          [this] { appearance_.View.LogarithmicOscillogram = !appearance_.View.LogarithmicOscillogram; },
          true};
    // Text size of the three panes; Ctrl+= is Ctrl+Plus without Shift on most layouts.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      return KeyCommand{[this] { ZoomPanes(zoomSteps_ + 1); }, true};
    case Qt::Key_Minus:
      return KeyCommand{[this] { ZoomPanes(zoomSteps_ - 1); }, true};
    case Qt::Key_0:
      if (key.modifiers() & Qt::KeypadModifier) return std::nullopt;
      return KeyCommand{[this] { ZoomPanes(0); }, true};
    default:
      return std::nullopt;
  }
}

// ---- What the keys do ----

void MainWindow::RunMacro(int number) {
  if (engine_ == nullptr || closing_) return;
  engine_->run().DrawHold = 0;
  engine_->SendMacro(number);
}

void MainWindow::RunFirstRowMacro(int column, Qt::KeyboardModifiers modifiers) {
  RunMacro((modifiers & Qt::AltModifier)       ? 24 + column
           : (modifiers & Qt::ControlModifier) ? 12 + column
                                               : column);
}

void MainWindow::InsertEndOfTransmission() {
  // A grave accent and "[rx]": the transmission ends when the text before it has been sent.
  ui_.Input->InsertTyped(QStringLiteral("`[rx]"));
  ui_.Input->setFocus();
}

void MainWindow::ToggleCapture() {
  if (engine_->Status().closeCaptureEnabled) {
    CloseCaptureFile1Click();
  } else {
    OpenCaptureFile1Click();
  }
}

void MainWindow::ShowMacroBank(Qt::KeyboardModifiers modifiers) {
  const int bank = (modifiers & Qt::AltModifier) ? 24 : (modifiers & Qt::ControlModifier) ? 12 : 0;
  if (bank != ui_.Panel2->Bank()) ui_.Panel2->ShowBank(bank, macroNames_, macroTexts_);
}

}  // namespace velmora
