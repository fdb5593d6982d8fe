// Baudot code tables of the three alphabets and the letters/figures shift state in both directions. The
// receive side turns 5-bit codes into text bytes; the transmit side gives each byte its code and shift class,
// and the synthesiser inserts shift codes (shift insertion itself lives with the synthesiser's entry
// selection). Russian text is Windows-1251, English and Swedish text Windows-1252. In the ASCII modes no
// table is used. Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "core/settings.h"

namespace velmora {

// Transmit queue markers, stored alongside bytes 0..255.
inline constexpr int MarkLetters = -1;
inline constexpr int MarkFigures = -2;
inline constexpr int MarkEnd = -3;

inline constexpr int kCodeLtrs = 31;
inline constexpr int kCodeFigs = 27;

enum class TxShift { Letters, Figures, Unset };

inline constexpr int kRxLetters = 0;
inline constexpr int kRxFigures = 32;

// Both shift states: one instance for the whole run.
struct ShiftState {
  int RxShiftState = kRxLetters;  // 0 letters, 32 figures
  TxShift TxShiftState = TxShift::Unset;
};

// The receive table entry (empty or one byte) for an alphabet (0..2), a shift offset (0 or 32) and a code
// 0..31.
std::string RxCodeTableEntry(int alphabet, int shiftOffset, int code);

// Receive one code (0..31): handles LTRS, FIGS, NIL (a backspace when NilAsBackspace is on) and unshift on
// space; returns an empty text or one byte.
std::string DecodeReceivedCode(int code, const Settings& settings, ShiftState& shift);

void SetRxLetters(ShiftState& shift);
void SetRxFigures(ShiftState& shift);

// Shift class of a queue entry for the current alphabet; anything outside 0..255 counts as figures.
TxShift TxShiftClassOf(int entry, int alphabet);

// What goes on the line for one queue entry in the current mode: a 5-bit code in Baudot, a byte in ASCII.
int TxCodeFor(int entry, const Settings& settings);

// The characters a Baudot transmission in `alphabet` sends for a text byte it has no code for: in the English
// and Swedish alphabets (Windows-1252 text) a byte above 7F goes out spelled in ASCII ("E" for É, "ss" for ß,
// "?" where nothing fits). Empty when the byte goes out as it is: ASCII, Å Ä Ö in the Swedish alphabet, and
// every byte in the Russian alphabet (Windows-1251, whose letters have codes or Latin look-alikes).
std::string_view TxSpellingOf(int byte, int alphabet);

// The byte the English alphabet sends with the code and shift the Russian alphabet gives a Windows-1251
// Cyrillic letter (Ж V, Я Q, Ч 4, Ю BEL); 0 for any other byte. Lets Cyrillic written in the English
// alphabet, whose text is Windows-1252, go out as the Latin look-alikes.
int EnglishLookAlikeOf(int cp1251Byte);

}  // namespace velmora
