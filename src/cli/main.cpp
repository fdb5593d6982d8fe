// velmora-cli: decode teletype recordings to text, record transmissions of text and dial commands, and run
// the terminal on the sound card without a window, from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/decode.h"
#include "cli/encode.h"
#include "cli/options.h"
#include "cli/terminal.h"
#include "cli/version.h"

// Parses everything after the program name and runs the chosen command; the exit status of each
// Run function and of PrintVersion is passed on unchanged.
int main(int argc, char** argv) {
  using namespace velmora::cli;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParseResult parsed = ParseArguments(args);
  if (!parsed.error.empty()) {
    const Command command = parsed.options.command;
    // The parser records the command before it checks the options, so a bad option still gets a
    // hint to that command's help. An unknown or missing command leaves None and gets the general
    // hint, "Try 'velmora-cli --help'".
    const char* helpCommand = command == Command::Decode     ? " decode"
                              : command == Command::Encode   ? " encode"
                              : command == Command::Dial     ? " dial"
                              : command == Command::Terminal ? " terminal"
                                                             : "";
    std::fprintf(stderr, "velmora-cli: %s\nTry 'velmora-cli%s --help'.\n", parsed.error.c_str(), helpCommand);
    return 2;
  }
  switch (parsed.options.command) {
    case Command::Help:
      std::fputs(HelpText(parsed.options.helpFor).c_str(), stdout);
      return 0;
    case Command::Version:
      return PrintVersion(stdout);
    case Command::Decode:
      return RunDecode(parsed.options, stdout, stderr);
    case Command::Encode:
      return RunEncode(parsed.options, stdin, stderr);
    case Command::Dial:
      return RunDial(parsed.options, stderr);
    case Command::Terminal:
      return RunTerminal(parsed.options);
    // None only comes back with a parse error, which has already returned 2 above; the status
    // after the switch covers it anyway.
    case Command::None:
      break;
  }
  return 2;
}
