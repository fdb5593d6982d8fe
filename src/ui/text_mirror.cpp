#include "ui/text_mirror.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

namespace velmora {

namespace {

// Characters of the view that `bytes` make: a CR LF pair is one line break, every other byte one character.
int ViewCharacters(std::string_view bytes) {
  int count = 0;
  for (size_t i = 0; i < bytes.size(); ++i, ++count) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  return count;
}

bool AtBottom(const QScrollBar& bar) {
  return bar.value() >= bar.maximum();
}

}  // namespace

TextMirror::TextMirror(QPlainTextEdit& view, const CodePageText& codec) : view_(view), codec_(&codec) {
  view_.setReadOnly(true);
  view_.setUndoRedoEnabled(false);  // a history of every arriving character would only grow
  view_.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TextMirror::Apply(const TextChange& change) {
  switch (change.kind) {
    case TextChange::Kind::Appended:
      Append(change.bytes);
      break;
    case TextChange::Kind::RemovedAtEnd:
      RemoveAtEnd(std::min<int>(change.count, static_cast<int>(bytes_.size())));
      break;
    case TextChange::Kind::RemovedAtStart:
      RemoveAtStart(std::min<int>(change.count, static_cast<int>(bytes_.size())));
      break;
    case TextChange::Kind::Cleared:
      Clear();
      break;
  }
}

void TextMirror::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  // The LF of a CR LF whose CR came before: the line break is already shown.
  std::string_view shown = bytes;
  if (!bytes_.empty() && bytes_.back() == '\r' && shown.front() == '\n') shown.remove_prefix(1);
  QString text;
  text.reserve(static_cast<qsizetype>(shown.size()));
  size_t from = 0;
  for (size_t i = 0; i <= shown.size(); ++i) {
    if (i < shown.size() && shown[i] != '\r' && shown[i] != '\n') continue;
    text += codec_->Decode(shown.substr(from, i - from));
    if (i == shown.size()) break;
    text += QChar(u'\n');
    if (shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n') ++i;
    from = i + 1;
  }
  bytes_.append(bytes);

  QScrollBar& bar = *view_.verticalScrollBar();
  const bool follow = AtBottom(bar);
  const int value = bar.value();
  QTextCursor cursor(view_.document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
  bar.setValue(follow ? bar.maximum() : value);
}

void TextMirror::RemoveAtEnd(int count) {
  if (count <= 0) return;
  const size_t size = bytes_.size();
  const size_t from = size - static_cast<size_t>(count) - (size > static_cast<size_t>(count) ? 1 : 0);
  const std::string_view all(bytes_);
  const int characters = ViewCharacters(all.substr(from)) -
                         ViewCharacters(all.substr(from, size - static_cast<size_t>(count) - from));
  bytes_.resize(size - static_cast<size_t>(count));
  if (characters <= 0) return;
  QTextCursor cursor(view_.document());
  cursor.movePosition(QTextCursor::End);
  cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, characters);
  cursor.removeSelectedText();
}

void TextMirror::RemoveAtStart(int count) {
  if (count <= 0) return;
  const std::string_view all(bytes_);
  const size_t n = static_cast<size_t>(count);
  const size_t through = std::min(all.size(), n + 1);  // one byte past the cut: a CR LF it splits
  const int characters = ViewCharacters(all.substr(0, through)) - ViewCharacters(all.substr(n, through - n));
  bytes_.erase(0, n);
  if (characters <= 0) return;

  QScrollBar& bar = *view_.verticalScrollBar();
  const bool follow = AtBottom(bar);
  // The lines that leave the top: a view scrolled up moves by them, so that what the user reads stays put.
  QTextDocument& document = *view_.document();
  int linesRemoved = 0;
  for (QTextBlock block = document.begin();
       block.isValid() && block.position() + block.length() <= characters; block = block.next()) {
    linesRemoved += std::max(1, block.lineCount());
  }
  const int value = bar.value();
  QTextCursor cursor(&document);
  cursor.setPosition(characters, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  bar.setValue(follow ? bar.maximum() : std::max(0, value - linesRemoved));
}

void TextMirror::Clear() {
  bytes_.clear();
  view_.document()->clear();
}

}  // namespace velmora
