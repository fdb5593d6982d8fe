// The run-time settings: one instance, owned by the application object and passed by reference to every piece
// that reads them. Field names are the settings-file keys. Defaults are the built-in values that hold until
// the settings file is loaded.
#pragma once

#include <string>

namespace velmora {

// Operating mode codes. Any other value acts as Baudot.
inline constexpr int kModeBaudot = 0;
inline constexpr int kModeAscii7 = 2;
inline constexpr int kModeAscii8 = 4;
inline constexpr int kModeDtmf = 11;

// Receivers of the FSK modes (`Receiver`): the tracking receiver, or the classic demodulator and decoder.
inline constexpr int kReceiverClassic = 0;
inline constexpr int kReceiverTracking = 1;

// The operating mode and the speed as types, for the engine's entries and the window's menus. Their values
// are the stored codes (settings file, exchange), which Settings keeps as integers.
enum class Mode { Baudot = kModeBaudot, Ascii7 = kModeAscii7, Ascii8 = kModeAscii8, Dtmf = kModeDtmf };
enum class Speed { Baud45 = 45, Baud48 = 48, Baud50 = 50 };  // 45.45, 47.6 and 50 baud

// Any code that is not one of the four modes acts as Baudot; any speed code but 48 and 50 as 45.
inline Mode ModeOf(int code) {
  return code == kModeAscii7 || code == kModeAscii8 || code == kModeDtmf ? static_cast<Mode>(code)
                                                                         : Mode::Baudot;
}
inline int NormalisedMode(int code) {
  return static_cast<int>(ModeOf(code));
}
inline Speed SpeedOf(int code) {
  return code == 48 || code == 50 ? static_cast<Speed>(code) : Speed::Baud45;
}
inline int NormalisedSpeed(int code) {
  return static_cast<int>(SpeedOf(code));
}

// Teletype alphabets (`TtyAlphabet`).
inline constexpr int kAlphabetEnglish = 0;
inline constexpr int kAlphabetRussian = 1;
inline constexpr int kAlphabetSwedish = 2;

struct Settings {
  // Audio.
  bool UseDuplex = false;
  int SoundCardNumber = -1;         // -1: the system's default input device
  int OutSoundCardNumber = -1;      // -1: the system's default output device
  int Decimator = 1;                // 1: nominal 11025 Hz; 4: nominal 48000 Hz
  double SamplingFreq = 11025.0;    // calibrated receive rate, Hz
  double TxSamplingFreq = 11025.0;  // calibrated transmit rate, Hz
  double SamplingFreq11 = 11025.0;
  double TxSamplingFreq11 = 11025.0;
  double SamplingFreq48 = 48000.0;
  double TxSamplingFreq48 = 48000.0;

  // Teletype.
  int Mode = kModeBaudot;  // the current operating mode (0, 2, 4 or 11 once applied)
  int SpeedCode = 45;      // 45 (45.45 baud), 48 (47.6 baud), 50 (50 baud)
  int TtyAlphabet = kAlphabetEnglish;
  bool UnshiftOnSpace = true;
  bool UnshiftOnSilence = true;
  bool NilAsBackspace = true;
  bool BackspaceHandling = true;
  bool WordMode = false;
  bool ShowSentInRx = false;
  int Receiver = kReceiverTracking;  // 0 the classic receiver; any other value the tracking receiver

  // DTMF reception: true (settings-file value 1, the default) for the detector that holds the telephone
  // receiver norms and ignores speech (DtmfNormDetector); false (0) for the classic DtmfDetector.
  bool UseDtmfNormDetector = true;

  // Squelch.
  bool IsSquelch = true;
  int SquelchThreshold = 10;  // 1..99

  // Exchange.
  int ExchangePortNumber = 0;  // 1..15 for COM1..COM15, 0 none
  int ExchangeSpeed = 9600;    // bit/s
  int ExCanal = 0;             // exchange library channel 1..9, 0 none

  // Colours are 32-bit colour values (0x00BBGGRR), as stored in the settings file.
  int SentColor = 8421504;

  // Kept in the settings file and written back as they were read; nothing depends on them.
  std::string ReservedText;  // UTF-8
  bool CopyTransferredData = false;

  bool operator==(const Settings&) const = default;
};

// The decimation the settings mean: 4 for nominal 48000 Hz; any other stored value counts as 1.
inline int DecimatorOf(const Settings& settings) {
  return settings.Decimator == 4 ? 4 : 1;
}

}  // namespace velmora
