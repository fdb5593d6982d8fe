/*
 * Turns the argument list into Options and builds the help texts from one table of option
 * descriptions. ParseArguments reads the command word first, then walks the rest: each option is
 * looked up in kOptions, refused unless its command mask includes the current command, then stored
 * by ApplyValue or ApplySwitch; every other argument is positional. CheckCombination runs last, on
 * the complete Options, for rules that involve several options, so their order on the line does
 * not matter. The first error stops parsing and comes back as text; nothing here prints or exits.
 */
#include "cli/options.h"

#include <cerrno>
#include <cstdlib>
#include <map>

namespace velmora::cli {

namespace {

// A calibrated rate may differ from its nominal rate by this fraction at most: sound cards stray by well
// under one per cent, and a wider tolerance would only let typing errors through.
constexpr double kRateTolerance = 0.1;

// Accepts only a whole decimal number with nothing after it: "45x" and "" fail, while strtol's
// skipping of leading whitespace lets " 45" through. errno catches overflow of long, and the ±1e9
// bound keeps the cast to int in range where long is wider. `value` is left unchanged on failure.
bool ParseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < -1000000000L || v > 1000000000L) return false;
  value = static_cast<int>(v);
  return true;
}

// NaN is rejected by value == value, because strtod accepts "nan" and NaN never equals itself.
// Unlike ParseInt, `value` is written before the checks, so the target holds strtod's result even
// when the text is refused.
bool ParseDouble(const std::string& text, double& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && value == value;
}

// The commands an option belongs to, as a mask.
constexpr unsigned kDecode = 1;
constexpr unsigned kEncode = 2;
constexpr unsigned kDial = 4;
constexpr unsigned kTerminal = 8;
// All means the three file commands only; an option the terminal also takes adds kTerminal to its
// mask, as --rate does.
constexpr unsigned kAllCommands = kDecode | kEncode | kDial;

// One accepted spelling of an option. takesValue decides whether the next argument or a
// "--name=value" suffix is consumed; commands is the mask of commands that accept it.
struct OptionSpec {
  const char* name;
  bool takesValue;
  unsigned commands;
};

// Every option is checked against this table before it is applied, so a spelling missing here is
// an unknown option even if ApplyValue or ApplySwitch handles it. Aliases such as -o and --output
// are separate rows; -S and --rate store into the same field, but only the terminal accepts -S.
constexpr OptionSpec kOptions[] = {
    {"--mode", true, kDecode | kEncode},
    {"--speed", true, kDecode | kEncode},
    {"--alphabet", true, kDecode | kEncode},
    {"--nominal", true, kAllCommands},
    {"--rate", true, kAllCommands | kTerminal},
    {"-S", true, kTerminal},
    {"-C", true, kTerminal},
    {"--capture", true, kTerminal},
    {"--settings", true, kTerminal},
    {"--raw", false, kDecode | kEncode},
    {"--nil-as-backspace", false, kDecode | kEncode},
    {"--no-nil-as-backspace", false, kDecode | kEncode},
    {"--receiver", true, kDecode},
    {"--verbose", false, kDecode | kTerminal},
    {"--squelch", true, kDecode},
    {"--no-squelch", false, kDecode},
    {"--unshift-on-space", false, kDecode},
    {"--no-unshift-on-space", false, kDecode},
    {"--unshift-on-silence", false, kDecode},
    {"--no-unshift-on-silence", false, kDecode},
    {"--backspace-handling", false, kDecode},
    {"--no-backspace-handling", false, kDecode},
    {"--dtmf-detector", true, kDecode},
    {"-o", true, kEncode | kDial},
    {"--output", true, kEncode | kDial},
    {"--file", true, kEncode},
};

