// The engine's input pane (core/text_pane.h) on the editor `Input`. The engine counts in bytes of its code
// page with CR LF line breaks; the editor counts characters with one character per line break (its blocks).
// One character is one byte (InputEdit keeps to the code page), so a byte offset is the editor's position
// plus the number of the block it lies in, and the reverse is a binary search over the blocks' first bytes:
// every translation is a few block look-ups, nothing copies the whole pane. The sent part is coloured with a
// character format of its own; everything else has none and shows in the pane's own colour. Main thread.
#pragma once

#include <QColor>

#include "core/text_pane.h"
#include "ui/code_page_text.h"
#include "ui/input_edit.h"

namespace velmora {

class InputPaneAdapter : public InputPane {
 public:
  // `edit` and `codec` must outlive the adapter.
  InputPaneAdapter(InputEdit& edit, const CodePageText& codec);

  void SetCodec(const CodePageText& codec) { codec_ = &codec; }
  // `SentColor`: the colour of the sent part, applied to what is coloured already too.
  void SetSentColour(const QColor& colour);

  // The editor's position of a byte offset. An offset between the CR and the LF of a line break gives the
  // position of that break with `insideBreak`.
  struct Place {
    int position = 0;
    bool insideBreak = false;
  };
  Place PlaceOf(int offset) const;
  int OffsetOf(int position) const;
  // The sent part, in the editor's characters.
  int SentPositions() const { return PlaceOf(sentBytes_).position; }

  // InputPane.
  std::string TextRange(int start, int length) const override;
  int CharCount() const override;
  void Clear() override;
  int SelStart() const override;
  int SelLength() const override;
  void SetSelection(int start, int length) override;
  void ReplaceSelection(std::string_view text) override;
  void DeleteFirstBytes(int length) override;
  void ColourSent(int length) override;
  void ClearColouring() override;
  void SetFocus() override;

 private:
  QTextDocument& Document() const { return *edit_.document(); }
  void Format(int fromPosition, int toPosition, bool sent);

  InputEdit& edit_;
  const CodePageText* codec_;
  QColor sentColour_;
  int sentBytes_ = 0;  // bytes [0, sentBytes_) are coloured as sent
};

}  // namespace velmora
