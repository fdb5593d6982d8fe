#include "coding/code_tables.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace velmora {

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Receive table: one row per code. Bytes above 7F are Windows-1251 in the Russian columns and Windows-1252 in
// the Swedish ones. Codes 27 (FIGS) and 31 (LTRS) are handled before the table is consulted.
// ---------------------------------------------------------------------------------------------------------------
struct RxRow {
  const char* englishLetters;
  const char* englishFigures;
  const char* russianLetters;
  const char* russianFigures;
  const char* swedishLetters;
  const char* swedishFigures;
};

constexpr std::array<RxRow, 32> kRxTable = {{
    /*  0 */ {"", "", "", "", "", ""},
    /*  1 */ {"E", "3", "\xC5", "3", "E", "3"},  // Е
    /*  2 */ {"\n", "\n", "\n", "\n", "\n", "\n"},
    /*  3 */ {"A", "-", "\xC0", "-", "A", "-"},  // А
    /*  4 */ {" ", " ", " ", " ", " ", " "},
    /*  5 */ {"S", "'", "\xD1", "'", "S", "'"},  // С
    /*  6 */ {"I", "8", "\xC8", "8", "I", "8"},  // И
    /*  7 */ {"U", "7", "\xD3", "7", "U", "7"},  // У
    /*  8 */ {"\r", "\r", "\r", "\r", "\r", "\r"},
    /*  9 */ {"D", "$", "\xC4", "$", "D", "$"},        // Д
    /* 10 */ {"R", "4", "\xD0", "4", "R", "4"},        // Р
    /* 11 */ {"J", "*", "\xC9", "\xDE", "J", "*"},     // Й Ю
    /* 12 */ {"N", ",", "\xCD", ",", "N", ","},        // Н
    /* 13 */ {"F", "!", "\xD4", "\xDD", "F", "\xC5"},  // Ф Э | Å
    /* 14 */ {"C", ":", "\xD6", ":", "C", ":"},        // Ц
    /* 15 */ {"K", "(", "\xCA", "(", "K", "("},        // К
    /* 16 */ {"T", "5", "\xD2", "5", "T", "5"},        // Т
    /* 17 */ {"Z", "+", "\xC7", "+", "Z", "+"},        // З
    /* 18 */ {"L", ")", "\xCB", ")", "L", ")"},        // Л
    /* 19 */ {"W", "2", "\xC2", "2", "W", "2"},        // В
    /* 20 */ {"H", "#", "\xD5", "\xD9", "H", "\xD6"},  // Х Щ | Ö
    /* 21 */ {"Y", "6", "\xDB", "6", "Y", "6"},        // Ы
    /* 22 */ {"P", "0", "\xCF", "0", "P", "0"},        // П
    /* 23 */ {"Q", "1", "\xDF", "1", "Q", "1"},        // Я
    /* 24 */ {"O", "9", "\xCE", "9", "O", "9"},        // О
    /* 25 */ {"B", "?", "\xC1", "?", "B", "?"},        // Б
    /* 26 */ {"G", "&", "\xC3", "\xD8", "G", "\xC4"},  // Г Ш | Ä
    /* 27 */ {"", "", "", "", "", ""},                 // FIGS
    /* 28 */ {"M", ".", "\xCC", ".", "M", "."},        // М
    /* 29 */ {"X", "/", "\xDC", "/", "X", "/"},        // Ь
    /* 30 */ {"V", "=", "\xC6", "=", "V", "="},        // Ж
    /* 31 */ {"", "", "", "", "", ""},                 // LTRS
}};

// ---------------------------------------------------------------------------------------------------------------
// Transmit tables: 256 entries (code, shift class) per variant, built at compile time from the rows below.
// ---------------------------------------------------------------------------------------------------------------
struct TxEntry {
  uint8_t code = 0;
  TxShift shift = TxShift::Figures;
};

