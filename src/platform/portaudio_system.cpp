#include "platform/portaudio_system.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>

#include "core/audio_device.h"
#include "platform/portaudio_stream.h"

namespace velmora {

struct PortAudioShared {
  // What only the library thread touches.
  struct Library {
    bool initialized = false;
    int openStreams = 0;  // opened and not yet closed; the library is not re-initialised under them
    std::vector<std::string> inputNames, outputNames;
    std::vector<PaDeviceIndex> inputIds, outputIds;
  };

  std::mutex mutex;  // guards everything below
  std::condition_variable changed;
  std::deque<std::function<void(Library&)>> jobs;
  uint64_t jobsQueued = 0;
  uint64_t jobsDone = 0;
  bool stopping = false;
  bool finished = false;  // the library thread has terminated PortAudio and ends
  // The lists as last read, for the main thread when the library thread is busy.
  std::vector<std::string> inputNames, outputNames;
  std::atomic<bool> listsStale{false};
};

namespace {

using Library = PortAudioShared::Library;

void SilentAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
void SilentJackMessage(const char*) {}

// ALSA's device probing prints through a handler we can replace. JACK prints its attempts to reach a JACK
// server through functions of libjack, which PortAudio loads; they are looked up at run time so that a
// PortAudio built without JACK needs nothing from us.
void SilenceProbeMessages() {
  snd_lib_error_set_handler(SilentAlsaMessage);
  using Setter = void (*)(void (*)(const char*));
  for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
    if (auto setter = reinterpret_cast<Setter>(dlsym(RTLD_DEFAULT, name))) setter(SilentJackMessage);
  }
}

int ResultOfHostError(long hostErrorCode) {
  switch (-hostErrorCode) {
    case EBUSY:
      return kAudioAllocated;
    case ENOMEM:
      return kAudioNoMemory;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO:
    case EPIPE:
    case ECONNREFUSED:
    case ECONNRESET:
      return kAudioNoDriver;
    default:
      return kAudioUnknownError;
  }
}

int ResultOf(PaError error) {
  if (error != paUnanticipatedHostError) return AudioResultFromPaError(error);
  const PaHostErrorInfo* host = Pa_GetLastHostErrorInfo();
  return AudioResultFromPaError(error, host != nullptr ? host->errorCode : 0);
}

void StreamFinished(void* userData) {
  static_cast<StreamCore*>(userData)->ReportLost();
}

// Library thread.
void ReadLists(Library& library, PortAudioShared& shared) {
  library.inputNames.clear();
  library.outputNames.clear();
  library.inputIds.clear();
  library.outputIds.clear();
  const PaDeviceIndex count = library.initialized ? Pa_GetDeviceCount() : 0;
  for (PaDeviceIndex id = 0; id < count; ++id) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(id);
    if (info == nullptr) continue;
    const std::string name = info->name != nullptr ? info->name : "";
    if (info->maxInputChannels > 0 && library.inputIds.size() < PortAudioSystem::kMaxDevices) {
      library.inputIds.push_back(id);
      library.inputNames.push_back(name);
    }
    if (info->maxOutputChannels > 0 && library.outputIds.size() < PortAudioSystem::kMaxDevices) {
      library.outputIds.push_back(id);
      library.outputNames.push_back(name);
    }
  }
  std::lock_guard lock(shared.mutex);
  shared.inputNames = library.inputNames;
  shared.outputNames = library.outputNames;
}

// Library thread.
void ReadListsIfStale(Library& library, PortAudioShared& shared) {
  if (library.openStreams > 0) return;
  const bool stale = shared.listsStale.exchange(false);
  if (library.initialized && !stale && !library.inputNames.empty() && !library.outputNames.empty()) return;
  if (library.initialized) Pa_Terminate();
  library.initialized = Pa_Initialize() == paNoError;
  ReadLists(library, shared);
}

