/*
 * Tests the settings-file layer by feeding it text in memory through IniFile or real files inside
 * a ScratchFolder, then checking what LoadSettings fills into Settings, Appearance and MacroStore
 * and what WriteSettings, SaveSettings and SaveMacros put back. Loaded bundles the three structs
 * so that a whole load can be compared at once. The tests cover the defaults, the correction of
 * out-of-range values, byte-exact round trips that keep unknown text, failed saves that leave the
 * file untouched, Windows-1251 input and the two narrow readers ReadOnTop and ReadExchangePorts.
 */
#include "core/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/scratch_folder.h"

namespace velmora {
namespace {

// The three outputs of one load, compared together through the defaulted ==. Tests use this to
// check against a default-built Loaded{} and to tell whether removing a single key changed
// anything.
struct Loaded {
  Settings s;
  Appearance a;
  MacroStore m;
  bool operator==(const Loaded&) const = default;
};

// Parses the text in memory without touching disk. Loaded starts default-built, so any key the
// text lacks keeps its built-in value, which the table cases rely on.
Loaded LoadText(std::string_view text) {
  Loaded loaded;
  LoadSettings(IniFile(text), loaded.s, loaded.a, loaded.m);
  return loaded;
}

// Writes into an empty IniFile, so the result is what a brand new file would get. EXPECT is used
// rather than ASSERT because gtest's ASSERT macros need a function returning void.
std::string SavedText(const Loaded& loaded) {
  IniFile file;
  EXPECT_TRUE(WriteSettings(file, loaded.s, loaded.a, loaded.m));
  return file.Bytes();
}

// What SaveSettings writes for the built-in defaults, up to the button names and macros.
constexpr char kDefaultsHead[] = R"([RTTY]
OnTop=0
UseDuplex=0
CharSet=0
Reserved=""
Decimator=1
SamplingFreq=11025
TxSamplingFreq=11025
SamplingFreq11=11025
TxSamplingFreq11=11025
Speed=45
WordMode=0
UnshiftOnSpace=1
UnshiftOnSilence=1
BackspaceHandling=1
NilAsBackspace=1
IsSquelch=1
SquelchThreshold=10
Mode=0
UseDtmfNormDetector=1
OscShow=1
EditFieldsShow=1
ShowSentInRx=0
LogarithmicSpectrum=1
LogarithmicOscillogram=1
CopyTransferredData=0
SoundCardNumber=-1
OutSoundCardNumber=-1
ExchangePortNumber=0
ExchangeSpeed=9600
ExCanal=0
CallOnClear=""
RSTOnClear=""
NameOnClear=""
OtherOnClear=""
Receiver=1
VisualAlert=1

[Window]
Left=-1
Top=-1
Height=-1
Width=-1
FFTHeight=-1
RxHeight=-1
DHeight=-1
IHeight=-1
SHeight=-1
MacroLeft=-1
MacroTop=-1
MacroHeight=-1
MacroWidth=-1
ButMacroHeight=-1
EditFieldsHeight=-1
FFTBackground=16777215
OscBackground=16777215

[RxFont]
FontName="MS Sans Serif"
CharSet=204
Color=-2147483640
Height=-13
Pitch=0
Size=10
Style=1
Background=-2147483643

[TxFont]
FontName="MS Sans Serif"
CharSet=204
Color=-2147483640
SentColor=8421504
Height=-13
Pitch=0
Size=10
Style=1
Background=-2147483643

[SentFont]
FontName="MS Sans Serif"
CharSet=204
Color=8421504
Height=-12
Pitch=0
Size=9
Style=0
Background=-2147483643

[Buttons]
FontName="MS Sans Serif"
CharSet=1
Color=-2147483640
Height=-11
Pitch=0
Size=8
Style=0
Name1="F1"
)";

// With no file on disk, loading leaves every value at its default and OnTop reads false. Saving
// those defaults must start with exactly kDefaultsHead.
TEST(SettingsFile, NoFileGivesTheBuiltInDefaults) {
  ScratchFolder folder;
  Loaded loaded;
  LoadSettings(folder.File(kSettingsFileName), loaded.s, loaded.a, loaded.m);
  EXPECT_EQ(loaded, Loaded{});
  EXPECT_FALSE(ReadOnTop(folder.File(kSettingsFileName)));

  const std::string saved = SavedText(loaded);
  // Only the prefix up to Name1 is compared exactly. The rest of the names and all macros are
  // checked by the samples below.
  EXPECT_EQ(saved.substr(0, std::string_view(kDefaultsHead).size()), kDefaultsHead);
  const IniFile file(saved);
  const struct {
    const char* key;
    const char* value;
  } macros[] = {
      {"Macro0", "~[cl]`[rx]"},         {"Macro1", "Macro for F1"},
      {"Macro12", "Macro for F12"},     {"Macro13", "Macro for Ctrl-F1"},
      {"Macro25", "Macro for Alt-F1"},  {"Macro30", "Macro for Alt-F6 73 SK"},
      {"Macro36", "Macro for Alt-F12"},
  };
  // The "?" fallback makes a missing key show up as a mismatch instead of an empty string.
  for (const auto& macro : macros) EXPECT_EQ(file.ReadString("Macros", macro.key, "?"), macro.value);
  // Pins the length at 10 characters, so that no stray trailing characters can hide behind a
  // matching prefix.
  EXPECT_EQ(file.ReadString("Macros", "Macro0", "?").size(), 10u);
  const struct {
    const char* key;
    const char* value;
  } names[] = {
      {"Name12", "F12"}, {"Name13", "cF1"}, {"Name24", "cF12"}, {"Name25", "aF1"}, {"Name36", "aF12"}};
  for (const auto& name : names) EXPECT_EQ(file.ReadString("Buttons", name.key, "?"), name.value);
  // Names start at 1 and macros end at 36, so neither Name0 nor Macro37 may be written.
  EXPECT_FALSE(file.KeyExists("Buttons", "Name0"));
  EXPECT_FALSE(file.KeyExists("Macros", "Macro37"));
}

// Each row loads a file holding one key and reads back one field. Returning a double lets integer
// and floating fields share one table.
TEST(SettingsFile, LoadCorrectsWhatTheRulesSayAndTakesOtherValuesAsTheyAre) {
  using Get = double (*)(const Loaded&);
  // Captureless lambdas convert to the plain function pointer Get.
  const Get decimator = [](const Loaded& l) -> double { return l.s.Decimator; };
  const Get exchangeSpeed = [](const Loaded& l) -> double { return l.s.ExchangeSpeed; };
  const Get port = [](const Loaded& l) -> double { return l.s.ExchangePortNumber; };
  const Get inCard = [](const Loaded& l) -> double { return l.s.SoundCardNumber; };
  const Get outCard = [](const Loaded& l) -> double { return l.s.OutSoundCardNumber; };
  const Get alphabet = [](const Loaded& l) -> double { return l.s.TtyAlphabet; };
  const Get speed = [](const Loaded& l) -> double { return l.s.SpeedCode; };
  const Get squelch = [](const Loaded& l) -> double { return l.s.SquelchThreshold; };
  const Get rate = [](const Loaded& l) -> double { return l.s.SamplingFreq; };
  const Get txRate = [](const Loaded& l) -> double { return l.s.TxSamplingFreq; };
  const Get rate48 = [](const Loaded& l) -> double { return l.s.SamplingFreq48; };
  const Get rate11 = [](const Loaded& l) -> double { return l.s.SamplingFreq11; };
  const Get duplex = [](const Loaded& l) -> double { return l.s.UseDuplex; };
  const Get isSquelch = [](const Loaded& l) -> double { return l.s.IsSquelch; };
  const Get mode = [](const Loaded& l) -> double { return l.s.Mode; };
  const Get channel = [](const Loaded& l) -> double { return l.s.ExCanal; };
  const Get dtmfNorm = [](const Loaded& l) -> double { return l.s.UseDtmfNormDetector; };
  const Get left = [](const Loaded& l) -> double { return l.a.Geometry.Left; };
  const Get rxStyle = [](const Loaded& l) -> double { return l.a.RxFont.Font.Style; };
  const Get buttonStyle = [](const Loaded& l) -> double { return l.a.ButtonFont.Style; };
  // The rows show three kinds of correction. Some out-of-range values fall back to the default:
  // Decimator accepts only 1 and 4, ExchangeSpeed 10 to 921600, ports 0 to 15, CharSet 0 to 2 and
  // SamplingFreq 8000 to 384000, otherwise 11025. Others are clamped: SquelchThreshold goes to 1
  // to 99, so 250 becomes 99 and 0 becomes 1, and sound cards below -1 become -1. Font styles keep
  // their low four bits, so 21 gives 5 and -1 gives 15. "11025,5" parses as 11025, while an
  // overflowing 1e400 gives the default.
  const struct {
    const char* file;
    Get get;
    double expected;
  } cases[] = {
      {"[RTTY]\nDecimator=2", decimator, 1},
      {"[RTTY]\nDecimator=4", decimator, 4},
      {"[RTTY]\nDecimator=four", decimator, 1},
      {"[RTTY]\nExchangeSpeed=5", exchangeSpeed, 9600},
      {"[RTTY]\nExchangeSpeed=1000000", exchangeSpeed, 9600},
      {"[RTTY]\nExchangeSpeed=9", exchangeSpeed, 9600},
      {"[RTTY]\nExchangeSpeed=10", exchangeSpeed, 10},
      {"[RTTY]\nExchangeSpeed=921600", exchangeSpeed, 921600},
      {"[RTTY]\nExchangeSpeed=921601", exchangeSpeed, 9600},
      {"[RTTY]\nExchangePortNumber=16", port, 0},
      {"[RTTY]\nExchangePortNumber=15", port, 15},
      {"[RTTY]\nExchangePortNumber=1", port, 1},
      {"[RTTY]\nExchangePortNumber=-3", port, 0},
      {"[RTTY]\nSoundCardNumber=-5", inCard, -1},
      {"[RTTY]\nSoundCardNumber=0", inCard, 0},
      {"[RTTY]\nOutSoundCardNumber=-2", outCard, -1},
      {"[RTTY]\nCharSet=3", alphabet, 0},
      {"[RTTY]\nCharSet=2", alphabet, 2},
      {"[RTTY]\nCharSet=1", alphabet, 1},
      {"[RTTY]\nSpeed=47", speed, 45},
      {"[RTTY]\nSpeed=48", speed, 48},
      {"[RTTY]\nSpeed=50", speed, 50},
      {"[RTTY]\nSquelchThreshold=0", squelch, 1},
      {"[RTTY]\nSquelchThreshold=-2147483648", squelch, 1},
      {"[RTTY]\nSquelchThreshold=250", squelch, 99},
      {"[RTTY]\nSquelchThreshold=55", squelch, 55},
      {"[RTTY]\nSamplingFreq=11030.25", rate, 11030.25},
      {"[RTTY]\nSamplingFreq=11025,5", rate, 11025},
      {"[RTTY]\nSamplingFreq=8000", rate, 8000},
      {"[RTTY]\nSamplingFreq=7999.5", rate, 11025},
      {"[RTTY]\nSamplingFreq=0", rate, 11025},
      {"[RTTY]\nSamplingFreq=-48000", rate, 11025},
      {"[RTTY]\nSamplingFreq=384001", rate, 11025},
      {"[RTTY]\nSamplingFreq=1e400", rate, 11025},
      {"[RTTY]\nTxSamplingFreq=abc", txRate, 11025},
      {"[RTTY]\nSamplingFreq48=47000", rate48, 47000},  // the stored pair of the nominal rate not in use
      {"[RTTY]\nSamplingFreq48=0", rate48, 48000},
      {"[RTTY]\nSamplingFreq=11030\nSamplingFreq11=11000", rate11, 11030},  // the pair in use follows
      {"[RTTY]\nUseDuplex=7", duplex, 1},
      {"[RTTY]\nIsSquelch=0", isSquelch, 0},
      {"[RTTY]\nIsSquelch=", isSquelch, 1},
      {"[RTTY]\nMode=x", mode, 0},
      {"[RTTY]\nMode=11", mode, 11},
      {"[RTTY]\nMode=7", mode, 7},  // acts as Baudot when applied
      {"[RTTY]\nExCanal=42", channel, 42},
      {"[RTTY]\nUseDtmfNormDetector=0", dtmfNorm, 0},
      {"[RTTY]\nMode=11", dtmfNorm, 1},  // a file without the key keeps the norm detector
      {"[Window]\nLeft=-5", left, -5},
      {"[RxFont]\nStyle=5", rxStyle, 5},
      {"[RxFont]\nStyle=21", rxStyle, 5},
      {"[Buttons]\nStyle=-1", buttonStyle, 15},
  };
  // SCOPED_TRACE prints the row's file text on failure, so a failing row can be identified among
  // the dozens that share one EXPECT.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(c.get(LoadText(c.file)), c.expected);
  }
}

