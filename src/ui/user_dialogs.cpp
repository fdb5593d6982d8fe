/*
 * Puts the dialog interface onto Qt's file dialogs, message boxes and desktop services. Message
 * boxes pass through a queue of text and caption pairs: ShowMessage logs the message and appends
 * it, starting the queue when no box is open; ShowNext opens the front pair; and the box's
 * destroyed signal clears shown_ and either opens the next box or drops the rest.
 */
#include "ui/user_dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <cstdio>

namespace velmora {

QString DesktopDialogs::OpenFileName(QWidget* parent, const QString& title, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, title, QDir::currentPath(), filter);
}

QString DesktopDialogs::SaveFileName(QWidget* parent, const QString& title, const QString& filter,
                                     const QString& defaultSuffix, bool confirmOverwrite) {
  QFileDialog dialog(parent, title, QDir::currentPath(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  if (!confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // A cancelled dialog, or one that returns no file, gives an empty QString.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void DesktopDialogs::ShowMessage(QWidget* parent, const QString& text, const QString& caption) {
  // The message is logged before it is queued, so it reaches standard error even if the queue is
  // dropped later.
  std::fprintf(stderr, "velmora: %s: %s\n", qPrintable(caption), qPrintable(text.trimmed()));
  waiting_.emplace_back(text, caption);
  if (shown_ == nullptr) ShowNext(parent);
}

void DesktopDialogs::ShowNext(QWidget* parent) {
  if (waiting_.empty()) return;
  // The pair is copied out before pop_front destroys the front element.
  const auto [text, caption] = waiting_.front();
  waiting_.pop_front();
  // WA_DeleteOnClose deletes the box once it is closed, which emits the destroyed signal handled
  // below; open() shows it window-modal and returns at once.
  shown_ = new QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  shown_->setObjectName(QStringLiteral("MessageBox"));
  shown_->setAttribute(Qt::WA_DeleteOnClose);
  // The window may be going away with its box: then the rest is not shown.
  connect(shown_, &QObject::destroyed, this,
          [this, hadParent = parent != nullptr, window = QPointer<QWidget>(parent)] {
            shown_ = nullptr;
            // hadParent separates a box that never had a parent, whose queue keeps going, from one
            // whose window has since been deleted or hidden.
            if (hadParent && (window.isNull() || !window->isVisible())) {
              waiting_.clear();
              return;
            }
            ShowNext(window);
          });
  shown_->open();
}

void DesktopDialogs::OpenWithDesktop(const QString& path) {
  // A relative path is first made absolute against the working directory, then given to the
  // desktop as a file URL.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

}  // namespace velmora
