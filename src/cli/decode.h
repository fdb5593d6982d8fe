// velmora-cli decode: a WAV recording through the receive chain to UTF-8 text (or, with --raw, to the bytes a
// capture file would get). Streams: each 2048-sample block goes straight into ProcessReceiveBlock, unpaced,
// and settled lines of the receive pane are written out and dropped, so memory stays constant for any length.
#pragma once

#include <cstdio>

#include "cli/options.h"

namespace velmora::cli {

// Returns the exit status: 0 decoded, 1 the file could not be opened or decoded, 2 a usage error.
int RunDecode(const Options& options, std::FILE* out, std::FILE* err);

}  // namespace velmora::cli
