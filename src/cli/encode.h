// velmora-cli encode and dial: the recording of one whole transmission, made by the program's own
// transmitter. The text is typed into the input pane of an engine run on virtual time (app/engine_driver.h),
// so the pump, the macro tokens and the synthesiser treat it exactly as they treat typed text, and the file
// holds every sample the sound card would have played. The file is written block by block as the transmitter
// plays it, so memory stays small for any length of text. Called by main; the helpers are public for the
// tests.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "core/settings.h"

namespace velmora::cli {

// The transmit settings the options describe: mode, speed, alphabet, rates (11025 or 48000 Hz nominal, the
// calibrated rate when given) and NilAsBackspace.
Settings TransmitSettings(const Options& options);

// UTF-8 text to the bytes the input pane holds for `alphabet` (0..2) in `mode`: Windows-1251 for Russian,
// Windows-1252 otherwise. In Baudot with the English alphabet a Cyrillic letter, which Windows-1252 lacks,
// becomes its Latin look-alike (EnglishLookAlikeOf) rather than "?".
std::string TextToPaneBytes(std::string_view utf8, int alphabet, int mode);

// Return the exit status: 0 written, 1 a file could not be read or written (or the transmission never ended).
int RunEncode(const Options& options, std::FILE* in, std::FILE* err);
int RunDial(const Options& options, std::FILE* err);

}  // namespace velmora::cli
