// The receive pane's and the sent pane's text, held by the engine. The window's views mirror them through
// change events (bytes appended, bytes removed at the end, bytes removed at the start, cleared); what a view
// does with scrolling and the user's selection is its own concern. The text is 8-bit bytes with CR LF line
// breaks, as the receive sink and the sent echo write it. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// One change of a text model. `bytes` is valid only during the call.
struct TextChange {
  enum class Kind { Appended, RemovedAtEnd, RemovedAtStart, Cleared };
  Kind kind = Kind::Cleared;
  std::string_view bytes;  // Appended: the new bytes
  int count = 0;           // RemovedAtEnd, RemovedAtStart: how many bytes went
};

class TextListener {
 public:
  virtual ~TextListener() = default;
  virtual void OnTextChanged(const TextChange& change) = 0;
};

// The text of a pane plus the listener its changes go to.
class TextModel {
 public:
  const std::string& Text() const { return text_; }
  int CharCount() const { return static_cast<int>(text_.size()); }
  void SetListener(TextListener* listener) { listener_ = listener; }

 protected:
  void Append(std::string_view bytes);
  void RemoveAtEnd(int count);
  void RemoveAtStart(int count);
  void ClearText();

  std::string text_;

 private:
  void Notify(const TextChange& change) {
    if (listener_ != nullptr) listener_->OnTextChanged(change);
  }
  TextListener* listener_ = nullptr;
};

// `RxMemo`: what the receive sink shows, with the lines trimmed from its top kept in RxOverflowText.
class ReceivedText : public TextModel {
 public:
  static constexpr int kTrimAbove = 25000;  // trimming starts above this many characters
  static constexpr int kTrimTo = 24500;     // and removes whole lines until at most this many remain

  // Appends shown bytes, first trimming whole lines from the top into the overflow text when the text holds
  // more than kTrimAbove bytes.
  void AppendShown(std::string_view bytes);
  // A received backspace: deletes the last character; a CR LF at the end counts as one.
  void DeleteLastCharacter();
  // Clear Buffer: the text and the overflow text.
  void Clear();

  // Lines trimmed from the top, each followed by CR LF.
  const std::string& RxOverflowText() const { return overflow_; }
  void ClearOverflowText() { overflow_.clear(); }
  // What Save Buffer writes: the overflow text, then the text.
  std::string SaveBufferBytes() const { return overflow_ + text_; }
  // What "~~tmpbuf.txt" gets: the text alone, its lines each ended by CR LF.
  std::string TmpBufBytes() const;

 private:
  void Trim();
  std::string overflow_;
};

// `Sent`: the characters that were played, about the last 50 lines.
class SentText : public TextModel {
 public:
  static constexpr int kMaxLines = 50;

  // Deletes first lines while more than kMaxLines remain, then appends the byte.
  void AppendPlayed(char byte);
  void DeleteLastByte();
  void Clear();
  int LineCount() const { return lineBreaks_ + 1; }

 private:
  int lineBreaks_ = 0;  // CR LF pairs in the text, counted as bytes come and go
};

}  // namespace velmora
