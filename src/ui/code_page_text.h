// Text between the engine's 8-bit code page and the window's Unicode: Windows-1251 for the Russian alphabet,
// Windows-1252 for English and Swedish, the pages the engine holds all teletype text in. The tables come
// from Qt's converters by name (QStringDecoder), built once per alphabet; every byte has its own character
// and back, so one byte is always one character and offsets carry over unchanged. Characters a page lacks
// become "?" on the way in. Line breaks are the callers' business. Main thread.
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <array>
#include <string>
#include <string_view>

namespace velmora {

class CodePageText {
 public:
  explicit CodePageText(int alphabet = 0);

  int alphabet() const { return alphabet_; }
  // One character per byte.
  QString Decode(std::string_view bytes) const;
  // One byte per character; a character the page lacks gives "?".
  std::string Encode(QStringView text) const;
  bool Has(char16_t c) const { return fromUnicode_.contains(c); }
  // `text` with every character the page lacks replaced by "?" (a surrogate pair by one "?"), so that what
  // the user types or pastes stays one byte per character.
  QString Representable(QStringView text) const;

 private:
  int alphabet_;
  std::array<char16_t, 256> toUnicode_{};
  QHash<char16_t, unsigned char> fromUnicode_;
};

}  // namespace velmora