// Exact, case-sensitive match by linear search over the table.
const OptionSpec* FindOption(const std::string& name) {
  for (const OptionSpec& spec : kOptions) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

// Commands that take no options map to 0, so the mask test in ParseArguments fails for them.
unsigned CommandBit(Command command) {
  switch (command) {
    case Command::Decode:
      return kDecode;
    case Command::Encode:
      return kEncode;
    case Command::Dial:
      return kDial;
    case Command::Terminal:
      return kTerminal;
    default:
      return 0;
  }
}

// Used only in the message "X is not an option of <command>".
const char* CommandName(Command command) {
  switch (command) {
    case Command::Decode:
      return "decode";
    case Command::Encode:
      return "encode";
    case Command::Dial:
      return "dial";
    case Command::Terminal:
      return "terminal";
    default:
      return "";
  }
}

// The values are the mode codes listed for Options::mode. The function-local static builds the map
// once, on first use, and lookups are case-sensitive, so "Baudot" is unknown.
const std::map<std::string, int>& ModeNames() {
  static const std::map<std::string, int> names{{"baudot", 0}, {"ascii7", 2}, {"ascii8", 4}, {"dtmf", 11}};
  return names;
}
const std::map<std::string, int>& AlphabetNames() {
  static const std::map<std::string, int> names{{"english", 0}, {"russian", 1}, {"swedish", 2}};
  return names;
}

// Checks and stores the value of one value-taking option; returns the error message, or an empty
// string on success. A name that none of the branches match falls through and returns empty, so
// this chain and kOptions must list the same names. Options apply in the order given, so a
// repeated option keeps its last value.
std::string ApplyValue(Options& o, const std::string& name, const std::string& value) {
  int n = 0;
  if (name == "--mode") {
    const auto it = ModeNames().find(value);
    if (it == ModeNames().end()) return "unknown mode '" + value + "' (baudot, ascii7, ascii8 or dtmf)";
    o.mode = it->second;
  } else if (name == "--speed") {
    // The value is the speed code, not the baud rate: "--speed 47" is refused even though 47.6
    // baud is one of the speeds.
    if (!ParseInt(value, n) || (n != 45 && n != 48 && n != 50)) return "--speed must be 45, 48 or 50";
    o.speedCode = n;
  } else if (name == "--alphabet") {
    const auto it = AlphabetNames().find(value);
    if (it == AlphabetNames().end()) return "unknown alphabet '" + value + "' (english, russian or swedish)";
    o.alphabet = it->second;
  } else if (name == "--nominal") {
    // Only the range check happens here; tolerance against --rate waits for CheckCombination,
    // since --rate may come before --nominal.
    if (!ParseInt(value, n) || (n != 11025 && n != 48000)) return "--nominal must be 11025 or 48000";
    o.nominalHz = n;
  } else if (name == "--rate" || name == "-S") {
    // Parsed straight into o.rateHz; zero and negative values are refused because 0 means "use the
    // nominal rate".
    if (!ParseDouble(value, o.rateHz) || o.rateHz <= 0.0) return name + " must be a positive number of Hz";
  } else if (name == "-C" || name == "--capture") {
    // An empty value can arrive as "--capture=" or as an empty next argument.
    if (value.empty()) return name + " needs a file name";
    o.captureFile = value;
  } else if (name == "--settings") {
    if (value.empty()) return "--settings needs a file name";
    o.settingsFile = value;
  } else if (name == "--receiver") {
    if (value == "tracking") {
      o.receiver = kReceiverTracking;
    } else if (value == "classic") {
      o.receiver = kReceiverClassic;
    } else {
      return "unknown receiver '" + value + "' (tracking or classic)";
    }
  } else if (name == "--squelch") {
    // Giving a threshold also turns the squelch on; a later --no-squelch turns it off again and
    // keeps the threshold, so "--squelch 20 --no-squelch" ends with squelch false and threshold
    // 20.
    if (!ParseInt(value, n) || n < 1 || n > 99) return "--squelch must be 1..99";
    o.squelchThreshold = n;
    o.squelch = true;
  } else if (name == "--dtmf-detector") {
    if (value != "norm" && value != "classic") return "--dtmf-detector must be norm or classic";
    // Only the exact word "norm" selects the norm detector; "classic" is the other accepted value.
    o.dtmfNormDetector = value == "norm";
  } else if (name == "--file") {
    // Neither --file nor -o is checked for emptiness here; an empty -o value is caught later by
    // CheckCombination as a missing output.
    o.textFile = value;
  } else if (name == "-o" || name == "--output") {
    o.output = value;
  }
  return {};
}

// Sets the bool member a switch names to the value the table pairs with it, through a pointer to
// member. The map is rebuilt on each call. Contradictory switches do not conflict: the last one
// given wins. ParseArguments ignores the false result for an unknown name, because kOptions has
// already accepted the name.
bool ApplySwitch(Options& o, const std::string& name) {
  const std::map<std::string, std::pair<bool Options::*, bool>> switches{
      {"--raw", {&Options::raw, true}},
      {"--no-squelch", {&Options::squelch, false}},
      {"--unshift-on-space", {&Options::unshiftOnSpace, true}},
      {"--no-unshift-on-space", {&Options::unshiftOnSpace, false}},
      {"--unshift-on-silence", {&Options::unshiftOnSilence, true}},
      {"--no-unshift-on-silence", {&Options::unshiftOnSilence, false}},
      {"--nil-as-backspace", {&Options::nilAsBackspace, true}},
      {"--no-nil-as-backspace", {&Options::nilAsBackspace, false}},
      {"--backspace-handling", {&Options::backspaceHandling, true}},
      {"--verbose", {&Options::verbose, true}},
      {"--no-backspace-handling", {&Options::backspaceHandling, false}},
  };
  const auto it = switches.find(name);
  if (it == switches.end()) return false;
  o.*(it->second.first) = it->second.second;
  return true;
}

// Rules that need the whole command line; returns the first message that applies, or empty when
// the options fit together.
std::string CheckCombination(const Options& o) {
  // The terminal is skipped because its nominal rate comes from the settings file, not from
  // --nominal.
  if (o.rateHz > 0.0 && o.command != Command::Terminal) {  // the terminal's nominal rate is the settings'
    // Encode and dial default to 11025. For example, encode with --rate 48000 and no --nominal is
    // checked against 11025 and refused, while --nominal 48000 with --rate 47900 passes
    // (43200..52800).
    const double nominal = o.nominalHz != 0 ? o.nominalHz : 11025.0;
    // Decode without --nominal cannot check yet, because its default depends on the rate of the
    // WAV file.
    if (o.nominalHz == 0 && o.command == Command::Decode) {
      // Checked against the file's nominal rate once it is known.
    } else if (!RateWithinTolerance(o.rateHz, static_cast<int>(nominal))) {
      return "--rate must be within 10% of the nominal rate";
    }
  }
  if (o.command == Command::Decode && o.input.empty())
    return "decode needs a WAV file (or - for standard input)";
  if (o.command == Command::Encode) {
    if (o.output.empty()) return "encode needs -o OUT.wav";
    // With neither the text argument nor --file, encode reads the text from standard input.
    if (o.text && !o.textFile.empty()) return "give the text either as an argument or with --file, not both";
  }
  if (o.command == Command::Dial) {
    if (!o.text) return "dial needs a NUMBER";
    if (o.output.empty()) return "dial needs -o OUT.wav";
  }
  return {};
}

}  // namespace

