#include "core/settings_file.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace velmora {

namespace {

constexpr char kRtty[] = "RTTY";
constexpr char kWindow[] = "Window";
constexpr char kRxFont[] = "RxFont";
constexpr char kTxFont[] = "TxFont";
constexpr char kSentFont[] = "SentFont";
constexpr char kButtons[] = "Buttons";
constexpr char kMacros[] = "Macros";
constexpr char kExchangePorts[] = "ExchangePorts";
constexpr char kOnTop[] = "OnTop";

// Exchange port speeds outside this range are taken as 9600 bit/s; ports outside 1..15 as none.
constexpr int kMinExchangeSpeed = 10;
constexpr int kMaxExchangeSpeed = 921600;
constexpr int kDefaultExchangeSpeed = 9600;
constexpr int kLastExchangePort = 15;
// The squelch control's range; a stored threshold is moved into it as the control itself would.
constexpr int kMinSquelchThreshold = 1;
constexpr int kMaxSquelchThreshold = 99;
// Stored sampling rates outside this range keep the value they had (the default, at start-up): the setup
// dialog refuses rates below 8000 Hz, no sound card runs above 384000 Hz, and a zero, negative or huge rate
// would make the tone plan divide by zero or overflow its integer phase increments and bit lengths.
constexpr double kMinRateHz = 8000.0;
constexpr double kMaxRateHz = 384000.0;

// One key of a section bound to the value it holds. Built over const structs for writing and over mutable
// ones for reading, so that one table per section serves both; adding a key is adding one line to a table.
template <bool kConst>
struct Key {
  template <class T>
  using Ptr = std::conditional_t<kConst, const T*, T*>;
  using Field = std::variant<Ptr<bool>, Ptr<int>, Ptr<double>, Ptr<std::string>>;

  Key(std::string keyName, Field boundField, bool isWritten = true)
      : name(std::move(keyName)), field(boundField), written(isWritten) {}

