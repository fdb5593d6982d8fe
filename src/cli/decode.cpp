#include "cli/decode.h"

#include <unistd.h>

#include <array>
#include <string>

#include "coding/rx_sink.h"
#include "core/charset.h"
#include "core/ports.h"
#include "core/run_state.h"
#include "core/text_pane.h"
#include "receive/receive_chain.h"
#include "receive/wav_reader.h"

namespace velmora::cli {

namespace {

// The decoder lags the signal by the framing search (13 bit periods) and the filters; this much silence after
// the data lets a character that ends with the recording come out (two blocks: 372 ms at 11025 Hz).
constexpr int kTrailingSilentBlocks = 2;

// Lines kept in the pane after each block: the last complete line stays, so a received backspace can still
// remove its line break.
constexpr int kKeptLines = 2;

class NoWindow : public MainWindowPort {
 public:
  void PostMessage(int) override {}
  void ProcessMessagesOnce() override {}
};

class NoStatus : public StatusPort {
 public:
  void SetPanelText(int, std::string_view) override {}
};

// With --raw, the capture file's bytes go to the output.
class RawOutput : public RxOutputs {
 public:
  RawOutput(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}
  void CaptureChar(uint8_t byte) override {
    if (enabled_) std::fputc(byte, out_);
  }

 private:
  std::FILE* out_;
  bool enabled_;
};

// Writes pane text as UTF-8 with LF line breaks.
class TextWriter {
 public:
  TextWriter(std::FILE* out, CodePage page, bool enabled) : out_(out), page_(page), enabled_(enabled) {}
  void Write(std::string_view paneText) {
    if (!enabled_ || paneText.empty()) return;
    std::string text;
    text.reserve(paneText.size());
    for (size_t i = 0; i < paneText.size(); ++i) {
      if (paneText[i] == '\r' && i + 1 < paneText.size() && paneText[i + 1] == '\n') continue;
      text += paneText[i];
    }
    const std::string utf8 = CodePageToUtf8(text, page_);
    std::fwrite(utf8.data(), 1, utf8.size(), out_);
    lastWasNewline_ = utf8.back() == '\n';
  }
  bool LastWasNewline() const { return lastWasNewline_; }

 private:
  std::FILE* out_;
  CodePage page_;
  bool enabled_;
  bool lastWasNewline_ = true;
};

// Moves what can no longer change out of the pane: the lines trimmed into the overflow text, then all but the
// last kKeptLines lines.
void FlushSettled(MemoryTextPane& pane, RxSink& sink, TextWriter& writer) {
  if (!sink.RxOverflowText().empty()) {
    writer.Write(sink.RxOverflowText());
    sink.ClearOverflowText();
  }
  while (pane.LineCount() > kKeptLines) {
    writer.Write(pane.LineText(0) + "\r\n");
    pane.DeleteLine(0);
  }
}

Settings ReceiveSettings(const Options& options, int nominalHz) {
  Settings s = CommonSettings(options, nominalHz);
  s.IsSquelch = options.squelch;
  s.SquelchThreshold = options.squelchThreshold;
  s.UnshiftOnSpace = options.unshiftOnSpace;
  s.UnshiftOnSilence = options.unshiftOnSilence;
  s.BackspaceHandling = options.backspaceHandling;
  return s;
}

int OpenInput(const Options& options, WavReader& reader) {
  return options.input == "-" ? reader.OpenStream(stdin) : reader.Open(options.input);
}

}  // namespace

int RunDecode(const Options& options, std::FILE* out, std::FILE* err) {
  const std::string name = options.input == "-" ? "standard input" : options.input;
  WavReader reader;
  if (OpenInput(options, reader) != WavReader::kOk) {
    std::fprintf(err, "velmora-cli: %s: %s\n", name.c_str(), kFileOpenError);
    return 1;
  }
  const int nominalHz =
      options.nominalHz != 0 ? options.nominalHz : (reader.Format().SamplesPerSec == 48000 ? 48000 : 11025);
  if (const std::string problem = WavFormatProblem(reader.Format(), nominalHz == 48000 ? 4 : 1);
      !problem.empty()) {
    std::fprintf(err, "velmora-cli: %s: %s\n", name.c_str(), problem.c_str());
    return 1;
  }
  if (options.rateHz > 0.0 && !RateWithinTolerance(options.rateHz, nominalHz)) {
    std::fprintf(err, "velmora-cli: --rate must be within 10%% of the nominal rate (%d Hz)\n", nominalHz);
    return 2;
  }

  Settings settings = ReceiveSettings(options, nominalHz);
  TonePlan plan;
  RunState run;
  ShiftState shift;
  OscRing osc;
  NoWindow window;
  NoStatus status;
  MemoryTextPane pane;
  RawOutput raw(out, options.raw);
  RxSink sink(settings, shift, pane, raw);
  TextWriter writer(out, CodePageForAlphabet(options.alphabet), !options.raw);
  ReceiveChain chain(settings, plan, run, shift, sink, osc, window, status);
  chain.Initialise();
  chain.ApplySpeed(settings.SpeedCode);
  chain.ComputeToneConstants();
  chain.ApplyMode(settings.Mode);

  std::array<int16_t, ReceiveChain::kBlockSize> block{};
  while (reader.HasMoreData()) {
    for (int16_t& sample : block) sample = reader.ReadDecimated();
    chain.ProcessReceiveBlock(block.data(), true);
    FlushSettled(pane, sink, writer);
  }
  block.fill(0);
  for (int i = 0; i < kTrailingSilentBlocks; ++i) chain.ProcessReceiveBlock(block.data(), true);
  FlushSettled(pane, sink, writer);
  writer.Write(pane.Text());
  // A terminal gets a final line break so the prompt starts on its own line; files and pipes get the text
  // exactly.
  if (!options.raw && !writer.LastWasNewline() && isatty(fileno(out))) std::fputc('\n', out);
  reader.Close();
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "velmora-cli: cannot write the decoded text\n");
    return 1;
  }
  return 0;
}

}  // namespace velmora::cli
