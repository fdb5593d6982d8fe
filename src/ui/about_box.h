// The about box `TAbout`: the product name, its version, two links (the manual this installation ships and
// the project's home page), each opened by the desktop when clicked or chosen from the keyboard, and OK. The
// window shows it modally and ignores a second request while it is open; the dialog itself only shows.
// Main thread.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace velmora {

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  // `manualPath`: the manual's index file (FindManual); empty when it was not found.
  explicit AboutBox(const QString& manualPath, QWidget* parent = nullptr);

  static QString Version();   // the build's version, e.g. "0.1"
  static QString HomePage();  // the project's home page address

 private:
  QLabel* LinkLabel(const QString& objectName, const QString& html, const QString& accessibleName);
};

}  // namespace velmora