struct TxRow {
  uint8_t byte;
  uint8_t code;
  TxShift shift;
};

constexpr TxShift L = TxShift::Letters;
constexpr TxShift F = TxShift::Figures;

// Printable ASCII other than letters and digits, and the control bytes with a code of their own.
constexpr TxRow kAsciiRows[] = {
    {0x07, 11, F}, {0x0A, 2, L},  {0x0D, 8, L}, {' ', 4, L},  {'!', 13, F}, {'"', 5, F},  {'#', 20, F},
    {'$', 9, F},   {'%', 28, F},  {'&', 26, F}, {'\'', 5, F}, {'(', 15, F}, {')', 18, F}, {'*', 28, F},
    {'+', 17, F},  {',', 12, F},  {'-', 3, F},  {'.', 28, F}, {'/', 29, F}, {':', 14, F}, {';', 14, F},
    {'<', 12, F},  {'=', 30, F},  {'>', 28, F}, {'?', 25, F}, {'@', 28, F}, {'[', 15, F}, {'\\', 29, F},
    {']', 18, F},  {'^', 28, F},  {'_', 3, F},  {'`', 13, F}, {'{', 20, F}, {'|', 30, F}, {'}', 26, F},
    {'~', 28, F},  {0x7F, 28, F},
};

// Windows-1251 capitals C0..DF; the small letters E0..FF take the same codes. Most go out as their Latin
// look-alike; Ч Ш Щ Э Ю only exist in the figures shift of the Russian alphabet.
constexpr TxRow kCyrillicRows[] = {
    {0xC0, 3, L},  {0xC1, 25, L}, {0xC2, 19, L}, {0xC3, 26, L}, {0xC4, 9, L},  {0xC5, 1, L},  {0xC6, 30, L},
    {0xC7, 17, L}, {0xC8, 6, L},  {0xC9, 11, L}, {0xCA, 15, L}, {0xCB, 18, L}, {0xCC, 28, L}, {0xCD, 12, L},
    {0xCE, 24, L}, {0xCF, 22, L}, {0xD0, 10, L}, {0xD1, 5, L},  {0xD2, 16, L}, {0xD3, 7, L},  {0xD4, 13, L},
    {0xD5, 20, L}, {0xD6, 14, L}, {0xD7, 10, F}, {0xD8, 26, F}, {0xD9, 20, F}, {0xDA, 29, L}, {0xDB, 21, L},
    {0xDC, 29, L}, {0xDD, 13, F}, {0xDE, 11, F}, {0xDF, 23, L},
};

// Ё and ё are sent as Е.
constexpr TxRow kYoRows[] = {{0xA8, 1, L}, {0xB8, 1, L}};

// The English and Swedish alphabets take Windows-1252 text, whose bytes 80..FF they have no codes for (the
// Swedish letters below apart): each goes out spelled in ASCII. Letters as their base letter (the ligatures
// and ß, Þ as two), quotation marks, dashes, the ellipsis and the no-break space as their ASCII forms, the
// euro sign as EUR, the soft hyphen as "-"; "?" for everything else. Indexed by byte - 0x80.
constexpr std::array<std::string_view, 128> kLatinSpellings = {
    "EUR", "?", "'", "f",  "\"", "...", "?",  "?", "?", "?", "S", "'",  "OE", "?", "Z",  "?",   // 80..8F
    "?",   "'", "'", "\"", "\"", "?",   "-",  "-", "?", "?", "s", "'",  "oe", "?", "z",  "Y",   // 90..9F
    " ",   "?", "?", "?",  "?",  "?",   "?",  "?", "?", "?", "a", "\"", "?",  "-", "?",  "?",   // A0..AF
    "?",   "?", "?", "?",  "'",  "?",   "?",  "?", "?", "?", "o", "\"", "?",  "?", "?",  "?",   // B0..BF
    "A",   "A", "A", "A",  "A",  "A",   "AE", "C", "E", "E", "E", "E",  "I",  "I", "I",  "I",   // C0..CF
    "D",   "N", "O", "O",  "O",  "O",   "O",  "?", "O", "U", "U", "U",  "U",  "Y", "TH", "ss",  // D0..DF
    "a",   "a", "a", "a",  "a",  "a",   "ae", "c", "e", "e", "e", "e",  "i",  "i", "i",  "i",   // E0..EF
    "d",   "n", "o", "o",  "o",  "o",   "o",  "?", "o", "u", "u", "u",  "u",  "y", "th", "y",   // F0..FF
};

