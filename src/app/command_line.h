// The command line of the program `velmora`. The old options are accepted as they were written, "/C file"
// (capture every received character into the file) and "/S rate" (the receive and transmit sampling rate in
// Hz); since "/" also begins every Linux path, the same options also go as -C FILE / --capture FILE and
// -S RATE / --rate RATE. --tx-on and --tx-off make this invocation a client of the running program's control
// socket instead of a second program. Parsed before and after the toolkit has taken its own options; no Qt.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"

namespace velmora {

// Sampling rates the -S option takes, in Hz: the range the settings file accepts for its rates.
inline constexpr double kMinRateOptionHz = 8000.0;
inline constexpr double kMaxRateOptionHz = 384000.0;

struct CommandLine {
  std::optional<std::string> captureFile;  // C: opened for appending at activation
  std::optional<double> rateHz;            // S: both sampling rates for this run
  int controlMessage = 0;                  // --tx-on / --tx-off: the message for the running program
  bool help = false;
  bool version = false;
  // Options that were left out, each with the reason, for standard error; the program goes on.
  std::vector<std::string> warnings;
  // A command line the program cannot follow (an unknown dash option, a missing value): usage error.
  std::string error;
};

// Parses the arguments after the program name. With `allowUnknown`, dash options it does not know are left
// alone (the toolkit's own, before the toolkit has removed them); otherwise they are an error.
// - "/C FILE", "/c FILE", "-C FILE", "--capture FILE", "--capture=FILE": the capture file; also "/Cname"
//   when the name holds no "/" (a name in the working directory, as the old command lines wrote it). The
//   first capture file counts; an empty name does nothing.
// - "/S RATE", "/SRATE", "-S RATE", "--rate RATE", "--rate=RATE": a decimal number of Hz (a point as the
//   decimal separator) from 8000 to 384000; any other value is left out with a warning.
// - "/X" with any other letter, and any argument that is no option: left out with a warning, as the old
//   program ignored them.
// - "--tx-on", "--tx-off", "-h", "--help", "--version".
CommandLine ParseCommandLine(const std::vector<std::string>& args, bool allowUnknown = false);

// The S option: both calibrated rates become `rateHz` for this run, and so does the stored pair of the
// nominal rate in use, which Save writes back (the processing rate is rateHz divided by the decimator).
void ApplyRateOption(Settings& settings, double rateHz);

// The --help text.
std::string ProgramUsage();

}  // namespace velmora
