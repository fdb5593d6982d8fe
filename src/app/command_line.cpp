/*
 * Turns the argument list into a CommandLine in a single pass. Each argument is tested in order
 * against help, version, control, the capture and rate options in their dash, long and bare slash
 * spellings, then the joined slash forms, and finally the catch-alls. A value comes either after
 * "=" or from the next argument, which the loop then skips. A rejected value becomes a warning and
 * parsing goes on; only a missing value or an unknown dash option sets error and stops the loop.
 */
#include "app/command_line.h"

#include <string_view>

#include "core/ini_file.h"
#include "core/messages.h"

namespace velmora {

namespace {

bool IsSlashOption(const std::string& arg, char letter) {
  // letter - 'A' + 'a' turns an upper-case letter into its lower-case form, so 'C' also matches
  // "/c".
  return arg.size() >= 2 && arg[0] == '/' && (arg[1] == letter || arg[1] == letter - 'A' + 'a');
}

// "--name=value" gives value; "--name" takes the next argument.
bool MatchLong(const std::string& arg, std::string_view name, std::optional<std::string>& joined) {
  if (arg == name) return true;
  // The character after the name must be '=', so "--capturex" does not match "--capture".
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
    joined = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  // Example: "  a.txt\t" becomes "a.txt"; text of only blanks becomes empty.
  return std::string(text.substr(first, last - first + 1));
}

void TakeCapture(CommandLine& line, const std::string& name) {
  const std::string trimmed = Trimmed(name);
  if (trimmed.empty()) return;  // an empty name does nothing
  if (line.captureFile) {
    line.warnings.push_back("a second capture file (" + trimmed + ") is left out: " + *line.captureFile +
                            " is the capture file");
    return;
  }
  line.captureFile = trimmed;
}

void TakeRate(CommandLine& line, const std::string& text) {
  const std::string trimmed = Trimmed(text);
  const std::optional<double> rate = ParseProfileDouble(trimmed);
  // The whole text must be the number: "48000abc" or "48000,5" is a typing error, not a rate.
  const bool whole = rate && trimmed.find_first_not_of("+-0123456789.eE") == std::string::npos;
  // Both bounds are inclusive: 8000 and 384000 are accepted.
  if (!whole || *rate < kMinRateOptionHz || *rate > kMaxRateOptionHz) {
    line.warnings.push_back("the sampling rate \"" + trimmed +
                            "\" is left out: give a number of Hz from 8000 to 384000");
    return;
  }
  line.rateHz = *rate;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, bool allowUnknown) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::optional<std::string> joined;
    // The value of an option that takes one: joined to it, or the next argument.
    const auto value = [&](std::string_view option) -> std::optional<std::string> {
      if (joined) return joined;
      // ++i consumes the value, so the for loop does not treat it as an argument of its own.
      if (i + 1 < args.size()) return args[++i];
      line.error = "the option " + std::string(option) + " needs a value";
      return std::nullopt;
    };
    if (arg == "-h" || arg == "--help") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--tx-on" || arg == "--tx-off") {
      line.controlMessage = arg == "--tx-on" ? WM_TX_ON : WM_TX_OFF;
    } else if (arg == "-C" || MatchLong(arg, "--capture", joined) || arg == "/C" || arg == "/c") {
      if (const auto name = value(arg)) TakeCapture(line, *name);
    } else if (arg == "-S" || MatchLong(arg, "--rate", joined) || arg == "/S" || arg == "/s") {
      if (const auto rate = value(arg)) TakeRate(line, *rate);
    } else if (IsSlashOption(arg, 'C') && arg.find('/', 1) == std::string::npos) {
      TakeCapture(line, arg.substr(2));
    } else if (IsSlashOption(arg, 'S')) {
      TakeRate(line, arg.substr(2));
    } else if (arg.size() >= 2 && arg[0] == '/') {
      line.warnings.push_back("the option " + arg + " is left out: only /C file and /S rate are known");
    } else if (!arg.empty() && arg[0] == '-') {
      // A lone "-" also lands here.
      if (!allowUnknown) line.error = "unknown option " + arg;
    } else {
      line.warnings.push_back("the argument " + arg + " is left out: the program takes no file names");
    }
    // The first error ends parsing; warnings gathered so far are kept.
    if (!line.error.empty()) break;
  }
  return line;
}

void ApplyRateOption(Settings& settings, double rateHz) {
  settings.SamplingFreq = rateHz;
  settings.TxSamplingFreq = rateHz;
  // Only the stored pair for the nominal rate that DecimatorOf selects is overwritten; the other
  // pair keeps its saved value.
  const bool at48 = DecimatorOf(settings) == 4;
  (at48 ? settings.SamplingFreq48 : settings.SamplingFreq11) = rateHz;
  (at48 ? settings.TxSamplingFreq48 : settings.TxSamplingFreq11) = rateHz;
}

std::string ProgramUsage() {
  return R"(Usage: velmora [options]
  -C, --capture FILE   append every received character to FILE (also written /C FILE)
  -S, --rate RATE      receive and transmit sampling rate in Hz for this run, 8000..384000 (also /S RATE)
      --tx-on          ask the running Velmora to start transmitting what waits in its input pane
      --tx-off         ask the running Velmora to end its transmission
  -h, --help           this text
      --version        the program's version
Velmora reads VELMORA.INI in the working directory (see README).
)";
}

}  // namespace velmora