// Both bounds are inclusive. For 11025 Hz the accepted range is 9922.5..12127.5 Hz; for 48000 Hz
// it is 43200..52800 Hz.
bool RateWithinTolerance(double rateHz, int nominalHz) {
  return rateHz >= nominalHz * (1 - kRateTolerance) && rateHz <= nominalHz * (1 + kRateTolerance);
}

// The calibrated rate replaces the nominal one when given. It goes into the shared SamplingFreq
// and TxSamplingFreq and into only the pair for this nominal rate, so the other pair keeps its
// Settings default. Example: nominalHz 48000 and no --rate give a rate of 48000, Decimator 4, and
// SamplingFreq48 = TxSamplingFreq48 = 48000.
Settings CommonSettings(const Options& options, int nominalHz) {
  Settings settings;
  const double rate = options.rateHz > 0.0 ? options.rateHz : nominalHz;
  settings.Decimator = nominalHz == 48000 ? 4 : 1;
  settings.SamplingFreq = settings.TxSamplingFreq = rate;
  if (nominalHz == 48000) {
    settings.SamplingFreq48 = settings.TxSamplingFreq48 = rate;
  } else {
    settings.SamplingFreq11 = settings.TxSamplingFreq11 = rate;
  }
  settings.Mode = options.mode;
  settings.SpeedCode = options.speedCode;
  settings.TtyAlphabet = options.alphabet;
  settings.NilAsBackspace = options.nilAsBackspace;
  return settings;
}

