// The PortAudio library for the whole process: created once by the application object, which passes it by
// reference to the capture and playback devices (PortAudioInput, PortAudioOutput) and destroys it after
// them. It lists the devices and opens, starts and closes the devices' streams.
//
// Every PortAudio call runs on one thread of its own, the library thread; the main thread hands it the work
// and waits a bounded time for the answer. PortAudio is not thread-safe, and a hung sound server blocks it
// for 30 s or for ever (initialising, opening and aborting alike), so this keeps the main thread responsive
// whatever the server does: when the answer does not come in time the device is reported busy
// (kAudioAllocated), work not yet begun is dropped, and a stream opened too late is closed again.
//
// The one exception is aborting a stream, which touches nothing but that stream: it runs on a thread of
// the stream's own. When the sound server dies in the middle of a call, the ALSA pulse plugin can deadlock
// the stream's sound thread for good (seen here: the capture thread waits for the plugin's mainloop lock
// while the mainloop waits for captured memory to be released), and the abort waits on that thread for
// ever. Such a stream is left behind; the library thread, and the devices, carry on without it.
//
// PortAudio learns of a sound server only when it is initialised. So while no stream is open the device
// lists are read again (PortAudio terminated and initialised anew) whenever they may be out of date: after
// a stream was lost, and while either list is empty. (A stream left behind stays open, so from then on the
// lists stay as they were; the devices on them still reach a restarted sound server.) ALSA and JACK complain
// on standard error while PortAudio probes their devices; those messages are silenced. PortAudio's own lines
// about a failed poll when the sound server goes away remain, and are harmless.
//
// All calls from the main thread, except NoteStreamLost.
#pragma once

#include <portaudio.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

class StreamCore;
struct PortAudioShared;  // the library thread's queue and state, in portaudio_system.cpp

// The result code for a PortAudio error. hostErrorCode is the host API's own code (a negative errno from
// ALSA), looked at for paUnanticipatedHostError only.
int AudioResultFromPaError(PaError error, long hostErrorCode = 0);

class PortAudioSystem {
 public:
  // At most this many devices of each direction are listed (the device dialog offers no more).
  static constexpr int kMaxDevices = 64;
  // Suggested stream latency: PortAudio's default low latency underflows under PulseAudio and loses samples;
  // 0.1 s was the lowest that ran clean on our CI machines.
  static constexpr double kMinLatencySeconds = 0.1;
  // How long the main thread waits for the library thread. Reading the device lists takes up to 0.2 s
  // (PortAudio probes every ALSA and JACK device; measured on our CI machines), opening, starting or
  // closing a stream a few milliseconds; the margin is for a loaded machine.
  static constexpr int kAnswerWaitMs = 1500;
  // How long closing a device waits for its stream to be closed before leaving it to finish by itself:
  // long enough for a healthy stream, short enough that closing both devices stays within a second.
  static constexpr int kCloseWaitMs = 500;
  // How long the destructor waits for closes under way and for the library thread before giving up on them.
  static constexpr int kShutdownWaitMs = 1000;

  PortAudioSystem();
  ~PortAudioSystem();
  PortAudioSystem(const PortAudioSystem&) = delete;  // owns the library's process-wide state
  PortAudioSystem& operator=(const PortAudioSystem&) = delete;

  // Names of the capture or playback devices; the index is the device number. When the library thread
  // does not answer in time, the names it read last.
  std::vector<std::string> InputNames() { return DeviceNames(true); }
  std::vector<std::string> OutputNames() { return DeviceNames(false); }

  // Opens (does not start) a mono 16-bit stream on capture (input) or playback device `device` (-1: the
  // system's default) at sampleRateHz. `callback` gets the core as its user data; the stream's end is
  // reported to core->ReportLost. Returns a result code; on success `stream` is set.
  int OpenStream(bool input, int device, int sampleRateHz, PaStreamCallback* callback,
                 std::shared_ptr<StreamCore> core, PaStream*& stream);
  int StartStream(PaStream* stream);
  // Aborts `stream` on a thread of its own, then closes it on the library thread, keeping `core` alive
  // until it is closed. Waits at most kCloseWaitMs; a stream in a hung sound server is closed when the
  // server answers, or never.
  void CloseStream(PaStream* stream, std::shared_ptr<StreamCore> core);

  // A stream was lost: read the device lists again before the next open. Any thread.
  void NoteStreamLost();

 private:
  std::vector<std::string> DeviceNames(bool input);

  // A thread aborting one stream; `done` (under the shared mutex) once it has handed the stream on.
  struct Aborter {
    std::jthread thread;
    std::shared_ptr<bool> done;
  };
  void JoinFinishedAborters();

  std::shared_ptr<PortAudioShared> shared_;
  std::jthread thread_;
  std::vector<Aborter> aborters_;  // main thread
};

}  // namespace velmora
