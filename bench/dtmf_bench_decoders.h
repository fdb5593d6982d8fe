// The three DTMF decoders the benchmark compares, each turning audio at a device rate (11025 or 48000 Hz)
// into the keys it reports: Velmora's receive chain in DTMF mode with either detector (fed in capture
// buffers, as the program feeds it, so 48000 Hz input is quartered first), and multimon-ng (the audio
// resampled by sox to the 22050 Hz it reads). Bench programs only; header only.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "coding/rx_sink.h"
#include "core/ports.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/text_model.h"
#include "core/tone_plan.h"
#include "dtmf_speech_set.h"
#include "receive/receive_chain.h"

namespace velmora::bench {

class NoWindow : public MainWindowPort {
 public:
  void PostMessage(int) override {}
};

// Collects the received bytes as the capture file would get them.
struct KeyCapture : RxOutput {
  void PutRxByte(uint8_t byte) override { keys.push_back(static_cast<char>(byte)); }
  std::string keys;
};

// The receive chain in DTMF mode at the default squelch (threshold 10), as the program runs it.
class ChainDtmfDecoder {
 public:
  ChainDtmfDecoder(int deviceRateHz, bool normDetector) : sink_(settings_, shift_, pane_) {
    sink_.AddOutput(capture_);
    settings_.Decimator = deviceRateHz == 48000 ? 4 : 1;
    settings_.SamplingFreq = settings_.TxSamplingFreq = deviceRateHz;
    settings_.Mode = kModeDtmf;
    settings_.UseDtmfNormDetector = normDetector;
    chain_ = std::make_unique<ReceiveChain>(settings_, plan_, run_, shift_, sink_, osc_, window_);
    chain_->Initialise();
    chain_->ApplySpeed();
    chain_->ComputeToneConstants();
    chain_->ApplyMode();
  }

  // Whole capture buffers (the tail padded with silence), then two silent buffers; returns every key so far.
  const std::string& Decode(const std::vector<int16_t>& samples) {
    const size_t capture = static_cast<size_t>(ReceiveChain::kBlockSize) * settings_.Decimator;
    std::vector<int16_t> buffer(capture);
    for (size_t start = 0; start < samples.size() + 2 * capture; start += capture) {
      for (size_t i = 0; i < capture; ++i) buffer[i] = start + i < samples.size() ? samples[start + i] : 0;
      chain_->ProcessCaptureBuffer(buffer.data());
      pane_.Clear();  // the pane is the display's; the keys are in the capture
    }
    return capture_.keys;
  }

 private:
  Settings settings_;
  TonePlan plan_;
  RunState run_;
  ShiftState shift_;
  ReceivedText pane_;
  KeyCapture capture_;
  RxSink sink_;
  OscRing osc_;
  NoWindow window_;
  std::unique_ptr<ReceiveChain> chain_;
};

// --- multimon-ng, through files in a private folder.

struct Workspace {
  std::filesystem::path dir;
  Workspace() {
    char pattern[] = "/tmp/velmora-dtmf-bench.XXXXXX";
    dir = mkdtemp(pattern);
  }
  ~Workspace() { std::filesystem::remove_all(dir); }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
};

inline std::string Quote(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

inline bool RunQuietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// multimon-ng's keys for audio at a device rate; cpuSeconds (when given) receives multimon-ng's own processor
// time, without the resampling.
inline std::string PeerDecode(const Workspace& ws, const std::vector<int16_t>& samples, int rateHz,
                              double* cpuSeconds = nullptr) {
  const auto in = ws.dir / "in.raw";
  const auto resampled = ws.dir / "in22050.raw";
  WriteRawFile(in, samples);
  const std::string raw = "-t raw -e signed -b 16 -c 1";
  if (!RunQuietly("sox -G " + raw + " -r " + std::to_string(rateHz) + " " + Quote(in) + " " + raw +
                  " -r 22050 " + Quote(resampled))) {
    return "?sox";
  }
  const double before = ChildCpuSeconds();
  FILE* pipe = popen(("multimon-ng -q -t raw -a DTMF " + Quote(resampled) + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return "?multimon-ng";
  std::string keys;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    if (std::strncmp(line, "DTMF: ", 6) == 0 && line[6] != '\0') keys.push_back(line[6]);
  }
  pclose(pipe);
  if (cpuSeconds != nullptr) *cpuSeconds = ChildCpuSeconds() - before;
  return keys;
}

}  // namespace velmora::bench
