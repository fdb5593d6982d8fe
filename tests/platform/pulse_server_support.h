// A PulseAudio server of the test's own with one null sink: what is played to the default device can be
// recorded from the default input (the sink's monitor). Started and stopped by process id, in a private
// folder; the test process's environment points the ALSA pulse plugin at it, so construct this before the
// PortAudioSystem. Without a started server the same environment gives a machine with no sound server.
#pragma once

#include <sys/types.h>

#include <string>

namespace velmora::testing {

class PulseServer {
 public:
  // Whether a pulseaudio program is on the PATH.
  static bool Installed();

  PulseServer();
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;  // owns a process and a folder
  PulseServer& operator=(const PulseServer&) = delete;

  // Starts the server and waits until it accepts connections; false when it did not come up.
  bool Start();
  // Sends `signal` to the running server (SIGKILL, SIGSTOP, ...).
  void Signal(int signal);
  // Ends the server (continued first, should it be stopped) and reaps it; nothing when none runs.
  void Stop();
  std::string LogPath() const { return dir_ + "/pulse.log"; }

 private:
  bool Accepting() const;

  std::string dir_;
  pid_t pid_ = -1;
};

}  // namespace velmora::testing
