/*
 * Gives the engine tests two ways to check transmitted audio: DecodeWithReceiveChain pushes
 * samples through a fresh engine's receive chain and returns the receive pane's text, and
 * MultimonDtmfDigits writes the samples to a raw file and runs sox and multimon-ng over it.
 */
#include "engine_driver_support.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/engine_driver.h"

namespace velmora {

std::string DecodeWithReceiveChain(const Settings& settings, const std::vector<int16_t>& samples) {
  EngineDriver driver(settings);
  ReceiveChain& chain = driver.engine().receive();
  // Any Decimator other than 4 is fed at the device rate without decimation.
  const int decimator = settings.Decimator == 4 ? 4 : 1;
  const size_t captureSize = static_cast<size_t>(ReceiveChain::kBlockSize) * decimator;
  std::vector<int16_t> padded = samples;
  // Rounds up to the next whole capture block, even for an exact multiple, then adds six silent
  // blocks: with blocks of 1000 samples, 2500 samples become 3000 + 6000 = 9000.
  padded.resize((padded.size() / captureSize + 1) * captureSize + 6 * captureSize, 0);
  std::array<int16_t, ReceiveChain::kBlockSize> block{};
  for (size_t at = 0; at < padded.size(); at += captureSize) {
    // Each capture of four blocks' worth of samples is decimated into one block before processing.
    if (decimator == 4) {
      chain.DecimateCaptureBuffer(padded.data() + at, block);
      chain.ProcessReceiveBlock(block.data(), false);
    } else {
      chain.ProcessReceiveBlock(padded.data() + at, false);
    }
  }
  return driver.rx().Text();
}

namespace {
bool HaveProgram(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}
}  // namespace

std::optional<std::string> MultimonDtmfDigits(const std::vector<int16_t>& samples, int rateHz) {
  // Only a missing tool gives nullopt; a failed conversion gives an empty string.
  if (!HaveProgram("multimon-ng") || !HaveProgram("sox")) return std::nullopt;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velmora-dtmf-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string in = (dir / "in.raw").string();
  const std::string out = (dir / "out.raw").string();
  std::ofstream(in, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
  const std::string command = "sox -V1 -t raw -r " + std::to_string(rateHz) + " -e signed -b 16 -c 1 " + in +
                              " -t raw -r 22050 -e signed -b 16 -c 1 " + out +
                              " && multimon-ng -q -t raw -a DTMF " + out + " 2>/dev/null";
  std::string digits;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      const std::string text(line);
      const size_t at = text.find("DTMF: ");
      // Takes the one character after "DTMF: " on each line multimon-ng prints.
      if (at != std::string::npos && at + 6 < text.size()) digits += text[at + 6];
    }
    pclose(pipe);
  }
  std::filesystem::remove_all(dir);
  return digits;
}

}  // namespace velmora
