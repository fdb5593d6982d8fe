// Helpers the dialog tests share: answering the modal font and colour dialogs a button opens (waiting until
// the dialog is up, never for a fixed time), clicking and typing into the real controls, walking the
// accessibility tree, and where screenshots go.
#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>

namespace velmora::test {

// Answers the next modal dialog of type Dialog as soon as it is up: the button that opens it blocks in the
// dialog's own event loop, where this timer runs. `answered` counts the answers given.
template <class Dialog>
void AnswerNextModal(std::function<void(Dialog&)> answer, int* answered = nullptr) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, answer = std::move(answer), answered] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    if (answered != nullptr) ++*answered;
    answer(*dialog);
  });
  timer->start();
}

template <class Widget = QWidget>
Widget* Child(QWidget& root, const char* name) {
  auto* widget = root.findChild<Widget*>(QString::fromLatin1(name));
  if (widget == nullptr) qFatal("no control %s", name);
  return widget;
}

// Brings the page that holds `control` to the front, as a user would before using it.
inline void ShowPageOf(QWidget& control) {
  for (QWidget* page = &control; page != nullptr; page = page->parentWidget()) {
    auto* tabs = page->parentWidget() != nullptr
                     ? qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget())
                     : nullptr;
    if (tabs != nullptr && tabs->indexOf(page) >= 0) {
      tabs->setCurrentWidget(page);
      return;
    }
  }
}

inline void Click(QWidget& root, const char* name) {
  auto* button = Child<QAbstractButton>(root, name);
  ShowPageOf(*button);
  // Near the left end: a check box stretched across its page takes clicks on its box and caption only.
  QTest::mouseClick(button, Qt::LeftButton, {},
                    QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

// Replaces the edit's text by typing, one key event per character (any alphabet).
inline void TypeInto(QLineEdit& edit, const QString& text) {
  edit.selectAll();
  QTest::keyClick(&edit, Qt::Key_Delete);
  for (const QChar c : text)
    QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

inline void TypeInto(QWidget& root, const char* name, const QString& text) {
  auto* edit = Child<QLineEdit>(root, name);
  ShowPageOf(*edit);
  TypeInto(*edit, text);
}

// The roles of controls a user works or reads, each of which must have a name: a container, a scroll bar or a
// list's popup need none.
inline bool IsControlRole(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::Grouping:
    case QAccessible::StaticText:
      return true;
    default:
      return false;
  }
}

// Visits every node of the accessibility tree under `root`, depth first.
inline void WalkAccessible(QAccessibleInterface* node,
                           const std::function<void(QAccessibleInterface&)>& visit) {
  if (node == nullptr) return;
  visit(*node);
  for (int i = 0; i < node->childCount(); ++i) WalkAccessible(node->child(i), visit);
}

// Where the tests keep their screenshots: the build folder, or the folder VELMORA_SCREENSHOT_DIR names (the
// Xvfb script points it at its own).
inline QString ScreenshotDir() {
  QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR", QStringLiteral(VELMORA_SCREENSHOT_DIR));
  QDir().mkpath(dir);
  return dir;
}

}  // namespace velmora::test
