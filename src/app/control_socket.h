// The control socket: how other programs hand the running Velmora the two window messages it accepts from
// outside, WM_TX_ON (0x8195) and WM_TX_OFF (0x8193), as other programs once posted them to its window. It is
// a Unix-domain stream socket only the user can reach, in the same private folder as the exchange library's
// channel sockets:
//     $XDG_RUNTIME_DIR/velmora/control.sock     with XDG_RUNTIME_DIR set (a desktop session)
//     /tmp/velmora-<uid>/control.sock           without it
// Protocol: each line a client writes holds one message number, decimal or hexadecimal with "0x" ("0x8195",
// "33173"); the program answers each line with "OK" once the message is posted to its window, or with
// "ERROR <reason>". 0x8194 and 0x8197 are accepted and do nothing, as they always did. `velmora --tx-on` and
// `--tx-off` are clients; so is `socat - UNIX-CONNECT:<path>`. The window serves the socket (QLocalServer);
// this file holds what needs no toolkit: the path, the folder, the line format and the client. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr char kControlSocketName[] = "control.sock";
inline constexpr int kIgnoredControlMessage1 = 0x8194;
inline constexpr int kIgnoredControlMessage2 = 0x8197;

// The folder of the program's sockets: $XDG_RUNTIME_DIR/velmora, or /tmp/velmora-<uid> without it.
std::string RuntimeFolder();
std::string ControlSocketPath();

// Creates `folder` for the user alone (0700); one that exists must be the user's own folder and is made
// private. False with the reason in `error` otherwise (someone else's folder in /tmp is never used).
bool MakePrivateFolder(const std::string& folder, std::string& error);

// What lies at a socket path: nothing, a socket a program listens on, a socket nobody listens on (left
// behind by a program that ended), or anything else (never removed).
enum class SocketPathState { kFree, kLive, kStale, kOther };
SocketPathState ProbeSocketPath(const std::string& path);

// The message of one line (without its line end): a number the window accepts from other programs, or
// nothing for anything else.
std::optional<int> ParseControlLine(std::string_view line);
// 0x8193, 0x8195, 0x8194, 0x8197.
bool IsControlMessage(int message);
// The reply to one line.
std::string ControlReply(const std::optional<int>& message);

struct ControlResult {
  bool ok = false;
  std::string message;  // why it failed, for the user
};

// Connects to the control socket at `path`, sends `message` and waits at most `timeoutMs` for the answer.
ControlResult SendControlMessage(const std::string& path, int message, int timeoutMs = 3000);

}  // namespace velmora
