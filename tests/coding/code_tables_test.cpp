#include "coding/code_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

constexpr int F = kCodeFigs;
constexpr int L = kCodeLtrs;

std::string Decode(const std::vector<int>& codes, const Settings& settings, ShiftState& shift) {
  std::string text;
  for (int code : codes) text += DecodeReceivedCode(code, settings, shift);
  return text;
}

struct RxCase {
  const char* name;
  int alphabet;
  bool unshiftOnSpace;
  bool nilAsBackspace;
  std::vector<int> codes;
  std::string expected;
};

TEST(DecodeReceivedCode, TableOfReceivedSequences) {
  const RxCase cases[] = {
      {"figures 3 space unshifts", kAlphabetEnglish, true, true, {F, 1, 4, 1}, "3 E"},
      {"figures 3 space stays", kAlphabetEnglish, false, true, {F, 1, 4, 1}, "3 3"},
      {"LF unshifts too", kAlphabetEnglish, true, true, {F, 1, 2, 1}, "3\nE"},
      {"CR does not unshift", kAlphabetEnglish, true, true, {F, 1, 8, 1}, "3\r3"},
      {"LTRS returns to letters", kAlphabetEnglish, true, true, {F, 23, L, 23}, "1Q"},
      {"figures 13 English", kAlphabetEnglish, true, true, {F, 13}, "!"},
      {"figures 13 Russian", kAlphabetRussian, true, true, {F, 13}, "\xDD"},
      {"figures 13 Swedish", kAlphabetSwedish, true, true, {F, 13}, "\xC5"},
      {"Swedish O and A umlauts", kAlphabetSwedish, true, true, {F, 20, 26, L, 20, 26}, "\xD6\xC4HG"},
      {"Russian figures letters", kAlphabetRussian, true, true, {F, 11, 20, 26}, "\xDE\xD9\xD8"},
      {"Russian letters", kAlphabetRussian, true, true, {22, 10, 6, 19, 1, 16}, "\xCF\xD0\xC8\xC2\xC5\xD2"},
      {"NIL as backspace", kAlphabetEnglish, true, true, {1, 0}, "E\x08"},
      {"NIL shows nothing", kAlphabetEnglish, true, false, {1, 0, 1}, "EE"},
      {"NIL keeps the shift",
       kAlphabetEnglish,
       true,
       true,
       {F, 0, 1},
       "\x08"
       "3"},
      {"shift codes show nothing", kAlphabetEnglish, true, true, {L, F, L}, ""},
  };
  for (const RxCase& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    settings.TtyAlphabet = c.alphabet;
    settings.UnshiftOnSpace = c.unshiftOnSpace;
    settings.NilAsBackspace = c.nilAsBackspace;
    ShiftState shift;
    EXPECT_EQ(Decode(c.codes, settings, shift), c.expected);
  }
}

TEST(DecodeReceivedCode, AlphabetSwitchTakesEffectAtOnceAndKeepsTheShift) {
  Settings settings;
  ShiftState shift;
  EXPECT_EQ(Decode({F, 13}, settings, shift), "!");
  settings.TtyAlphabet = kAlphabetRussian;
  EXPECT_EQ(Decode({13}, settings, shift), "\xDD");
  EXPECT_EQ(shift.RxShiftState, kRxFigures);
  SetRxLetters(shift);
  EXPECT_EQ(Decode({13}, settings, shift), "\xD4");
  SetRxFigures(shift);
  EXPECT_EQ(Decode({13}, settings, shift), "\xDD");
}