// The letters the Swedish alphabet has codes of its own for, in its figures shift: Ä, Å, Ö (Windows-1252),
// capital and small.
constexpr TxRow kSwedishRows[] = {
    {0xC4, 26, F}, {0xE4, 26, F}, {0xC5, 13, F}, {0xE5, 13, F}, {0xD6, 20, F}, {0xF6, 20, F},
};

using TxTable = std::array<TxEntry, 256>;

template <size_t N>
constexpr void ApplyRows(TxTable& table, const TxRow (&rows)[N]) {
  for (const TxRow& row : rows) table[row.byte] = {row.code, row.shift};
}

// Code of a character in one column of the receive table (English letters or figures).
constexpr int CodeInColumn(char c, bool figures) {
  for (int code = 0; code < 32; ++code) {
    const char* cell = figures ? kRxTable[code].englishFigures : kRxTable[code].englishLetters;
    if (cell[0] == c && cell[0] != '\0') return code;
  }
  return 0;
}

// Bytes 00..7F, the same in every alphabet.
constexpr TxTable BuildAsciiTable() {
  TxTable table{};
  for (int b = 0x00; b < 0x20; ++b) table[b] = {28, F};  // control bytes print "." in figures
  ApplyRows(table, kAsciiRows);
  for (char c = 'A'; c <= 'Z'; ++c) {
    const TxEntry letter{static_cast<uint8_t>(CodeInColumn(c, false)), L};
    table[static_cast<uint8_t>(c)] = letter;
    table[static_cast<uint8_t>(c - 'A' + 'a')] = letter;
  }
  for (char c = '0'; c <= '9'; ++c)
    table[static_cast<uint8_t>(c)] = {static_cast<uint8_t>(CodeInColumn(c, true)), F};
  return table;
}

constexpr TxTable BuildRussianTable() {
  TxTable table = BuildAsciiTable();
  for (int b = 0x80; b < 0xC0; ++b) table[b] = {0, F};  // nothing printable: sent as NIL
  ApplyRows(table, kYoRows);
  ApplyRows(table, kCyrillicRows);
  for (int b = 0xE0; b <= 0xFF; ++b) table[b] = table[b - 0x20];
  return table;
}

// A byte above 7F takes the code of its spelling's first character; the transmit pump sends the whole
// spelling (TxSpellingOf), so this only decides what a byte queued on its own becomes.
constexpr TxTable BuildEnglishTable() {
  TxTable table = BuildAsciiTable();
  for (int b = 0x80; b <= 0xFF; ++b) table[b] = table[static_cast<uint8_t>(kLatinSpellings[b - 0x80][0])];
  return table;
}

constexpr TxTable BuildSwedishTable() {
  TxTable table = BuildEnglishTable();
  ApplyRows(table, kSwedishRows);
  return table;
}

constexpr TxTable kTxEnglish = BuildEnglishTable();
constexpr TxTable kTxRussian = BuildRussianTable();
constexpr TxTable kTxSwedish = BuildSwedishTable();

static_assert(kTxEnglish['Q'].code == 23 && kTxEnglish['9'].code == 24);
static_assert(kTxEnglish[0xC9].code == kTxEnglish['E'].code && kTxRussian[0xC9].code == kTxEnglish['J'].code);

