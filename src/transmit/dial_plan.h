// The dial command's number translation: turns the text of the dial field into transmit queue entries, one
// per DTMF symbol. Called by the dial command (Transmitter::Dial) on the main thread; the caller queues the
// entries, then MarkEnd.
#pragma once

#include <string_view>
#include <vector>

namespace velmora {

// Digits, "*", "#" and "." stay as they are; "," becomes five "." (a pause of about 0.9 s); letters, either
// case, become their keypad digit (ABC 2, DEF 3, GHI 4, JKL 5, MNO 6, PQRS 7, TUV 8, WXYZ 9), so A..D in a
// phone number dial digits, not the DTMF tones A..D; everything else (spaces, hyphens, brackets, "+") is
// dropped.
std::vector<int> DialQueueEntries(std::string_view dialText);

}  // namespace velmora
