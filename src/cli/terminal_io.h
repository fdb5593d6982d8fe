// The text boundary of velmora-cli terminal: received text out to standard output as it arrives, typed lines
// in from standard input, and the engine's message boxes as lines on standard error. Pure pieces, without
// the engine's loop, so that they are tested on their own.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/charset.h"
#include "core/text_model.h"

namespace velmora::cli {

// Mirrors the receive pane (its change events) onto a stream as UTF-8: the pane's CR LF line breaks become
// LF, appended text is written and flushed at once. A received backspace that deleted a character (a line
// break counts as one) is shown as the terminal's erase, backspace-blank-backspace, when the stream is a
// terminal, and as one backspace byte (0x08) otherwise, so that a program reading the stream can apply it.
// Text trimmed from the pane's top, and a cleared pane, were written already and stay so.
class ReceivedTextWriter {
 public:
  ReceivedTextWriter(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}
  // `page`: the code page of the alphabet in use, which the pane's bytes are in.
  void Apply(const TextChange& change, CodePage page);
  // A write failed (the reader of a pipe has gone): nothing more is written.
  bool Failed() const { return failed_; }

 private:
  void Write(std::string_view bytes);

  std::FILE* out_;
  bool terminal_;
  bool failed_ = false;
};

// Splits what standard input brings into lines, each given with its LF. A line longer than kMaxLineBytes is
// given in pieces of at most that size, cut between UTF-8 characters, so that memory stays bounded whatever
// comes in.
class LineSplitter {
 public:
  static constexpr size_t kMaxLineBytes = 65536;

  // Appends `bytes` and moves every complete line (and every full piece) into `lines`.
  void Feed(std::string_view bytes, std::vector<std::string>& lines);
  // At the end of the input: what is left, a last line without its LF (empty when none).
  std::string TakeRest() { return std::exchange(partial_, {}); }

 private:
  std::string partial_;
};

// "velmora-cli: Caption: text" for a message box: the text's leading and trailing blanks and line breaks
// dropped and each run of blanks and line breaks inside it made one space, as a line on standard error
// reads best.
std::string MessageLine(std::string_view text, std::string_view caption);

}  // namespace velmora::cli
