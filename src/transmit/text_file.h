// Reading a text file to transmit: the f macro token (which macros, Send Text File and text from the exchange
// all expand) and the Send Text File command. Only a regular file is read. A name such as /dev/zero, a FIFO,
// a serial device or a folder is refused before it is opened (opening a device can act on its own, a serial
// port raises its control lines, and reading one may never end); the file is opened without blocking in case
// it was swapped for such a thing meanwhile; and at most a given number of bytes is read. So no name typed
// into a macro or sent by another program can hang the program or exhaust its memory. Main thread and the
// exchange reader thread; pure apart from the file system.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace velmora {

// The whole contents of the regular file at `path`; nothing when it is not a regular file, cannot be opened
// or read, or holds more than `maxBytes` bytes.
std::optional<std::string> ReadTextFile(const std::string& path, size_t maxBytes);

}  // namespace velmora
