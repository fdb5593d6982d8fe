// The input pane `Input`: the editor the user types the text to send into, while the transmitter takes it
// from the front one character at a time (its part already sent stays visible in the sent colour). Every key
// goes first to the engine's key handler through the client (which may swallow it: Delete, a backspace over
// sent text that cannot be sent), then to the editor between the two change notifications. What the user
// types, pastes or composes is kept to the characters of the alphabet's code page ("?" for others), so that
// one character of the editor is one byte of the engine's text. The editor keeps no undo history: undoing
// the transmitter's own edits (the finished line that left the pane) would bring sent text back to be sent
// again. The sent part cannot be cut or deleted through the context menu. Main thread.
#pragma once

#include <QTextEdit>

#include "transmit/transmitter.h"
#include "ui/code_page_text.h"

namespace velmora {

// The engine side of the editor's events (the window routes them to Engine).
class InputEditClient {
 public:
  virtual ~InputEditClient() = default;
  // A key, before the editor applies it: kKeyBackspace, kKeyDelete, or 0 for any other key.
  virtual KeyVerdict InputKeyDown(int key) = 0;
  virtual void InputBeforeChange() = 0;
  virtual void InputChange() = 0;
  // Characters of the editor (from its start) that have been sent.
  virtual int SentPositions() const = 0;
};

class InputEdit : public QTextEdit {
  Q_OBJECT
 public:
  explicit InputEdit(QWidget* parent = nullptr);

  // Without a client (before activation) the editor is a plain editor.
  void SetClient(InputEditClient* client) { client_ = client; }
  void SetCodec(const CodePageText& codec) { codec_ = &codec; }
  const CodePageText& codec() const { return *codec_; }
  // Text inserted at the caret as if the user had typed it (the key handler and the change notifications
  // surround it); kept to the code page like typed text.
  void InsertTyped(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // An edit that did not come through keyPressEvent: the key handler sees it as a key (the caret goes to
  // the send point first), and the change notifications surround it.
  template <typename Edit>
  void AsUserEdit(Edit edit);
  void UseTypingFormat();

  InputEditClient* client_ = nullptr;
  const CodePageText* codec_ = nullptr;
  CodePageText defaultCodec_;
  bool inKeyPress_ = false;
};

}  // namespace velmora