// Library thread. Returns a result code and the stream.
std::pair<int, PaStream*> Open(Library& library, bool input, int device, int sampleRateHz,
                               PaStreamCallback* callback, StreamCore* core) {
  if (!library.initialized) return {kAudioNoDriver, nullptr};
  if (sampleRateHz <= 0) return {kAudioBadFormat, nullptr};
  const auto& ids = input ? library.inputIds : library.outputIds;
  PaDeviceIndex id;
  if (device < 0) {
    id = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
    if (id == paNoDevice) return {kAudioNoDriver, nullptr};
  } else if (device >= static_cast<int>(ids.size())) {
    return {kAudioBadDeviceId, nullptr};
  } else {
    id = ids[device];
  }
  const PaDeviceInfo* info = Pa_GetDeviceInfo(id);
  if (info == nullptr) return {kAudioBadDeviceId, nullptr};
  const double latency = input ? info->defaultHighInputLatency : info->defaultHighOutputLatency;
  const PaStreamParameters parameters{id, 1, paInt16, std::max(PortAudioSystem::kMinLatencySeconds, latency),
                                      nullptr};
  PaStream* stream = nullptr;
  const PaError error = Pa_OpenStream(&stream, input ? &parameters : nullptr, input ? nullptr : &parameters,
                                      sampleRateHz, paFramesPerBufferUnspecified, paNoFlag, callback, core);
  if (error != paNoError) return {ResultOf(error), nullptr};
  Pa_SetStreamFinishedCallback(stream, StreamFinished);
  ++library.openStreams;
  return {kAudioOk, stream};
}

// Any thread. Queues a job for the library thread; returns its ticket (jobsDone reaches it when it ran).
uint64_t Enqueue(PortAudioShared& shared, std::function<void(Library&)> job) {
  std::lock_guard lock(shared.mutex);
  shared.jobs.push_back(std::move(job));
  shared.changed.notify_all();
  return ++shared.jobsQueued;
}

// Main thread. Runs `work` on the library thread and waits up to kAnswerWaitMs for its result. On time-out
// it gives up: `work` is dropped if it has not begun, and should it finish later `undo` gets its result.
template <class Result>
std::optional<Result> Ask(PortAudioShared& shared, std::function<Result(Library&)> work,
                          std::function<void(Library&, const Result&)> undo = nullptr) {
  struct Request {
    bool done = false;
    bool abandoned = false;
    Result result{};
  };
  auto request = std::make_shared<Request>();
  Enqueue(shared, [&shared, request, work = std::move(work), undo = std::move(undo)](Library& library) {
    {
      std::lock_guard lock(shared.mutex);
      if (request->abandoned) return;
    }
    Result result = work(library);
    {
      std::lock_guard lock(shared.mutex);
      if (!request->abandoned) {
        request->result = std::move(result);
        request->done = true;
        shared.changed.notify_all();
        return;
      }
    }
    if (undo) undo(library, result);
  });
  std::unique_lock lock(shared.mutex);
  if (shared.changed.wait_for(lock, std::chrono::milliseconds(PortAudioSystem::kAnswerWaitMs),
                              [&] { return request->done; })) {
    return std::move(request->result);
  }
  request->abandoned = true;
  return std::nullopt;
}

// The library thread: runs the jobs in order, then shuts PortAudio down.
void Serve(std::shared_ptr<PortAudioShared> shared) {
  Library library;
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->changed.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
    if (shared->jobs.empty()) break;
    auto job = std::move(shared->jobs.front());
    shared->jobs.pop_front();
    lock.unlock();
    job(library);
    job = nullptr;  // the streams' cores it held go now
    lock.lock();
    ++shared->jobsDone;
    shared->changed.notify_all();
  }
  lock.unlock();
  // A stream left behind in a deadlock would take Pa_Terminate with it; the process is ending anyway.
  if (library.initialized && library.openStreams == 0) Pa_Terminate();
  lock.lock();
  shared->finished = true;
  shared->changed.notify_all();
}

}  // namespace

int AudioResultFromPaError(PaError error, long hostErrorCode) {
  switch (error) {
    case paNoError:
      return kAudioOk;
    case paInvalidDevice:
      return kAudioBadDeviceId;
    case paDeviceUnavailable:
      return kAudioAllocated;
    case paInsufficientMemory:
      return kAudioNoMemory;
    case paInvalidChannelCount:
    case paInvalidSampleRate:
    case paSampleFormatNotSupported:
    case paBufferTooBig:
    case paBufferTooSmall:
      return kAudioBadFormat;
    // PortAudio's ALSA layer gives this for a device it cannot open at all (a sound server gone); our
    // streams are one-way, so it never means a bad pairing of devices.
    case paBadIODeviceCombination:
    case paNotInitialized:
    case paHostApiNotFound:
    case paInvalidHostApi:
    case paTimedOut:
      return kAudioNoDriver;
    case paUnanticipatedHostError:
      return ResultOfHostError(hostErrorCode);
    default:
      return kAudioUnknownError;
  }
}

