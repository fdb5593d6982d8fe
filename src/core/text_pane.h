// What the engine needs of a text pane (the receive pane, the input pane, the sent pane). The text is 8-bit
// bytes (Windows-1251 or Windows-1252 by alphabet); a line break is the two bytes CR LF, and every position,
// length and count is in bytes of that text. Lines are separated by CR LF: an empty pane has one empty line,
// and a text ending in CR LF has an empty last line. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

class TextPane {
 public:
  virtual ~TextPane() = default;

  virtual std::string Text() const = 0;
  // The bytes [start, start + length), clipped to the text: a few bytes at a position without copying the
  // whole pane (the transmit pump reads the characters at SentPointer this way on every call).
  virtual std::string TextRange(int start, int length) const = 0;
  virtual int CharCount() const = 0;
  virtual void Clear() = 0;

  virtual int LineCount() const = 0;
  virtual std::string LineText(int line) const = 0;  // without its line break
  virtual void DeleteLine(int line) = 0;             // the line with its line break

  // Caret and selection: the caret is at SelStart; a selection runs from SelStart for SelLength bytes.
  virtual int SelStart() const = 0;
  virtual int SelLength() const = 0;
  virtual void SetSelection(int start, int length) = 0;
  virtual void ReplaceSelection(std::string_view text) = 0;  // caret ends after the inserted text

  // View.
  virtual int FirstVisibleLine() const = 0;
  virtual void SetFirstVisibleLine(int line) = 0;
  virtual int VisibleLineCount() const = 0;  // pane height / line height
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void ScrollCaretIntoView() = 0;

  // Input pane: colours bytes [0, length) in the sent colour and stops colouring after them, so that text
  // typed later is not coloured; ClearColouring removes every colour.
  virtual void ColourSent(int length) = 0;
  virtual void ClearColouring() = 0;
  virtual void SetFocus() = 0;
};

// A pane held in memory: the command-line tool's receive pane and the tests' panes.
class MemoryTextPane : public TextPane {
 public:
  explicit MemoryTextPane(int visibleLines = 10) : visibleLines_(visibleLines) {}

  std::string Text() const override { return text_; }
  std::string TextRange(int start, int length) const override;
  int CharCount() const override { return static_cast<int>(text_.size()); }
  void Clear() override;

  int LineCount() const override;
  std::string LineText(int line) const override;
  void DeleteLine(int line) override;

  int SelStart() const override { return selStart_; }
  int SelLength() const override { return selLength_; }
  void SetSelection(int start, int length) override;
  void ReplaceSelection(std::string_view text) override;

  int FirstVisibleLine() const override { return firstVisible_; }
  void SetFirstVisibleLine(int line) override;
  int VisibleLineCount() const override { return visibleLines_; }
  void BeginUpdate() override { ++updateDepth_; }
  void EndUpdate() override { --updateDepth_; }
  void ScrollCaretIntoView() override;

  void ColourSent(int length) override { sentColoured_ = length; }
  void ClearColouring() override { sentColoured_ = 0; }
  void SetFocus() override { focused_ = true; }

  // For tests and tools.
  void SetText(std::string_view text);
  int SentColouredLength() const { return sentColoured_; }
  bool Focused() const { return focused_; }
  int UpdateDepth() const { return updateDepth_; }

 private:
  // Byte offset of the start of a line (line may equal LineCount(): the end of the text).
  int LineStart(int line) const;
  int LineOfOffset(int offset) const;

  std::string text_;
  int selStart_ = 0;
  int selLength_ = 0;
  int firstVisible_ = 0;
  int visibleLines_;
  int updateDepth_ = 0;
  int sentColoured_ = 0;
  bool focused_ = false;
};

}  // namespace velmora