// Style is a bit set, and value 5 reports bold and underline but neither italic nor strike-out.
TEST(SettingsFile, FontStyleFiveIsBoldAndUnderline) {
  const FontSettings font = LoadText("[SentFont]\nStyle=5").a.SentFont.Font;
  EXPECT_TRUE(font.Has(kFontBold));
  EXPECT_FALSE(font.Has(kFontItalic));
  EXPECT_TRUE(font.Has(kFontUnderline));
  EXPECT_FALSE(font.Has(kFontStrikeOut));
}

// On load, the current rates are copied into the stored pair of the nominal rate that Decimator
// selects, where 4 picks the 48 pair and 1 the 11 pair, while the other pair keeps its file
// values. Saving over the file rewrites the active pair's lines and leaves the other pair's text,
// such as "11020.0", byte for byte.
TEST(SettingsFile, TheCurrentRatesReplaceTheStoredPairOfTheNominalRateInUse) {
  const struct {
    const char* name;
    const char* file;
    const char* written[2];  // the pair lines Save writes
    const char* kept[2];     // the other pair's lines, left as they were
  } cases[] = {
      {"48000 Hz",
       "[RTTY]\nDecimator=4\nSamplingFreq=47990\nTxSamplingFreq=48010\nSamplingFreq48="
       "47000\nTxSamplingFreq48=47000\n"
       "SamplingFreq11=11020.0\nTxSamplingFreq11=11030.00\n",
       {"SamplingFreq48=47990\n", "TxSamplingFreq48=48010\n"},
       {"SamplingFreq11=11020.0\n", "TxSamplingFreq11=11030.00\n"}},
      {"11025 Hz",
       "[RTTY]\nDecimator=1\nSamplingFreq=11020\nTxSamplingFreq=11030\nSamplingFreq11="
       "11000\nTxSamplingFreq11=11000\n"
       "SamplingFreq48=47990.0\nTxSamplingFreq48=48010.00\n",
       {"SamplingFreq11=11020\n", "TxSamplingFreq11=11030\n"},
       {"SamplingFreq48=47990.0\n", "TxSamplingFreq48=48010.00\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string path = folder.File(kSettingsFileName);
    WriteBytes(path, c.file);
    Loaded loaded;
    LoadSettings(path, loaded.s, loaded.a, loaded.m);
    // Decimator 4 means the 48000 Hz pair is the one in use.
    const bool at48 = loaded.s.Decimator == 4;
    EXPECT_EQ(at48 ? loaded.s.SamplingFreq48 : loaded.s.SamplingFreq11, loaded.s.SamplingFreq);
    EXPECT_EQ(at48 ? loaded.s.TxSamplingFreq48 : loaded.s.TxSamplingFreq11, loaded.s.TxSamplingFreq);
    // The pair not in use holds the number parsed from the file: 11020 in the first case and 47990
    // in the second.
    EXPECT_EQ(at48 ? loaded.s.SamplingFreq11 : loaded.s.SamplingFreq48, at48 ? 11020.0 : 47990.0);

    // ASSERT stops the case here, because the reads below would be meaningless without a saved
    // file.
    ASSERT_TRUE(SaveSettings(path, loaded.s, loaded.a, loaded.m).ok);
    const std::string saved = ReadBytes(path);
    // Each searched line includes its newline, so a line that merely starts with the expected text
    // cannot pass.
    for (const char* line : c.written) EXPECT_NE(saved.find(line), std::string::npos) << line;
    for (const char* line : c.kept) EXPECT_NE(saved.find(line), std::string::npos) << line;
    // A new file gets only the pair in use.
    const std::string fresh = SavedText(loaded);
    // SavedText starts from an empty IniFile, and so must not invent the pair that is not in use.
    EXPECT_EQ(fresh.find(at48 ? "SamplingFreq11" : "SamplingFreq48"), std::string::npos);
  }
}

// Quoting must keep leading and trailing spaces, inner double quotes, UTF-8 text and an empty
// caption through a save and a load.
TEST(SettingsFile, TextsKeepTheirSpacesQuotesAndUnicode) {
  Loaded loaded;
  loaded.a.ClearTexts[kCallField] = "  CQ DE  ";
  loaded.a.ClearTexts[kOtherField] = "QTH \"Oslo\"";
  loaded.s.ReservedText = " x ";
  loaded.m.Macros[5] = " \u041F\u0440\u0438\u0432\u0435\u0442 ~[tx] ";
  loaded.m.ButtonNames[7] = "";  // an empty caption stays empty
  loaded.a.RxFont.Font.Name = "DejaVu Sans";
  ScratchFolder folder;
  const std::string path = folder.File(kSettingsFileName);
  ASSERT_TRUE(SaveSettings(path, loaded.s, loaded.a, loaded.m).ok);
  // Checks the raw bytes, showing that the spaces sit inside the quotes rather than being trimmed.
  EXPECT_NE(ReadBytes(path).find("CallOnClear=\"  CQ DE  \"\n"), std::string::npos);
  Loaded reloaded;
  LoadSettings(path, reloaded.s, reloaded.a, reloaded.m);
  // Any field changed by the round trip breaks this equality, not only the fields set above.
  EXPECT_EQ(reloaded, loaded);
}

// Every key set to a value other than its default, in the order SaveSettings writes a new file.
std::string EveryKeyFile() {
  // The expected save writes OtherOnClear with its inner quotes bare, with only the outer pair
  // delimiting the value. SamplingFreq48 equals SamplingFreq because decimator 4 makes that pair
  // follow the current rates.
  std::string text = R"([RTTY]
OnTop=1
UseDuplex=1
CharSet=1
Reserved="reserved text"
Decimator=4
SamplingFreq=47990.5
TxSamplingFreq=48010.25
SamplingFreq48=47990.5
TxSamplingFreq48=48010.25
Speed=50
WordMode=1
UnshiftOnSpace=0
UnshiftOnSilence=0
BackspaceHandling=0
NilAsBackspace=0
IsSquelch=0
SquelchThreshold=42
Mode=2
UseDtmfNormDetector=0
OscShow=0
EditFieldsShow=0
ShowSentInRx=1
LogarithmicSpectrum=0
LogarithmicOscillogram=0
CopyTransferredData=1
SoundCardNumber=2
OutSoundCardNumber=3
ExchangePortNumber=4
ExchangeSpeed=19200
ExCanal=5
CallOnClear="  CQ  "
RSTOnClear="599"
NameOnClear="Ann"
OtherOnClear="QTH "Oslo""
Receiver=0
VisualAlert=0

[Window]
Left=10
Top=20
Height=600
Width=800
FFTHeight=90
RxHeight=200
DHeight=40
IHeight=80
SHeight=60
MacroLeft=30
MacroTop=40
MacroHeight=300
MacroWidth=500
ButMacroHeight=50
EditFieldsHeight=25
FFTBackground=255
OscBackground=65280

[RxFont]
FontName="DejaVu Sans"
CharSet=0
Color=255
Height=-15
Pitch=2
Size=11
Style=5
Background=16777215

[TxFont]
FontName="DejaVu Sans Mono"
CharSet=1
Color=128
SentColor=65535
Height=-16
Pitch=1
Size=12
Style=2
Background=0

[SentFont]
FontName="Liberation Serif"
CharSet=238
Color=32768
Height=-10
Pitch=2
Size=7
Style=8
Background=12632256

[Buttons]
FontName="DejaVu Sans Condensed"
CharSet=204
Color=16711680
Height=-9
Pitch=1
Size=6
Style=3
)";
  // Names run from 1 to kMacroButtonCount, each quoted as "B" followed by its number, so none
  // matches a default caption.
  for (int i = 1; i <= kMacroButtonCount; ++i)
    text += "Name" + std::to_string(i) + "=\"B" + std::to_string(i) + "\"\n";
  // The blank line before the section header is part of the expected round-trip bytes.
  text += "\n[Macros]\n";
  // Macros run from 0 to kMacroCount - 1, each with spaces inside the quotes to prove they
  // survive.
  for (int i = 0; i < kMacroCount; ++i)
    text += "Macro" + std::to_string(i) + "=\" text " + std::to_string(i) + " \"\n";
  return text;
}

// Splits on '\n' and expects text that ends in a newline, as EveryKeyFile's does. Blank lines come
// back as empty strings, which callers skip because they hold no '='.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Loading the full file and saving it fresh must reproduce it byte for byte, so both the write
// order and the number formatting are fixed.
TEST(SettingsFileRoundTrip, EveryKeyIsReadAndWrittenBackTheSame) {
  const std::string every = EveryKeyFile();
  const Loaded loaded = LoadText(every);
  EXPECT_EQ(SavedText(loaded), every);

  // Each key decides something: without it the load differs. The "48" pair is the exception, since with
  // decimator 4 the current rates replace it.
  for (const std::string& line : Lines(every)) {
    // Section headers and blank lines hold no '=' and are skipped.
    if (line.find('=') == std::string::npos || line.starts_with("SamplingFreq48") ||
        line.starts_with("TxSamplingFreq48")) {
      continue;
    }
    std::string without = every;
    // Removes the first occurrence of the line. Because every value differs from its default, the
    // load must then differ.
    without.erase(without.find(line + "\n"), line.size() + 1);
    EXPECT_NE(LoadText(without), loaded) << line;
  }
}

// Unknown keys, comments, unknown sections, a leading comment line and spaces around '=' must all
// survive an unchanged save byte for byte.
TEST(SettingsFileRoundTrip, SavingKeepsWhatThisProgramDoesNotKnow) {
  std::string every = EveryKeyFile();
  const auto insertAfter = [&every](const std::string& line, const std::string& added) {
    every.insert(every.find(line) + line.size(), added);
  };
  // Decimator is 4 here, so this 11 pair is not in use and must load exactly as written.
  insertAfter("ExCanal=5\n", "Unknown = keep me \nSamplingFreq11=11020\nTxSamplingFreq11=11030\n");
  insertAfter("OscBackground=65280\n", "\n[Plugins]\n; a comment\nx = 1\n");
  // The file starts with a comment line and ends with an [ExchangePorts] section that LoadSettings
  // does not model.
  const std::string file = "; Velmora settings\n" + every + "\n[ExchangePorts]\nCOM3=/dev/ttyUSB0\n";

  ScratchFolder folder;
  const std::string path = folder.File(kSettingsFileName);
  WriteBytes(path, file);
  Loaded loaded;
  LoadSettings(path, loaded.s, loaded.a, loaded.m);
  EXPECT_EQ(loaded.s.SamplingFreq11, 11020.0);
  ASSERT_TRUE(SaveSettings(path, loaded.s, loaded.a, loaded.m).ok);
  EXPECT_EQ(ReadBytes(path), file);

  // A changed value changes its own line only.
  loaded.s.Mode = kModeAscii8;
  loaded.m.Macros[36] = "changed";
  ASSERT_TRUE(SaveSettings(path, loaded.s, loaded.a, loaded.m).ok);
  std::string expected = file;
  expected.replace(expected.find("Mode=2"), 6, "Mode=4");
  // 19 is the length of the whole old line "Macro36=\" text 36 \"". Only these two lines may
  // change.
  expected.replace(expected.find("Macro36=\" text 36 \""), 19, "Macro36=\"changed\"");
  EXPECT_EQ(ReadBytes(path), expected);
}

// A macro holding a newline cannot be stored on one line. Both save paths must refuse it with the
// same message and leave the old bytes in place.
TEST(SettingsFileSave, AValueThatCannotBeWrittenStopsTheSaveAndTheFileStaysAsItWas) {
  ScratchFolder folder;
  const std::string path = folder.File(kSettingsFileName);
  const std::string before = "[RTTY]\nMode=2\n[Other]\nx=1\n";
  WriteBytes(path, before);
  Loaded loaded;
  loaded.m.Macros[7] = "two\nlines";
  for (const IniWriteResult& result :
       {SaveSettings(path, loaded.s, loaded.a, loaded.m), SaveMacros(path, loaded.m)}) {
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Unable to write to " + path);
  }
  EXPECT_EQ(ReadBytes(path), before);
  // A count of one shows that the failed saves left no extra file in the folder.
  EXPECT_EQ(folder.EntryCount(), 1);
}

// Three paths that cannot be saved to: a directory, a file over the size limit and a path whose
// parent folder does not exist. Each must give the standard message.
TEST(SettingsFileSave, AFileThatCannotBeReadOrWrittenIsReported) {
  ScratchFolder folder;
  const Loaded loaded;
  std::filesystem::create_directory(folder.File(kSettingsFileName));  // exists, cannot be read as a file
  // A file too large to be a settings file is not read, so it is not replaced either.
  const std::string huge = folder.File("huge.ini");
  WriteBytes(huge, "[RTTY]\n");
  // resize_file pads the file with zero bytes until it is one byte over the limit.
  std::filesystem::resize_file(huge, IniFile::kMaxFileBytes + 1);
  for (const std::string& path : {folder.File(kSettingsFileName), huge, folder.File("missing/VELMORA.INI")}) {
    SCOPED_TRACE(path);
    const IniWriteResult result = SaveSettings(path, loaded.s, loaded.a, loaded.m);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Unable to write to " + path);
  }
  // Neither failure replaced what was there: the directory still stands and the large file keeps
  // its size.
  EXPECT_TRUE(std::filesystem::is_directory(folder.File(kSettingsFileName)));
  EXPECT_EQ(std::filesystem::file_size(huge), IniFile::kMaxFileBytes + 1);
}

// When the file has no [Macros] section, SaveMacros appends one after a blank line, holding all
// macros with defaults for the unset ones, followed by [Buttons]. No other setting is written.
TEST(SettingsFileSave, SaveMacrosWritesOnlyTheMacrosAndNames) {
  ScratchFolder folder;
  const std::string path = folder.File(kSettingsFileName);
  WriteBytes(path, "[RTTY]\nMode=2\n");
  MacroStore macros;
  macros.Macros[0] = "esc";
  macros.ButtonNames[36] = "last";
  ASSERT_TRUE(SaveMacros(path, macros).ok);
  const std::string saved = ReadBytes(path);
  EXPECT_TRUE(saved.starts_with("[RTTY]\nMode=2\n\n[Macros]\nMacro0=\"esc\"\nMacro1=\"Macro for F1\"\n"))
      << saved;
  EXPECT_NE(saved.find("\n[Buttons]\nName1=\"F1\"\nName2=\"F2\"\n"), std::string::npos) << saved;
  // The file ends with the last button name, so nothing follows [Buttons].
  EXPECT_TRUE(saved.ends_with("Name35=\"aF11\"\nName36=\"last\"\n"));
  EXPECT_EQ(saved.find("Decimator"), std::string::npos);
  Loaded reloaded;
  LoadSettings(path, reloaded.s, reloaded.a, reloaded.m);
  // Loading the result gives back exactly the MacroStore that was saved.
  EXPECT_EQ(reloaded.m, macros);
}

// Non-ASCII bytes are read as Windows-1251 and written back as UTF-8, and the CR LF line ends are
// kept.
TEST(SettingsFileEncoding, AWindows1251FileLoadsAndIsSavedAsUtf8) {
  ScratchFolder folder;
  const std::string path = folder.File(kSettingsFileName);
  // Macro1 "ПРИВЕТ", Name1 "Да" and an unknown key "Я", all in Windows-1251 with CR LF line ends.
  WriteBytes(path,
             "[Macros]\r\nMacro1=\"\xCF\xD0\xC8\xC2\xC5\xD2\"\r\n"
             "[Buttons]\r\nName1=\"\xC4\xE0\"\r\nOwnKey=\xDF\r\n");
  Loaded loaded;
  LoadSettings(path, loaded.s, loaded.a, loaded.m);
  // The loaded strings are already UTF-8.
  EXPECT_EQ(loaded.m.Macros[1], "\u041F\u0420\u0418\u0412\u0415\u0422");
  EXPECT_EQ(loaded.m.ButtonNames[1], "\u0414\u0430");
  ASSERT_TRUE(SaveMacros(path, loaded.m).ok);
  const std::string saved = ReadBytes(path);
  // Existing keys stay in place and in their order. A missing Macro0 is added after the keys
  // already in the section.
  EXPECT_TRUE(saved.starts_with(
      "[Macros]\r\nMacro1=\"\u041F\u0420\u0418\u0412\u0415\u0422\"\r\nMacro0=\"~[cl]`[rx]\"\r\n"))
      << saved;
  // The unknown OwnKey is converted to UTF-8 and kept before the newly added Name2.
  EXPECT_NE(saved.find("[Buttons]\r\nName1=\"\u0414\u0430\"\r\nOwnKey=\u042F\r\nName2=\"F2\"\r\n"),
            std::string::npos)
      << saved;
}

// ReadOnTop reads only [RTTY] OnTop. Section and key match without regard to case and may have
// spaces around '='. Any nonzero integer counts as true, while a non-number, another section or an
// empty file gives false.
TEST(SettingsFileReaders, OnTopAloneAtWindowCreation) {
  const struct {
    const char* file;
    bool onTop;
  } cases[] = {
      {"[RTTY]\nOnTop=1\n", true},    {"[rtty]\nontop = 5\n", true},  {"[RTTY]\nOnTop=0\n", false},
      {"[RTTY]\nOnTop=yes\n", false}, {"[Window]\nOnTop=1\n", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ScratchFolder folder;
    WriteBytes(folder.File(kSettingsFileName), c.file);
    EXPECT_EQ(ReadOnTop(folder.File(kSettingsFileName)), c.onTop);
  }
}

// Only COM followed by an accepted number maps to a device. COM03, COM0, COM16, COMx, "COM 6", an
// empty value, LPT names and keys in other sections are ignored. For a repeated COM3 the first
// entry wins, the key is matched without regard to case and quotes are stripped while inner spaces
// stay.
TEST(SettingsFileReaders, ExchangePortsMapComPortsToDevices) {
  const IniFile file(
      "[ExchangePorts]\n"
      "COM3=/dev/ttyUSB0\n"
      "com4 = \"/tmp/v m/ttyV0\"\n"
      "COM3=/dev/second\n"
      "COM03=/dev/third\n"
      "COM16=/dev/ttyS15\n"
      "COM0=/dev/zero\n"
      "COMx=/dev/x\n"
      "COM5=\n"
      "COM 6=/dev/y\n"
      "LPT1=/dev/lp0\n"
      "[Other]\n"
      "COM7=/dev/other\n");
  EXPECT_EQ(ReadExchangePorts(file),
            (std::map<int, std::string>{{3, "/dev/ttyUSB0"}, {4, "/tmp/v m/ttyV0"}}));
  ScratchFolder folder;
  // A missing file gives an empty map instead of an error.
  EXPECT_TRUE(ReadExchangePorts(folder.File(kSettingsFileName)).empty());
}

}  // namespace
}  // namespace velmora
