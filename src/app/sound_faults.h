// The sound devices' failures as the user hears of them: one message per incident. When the sound server
// goes away, or a card is unplugged, each device that was open fails in its own way (the input's stream is
// lost, the output's stream is lost, the input cannot be reopened after a transmission, a key tries the
// output again), and the capture path and the transmitter each report what they meet. SoundFaults lets the
// first failure through and holds back the rest of the same incident: after a failure, further failures of
// either device are not reported again until that device has opened successfully once more. So a server
// killed under both devices gives one message, a device that stays broken is not reported after every
// transmission, and once a device works again its next failure is news. An explicit change of devices (the
// setup dialog) makes every failure news again.
//
// The engine owns one; the capture path reports through Reports(kInput), the transmitter through
// Reports(kOutput), and the devices it hands them are wrapped (WatchedAudioInput, WatchedAudioOutput) so that
// a successful open is noted. Main thread only: both report and open on it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/audio_device.h"
#include "core/ports.h"

namespace velmora {

class SoundFaults {
 public:
  enum Device { kInput = 0, kOutput = 1 };

  explicit SoundFaults(MessageBoxPort& reports)
      : reports_(reports), facets_{Facet(*this, kInput), Facet(*this, kOutput)} {}
  SoundFaults(const SoundFaults&) = delete;  // the facets point back at it
  SoundFaults& operator=(const SoundFaults&) = delete;

  // Where `device`'s part of the engine reports its failures.
  MessageBoxPort& Reports(Device device) { return facets_[device]; }
  // `device` opened successfully: its next failure is news.
  void Opened(Device device) { failedSinceOpen_[device] = false; }
  // The user changed the devices: every failure is news.
  void Rearm() { failedSinceOpen_ = {false, false}; }

 private:
  class Facet : public MessageBoxPort {
   public:
    Facet(SoundFaults& owner, Device device) : owner_(&owner), device_(device) {}
    void ShowMessage(std::string_view text, std::string_view caption) override {
      owner_->Report(device_, text, caption);
    }

   private:
    SoundFaults* owner_;
    Device device_;
  };

  void Report(Device device, std::string_view text, std::string_view caption) {
    const bool news = !failedSinceOpen_[device];
    failedSinceOpen_ = {true, true};  // the other device's failures in this incident follow from it
    if (news) reports_.ShowMessage(text, caption);
  }

  MessageBoxPort& reports_;
  std::array<Facet, 2> facets_;
  std::array<bool, 2> failedSinceOpen_{false, false};
};

// A capture device that notes each successful open in SoundFaults; everything else is passed on.
class WatchedAudioInput final : public AudioInput {
 public:
  WatchedAudioInput(AudioInput& device, SoundFaults& faults) : device_(device), faults_(faults) {}
  std::vector<std::string> DeviceNames() override { return device_.DeviceNames(); }
  int Open(int device, int sampleRateHz, int bufferSamples, AudioInputClient& client) override {
    const int result = device_.Open(device, sampleRateHz, bufferSamples, client);
    if (result == kAudioOk) faults_.Opened(SoundFaults::kInput);
    return result;
  }
  int Queue(std::span<int16_t> buffer) override { return device_.Queue(buffer); }
  int Start() override { return device_.Start(); }
  void Close() override { device_.Close(); }

 private:
  AudioInput& device_;
  SoundFaults& faults_;
};

// A playback device that notes each successful open in SoundFaults; everything else is passed on.
class WatchedAudioOutput final : public AudioOutput {
 public:
  WatchedAudioOutput(AudioOutput& device, SoundFaults& faults) : device_(device), faults_(faults) {}
  std::vector<std::string> DeviceNames() override { return device_.DeviceNames(); }
  int Open(int device, int sampleRateHz, AudioOutputClient& client) override {
    const int result = device_.Open(device, sampleRateHz, client);
    if (result == kAudioOk) faults_.Opened(SoundFaults::kOutput);
    return result;
  }
  int Write(std::span<const int16_t> block) override { return device_.Write(block); }
  void Reset() override { device_.Reset(); }
  void Close() override { device_.Close(); }

 private:
  AudioOutput& device_;
  SoundFaults& faults_;
};

}  // namespace velmora
