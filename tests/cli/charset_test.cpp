/*
 * Checks conversion between single-byte Windows-1251 and Windows-1252 text and UTF-8. Each byte
 * from 1 to 255 is compared with iconv where iconv knows it, and must convert back to itself. A
 * table of texts then shows how missing letters and malformed UTF-8 are replaced.
 */
#include "core/charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace velmora {
namespace {

// The C library's converter as an independent reference for every byte; bytes it calls undefined are skipped.
std::string ReferenceUtf8(unsigned char byte, const char* codePage) {
  iconv_t cd = iconv_open("UTF-8", codePage);
  // An unknown code page name gives empty results for every byte, so all bytes are skipped; the
  // count of compared bytes below catches that.
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = 1, outLeft = sizeof out;
  const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // On failure iconv returns (size_t)-1; otherwise the UTF-8 bytes run from out up to where outPtr
  // stopped.
  return done == static_cast<size_t>(-1) ? std::string() : std::string(out, outPtr);
}

TEST(CharsetTest, EveryByteMatchesTheReferenceAndRoundTrips) {
  struct Case {
    CodePage page;
    const char* name;
  };
  for (const Case c : {Case{CodePage::Windows1251, "CP1251"}, Case{CodePage::Windows1252, "CP1252"}}) {
    int compared = 0;
    for (int b = 1; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::string utf8 = CodePageToUtf8(byte, c.page);
      const std::string reference = ReferenceUtf8(static_cast<unsigned char>(b), c.name);
      if (!reference.empty()) {
        EXPECT_EQ(utf8, reference) << c.name << " byte " << b;
        ++compared;
      }
      // The round trip is checked for the bytes the reference skips too.
      EXPECT_EQ(Utf8ToCodePage(utf8, c.page), byte) << c.name << " byte " << b;
    }
    EXPECT_GE(compared, 250) << c.name;  // the reference knows all but a handful of bytes
  }
}

TEST(CharsetTest, WhatACodePageLacksAndMalformedInputBecomeQuestionMarks) {
  struct Case {
    const char* what;
    std::string utf8;
    CodePage page;
    std::string bytes;
  };
  // Each byte of an invalid sequence becomes its own "?", as the overlong slash (two) and the
  // surrogate (three) show, while a whole four-byte sequence beyond the BMP becomes one.
  const Case cases[] = {
      {"Cyrillic in 1251", "Жук Ёж", CodePage::Windows1251, "\xC6\xF3\xEA \xA8\xE6"},
      {"Swedish in 1252", "Åsa Öl är", CodePage::Windows1252, "\xC5sa \xD6l \xE4r"},
      {"Cyrillic in 1252", "ЖA", CodePage::Windows1252, "?A"},
      {"Swedish in 1251", "Å", CodePage::Windows1251, "?"},
      {"beyond the BMP", "a\xF0\x9F\x98\x80z", CodePage::Windows1252, "a?z"},
      {"stray continuation", "a\x80z", CodePage::Windows1252, "a?z"},
      {"truncated sequence", "a\xD0", CodePage::Windows1251, "a?"},
      {"overlong slash", "\xC0\xAF", CodePage::Windows1252, "??"},
      {"surrogate", "\xED\xA0\x80", CodePage::Windows1252, "???"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCodePage(c.utf8, c.page), c.bytes) << c.what;
}

}  // namespace
}  // namespace velmora
