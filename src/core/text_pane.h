// The input pane as the engine sees it: the two-way pane the user types into, which the transmit pump reads
// near SentPointer and edits (the finished first line leaves it, deferred tokens are replaced, sent text is
// coloured). The window implements it on its editor; MemoryTextPane holds it in memory for the tool and the
// tests. The text is 8-bit bytes (Windows-1251 or Windows-1252 by alphabet); a line break is the two bytes
// CR LF, and every position, length and count is in bytes of that text. An editor that stores a line break as
// one character translates a byte offset as its position plus the number of line breaks before it, which
// its block structure answers in O(log n) (tests/app/window_sketch_test.cpp shows the adapter). Main thread
// only.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

class InputPane {
 public:
  virtual ~InputPane() = default;

  // The bytes [start, start + length), clipped to the text: a few bytes at a position, never the whole pane.
  virtual std::string TextRange(int start, int length) const = 0;
  virtual int CharCount() const = 0;
  virtual void Clear() = 0;

  // Caret and selection: the caret is at SelStart; a selection runs from SelStart for SelLength bytes.
  virtual int SelStart() const = 0;
  virtual int SelLength() const = 0;
  virtual void SetSelection(int start, int length) = 0;
  virtual void ReplaceSelection(std::string_view text) = 0;  // caret ends after the inserted text

  // Deletes the first `length` bytes (the finished first line with its CR LF); the caret and selection move
  // back with their text.
  virtual void DeleteFirstBytes(int length) = 0;

  // Colours bytes [0, length) in the sent colour and stops colouring after them, so that text typed later is
  // not coloured; ClearColouring removes every colour.
  virtual void ColourSent(int length) = 0;
  virtual void ClearColouring() = 0;
  virtual void SetFocus() = 0;
};

// An input pane held in memory: the command-line tool's and the tests'.
class MemoryTextPane : public InputPane {
 public:
  std::string TextRange(int start, int length) const override;
  int CharCount() const override { return static_cast<int>(text_.size()); }
  void Clear() override;

  int SelStart() const override { return selStart_; }
  int SelLength() const override { return selLength_; }
  void SetSelection(int start, int length) override;
  void ReplaceSelection(std::string_view text) override;
  void DeleteFirstBytes(int length) override;

  void ColourSent(int length) override { sentColoured_ = length; }
  void ClearColouring() override { sentColoured_ = 0; }
  void SetFocus() override { focused_ = true; }

  // For tests and tools.
  const std::string& Text() const { return text_; }
  void SetText(std::string_view text);
  int SentColouredLength() const { return sentColoured_; }
  bool Focused() const { return focused_; }

 private:
  std::string text_;
  int selStart_ = 0;
  int selLength_ = 0;
  int sentColoured_ = 0;
  bool focused_ = false;
};

}  // namespace velmora