// The receive and transmit tables are written independently; sending a character and receiving the code in
// the shift its class names must give the character back wherever the alphabet can show it.
TEST(CodeTables, TransmitThenReceiveGivesTheCharacterBack) {
  struct Alphabet {
    int id;
    std::string characters;
  };
  const Alphabet alphabets[] = {
      {kAlphabetEnglish, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-'$,!:(+)#?&./= \r\n"},
      {kAlphabetSwedish, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\xC4\xC5\xD6 "},
      // Every Windows-1251 capital except Ч and Ъ, which the Russian alphabet cannot show.
      {kAlphabetRussian,
       "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD8\xD9"
       "\xDB\xDC\xDD\xDE\xDF"},
  };
  for (const Alphabet& a : alphabets) {
    Settings settings;
    settings.TtyAlphabet = a.id;
    for (const char ch : a.characters) {
      const int byte = static_cast<uint8_t>(ch);
      SCOPED_TRACE(testing::Message() << "alphabet " << a.id << " byte " << byte);
      const int code = TxCodeFor(byte, settings);
      const int shift = TxShiftClassOf(byte, a.id) == TxShift::Figures ? kRxFigures : kRxLetters;
      EXPECT_EQ(RxCodeTableEntry(a.id, shift, code), std::string(1, ch));
    }
  }
}

struct TxCase {
  int alphabet;
  int mode;
  int entry;
  int code;
  TxShift shift;  // checked in Baudot only
};

TEST(TxCodeFor, TableOfTransmittedEntries) {
  constexpr int E = kAlphabetEnglish, R = kAlphabetRussian, S = kAlphabetSwedish, B = kModeBaudot;
  constexpr TxShift Lt = TxShift::Letters, Fg = TxShift::Figures;
  const TxCase cases[] = {
      // Characters the alphabet cannot show go out as the figures code 28 (received as ".").
      {E, B, '%', 28, Fg},
      {E, B, '*', 28, Fg},
      {E, B, '@', 28, Fg},
      {E, B, '^', 28, Fg},
      {E, B, '~', 28, Fg},
      {E, B, 0x01, 28, Fg},
      {E, B, 0x1F, 28, Fg},
      {E, B, 0x7F, 28, Fg},
      {E, B, 0x07, 11, Fg},
      {E, B, 0x0A, 2, Lt},
      {E, B, 0x0D, 8, Lt},
      {E, B, ' ', 4, Lt},
      {E, B, 'q', 23, Lt},
      {E, B, '"', 5, Fg},
      {E, B, ';', 14, Fg},
      {E, B, '`', 13, Fg},
      {E, B, '_', 3, Fg},
      // Cyrillic (Windows-1251) in the Russian alphabet: Latin look-alikes, Ч Ш Щ Э Ю in figures, Ё as Е;
      // the other bytes 80..BF as NIL.
      {R, B, 0xC6, 30, Lt},
      {R, B, 0xDF, 23, Lt},
      {R, B, 0xE6, 30, Lt},
      {R, B, 0xFF, 23, Lt},
      {R, B, 0xD7, 10, Fg},
      {R, B, 0xD8, 26, Fg},
      {R, B, 0xD9, 20, Fg},
      {R, B, 0xDD, 13, Fg},
      {R, B, 0xDE, 11, Fg},
      {R, B, 0xDA, 29, Lt},
      {R, B, 0xA8, 1, Lt},
      {R, B, 0xB8, 1, Lt},
      {R, B, 0x9A, 0, Fg},
      {R, B, 0xC4, 9, Lt},
      // Windows-1252 in the English alphabet: the code of the first letter of the spelling.
      {E, B, 0xC9, 1, Lt},   // É as E
      {E, B, 0xC4, 3, Lt},   // Ä as A
      {E, B, 0xDF, 5, Lt},   // ß as S(S)
      {E, B, 0xC6, 3, Lt},   // Æ as A(E)
      {E, B, 0xFC, 7, Lt},   // ü as u
      {E, B, 0xA8, 25, Fg},  // ¨ as ?
      {E, B, 0x9A, 5, Lt},   // š as s
      // The Swedish alphabet: Ä Å Ö in figures, the other Windows-1252 letters as in English.
      {S, B, 0xC4, 26, Fg},
      {S, B, 0xE4, 26, Fg},
      {S, B, 0xC5, 13, Fg},
      {S, B, 0xE5, 13, Fg},
      {S, B, 0xD6, 20, Fg},
      {S, B, 0xF6, 20, Fg},
      {S, B, 0xD7, 25, Fg},  // × as ?
      {S, B, 0xC0, 3, Lt},   // À as A
      {S, B, 0xC1, 3, Lt},   // Á as A
      {S, B, 0xE9, 1, Lt},   // é as e
      {S, B, 0xDC, 7, Lt},   // Ü as U
      // Markers and values outside the byte range.
      {E, B, MarkLetters, 31, Fg},
      {E, B, MarkFigures, 27, Fg},
      {E, B, 256, 28, Fg},
      {E, B, MarkEnd, 28, Fg},
      // Unknown modes act as Baudot.
      {E, 7, 'A', 3, Lt},
      {E, kModeDtmf, 'A', 3, Lt},
      // ASCII modes: bytes pass, markers become NUL, ASCII-7 turns bytes above 7F into ".".
      {E, kModeAscii7, 'A', 'A', Lt},
      {E, kModeAscii7, 0x7F, 0x7F, Lt},
      {E, kModeAscii7, 0xC4, '.', Lt},
      {E, kModeAscii7, MarkLetters, 0, Lt},
      {E, kModeAscii7, MarkEnd, 0, Lt},
      {E, kModeAscii7, 0x08, 0x08, Lt},
      {E, kModeAscii8, 0xC4, 0xC4, Lt},
      {E, kModeAscii8, MarkFigures, 0, Lt},
      {E, kModeAscii8, '%', '%', Lt},
  };
  for (const TxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "alphabet " << c.alphabet << " mode " << c.mode << " entry "
                                    << c.entry);
    Settings settings;
    settings.TtyAlphabet = c.alphabet;
    settings.Mode = c.mode;
    EXPECT_EQ(TxCodeFor(c.entry, settings), c.code);
    if (c.mode == kModeBaudot) {
      EXPECT_EQ(TxShiftClassOf(c.entry, c.alphabet), c.shift);
    }
  }
}

// The English and Swedish alphabets carry Windows-1252 text: a letter they have no code for goes out as its
// base letter (two for the ligatures and ß), "?" where nothing fits; the Swedish letters and the Russian
// alphabet's Windows-1251 bytes go out as they are (an empty spelling).
TEST(TxSpellingOf, TableOfSpelledBytes) {
  constexpr int E = kAlphabetEnglish, R = kAlphabetRussian, S = kAlphabetSwedish;
  const struct {
    int alphabet;
    int byte;
    std::string_view spelling;
  } cases[] = {
      {E, 0xC9, "E"},  {E, 0xE9, "e"},  {E, 0xDC, "U"},   {E, 0xDF, "ss"}, {E, 0xC6, "AE"},  {E, 0xE6, "ae"},
      {E, 0xD8, "O"},  {E, 0xF8, "o"},  {E, 0xC5, "A"},   {E, 0xD6, "O"},  {E, 0xCF, "I"},   {E, 0xD1, "N"},
      {E, 0xDE, "TH"}, {E, 0x8C, "OE"}, {E, 0x8A, "S"},   {E, 0x9F, "Y"},  {E, 0xFF, "y"},   {E, 0x93, "\""},
      {E, 0x92, "'"},  {E, 0x96, "-"},  {E, 0x85, "..."}, {E, 0xA0, " "},  {E, 0x80, "EUR"}, {E, 0xD7, "?"},
      {E, 0xA9, "?"},  {E, 0x81, "?"},  {E, 'A', ""},     {E, 0x7F, ""},   {S, 0xC5, ""},    {S, 0xE5, ""},
      {S, 0xC4, ""},   {S, 0xE4, ""},   {S, 0xD6, ""},    {S, 0xF6, ""},   {S, 0xC9, "E"},   {S, 0xDC, "U"},
      {S, 0xDF, "ss"}, {S, 0xC6, "AE"}, {S, 0xD8, "O"},   {S, 0xC1, "A"},  {R, 0xC9, ""},    {R, 0xDF, ""},
      {R, 0xA8, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "alphabet " << c.alphabet << " byte " << c.byte);
    EXPECT_EQ(TxSpellingOf(c.byte, c.alphabet), c.spelling);
  }
}

// Cyrillic written in the English alphabet goes out as the byte with the same code and shift.
TEST(EnglishLookAlikeOf, CyrillicLettersOnly) {
  const struct {
    int byte;
    int lookAlike;
  } cases[] = {{0xC6, 'V'},  {0xFF, 'Q'}, {0xD7, '4'}, {0xD8, '&'}, {0xD9, '#'}, {0xDD, '!'},
               {0xDE, 0x07}, {0xDA, 'X'}, {0xA8, 'E'}, {'A', 0},    {0xA9, 0},   {0x80, 0}};
  for (const auto& c : cases) EXPECT_EQ(EnglishLookAlikeOf(c.byte), c.lookAlike) << "byte " << c.byte;
}

TEST(TxCodeFor, BackspaceIsNilOnlyWhenNilAsBackspaceIsOn) {
  Settings settings;
  settings.NilAsBackspace = true;
  EXPECT_EQ(TxCodeFor(0x08, settings), 0);
  settings.NilAsBackspace = false;
  EXPECT_EQ(TxCodeFor(0x08, settings), 28);
}

TEST(TxShiftClassOf, ValuesOutsideTheByteRangeAreFigures) {
  EXPECT_EQ(TxShiftClassOf(-1, kAlphabetEnglish), TxShift::Figures);
  EXPECT_EQ(TxShiftClassOf(-3, kAlphabetSwedish), TxShift::Figures);
  EXPECT_EQ(TxShiftClassOf(1000, kAlphabetEnglish), TxShift::Figures);
}

}  // namespace
}  // namespace velmora
