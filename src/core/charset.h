// Conversion between UTF-8 and the two 8-bit code pages the teletype text uses: Windows-1251 (the Russian
// alphabet) and Windows-1252 (English and Swedish). Our own tables. Characters a code page lacks, and
// malformed UTF-8, become "?" on the way in; every byte converts on the way out (the few bytes a code page
// leaves undefined come out as the C1 control of the same value, so raw bytes survive a round trip). Used by
// the command-line tool at its text boundary; pure functions.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

enum class CodePage { Windows1251, Windows1252 };

// The code page of a teletype alphabet (0 English, 1 Russian, 2 Swedish): 1251 for Russian, else 1252.
CodePage CodePageForAlphabet(int alphabet);

// UTF-8 text to code-page bytes.
std::string Utf8ToCodePage(std::string_view utf8, CodePage page);
// Code-page bytes to UTF-8 text.
std::string CodePageToUtf8(std::string_view bytes, CodePage page);

// The Unicode code point of one code-page byte.
char32_t CodePointOf(unsigned char byte, CodePage page);

}  // namespace velmora
