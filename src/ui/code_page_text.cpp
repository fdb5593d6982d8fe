#include "ui/code_page_text.h"

#include <QByteArray>
#include <QStringDecoder>

#include "core/charset.h"

namespace velmora {

CodePageText::CodePageText(int alphabet) : alphabet_(alphabet) {
  const bool russian = CodePageForAlphabet(alphabet) == CodePage::Windows1251;
  QStringDecoder decoder(russian ? "windows-1251" : "windows-1252");
  QByteArray all(256, '\0');
  for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
  const QString characters = decoder.decode(all);
  for (int b = 0; b < 256; ++b) {
    // Qt's tables give every byte of both pages a character of its own; should one ever come back merged or
    // missing, the byte keeps its Latin-1 character so that offsets still hold.
    const char16_t c = characters.size() == 256 ? characters[b].unicode() : static_cast<char16_t>(b);
    toUnicode_[b] = fromUnicode_.contains(c) ? static_cast<char16_t>(b) : c;
    fromUnicode_.insert(toUnicode_[b], static_cast<unsigned char>(b));
  }
}

QString CodePageText::Decode(std::string_view bytes) const {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  for (size_t i = 0; i < bytes.size(); ++i) text[i] = QChar(toUnicode_[static_cast<unsigned char>(bytes[i])]);
  return text;
}

std::string CodePageText::Encode(QStringView text) const {
  std::string bytes(static_cast<size_t>(text.size()), '?');
  for (qsizetype i = 0; i < text.size(); ++i) {
    const auto found = fromUnicode_.constFind(text[i].unicode());
    if (found != fromUnicode_.constEnd()) bytes[i] = static_cast<char>(found.value());
  }
  return bytes;
}

QString CodePageText::Representable(QStringView text) const {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    out += Has(c.unicode()) ? c : QChar(u'?');
  }
  return out;
}

}  // namespace velmora
