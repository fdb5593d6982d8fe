#include "cli/terminal_io.h"

#include <algorithm>
#include <utility>

namespace velmora::cli {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether byte c continues a UTF-8 character (10xxxxxx).
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length of `s` without a UTF-8 character cut short at its end.
size_t WholeCharactersLength(const std::string& s) {
  size_t lead = s.size();
  while (lead > 0 && s.size() - lead < 3 && IsContinuationByte(s[lead - 1])) --lead;
  if (lead == 0) return s.size();
  const auto first = static_cast<unsigned char>(s[--lead]);
  const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  return s.size() - lead < length ? lead : s.size();
}

}  // namespace

void ReceivedTextWriter::Apply(const TextChange& change, CodePage page) {
  if (failed_) return;
  switch (change.kind) {
    case TextChange::Kind::Appended: {
      std::string text;
      text.reserve(change.bytes.size());
      for (const char c : change.bytes) {
        if (c != '\r') text += c;  // the pane's line breaks are CR LF; LF alone is a line end on Linux
      }
      Write(CodePageToUtf8(text, page));
      break;
    }
    case TextChange::Kind::RemovedAtEnd:
      // One received backspace removes one character: a single byte, or the two of a line break.
      Write(terminal_ ? "\b \b" : "\b");
      break;
    case TextChange::Kind::RemovedAtStart:
    case TextChange::Kind::Cleared:
      break;
  }
}

void ReceivedTextWriter::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size() || std::fflush(out_) != 0) {
    failed_ = true;
  }
}

void LineSplitter::Feed(std::string_view bytes, std::vector<std::string>& lines) {
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    const size_t take =
        std::min(lf == std::string_view::npos ? bytes.size() : lf + 1, kMaxLineBytes - partial_.size());
    partial_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (partial_.back() == '\n') {
      lines.push_back(std::exchange(partial_, {}));
    } else if (partial_.size() >= kMaxLineBytes) {
      size_t cut = WholeCharactersLength(partial_);
      if (cut == 0) cut = partial_.size();  // nothing but a broken character: cut anywhere
      lines.push_back(partial_.substr(0, cut));
      partial_.erase(0, cut);
    }
  }
}

std::string MessageLine(std::string_view text, std::string_view caption) {
  std::string line = "velmora-cli: ";
  line += caption;
  line += ": ";
  bool blankPending = false;
  bool any = false;
  for (const char c : text) {
    if (IsBlank(c)) {
      blankPending = any;
      continue;
    }
    if (blankPending) line += ' ';
    blankPending = false;
    any = true;
    line += c;
  }
  return line;
}

}  // namespace velmora::cli
