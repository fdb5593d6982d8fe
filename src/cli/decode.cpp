#include "cli/decode.h"

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "coding/rx_sink.h"
#include "core/charset.h"
#include "core/ports.h"
#include "core/run_state.h"
#include "core/text_model.h"
#include "receive/receive_chain.h"
#include "receive/wav_reader.h"

namespace velmora::cli {

namespace {

// The decoder lags the signal by the framing search (13 bit periods) and the filters; this much silence after
// the data lets a character that ends with the recording come out (two blocks: 372 ms at 11025 Hz).
constexpr int kTrailingSilentBlocks = 2;

// Lines kept in the pane after each block: the last complete line stays, so a received backspace can still
// remove its line break.
constexpr size_t kKeptLines = 2;

class NoWindow : public MainWindowPort {
 public:
  void PostMessage(int) override {}
};

// With --raw, the capture file's bytes go to the output.
class RawOutput : public RxOutput {
 public:
  RawOutput(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}
  void PutRxByte(uint8_t byte) override {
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
  // Text ends with a line break, as text files and terminals expect; no text stays no text.
  void Finish() {
    if (enabled_ && !lastWasNewline_) std::fputc('\n', out_);
    lastWasNewline_ = true;
  }

 private:
  std::FILE* out_;
  CodePage page_;
  bool enabled_;
  bool lastWasNewline_ = true;
};

// The received text, from which what can no longer change is taken as it settles.
class SettlingText : public ReceivedText {
 public:
  // Moves what can no longer change out of the text: the lines trimmed into the overflow text, then all but
  // the last kKeptLines lines.
  void FlushSettled(TextWriter& writer) {
    if (!RxOverflowText().empty()) {
      writer.Write(RxOverflowText());
      ClearOverflowText();
    }
    std::vector<size_t> breaks;  // the end of each line break
    for (size_t at = text_.find("\r\n"); at != std::string::npos; at = text_.find("\r\n", at + 2)) {
      breaks.push_back(at + 2);
    }
    const size_t lines = breaks.size() + 1;
    if (lines <= kKeptLines) return;
    const size_t cut = breaks[lines - kKeptLines - 1];
    writer.Write(std::string_view(text_).substr(0, cut));
    RemoveAtStart(static_cast<int>(cut));
  }
};

Settings ReceiveSettings(const Options& options, int nominalHz) {
  Settings s = CommonSettings(options, nominalHz);
  s.IsSquelch = options.squelch;
  s.SquelchThreshold = options.squelchThreshold;
  s.UnshiftOnSpace = options.unshiftOnSpace;
  s.UnshiftOnSilence = options.unshiftOnSilence;
  s.BackspaceHandling = options.backspaceHandling;
  s.UseDtmfNormDetector = options.dtmfNormDetector;
  s.Receiver = options.receiver;
  return s;
}

// --verbose: a line whenever the carrier comes or goes, stamped with the time in the recording.
class CarrierReport {
 public:
  CarrierReport(std::FILE* err, bool enabled) : err_(err), enabled_(enabled) {}
  void Update(const CarrierStatus& status, double seconds) {
    if (!enabled_ || status.present == present_) return;
    present_ = status.present;
    if (present_) {
      std::fprintf(err_,
                   "velmora-cli: %.2f s: carrier, tones %+.1f Hz (mark %.1f Hz, space %.1f Hz), %.2f baud\n",
                   seconds, status.toneOffsetHz, status.markHz, status.spaceHz, status.baud);
    } else {
      std::fprintf(err_, "velmora-cli: %.2f s: carrier lost (tones %+.1f Hz, %.2f baud)\n", seconds,
                   status.toneOffsetHz, status.baud);
    }
  }

