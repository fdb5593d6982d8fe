#include "ui/input_edit.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>

namespace velmora {

namespace {

bool IsModifierKey(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_AltGr;
}

// Line breaks of pasted text as the editor's own.
QString PlainLines(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar(u'\r'), QChar(u'\n'));
  text.replace(QChar::LineSeparator, QChar(u'\n'));
  text.replace(QChar::ParagraphSeparator, QChar(u'\n'));
  return text;
}

}  // namespace

InputEdit::InputEdit(QWidget* parent) : QTextEdit(parent), codec_(&defaultCodec_) {
  setAcceptRichText(false);
  setUndoRedoEnabled(false);
  // Dropping would move text inside the pane, the sent part too; text from elsewhere comes by pasting.
  setAcceptDrops(false);
}

void InputEdit::UseTypingFormat() {
  // Typed text never takes the sent colour of the character before it.
  if (!textCursor().hasSelection()) setCurrentCharFormat(QTextCharFormat());
}

void InputEdit::keyPressEvent(QKeyEvent* event) {
  if (client_ == nullptr || IsModifierKey(event->key()) || event->matches(QKeySequence::Copy) ||
      event->matches(QKeySequence::SelectAll)) {
    QTextEdit::keyPressEvent(event);
    return;
  }
  const int key = event->key();
  const bool backspace = key == Qt::Key_Backspace;
  const bool erase = key == Qt::Key_Delete;
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (client_->InputKeyDown(backspace ? kKeyBackspace : erase ? kKeyDelete : 0) == KeyVerdict::Swallow) {
    event->accept();
    return;
  }
  // One key, one character: a backspace with Ctrl deletes one character like any backspace (the handler
  // counted one), Shift+Enter breaks the line like Enter, and typed text stays in the code page. A key
  // with Alt held types nothing (the desktop reports the letter with it, which would go out on the air);
  // AltGr is not Alt here.
  const QString typed =
      (event->modifiers() & Qt::AltModifier) ? QString() : codec_->Representable(event->text());
  QKeyEvent plain(event->type(), key, (backspace || enter) ? Qt::NoModifier : event->modifiers(), typed,
                  event->isAutoRepeat(), static_cast<ushort>(event->count()));
  client_->InputBeforeChange();
  UseTypingFormat();
  inKeyPress_ = true;
  QTextEdit::keyPressEvent(&plain);
  inKeyPress_ = false;
  client_->InputChange();
  event->setAccepted(plain.isAccepted());
}

bool InputEdit::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasText();
}

template <typename Edit>
void InputEdit::AsUserEdit(Edit edit) {
  if (client_ == nullptr || inKeyPress_) {
    edit();
    return;
  }
  if (client_->InputKeyDown(0) == KeyVerdict::Swallow) return;
  client_->InputBeforeChange();
  UseTypingFormat();
  edit();
  client_->InputChange();
}

void InputEdit::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  const QString text = codec_->Representable(PlainLines(source->text()));
  AsUserEdit([&] {
    QTextCursor cursor = textCursor();
    cursor.insertText(text, QTextCharFormat());
    setTextCursor(cursor);
  });
}

void InputEdit::InsertTyped(const QString& text) {
  const QString shown = codec_->Representable(text);
  AsUserEdit([&] {
    QTextCursor cursor = textCursor();
    cursor.insertText(shown, QTextCharFormat());
    setTextCursor(cursor);
  });
}

void InputEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (event->commitString().isEmpty()) {
    QTextEdit::inputMethodEvent(event);
    return;
  }
  QInputMethodEvent plain(event->preeditString(), event->attributes());
  plain.setCommitString(codec_->Representable(PlainLines(event->commitString())), event->replacementStart(),
                        event->replacementLength());
  AsUserEdit([&] { QTextEdit::inputMethodEvent(&plain); });
}

void InputEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu(event->pos());
  const bool touchesSent = client_ != nullptr && textCursor().selectionStart() < client_->SentPositions();
  for (QAction* action : menu->actions()) {
    const QString name = action->objectName();
    if (touchesSent && (name == QLatin1String("edit-cut") || name == QLatin1String("edit-delete"))) {
      action->setEnabled(false);
    }
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace velmora
