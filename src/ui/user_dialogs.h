// What the window asks of the desktop: file dialogs, message boxes with an OK button only, and opening a
// file with the desktop's application for it. The program uses DesktopDialogs; tests give the window a
// stand-in that answers at once. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <utility>

class QWidget;
class QMessageBox;

namespace velmora {

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  // The chosen file, or an empty text when the user cancelled. `filter` as QFileDialog takes it; the start
  // folder is the working directory.
  virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& filter) = 0;
  // `confirmOverwrite`: ask before an existing file is replaced (not for a file that is appended to).
  virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& filter,
                               const QString& defaultSuffix, bool confirmOverwrite) = 0;
  // A message box with an OK button only. It does not wait for the user: the program goes on meanwhile.
  virtual void ShowMessage(QWidget* parent, const QString& text, const QString& caption) = 0;
  // Opens `path` with the desktop's application for its kind of file, without waiting for it.
  virtual void OpenWithDesktop(const QString& path) = 0;
};

// The desktop's dialogs. Message boxes are modal for the window but do not block the caller: one shows at a
// time, the next when it is closed, and each text also goes to standard error.
class DesktopDialogs : public QObject, public UserDialogs {
  Q_OBJECT
 public:
  QString OpenFileName(QWidget* parent, const QString& title, const QString& filter) override;
  QString SaveFileName(QWidget* parent, const QString& title, const QString& filter,
                       const QString& defaultSuffix, bool confirmOverwrite) override;
  void ShowMessage(QWidget* parent, const QString& text, const QString& caption) override;
  void OpenWithDesktop(const QString& path) override;

 private:
  void ShowNext(QWidget* parent);

  std::deque<std::pair<QString, QString>> waiting_;
  QMessageBox* shown_ = nullptr;
};

}  // namespace velmora