// `args` excludes the program name. The command must come first, so "--mode baudot decode" is
// reported as an unknown command '--mode'.
ParseResult ParseArguments(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  if (args.empty()) {
    result.error = "missing command (decode, encode, dial or terminal)";
    return result;
  }
  const std::string& command = args[0];
  // A leading help word ignores every argument after it.
  if (command == "-h" || command == "--help" || command == "help") {
    o.command = Command::Help;
    return result;
  }
  if (command == "--version") {
    o.command = Command::Version;
    // The command stays Version even with the error, which makes main's hint the general one.
    if (args.size() > 1) result.error = "--version takes no arguments";
    return result;
  }
  if (command == "decode") {
    o.command = Command::Decode;
  } else if (command == "encode") {
    o.command = Command::Encode;
  } else if (command == "dial") {
    o.command = Command::Dial;
  } else if (command == "terminal") {
    o.command = Command::Terminal;
  } else {
    result.error = "unknown command '" + command + "' (decode, encode, dial or terminal)";
    return result;
  }
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string arg = args[i];
    // A lone "-" (standard input or output) and an empty string count as positional. After "--"
    // every argument does too: "encode -o x.wav -- -hello" sends "-hello".
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Help wins over anything later on the line, which is never checked: "decode --help --bogus"
    // shows decode's help. Options before it must still be valid, because errors return at once.
    if (arg == "-h" || arg == "--help") {
      o.helpFor = o.command;
      o.command = Command::Help;
      return result;
    }
    std::string value;
    bool hasInlineValue = false;
    // Only arguments starting with "--" are split, at the first '=': "--file=a=b" gives the value
    // "a=b", while "-o=x" stays whole and is unknown.
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasInlineValue = true;
    }
    const OptionSpec* spec = FindOption(arg);
    // A switch given an inline value, such as "--raw=1", is reported as an unknown option, quoting
    // the argument as typed.
    if (spec == nullptr || (hasInlineValue && !spec->takesValue)) {
      result.error = "unknown option '" + args[i] + "'";
      return result;
    }
    if ((spec->commands & CommandBit(o.command)) == 0) {
      result.error = arg + " is not an option of " + CommandName(o.command);
      return result;
    }
    if (spec->takesValue) {
      if (!hasInlineValue) {
        if (i + 1 >= args.size()) {
          result.error = arg + " needs a value";
          return result;
        }
        // The next argument is taken as the value even if it starts with '-': "-o -" means
        // standard output, and "--rate -5" reaches ApplyValue and is refused there as not
        // positive.
        value = args[++i];
      }
      result.error = ApplyValue(o, arg, value);
      if (!result.error.empty()) return result;
    } else {
      ApplySwitch(o, arg);
    }
  }
  // The terminal takes no positional arguments; each other command takes at most one.
  if (positional.size() > (o.command == Command::Terminal ? 0 : 1)) {
    result.error = "too many arguments";
    return result;
  }
  if (!positional.empty()) {
    // Decode's positional is the WAV file; for encode and dial it becomes the text or number.
    // Because text is optional, an explicit empty argument "" counts as given text, unlike no
    // argument at all.
    if (o.command == Command::Decode) {
      o.input = positional[0];
    } else {
      o.text = positional[0];
    }
  }
  // Runs only when every option parsed, so its message is the only possible error left.
  result.error = CheckCombination(o);
  return result;
}

