// `CheckWorkingDirectory`: the program reads VELMORA.INI (and MESSAGES.INI, and writes "~~tmpbuf.txt") in its
// working directory. Started somewhere without a settings file (from a desktop menu, say), it changes to the
// directory the system-wide setting DefaultDir names, and tells the user so in the receive pane. The window
// reads DefaultDir from the system-scope settings file; this part needs no toolkit. Main thread, at start-up.
#pragma once

#include <optional>
#include <string>

namespace velmora {

// With VELMORA.INI in the current directory, or without a DefaultDir, or when DefaultDir cannot be entered:
// nothing changes and the result is empty. Otherwise the current directory becomes DefaultDir and the result
// is the ATTENTION text for the receive pane (UTF-8, CR LF line ends), naming both directories.
std::string CheckWorkingDirectory(const std::optional<std::string>& defaultDir);

}  // namespace velmora
