// Command-line options of velmora-cli: the parsed form of "decode", "encode", "dial" and "terminal" and the
// help text.
// Parsing never exits; it reports a usage error as a message, and main turns it into exit status 2. Each
// command takes only its own options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"

namespace velmora::cli {

enum class Command { None, Decode, Encode, Dial, Terminal, Help, Version };

struct Options {
  Command command = Command::None;
  Command helpFor = Command::None;  // Help: the command whose help was asked for (None: all)
  int mode = 0;                     // 0 Baudot, 2 ASCII-7, 4 ASCII-8, 11 DTMF
  int speedCode = 45;               // 45, 48 or 50
  int alphabet = 0;                 // 0 English, 1 Russian, 2 Swedish
  int nominalHz = 0;                // 11025 or 48000; 0: decode takes it from the file, encode uses 11025
  double rateHz = 0.0;              // calibrated rate; 0: the nominal rate (terminal: the settings' rates)
  bool raw = false;
  // Receive switches.
  bool squelch = true;
  int squelchThreshold = 10;  // 1..99
  bool unshiftOnSpace = true;
  bool unshiftOnSilence = true;
  bool nilAsBackspace = true;
  bool backspaceHandling = true;
  bool dtmfNormDetector = true;      // decode --mode dtmf: the norm detector (true) or the classic one
  int receiver = kReceiverTracking;  // decode: kReceiverTracking or kReceiverClassic
  bool verbose = false;  // decode, terminal: the carrier, measured tones and speed on standard error
  // Files.
  std::string input;                // decode: the WAV file or "-"
  std::string textFile;             // encode: --file
  std::string output;               // encode and dial: -o
  std::optional<std::string> text;  // encode: the text argument; dial: the number
  std::string captureFile;          // terminal: -C, the capture file
  std::string settingsFile;         // terminal: --settings; empty: VELMORA.INI in the working directory
};

struct ParseResult {
  Options options;
  std::string error;  // non-empty: a usage error
};

ParseResult ParseArguments(const std::vector<std::string>& args);

// The --help text of one command, or of all (Command::None).
std::string HelpText(Command command);

// True when a calibrated rate lies close enough to its nominal rate (within 10%).
bool RateWithinTolerance(double rateHz, int nominalHz);

// The settings both directions share at a nominal rate (11025 or 48000 Hz): decimator, receive and transmit
// rates (the calibrated rate when given), mode, speed, alphabet and NilAsBackspace.
Settings CommonSettings(const Options& options, int nominalHz);

}  // namespace velmora::cli