namespace {

// Help: each option's lines with the commands it belongs to.
struct HelpEntry {
  unsigned commands;
  const char* text;
};

// Printed in table order. Options whose description differs by command (--nominal, --rate, --raw)
// have one entry per command group, and any entry whose mask shares a bit with the request is
// printed.
constexpr HelpEntry kOptionHelp[] = {
    {kDecode | kEncode,
     R"(  --mode baudot|ascii7|ascii8|dtmf  operating mode (default baudot). decode --mode dtmf prints the keys
                            heard; encode --mode dtmf sends each character as one DTMF symbol
)"},
    {kDecode | kEncode, R"(  --speed 45|48|50          45.45, 47.6 or 50 baud (default 45)
)"},
    {kDecode | kEncode, R"(  --alphabet english|russian|swedish
                            Baudot alphabet (default english); also chooses the text's code page:
                            Windows-1251 for russian, Windows-1252 otherwise
)"},
    {kDecode,
     R"(  --nominal 11025|48000     nominal sampling rate in Hz (default 48000 for 48000 Hz files, else 11025);
                            11025, 22050 and 44100 Hz files need 11025, 48000 Hz files need 48000
)"},
    {kEncode | kDial,
     R"(  --nominal 11025|48000     nominal sampling rate in Hz: the rate of the file written (default 11025)
)"},
    {kDecode,
     R"(  --rate HZ                 calibrated receive rate of the sound card in Hz; default the nominal rate,
                            at most 10% away from it
)"},
    {kEncode | kDial,
     R"(  --rate HZ                 calibrated transmit rate of the sound card in Hz; default the nominal
                            rate, at most 10% away from it
)"},
    {kDecode,
     R"(  --raw                     write the exact received bytes, as a capture file gets them (no line-end
                            normalisation, no backspace handling, no code-page conversion)
)"},
    {kEncode, R"(  --raw                     send the input bytes as they are, straight to the transmitter (no
                            conversion from UTF-8, no line-end normalisation, no macro tokens)
)"},
    {kDecode | kEncode, R"(  --nil-as-backspace, --no-nil-as-backspace
                            Baudot code 0 (NIL) is received, and a backspace sent, as backspace (default on)
)"},
    {kDecode, R"(  --receiver tracking|classic
                            the FSK receiver (default tracking: finds the tones within 5% and the speed
                            within 2%, prints only while a teletype signal is present); classic: the
                            original demodulator and decoder
)"},
    {kDecode,
     R"(  --verbose                 report on standard error when the carrier comes and goes, with the
                            measured tones and speed
)"},
    {kDecode, R"(  --squelch N               squelch threshold 1..99 (default 10); turns the squelch on
  --no-squelch              squelch off: every candidate character is decoded, silence never unshifts
  --unshift-on-space, --no-unshift-on-space
                            a received space or line feed returns to letters (default on)
  --unshift-on-silence, --no-unshift-on-silence
                            a block without either tone returns to letters (default on; needs the squelch)
  --backspace-handling, --no-backspace-handling
                            a received backspace deletes the previous character (default on)
  --dtmf-detector norm|classic
                            with --mode dtmf: the detector that holds the telephone receiver norms and
                            ignores speech (norm, the default), or the classic one
)"},
    {kEncode | kDial,
     R"(  -o, --output OUT.wav      the file to write ("-" for standard output); 16-bit mono WAV
)"},
    {kEncode, R"(  --file F                  take the text from file F (UTF-8) instead of the argument
)"},
    {kTerminal,
     R"(  -C, --capture FILE        append every received character to FILE, as the capture file gets it
  -S, --rate HZ             both sampling rates of the sound card for this run, in Hz (8000..384000),
                            over the settings file's SamplingFreq and TxSamplingFreq
  --settings FILE           the settings file (default VELMORA.INI in the working directory)
  --verbose                 report on standard error when sound comes in after the input opened, when
                            the carrier comes and goes, and when a transmission starts and ends
)"},
    {kAllCommands | kTerminal, R"(  -h, --help                this text
)"},
};

const char* const kDecodeUsage =
    R"(  velmora-cli decode [options] FILE.wav     decode a recording (FILE "-" reads a WAV stream from standard input)
)";
const char* const kEncodeUsage = R"(  velmora-cli encode [options] [TEXT] -o OUT.wav
                                            make the recording of one whole transmission of TEXT
                                            (or of --file F, or of standard input)
)";
const char* const kDialUsage = R"(  velmora-cli dial [options] NUMBER -o OUT.wav
                                            make the recording of the dial command for NUMBER
)";
const char* const kTerminalUsage =
    R"(  velmora-cli terminal [options]           run the terminal on the sound card, without a window
)";

