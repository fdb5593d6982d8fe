// `velmora-cli --version`: the version, and where this installation's manual and exchange library are (the
// places the program looks, platform/install_layout.h), so that a broken installation shows itself.
#pragma once

#include <cstdio>

namespace velmora::cli {

// Writes the version line, "manual: PATH" and "exchange library: PATH" ("not found" for either missing; a
// library that is found but cannot be loaded, or lacks an entry point, gets the reason). Returns the exit
// status, 0.
int PrintVersion(std::FILE* out);

}  // namespace velmora::cli