 private:
  std::FILE* err_;
  bool enabled_;
  bool present_ = false;
};

int OpenInput(const Options& options, WavReader& reader) {
  return options.input == "-" ? reader.OpenStream(stdin) : reader.Open(options.input);
}

// Why a file could not be opened: the system's error text, or what is wrong with its header.
std::string OpenFailureReason(int code, int errorNumber) {
  if (errorNumber != 0) return std::strerror(errorNumber);
  switch (code) {
    case WavReader::kNoRiff:
      return "not a RIFF WAVE file";
    case WavReader::kNoFmt:
      return "no \"fmt \" chunk";
    case WavReader::kFmtRead:
      return "the \"fmt \" chunk is cut short or too short";
    case WavReader::kNoData:
      return "no \"data\" chunk after \"fmt \"";
    default:
      return "cannot be opened";
  }
}

std::string UnsupportedFormatReason(const WavFormat& format) {
  char text[160];
  if (WavEncoding(format) != kWaveFormatPcm) {
    if (format.FormatTag != kWaveFormatExtensible) {
      std::snprintf(text, sizeof text, "format tag %u, not PCM (1)", format.FormatTag);
    } else if (format.SubFormatIsStandard) {
      std::snprintf(text, sizeof text, "extensible format with sub-format %u, not PCM (1)", format.SubFormat);
    } else {
      std::snprintf(text, sizeof text, "extensible format whose sub-format is not PCM");
    }
  } else {
    std::snprintf(text, sizeof text,
                  "sample frames of %u bytes for %u-bit samples; frames of 1 to %d bytes are read",
                  format.BlockAlign, format.BitsPerSample, WavReader::kMaxBlockAlign);
  }
  return text;
}

// The message for a file the decoder refuses at this nominal rate, naming the option that would fit.
std::string FormatRefusal(const WavFormat& format, WavFormatCheck check) {
  const unsigned rate = format.SamplesPerSec;
  switch (check) {
    case WavFormatCheck::kUnsupportedFormat:
      return std::string(kUnsupportedFormat) + " (" + UnsupportedFormatReason(format) + ")";
    case WavFormatCheck::kNeeds48000:
    case WavFormatCheck::kNeeds11025:
      return "the file is " + std::to_string(rate) + " Hz, which needs --nominal " +
             (check == WavFormatCheck::kNeeds48000 ? "48000" : "11025");
    case WavFormatCheck::kUnsupportedRate:
      return std::string(kUnsupportedRate) + " (the file is " + std::to_string(rate) +
             " Hz; accepted are 11025, 22050 and 44100 Hz with --nominal 11025 and 48000 Hz with --nominal "
             "48000)";
    case WavFormatCheck::kAccepted:
      break;
  }
  return {};
}

// After the data: a warning when it ended before its stated size; false (after the message) on a read error.
bool ReportDataEnd(const WavReader& reader, const std::string& name, std::FILE* err) {
  if (reader.ErrorNumber() != 0) {
    std::fprintf(err, "velmora-cli: %s: read error after %" PRIu64 " bytes of data (%s)\n", name.c_str(),
                 reader.DataBytesRead(), std::strerror(reader.ErrorNumber()));
    return false;
  }
  if (reader.DataCutShort()) {
    std::fprintf(
        err, "velmora-cli: %s: warning: the data ends after %" PRIu64 " of its stated %" PRIu32 " bytes\n",
        name.c_str(), reader.DataBytesRead(), reader.StatedDataBytes());
  }
  return true;
}

}  // namespace

int RunDecode(const Options& options, std::FILE* out, std::FILE* err) {
  const std::string name = options.input == "-" ? "standard input" : options.input;
  WavReader reader;
  if (const int code = OpenInput(options, reader); code != WavReader::kOk) {
    std::fprintf(err, "velmora-cli: %s: %s (%s)\n", name.c_str(), kFileOpenError,
                 OpenFailureReason(code, reader.ErrorNumber()).c_str());
    return 1;
  }
  const int nominalHz =
      options.nominalHz != 0 ? options.nominalHz : (reader.Format().SamplesPerSec == 48000 ? 48000 : 11025);
  if (const WavFormatCheck check = CheckWavFormat(reader.Format(), nominalHz == 48000 ? 4 : 1);
      check != WavFormatCheck::kAccepted) {
    std::fprintf(err, "velmora-cli: %s: %s\n", name.c_str(), FormatRefusal(reader.Format(), check).c_str());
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
  SettlingText pane;
  RawOutput raw(out, options.raw);
  RxSink sink(settings, shift, pane);
  sink.AddOutput(raw);
  TextWriter writer(out, CodePageForAlphabet(options.alphabet), !options.raw);
  settings.Mode = NormalisedMode(settings.Mode);
  settings.SpeedCode = NormalisedSpeed(settings.SpeedCode);
  ReceiveChain chain(settings, plan, run, shift, sink, osc, window);
  chain.Initialise();
  chain.ApplySpeed();
  chain.ComputeToneConstants();
  chain.ApplyMode();

  CarrierReport report(err, options.verbose);
  const double blockSeconds = ReceiveChain::kBlockSize / plan.EffectiveRate;
  double seconds = 0.0;
  std::array<int16_t, ReceiveChain::kBlockSize> block{};
  while (reader.HasMoreData()) {
    for (int16_t& sample : block) sample = reader.ReadDecimated();
    chain.ProcessReceiveBlock(block.data(), true);
    seconds += blockSeconds;
    report.Update(chain.Carrier(), seconds);
    pane.FlushSettled(writer);
  }
  block.fill(0);
  for (int i = 0; i < kTrailingSilentBlocks; ++i) {
    chain.ProcessReceiveBlock(block.data(), true);
    seconds += blockSeconds;
    report.Update(chain.Carrier(), seconds);
  }
  pane.FlushSettled(writer);
  writer.Write(pane.Text());
  writer.Finish();
  const bool readOk = ReportDataEnd(reader, name, err);
  reader.Close();
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "velmora-cli: cannot write the decoded text (%s)\n", std::strerror(errno));
    return 1;
  }
  return readOk ? 0 : 1;
}

}  // namespace velmora::cli