PortAudioSystem::PortAudioSystem() : shared_(std::make_shared<PortAudioShared>()) {
  SilenceProbeMessages();
  thread_ = std::jthread([shared = shared_] { Serve(shared); });
  auto& shared = *shared_;
  Ask<bool>(shared, [&shared](Library& library) {
    ReadListsIfStale(library, shared);
    return library.initialized;
  });
}

PortAudioSystem::~PortAudioSystem() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShutdownWaitMs);
  std::unique_lock lock(shared_->mutex);
  // Closes under way hand their streams to the library thread first; then it may stop.
  shared_->changed.wait_until(lock, deadline, [&] {
    return std::all_of(aborters_.begin(), aborters_.end(), [](const Aborter& a) { return *a.done; });
  });
  shared_->stopping = true;
  shared_->changed.notify_all();
  const bool finished = shared_->changed.wait_until(lock, deadline, [&] { return shared_->finished; });
  lock.unlock();
  // A thread stuck in a deadlocked stream, or the library thread behind it, is left to the ending process
  // on the shared state it holds.
  for (Aborter& aborter : aborters_) {
    if (!*aborter.done) aborter.thread.detach();
  }
  if (!finished) {
    thread_.detach();
    return;
  }
  thread_.join();
  snd_lib_error_set_handler(nullptr);
}

void PortAudioSystem::NoteStreamLost() {
  shared_->listsStale.store(true);
}

std::vector<std::string> PortAudioSystem::DeviceNames(bool input) {
  auto& shared = *shared_;
  auto names = Ask<std::vector<std::string>>(shared, [&shared, input](Library& library) {
    ReadListsIfStale(library, shared);
    return input ? library.inputNames : library.outputNames;
  });
  if (names) return *names;
  std::lock_guard lock(shared.mutex);
  return input ? shared.inputNames : shared.outputNames;
}

int PortAudioSystem::OpenStream(bool input, int device, int sampleRateHz, PaStreamCallback* callback,
                                std::shared_ptr<StreamCore> core, PaStream*& stream) {
  auto& shared = *shared_;
  auto opened = Ask<std::pair<int, PaStream*>>(
      shared,
      [&shared, input, device, sampleRateHz, callback, core](Library& library) {
        ReadListsIfStale(library, shared);
        return Open(library, input, device, sampleRateHz, callback, core.get());
      },
      [core](Library& library, const std::pair<int, PaStream*>& late) {
        if (late.first != kAudioOk) return;
        Pa_CloseStream(late.second);
        --library.openStreams;
      });
  if (!opened) return kAudioAllocated;
  stream = opened->second;
  return opened->first;
}

int PortAudioSystem::StartStream(PaStream* stream) {
  // A start that succeeds too late leaves the stream running unwatched until the device closes it.
  auto started = Ask<int>(*shared_, [stream](Library&) { return ResultOf(Pa_StartStream(stream)); });
  return started ? *started : kAudioAllocated;
}

void PortAudioSystem::CloseStream(PaStream* stream, std::shared_ptr<StreamCore> core) {
  JoinFinishedAborters();
  auto done = std::make_shared<bool>(false);
  auto closed = std::make_shared<bool>(false);
  aborters_.push_back({std::jthread([shared = shared_, stream, core = std::move(core), done, closed] {
                         Pa_AbortStream(stream);  // may never return: see the top of the header
                         Enqueue(*shared, [&shared = *shared, stream, core, closed](Library& library) {
                           Pa_CloseStream(stream);
                           --library.openStreams;
                           std::lock_guard lock(shared.mutex);
                           *closed = true;
                           shared.changed.notify_all();
                         });
                         std::lock_guard lock(shared->mutex);
                         *done = true;
                         shared->changed.notify_all();
                       }),
                       done});
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait_for(lock, std::chrono::milliseconds(kCloseWaitMs), [&] { return *closed; });
}

void PortAudioSystem::JoinFinishedAborters() {
  std::vector<Aborter> finished;
  {
    std::lock_guard lock(shared_->mutex);
    auto running =
        std::partition(aborters_.begin(), aborters_.end(), [](const Aborter& a) { return !*a.done; });
    std::move(running, aborters_.end(), std::back_inserter(finished));
    aborters_.erase(running, aborters_.end());
  }
  // Joined outside the lock: a finished aborter may still be leaving its last lock_guard.
}

}  // namespace velmora
