// A read-only view that mirrors one of the engine's text models, the received text (`RxMemo`) or the sent
// text (`Sent`), through the change events the engine sends (bytes appended, bytes removed at the end or at
// the start, cleared). The model holds code-page bytes with CR LF line breaks; the view shows Unicode with
// one line break per CR LF, lone CR or lone LF (a CR and its LF may come in two appends, as the sent echo
// plays them one by one). The mirror keeps a copy of the model's bytes (a few tens of kilobytes at most, the
// models trim themselves) so that it always knows how many characters of the view a change covers.
//
// The view follows new text while it is scrolled to the bottom and stays put while the user reads higher up;
// edits go through a cursor of their own, so a selection the user makes (also while the mouse button is still
// down) survives arriving text. Main thread.
#pragma once

#include <QPlainTextEdit>
#include <string>
#include <string_view>

#include "core/text_model.h"
#include "ui/code_page_text.h"

namespace velmora {

class TextMirror {
 public:
  // `view` and `codec` must outlive the mirror. Makes the view read-only, without an undo history.
  TextMirror(QPlainTextEdit& view, const CodePageText& codec);

  void Apply(const TextChange& change);
  // The alphabet changed: text from now on is read in the new code page.
  void SetCodec(const CodePageText& codec) { codec_ = &codec; }
  // The model's bytes as the mirror holds them.
  const std::string& Bytes() const { return bytes_; }

 private:
  void Append(std::string_view bytes);
  void RemoveAtEnd(int count);
  void RemoveAtStart(int count);
  void Clear();

  QPlainTextEdit& view_;
  const CodePageText* codec_;
  std::string bytes_;
};

}  // namespace velmora
