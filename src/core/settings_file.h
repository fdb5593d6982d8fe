// The settings file VELMORA.INI: what it holds beyond the run-time Settings (the window's look and geometry,
// the macro texts and button names), and the functions that read and write it through IniFile. The program
// reads it once at activation (LoadSettings; the "OnTop" value earlier, at window creation, with ReadOnTop)
// and writes it only when the user saves (SaveSettings from the setup dialog, SaveMacros from the macro
// editor). Loading only fills the structs; the caller applies them afterwards (opens the exchange port, sets
// the fonts and sizes), so the values are all in place before any of them takes effect. Main thread; no Qt.
//
// Texts in these structs (macro texts, button names, clear texts, font names, ReservedText) are UTF-8.
// Colours are 32-bit colour values (0x00BBGGRR) held as signed integers, the system colours negative.
#pragma once

#include <array>
#include <map>
#include <string>

#include "core/ini_file.h"
#include "core/settings.h"

namespace velmora {

inline constexpr char kSettingsFileName[] = "VELMORA.INI";

inline constexpr int kColorWindowText = -2147483640;  // the system's window-text colour
inline constexpr int kColorWindow = -2147483643;      // the system's window (background) colour
inline constexpr int kColorWhite = 16777215;
inline constexpr int kColorGrey = 8421504;

// Font style bits, as stored in the file's "Style" keys.
inline constexpr int kFontBold = 1;
inline constexpr int kFontItalic = 2;
inline constexpr int kFontUnderline = 4;
inline constexpr int kFontStrikeOut = 8;
inline constexpr int kFontStyleMask = 15;  // the bits a style can have; loading drops any other

// A font as the file describes it. Height is in pixels (negative: character height); Size in points; both are
// kept, and the window applies the height first and then the size, so the size decides.
struct FontSettings {
  std::string Name = "MS Sans Serif";  // a face the desktop lacks falls back to its sans-serif face
  int CharSet = 204;                   // 204 Cyrillic, 1 the default character set
  int Color = kColorWindowText;
  int Height = -13;
  int Pitch = 0;  // 0 default, 1 variable, 2 fixed
  int Size = 10;
  int Style = kFontBold;  // kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut

  bool Has(int styleBit) const { return (Style & styleBit) != 0; }
  bool operator==(const FontSettings&) const = default;
};

// The font and background colour of a text pane.
struct PaneLook {
  FontSettings Font;
  int Background = kColorWindow;
  bool operator==(const PaneLook&) const = default;
};

// Window and pane sizes in pixels; -1 means "not stored: keep the size the window was designed with".
struct WindowGeometry {
  int Left = -1, Top = -1, Height = -1, Width = -1;                      // the main window
  int FFTHeight = -1;                                                    // the spectrum view
  int RxHeight = -1;                                                     // the receive pane
  int DHeight = -1;                                                      // the oscillogram view
  int IHeight = -1;                                                      // the transmit input pane
  int SHeight = -1;                                                      // the sent-text pane
  int MacroLeft = -1, MacroTop = -1, MacroHeight = -1, MacroWidth = -1;  // the macro editor window
  int ButMacroHeight = -1;                                               // the macro-button panel
  int EditFieldsHeight = -1;                                             // the edit-field panel
  bool operator==(const WindowGeometry&) const = default;
};

// What the main window shows ("RTTY" section keys).
struct ViewOptions {
  bool OnTop = false;  // the main window stays above other windows
  bool OscShow = true;
  bool EditFieldsShow = true;
  bool LogarithmicSpectrum = true;
  bool LogarithmicOscillogram = true;
  // Text arriving while the window is in the background makes the desktop mark the window and the receive
  // pane show a frame for a moment ("VisualAlert").
  bool VisualAlert = true;
  bool operator==(const ViewOptions&) const = default;
};

// Edit fields, in the order of ClearTexts.
enum EditField { kCallField, kRstField, kNameField, kOtherField, kEditFieldCount };

struct Appearance {
  ViewOptions View;
  WindowGeometry Geometry;
  int FFTBackground = kColorWhite;  // spectrum background
  int OscBackground = kColorWhite;  // oscillogram background
  PaneLook RxFont;                  // `RxMemo`
  PaneLook TxFont;                  // `Input`; its sent part is drawn in Settings::SentColor
  PaneLook SentFont{.Font = {.Color = kColorGrey, .Height = -12, .Size = 9, .Style = 0}};  // `Sent`
  FontSettings ButtonFont{.CharSet = 1, .Height = -11, .Size = 8, .Style = 0};  // every macro button
  // The texts the four edit fields get when they are cleared ("CallOnClear" ... "OtherOnClear").
  std::array<std::string, kEditFieldCount> ClearTexts;
  bool operator==(const Appearance&) const = default;
};

// The 37 macro texts (0 Esc, 1..12 F1..F12, 13..24 Ctrl-F1..F12, 25..36 Alt-F1..F12) and the names of the 36
// macro buttons (index 1..36; index 0 is unused and stays empty: Esc has no button).
inline constexpr int kMacroCount = 37;
inline constexpr int kMacroButtonCount = 36;
// Appended to the default of macro 30 (Alt-F6): a sign-off in plain text that every alphabet can send.
inline constexpr char kMacro30Appendix[] = " 73 SK";

std::array<std::string, kMacroCount> DefaultMacroTexts();
std::array<std::string, kMacroCount> DefaultButtonNames();  // "F1".."F12", "cF1".."cF12", "aF1".."aF12"

struct MacroStore {
  std::array<std::string, kMacroCount> Macros = DefaultMacroTexts();
  std::array<std::string, kMacroCount> ButtonNames = DefaultButtonNames();
  bool operator==(const MacroStore&) const = default;
};

// `ResetMacros`: the macro texts become the built-in defaults; the button names stay.
void ResetMacros(MacroStore& store);

// Reads the whole settings file into the three structs. A missing file or key leaves the value the caller
// passed (the built-in defaults, on fresh structs); a value that is not a number leaves it too. Out-of-range
// values are corrected as the file's rules say (see README, "Settings file"). Never fails visibly.
void LoadSettings(const std::string& path, Settings& settings, Appearance& appearance, MacroStore& macros);
void LoadSettings(const IniFile& file, Settings& settings, Appearance& appearance, MacroStore& macros);

// Writes every setting, then the macros (SaveMacros), into the file, keeping whatever else it holds. Stops at
// the first value that cannot be written and then writes nothing; an existing file that cannot be read is not
// overwritten either (its other contents would be lost). The error's message is "Unable to write to <path>".
IniWriteResult SaveSettings(const std::string& path, const Settings& settings, const Appearance& appearance,
                            const MacroStore& macros);
// `SaveMacros`: the 37 macro texts into "Macros", then the 36 button names into "Buttons".
IniWriteResult SaveMacros(const std::string& path, const MacroStore& macros);

// The same writes into a profile in memory; false at the first value that cannot be written.
bool WriteSettings(IniFile& file, const Settings& settings, const Appearance& appearance,
                   const MacroStore& macros);
bool WriteMacros(IniFile& file, const MacroStore& macros);

// "OnTop" in "RTTY" (default 0), read on its own at window creation.
bool ReadOnTop(const std::string& path);

// Section "ExchangePorts": "COMn=/dev/..." maps exchange port n (1..15) to a device other than
// /dev/ttyS(n-1). Keys that are not COM1..COM15 and empty values are skipped.
std::map<int, std::string> ReadExchangePorts(const std::string& path);
std::map<int, std::string> ReadExchangePorts(const IniFile& file);

}  // namespace velmora