  std::string name;
  Field field;
  bool written;  // false: read, but not written this time
};

template <class Owner>
using KeysOf = std::vector<Key<std::is_const_v<Owner>>>;

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;  // clang 14 does not deduce aggregates by itself

// "RTTY", in the order SaveSettings writes it. Of the two stored rate pairs only the one of the nominal rate
// in use is written.
template <class S, class A>
KeysOf<S> RttyKeys(S& s, A& a) {
  const bool at48 = DecimatorOf(s) == 4;
  return {
      {kOnTop, &a.View.OnTop},
      {"UseDuplex", &s.UseDuplex},
      {"CharSet", &s.TtyAlphabet},
      {"Reserved", &s.ReservedText},
      {"Decimator", &s.Decimator},
      {"SamplingFreq", &s.SamplingFreq},
      {"TxSamplingFreq", &s.TxSamplingFreq},
      {"SamplingFreq48", &s.SamplingFreq48, at48},
      {"TxSamplingFreq48", &s.TxSamplingFreq48, at48},
      {"SamplingFreq11", &s.SamplingFreq11, !at48},
      {"TxSamplingFreq11", &s.TxSamplingFreq11, !at48},
      {"Speed", &s.SpeedCode},
      {"WordMode", &s.WordMode},
      {"UnshiftOnSpace", &s.UnshiftOnSpace},
      {"UnshiftOnSilence", &s.UnshiftOnSilence},
      {"BackspaceHandling", &s.BackspaceHandling},
      {"NilAsBackspace", &s.NilAsBackspace},
      {"IsSquelch", &s.IsSquelch},
      {"SquelchThreshold", &s.SquelchThreshold},
      {"Mode", &s.Mode},
      {"UseDtmfNormDetector", &s.UseDtmfNormDetector},
      {"OscShow", &a.View.OscShow},
      {"EditFieldsShow", &a.View.EditFieldsShow},
      {"ShowSentInRx", &s.ShowSentInRx},
      {"LogarithmicSpectrum", &a.View.LogarithmicSpectrum},
      {"LogarithmicOscillogram", &a.View.LogarithmicOscillogram},
      {"CopyTransferredData", &s.CopyTransferredData},
      {"SoundCardNumber", &s.SoundCardNumber},
      {"OutSoundCardNumber", &s.OutSoundCardNumber},
      {"ExchangePortNumber", &s.ExchangePortNumber},
      {"ExchangeSpeed", &s.ExchangeSpeed},
      {"ExCanal", &s.ExCanal},
      {"CallOnClear", &a.ClearTexts[kCallField]},
      {"RSTOnClear", &a.ClearTexts[kRstField]},
      {"NameOnClear", &a.ClearTexts[kNameField]},
      {"OtherOnClear", &a.ClearTexts[kOtherField]},
      {"Receiver", &s.Receiver},
      {"VisualAlert", &a.View.VisualAlert},
  };
}

template <class A>
KeysOf<A> WindowKeys(A& a) {
  auto& g = a.Geometry;
  return {
      {"Left", &g.Left},
      {"Top", &g.Top},
      {"Height", &g.Height},
      {"Width", &g.Width},
      {"FFTHeight", &g.FFTHeight},
      {"RxHeight", &g.RxHeight},
      {"DHeight", &g.DHeight},
      {"IHeight", &g.IHeight},
      {"SHeight", &g.SHeight},
      {"MacroLeft", &g.MacroLeft},
      {"MacroTop", &g.MacroTop},
      {"MacroHeight", &g.MacroHeight},
      {"MacroWidth", &g.MacroWidth},
      {"ButMacroHeight", &g.ButMacroHeight},
      {"EditFieldsHeight", &g.EditFieldsHeight},
      {"FFTBackground", &a.FFTBackground},
      {"OscBackground", &a.OscBackground},
  };
}

template <class F>
KeysOf<F> FontKeys(F& f) {
  return {
      {"FontName", &f.Name}, {"CharSet", &f.CharSet}, {"Color", &f.Color}, {"Height", &f.Height},
      {"Pitch", &f.Pitch},   {"Size", &f.Size},       {"Style", &f.Style},
  };
}

template <class P>
KeysOf<P> PaneKeys(P& pane) {
  KeysOf<P> keys = FontKeys(pane.Font);
  keys.emplace_back("Background", &pane.Background);
  return keys;
}

// The transmit pane's font, with the colour of its sent part after the font colour.
template <class S, class A>
KeysOf<S> TxFontKeys(S& s, A& a) {
  KeysOf<S> keys = PaneKeys(a.TxFont);
  const auto afterColor =
      std::find_if(keys.begin(), keys.end(), [](const auto& key) { return key.name == "Color"; });
  keys.emplace(afterColor + 1, "SentColor", &s.SentColor);
  return keys;
}

template <class M>
KeysOf<M> MacroKeys(M& m) {
  KeysOf<M> keys;
  for (int i = 0; i < kMacroCount; ++i) keys.emplace_back("Macro" + std::to_string(i), &m.Macros[i]);
  return keys;
}

template <class M>
KeysOf<M> ButtonNameKeys(M& m) {
  KeysOf<M> keys;
  for (int i = 1; i <= kMacroButtonCount; ++i)
    keys.emplace_back("Name" + std::to_string(i), &m.ButtonNames[i]);
  return keys;
}

// Each key is read with the value it holds now as its default. A flag is on for any non-zero number.
void ReadKeys(const IniFile& file, std::string_view section, const std::vector<Key<false>>& keys) {
  for (const auto& key : keys) {
    std::visit(Overloaded{
                   [&](bool* flag) { *flag = file.ReadInt(section, key.name, *flag ? 1 : 0) != 0; },
                   [&](int* number) { *number = file.ReadInt(section, key.name, *number); },
                   [&](double* number) { *number = file.ReadDouble(section, key.name, *number); },
                   [&](std::string* text) { *text = file.ReadString(section, key.name, *text); },
               },
               key.field);
  }
}

bool WriteKeys(IniFile& file, std::string_view section, const std::vector<Key<true>>& keys) {
  for (const auto& key : keys) {
    if (!key.written) continue;
    const bool ok =
        std::visit(Overloaded{
                       [&](const bool* flag) { return file.WriteInt(section, key.name, *flag ? 1 : 0); },
                       [&](const int* number) { return file.WriteInt(section, key.name, *number); },
                       [&](const double* number) { return file.WriteDouble(section, key.name, *number); },
                       [&](const std::string* text) { return file.WriteText(section, key.name, *text); },
                   },
                   key.field);
    if (!ok) return false;
  }
  return true;
}

// The current rates are the calibration of the nominal rate in use: they replace its stored pair.
void StoreCurrentRatesAsNominalPair(Settings& s) {
  if (DecimatorOf(s) == 4) {
    s.SamplingFreq48 = s.SamplingFreq;
    s.TxSamplingFreq48 = s.TxSamplingFreq;
  } else {
    s.SamplingFreq11 = s.SamplingFreq;
    s.TxSamplingFreq11 = s.TxSamplingFreq;
  }
}

void CorrectLoadedSettings(const Settings& before, Settings& s) {
  s.Decimator = DecimatorOf(s);
  for (const auto rate :
       {&Settings::SamplingFreq, &Settings::TxSamplingFreq, &Settings::SamplingFreq11,
        &Settings::TxSamplingFreq11, &Settings::SamplingFreq48, &Settings::TxSamplingFreq48}) {
    if (!(s.*rate >= kMinRateHz && s.*rate <= kMaxRateHz)) s.*rate = before.*rate;
  }
  StoreCurrentRatesAsNominalPair(s);
  if (s.SpeedCode != 48 && s.SpeedCode != 50) s.SpeedCode = 45;
  s.SoundCardNumber = std::max(s.SoundCardNumber, -1);
  s.OutSoundCardNumber = std::max(s.OutSoundCardNumber, -1);
  if (s.ExchangeSpeed < kMinExchangeSpeed || s.ExchangeSpeed > kMaxExchangeSpeed) {
    s.ExchangeSpeed = kDefaultExchangeSpeed;
  }
  if (s.ExchangePortNumber < 1 || s.ExchangePortNumber > kLastExchangePort) s.ExchangePortNumber = 0;
  if (s.TtyAlphabet != kAlphabetRussian && s.TtyAlphabet != kAlphabetSwedish)
    s.TtyAlphabet = kAlphabetEnglish;
  s.SquelchThreshold = std::clamp(s.SquelchThreshold, kMinSquelchThreshold, kMaxSquelchThreshold);
}

// A font's style is cleared and then each known bit added, so other bits are dropped.
void CorrectLoadedStyles(Appearance& a) {
  for (FontSettings* font : {&a.RxFont.Font, &a.TxFont.Font, &a.SentFont.Font, &a.ButtonFont}) {
    font->Style &= kFontStyleMask;
  }
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::array<std::string, kMacroCount> DefaultMacroTexts() {
  std::array<std::string, kMacroCount> macros;
  macros[0] = "~[cl]`[rx]";  // Esc: clear the input pane, end the transmission once it has sent what waits
  for (int i = 1; i <= 12; ++i) {
    macros[i] = "Macro for F" + std::to_string(i);
    macros[12 + i] = "Macro for Ctrl-F" + std::to_string(i);
    macros[24 + i] = "Macro for Alt-F" + std::to_string(i);
  }
  macros[30] += kMacro30Appendix;
  return macros;
}

std::array<std::string, kMacroCount> DefaultButtonNames() {
  std::array<std::string, kMacroCount> names;
  for (int i = 1; i <= 12; ++i) {
    names[i] = "F" + std::to_string(i);
    names[12 + i] = "cF" + std::to_string(i);
    names[24 + i] = "aF" + std::to_string(i);
  }
  return names;
}

void ResetMacros(MacroStore& store) {
  store.Macros = DefaultMacroTexts();
}

void LoadSettings(const std::string& path, Settings& settings, Appearance& appearance, MacroStore& macros) {
  IniFile file;
  file.Load(path);
  LoadSettings(file, settings, appearance, macros);
}

void LoadSettings(const IniFile& file, Settings& settings, Appearance& appearance, MacroStore& macros) {
  const Settings before = settings;
  ReadKeys(file, kRtty, RttyKeys(settings, appearance));
  ReadKeys(file, kMacros, MacroKeys(macros));
  ReadKeys(file, kWindow, WindowKeys(appearance));
  ReadKeys(file, kRxFont, PaneKeys(appearance.RxFont));
  ReadKeys(file, kTxFont, TxFontKeys(settings, appearance));
  ReadKeys(file, kSentFont, PaneKeys(appearance.SentFont));
  ReadKeys(file, kButtons, ButtonNameKeys(macros));
  ReadKeys(file, kButtons, FontKeys(appearance.ButtonFont));
  CorrectLoadedSettings(before, settings);
  CorrectLoadedStyles(appearance);
}

bool WriteMacros(IniFile& file, const MacroStore& macros) {
  return WriteKeys(file, kMacros, MacroKeys(macros)) && WriteKeys(file, kButtons, ButtonNameKeys(macros));
}

bool WriteSettings(IniFile& file, const Settings& settings, const Appearance& appearance,
                   const MacroStore& macros) {
  Settings current = settings;
  StoreCurrentRatesAsNominalPair(current);
  const Settings& s = current;
  const Appearance& a = appearance;
  return WriteKeys(file, kRtty, RttyKeys(s, a)) && WriteKeys(file, kWindow, WindowKeys(a)) &&
         WriteKeys(file, kRxFont, PaneKeys(a.RxFont)) && WriteKeys(file, kTxFont, TxFontKeys(s, a)) &&
         WriteKeys(file, kSentFont, PaneKeys(a.SentFont)) &&
         WriteKeys(file, kButtons, FontKeys(a.ButtonFont)) && WriteMacros(file, macros);
}

namespace {

// Loads the file for a save: keeping what it holds needs reading it, so a file that exists but cannot be read
// is never overwritten.
template <class Write>
IniWriteResult UpdateFile(const std::string& path, Write write) {
  IniFile file;
  if (file.Load(path) == IniFile::FileState::kUnreadable || !write(file)) {
    return {false, UnableToWriteMessage(path)};
  }
  return file.Save(path);
}

}  // namespace

IniWriteResult SaveSettings(const std::string& path, const Settings& settings, const Appearance& appearance,
                            const MacroStore& macros) {
  return UpdateFile(path, [&](IniFile& file) { return WriteSettings(file, settings, appearance, macros); });
}

IniWriteResult SaveMacros(const std::string& path, const MacroStore& macros) {
  return UpdateFile(path, [&](IniFile& file) { return WriteMacros(file, macros); });
}

bool ReadOnTop(const std::string& path) {
  IniFile file;
  file.Load(path);
  return file.ReadInt(kRtty, kOnTop, 0) != 0;
}

std::map<int, std::string> ReadExchangePorts(const std::string& path) {
  IniFile file;
  file.Load(path);
  return ReadExchangePorts(file);
}

std::map<int, std::string> ReadExchangePorts(const IniFile& file) {
  std::map<int, std::string> ports;
  for (const auto& [key, device] : file.ReadSection(kExchangePorts)) {
    const std::string_view name(key);
    if (name.size() < 4 || !EqualsIgnoringCase(name.substr(0, 3), "COM") || device.empty()) continue;
    int number = 0;
    const auto [end, error] = std::from_chars(name.data() + 3, name.data() + name.size(), number);
    if (error != std::errc() || end != name.data() + name.size() || number < 1 ||
        number > kLastExchangePort) {
      continue;
    }
    ports.emplace(number, device);
  }
  return ports;
}

}  // namespace velmora
