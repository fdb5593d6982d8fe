// Where a portion of text handed to the input pane may end. Long texts (a file, a macro, what other programs
// send) go into the input pane a portion at a time, so that the pane stays small; a cut must split neither a
// line break nor a deferred token, or the pieces would act differently from the whole. Used by the transmit
// pump and by the exchange inbox; any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// The length of the first portion of `text` of at most `maxBytes` (1 or more): all of it when it fits; else
// up to the last line break (CR LF) in that window; else up to the last character at or below space other
// than CR; else `maxBytes`, moved back in front of a token ("`[" or "~[") that is still open at the cut or
// off a CR LF it would split.
size_t PortionLength(std::string_view text, size_t maxBytes);

}  // namespace velmora