const char* const kDecodeNotes = R"(
Text is UTF-8. decode writes the text as the receive pane shows it, line breaks as LF, and ends it with a
line break. A data chunk that ends before its stated size is decoded as far as it goes, with a warning;
a data size of 0xFFFFFFFF (a stream) is read to the end.
)";
const char* const kEncodeNotes = R"(
Text is UTF-8. encode types the text into the transmitter's input pane and records what the sound card would
play: lead-in, two letters shifts, the text (with letters/figures shifts inserted in Baudot; a NUL before each
space and line end in ASCII; any line end sent as CR LF; macro tokens expanded, the date and time tokens
~[dl] ~[du] ~[tl] ~[tu] from the system clock and time zone), four idle letters shifts and the fade-out; in
DTMF mode one symbol per character, a short gap for a line end or a character without tones, and a closing
pause. Characters the alphabet's code page lacks are sent as "?", except that the English alphabet sends
Cyrillic letters as the code tables' Latin look-alikes. The file is written as the transmission is made.
)";
const char* const kDialNotes = R"(
dial plays the number's digits (letters as their keypad digits, "," as a long pause, other signs ignored)
and a closing pause.
)";
const char* const kTerminalNotes = R"(
terminal runs the program's engine on the sound card with the settings file's settings: received text goes
to standard output as it arrives (UTF-8, line breaks as LF; a received backspace erases on a terminal and is
written as a backspace byte elsewhere); each line of standard input is transmitted as typed text, macro
tokens acting (~[tx] starts, `[rx] ends once the text before it is sent); at the end of standard input what
was typed is sent out and reception goes on. The exchange port and library of the settings are served, and
the control socket $XDG_RUNTIME_DIR/velmora/control.sock (/tmp/velmora-UID/control.sock without
XDG_RUNTIME_DIR) takes lines "0x8195" (TX on) and "0x8193" (TX off) from other programs. Messages go to
standard error. SIGINT or SIGTERM ends it (exit status 0).
)";
// Shared by decode, encode and dial; HelpText gives the terminal its own exit line instead.
const char* const kExitStatus = R"(
Exit status: 0 success, 1 a file could not be read, written or decoded, 2 a usage error.
)";

// Collects the entries whose mask shares at least one bit with `commands`, in table order.
// HelpText passes one command bit at a time, so an entry for several commands appears once in each
// command's section of the full help.
std::string OptionsOf(unsigned commands) {
  std::string text;
  for (const HelpEntry& entry : kOptionHelp) {
    if ((entry.commands & commands) != 0) text += entry.text;
  }
  return text;
}

}  // namespace

std::string HelpText(Command command) {
  switch (command) {
    case Command::Decode:
      return std::string("Usage:\n") + kDecodeUsage + "\nOptions:\n" + OptionsOf(kDecode) + kDecodeNotes +
             kExitStatus;
    case Command::Encode:
      return std::string("Usage:\n") + kEncodeUsage + "\nOptions:\n" + OptionsOf(kEncode) + kEncodeNotes +
             kExitStatus;
    case Command::Dial:
      return std::string("Usage:\n") + kDialUsage + "\nOptions:\n" + OptionsOf(kDial) + kDialNotes +
             kExitStatus;
    case Command::Terminal:
      return std::string("Usage:\n") + kTerminalUsage + "\nOptions:\n" + OptionsOf(kTerminal) +
             kTerminalNotes + "\nExit status: 0 after SIGINT or SIGTERM, 2 a usage error.\n";
    default:
      break;
  }
  // Reached for None and any other command: all usages, each command's options in turn, then every
  // command's notes and the shared exit status.
  return std::string("Usage:\n") + kDecodeUsage + kEncodeUsage + kDialUsage + kTerminalUsage +
         R"(  velmora-cli COMMAND --help               the options of one command
  velmora-cli --version                     the version, and where the manual and the exchange library are
  velmora-cli --help                        this text

Options of decode:
)" + OptionsOf(kDecode) +
         "\nOptions of encode:\n" + OptionsOf(kEncode) + "\nOptions of dial:\n" + OptionsOf(kDial) +
         "\nOptions of terminal:\n" + OptionsOf(kTerminal) + kDecodeNotes + kEncodeNotes + kDialNotes +
         kTerminalNotes + kExitStatus;
}

}  // namespace velmora::cli
