// velmora-cli terminal: the program without a window. The same engine runs on the sound card, started and
// stopped in the same order as the window's (Application): VELMORA.INI from the working directory (or
// --settings), received text to standard output as it arrives, each line of standard input transmitted as
// typed text with its macro tokens acting, the exchange port and library active, the control socket served,
// and SIGINT or SIGTERM ending it through the same shutdown (exit status 0). At the end of standard input
// what was typed is sent out, and reception goes on.
#pragma once

#include "cli/options.h"

namespace velmora::cli {

// Runs until SIGINT or SIGTERM. Returns the exit status: 0 after the shutdown, 2 for a rate that no sound
// card has.
int RunTerminal(const Options& options);

}  // namespace velmora::cli
