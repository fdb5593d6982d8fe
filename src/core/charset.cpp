/*
 * Converts between UTF-8 and Windows-1251 or Windows-1252 bytes through two 128-entry tables that
 * hold the code points of bytes 0x80..0xFF; bytes below 0x80 map to themselves. Decoding a byte is
 * a table lookup followed by UTF-8 encoding of the result. Encoding searches the page's table for
 * each decoded code point, and anything not found becomes '?', including the U+FFFD that malformed
 * UTF-8 decodes to.
 */
#include "core/charset.h"

#include <array>

#include "core/settings.h"

namespace velmora {

namespace {

using HighHalf = std::array<char16_t, 128>;  // code points of bytes 0x80..0xFF

// Bytes the code page leaves undefined keep their C1 control code point (0x0080 + n).
constexpr HighHalf kWindows1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0..0xFF: the Cyrillic alphabet, capitals then small letters, in Unicode order.
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443,
    0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// Bytes 0x80..0x9F take their code points from their own list. From 0xA0 on, each byte's code
// point equals its value: byte 0xE9 sits at index 0x69 and gets 0x80 + 0x69 = 0xE9.
constexpr HighHalf BuildWindows1252() {
  constexpr std::array<char16_t, 32> k80to9F = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  HighHalf table{};
  for (int i = 0; i < 32; ++i) table[i] = k80to9F[i];
  for (int i = 32; i < 128; ++i) table[i] = static_cast<char16_t>(0x80 + i);  // 0xA0..0xFF are Latin-1
  return table;
}
constexpr HighHalf kWindows1252 = BuildWindows1252();

// Anything other than Windows1251 gets the 1252 table.
const HighHalf& TableOf(CodePage page) {
  return page == CodePage::Windows1251 ? kWindows1251 : kWindows1252;
}

// Only one- to three-byte forms are needed. Every code point passed in comes from CodePointOf,
// whose results fit in 16 bits (a byte below 0x80 or a char16_t table entry), so nothing reaches
// the four-byte range.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[i], advancing i; returns U+FFFD for a malformed or overlong sequence
// (one byte is consumed then, so decoding resynchronises on the next byte).
char32_t NextCodePoint(std::string_view text, size_t& i) {
  // i moves past the lead byte at once, so each early U+FFFD return below has consumed exactly one
  // byte.
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int extra;
  char32_t cp;
  // 0xC0 and 0xC1 fall to the else branch because they could only start overlong forms. Example:
  // C3 A9 gives cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  // A sequence cut off by the end of the text is malformed too.
  if (i + extra > text.size()) return 0xFFFD;
  for (int k = 0; k < extra; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (next & 0x3F);
  }
  // The smallest code point each length may encode, indexed by extra. E0 80 80 decodes to 0, which
  // is below 0x800, so it is rejected as overlong; surrogates and values past 0x10FFFF are
  // rejected as well.
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  // Only a valid sequence consumes its continuation bytes.
  i += extra;
  return cp;
}

// Linear search of the 128 entries. A C1 code point that a table keeps for an undefined byte is
// found at that same byte, which is what makes raw bytes survive the round trip.
unsigned char ByteOf(char32_t cp, const HighHalf& table) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  for (int i = 0; i < 128; ++i) {
    if (table[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return '?';
}

}  // namespace

CodePage CodePageForAlphabet(int alphabet) {
  return alphabet == kAlphabetRussian ? CodePage::Windows1251 : CodePage::Windows1252;
}

char32_t CodePointOf(unsigned char byte, CodePage page) {
  return byte < 0x80 ? byte : TableOf(page)[byte - 0x80];
}

std::string Utf8ToCodePage(std::string_view utf8, CodePage page) {
  const HighHalf& table = TableOf(page);
  std::string out;
  // Each code point consumes at least one input byte and yields exactly one output byte, so the
  // output is never longer than the input.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) out += static_cast<char>(ByteOf(NextCodePoint(utf8, i), table));
  return out;
}

std::string CodePageToUtf8(std::string_view bytes, CodePage page) {
  std::string out;
  // Only a hint: a byte whose code point is 0x800 or more takes three UTF-8 bytes, and the string
  // grows past the reserve.
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) AppendUtf8(out, CodePointOf(static_cast<unsigned char>(c), page));
  return out;
}

}  // namespace velmora
