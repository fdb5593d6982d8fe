#include "coding/code_tables.h"

#include <array>
#include <cstdint>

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

// The Swedish variant's differences (Windows-1252): Ä Å Ö in the figures shift, × and ÷ as ".", and no Ё.
constexpr TxRow kSwedishRows[] = {
    {0xA8, 0, F},  {0xB8, 0, F},  {0xC4, 26, F}, {0xE4, 26, F}, {0xC5, 13, F},
    {0xE5, 13, F}, {0xD6, 20, F}, {0xF6, 20, F}, {0xD7, 28, F}, {0xF7, 28, F},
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

constexpr TxTable BuildEnglishRussianTable() {
  TxTable table{};
  for (int b = 0x00; b < 0x20; ++b) table[b] = {28, F};  // control bytes print "." in figures
  for (int b = 0x80; b < 0xC0; ++b) table[b] = {0, F};   // nothing printable: sent as NIL
  ApplyRows(table, kAsciiRows);
  for (char c = 'A'; c <= 'Z'; ++c) {
    const TxEntry letter{static_cast<uint8_t>(CodeInColumn(c, false)), L};
    table[static_cast<uint8_t>(c)] = letter;
    table[static_cast<uint8_t>(c - 'A' + 'a')] = letter;
  }
  for (char c = '0'; c <= '9'; ++c)
    table[static_cast<uint8_t>(c)] = {static_cast<uint8_t>(CodeInColumn(c, true)), F};
  ApplyRows(table, kYoRows);
  ApplyRows(table, kCyrillicRows);
  for (int b = 0xE0; b <= 0xFF; ++b) table[b] = table[b - 0x20];
  return table;
}

constexpr TxTable BuildSwedishTable() {
  TxTable table = BuildEnglishRussianTable();
  ApplyRows(table, kSwedishRows);
  return table;
}

constexpr TxTable kTxEnglishRussian = BuildEnglishRussianTable();
constexpr TxTable kTxSwedish = BuildSwedishTable();

static_assert(kTxEnglishRussian['Q'].code == 23 && kTxEnglishRussian['9'].code == 24);

const TxTable& TxTableFor(int alphabet) {
  return alphabet == kAlphabetSwedish ? kTxSwedish : kTxEnglishRussian;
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

}  // namespace velmora