const TxTable& TxTableFor(int alphabet) {
  switch (alphabet) {
    case kAlphabetRussian:
      return kTxRussian;
    case kAlphabetSwedish:
      return kTxSwedish;
    default:
      return kTxEnglish;
  }
}

constexpr bool IsSwedishLetter(int byte) {
  for (const TxRow& row : kSwedishRows) {
    if (row.byte == byte) return true;
  }
  return false;
}

constexpr uint8_t kBackspace = 0x08;

}  // namespace

std::string RxCodeTableEntry(int alphabet, int shiftOffset, int code) {
  const RxRow& row = kRxTable[static_cast<size_t>(code) & 31];
  const bool figures = shiftOffset != kRxLetters;
  // An alphabet outside 0..2 (a damaged settings file) reads as English rather than out of the table.
  switch (alphabet) {
    case kAlphabetRussian:
      return figures ? row.russianFigures : row.russianLetters;
    case kAlphabetSwedish:
      return figures ? row.swedishFigures : row.swedishLetters;
    default:
      return figures ? row.englishFigures : row.englishLetters;
  }
}

std::string DecodeReceivedCode(int code, const Settings& settings, ShiftState& shift) {
  code &= 31;
  if (code == kCodeLtrs) {
    shift.RxShiftState = kRxLetters;
    return {};
  }
  if (code == kCodeFigs) {
    shift.RxShiftState = kRxFigures;
    return {};
  }
  if (code == 0)
    return settings.NilAsBackspace ? std::string(1, static_cast<char>(kBackspace)) : std::string();
  std::string text = RxCodeTableEntry(settings.TtyAlphabet, shift.RxShiftState, code);
  if (settings.UnshiftOnSpace && (code == 4 || code == 2)) shift.RxShiftState = kRxLetters;
  return text;
}

void SetRxLetters(ShiftState& shift) {
  shift.RxShiftState = kRxLetters;
}
void SetRxFigures(ShiftState& shift) {
  shift.RxShiftState = kRxFigures;
}

TxShift TxShiftClassOf(int entry, int alphabet) {
  if (entry < 0 || entry > 255) return TxShift::Figures;
  return TxTableFor(alphabet)[entry].shift;
}

int TxCodeFor(int entry, const Settings& settings) {
  switch (settings.Mode) {
    case kModeAscii7:
      if (entry < 0) return 0;
      return entry > 0x7F ? '.' : entry;
    case kModeAscii8:
      if (entry < 0) return 0;
      return entry & 0xFF;
    default:
      if (entry == MarkLetters) return kCodeLtrs;
      if (entry == MarkFigures) return kCodeFigs;
      if (entry == kBackspace && settings.NilAsBackspace) return 0;
      if (entry >= 0 && entry <= 255) return TxTableFor(settings.TtyAlphabet)[entry].code;
      return 28;
  }
}

std::string_view TxSpellingOf(int byte, int alphabet) {
  if (alphabet == kAlphabetRussian || byte < 0x80 || byte > 0xFF) return {};
  if (alphabet == kAlphabetSwedish && IsSwedishLetter(byte)) return {};
  return kLatinSpellings[byte - 0x80];
}

int EnglishLookAlikeOf(int cp1251Byte) {
  const bool cyrillic =
      (cp1251Byte >= 0xC0 && cp1251Byte <= 0xFF) || cp1251Byte == 0xA8 || cp1251Byte == 0xB8;
  if (!cyrillic) return 0;
  const TxEntry wanted = kTxRussian[cp1251Byte];
  // Printable characters first; only Ю needs a control byte (BEL, the one byte with its code and shift).
  for (const auto& [first, last] : {std::pair{0x20, 0x7E}, std::pair{0x01, 0x1F}}) {
    for (int b = first; b <= last; ++b) {
      if (kTxEnglish[b].code == wanted.code && kTxEnglish[b].shift == wanted.shift) return b;
    }
  }
  return 0;
}

}  // namespace velmora
