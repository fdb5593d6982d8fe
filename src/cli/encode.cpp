#include "cli/encode.h"

#include <sys/stat.h>

#include <span>

#include "app/engine_driver.h"
#include "coding/code_tables.h"
#include "core/charset.h"
#include "core/wav_writer.h"

namespace velmora::cli {

namespace {

// Raw bytes are kept this many entries ahead of the synthesiser: far more than one 10 ms step of virtual time
// consumes (a character lasts at least 130 ms), so the queue never runs dry and the transmission never idles
// into its end before the last byte, yet well below the queue's 1023 entries.
constexpr int kRawQueueAhead = 64;

// Virtual time allowed for a raw transmission: its lead-in and end, plus a second per byte (the longest
// character, ASCII-8 at 45.45 baud, lasts 220 ms).
int64_t RawBoundMs(size_t bytes) {
  return 20000 + static_cast<int64_t>(bytes) * 1000;
}

bool ReadAll(std::FILE* in, std::string& text) {
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
  return !std::ferror(in);
}

// The text argument, --file or standard input; false (after the message) when it cannot be read.
bool ReadText(const Options& options, std::FILE* in, std::FILE* err, std::string& text) {
  if (options.text) {
    text = *options.text;
    return true;
  }
  const bool fromFile = !options.textFile.empty();
  struct stat info {};
  std::FILE* source = fromFile ? std::fopen(options.textFile.c_str(), "rb") : in;
  const bool isDirectory =
      fromFile && source != nullptr && fstat(fileno(source), &info) == 0 && S_ISDIR(info.st_mode);
  const bool ok = source != nullptr && !isDirectory && ReadAll(source, text);
  if (fromFile && source != nullptr) std::fclose(source);
  if (!ok) {
    std::fprintf(err, "velmora-cli: %s: cannot read the text\n",
                 fromFile ? options.textFile.c_str() : "standard input");
  }
  return ok;
}

int NominalRate(const Options& options) {
  return options.nominalHz != 0 ? options.nominalHz : 11025;
}

// Writes the samples as a 16-bit mono WAV file at the nominal rate; the exit status.
int WriteRecording(const Options& options, const std::vector<int16_t>& samples, std::FILE* err) {
  if (samples.empty()) {
    std::fprintf(err, "velmora-cli: the transmission did not end\n");
    return 1;
  }
  WavWriter writer;
  const bool toStdout = options.output == "-";
  const uint32_t rate = static_cast<uint32_t>(NominalRate(options));
  if (!(toStdout ? writer.OpenStream(stdout, rate) : writer.Open(options.output, rate))) {
    std::fprintf(err, "velmora-cli: %s: cannot create the file\n", options.output.c_str());
    return 1;
  }
  writer.Write(std::span<const int16_t>(samples));
  if (!writer.Close()) {
    std::fprintf(err, "velmora-cli: %s: cannot write the file\n", options.output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

Settings TransmitSettings(const Options& options) {
  return CommonSettings(options, NominalRate(options));
}

std::string TextToPaneBytes(std::string_view utf8, int alphabet, int mode) {
  std::string bytes = Utf8ToCodePage(utf8, CodePageForAlphabet(alphabet));
  if (alphabet != kAlphabetEnglish || mode != kModeBaudot) return bytes;
  // Both conversions give one byte per character (a malformed sequence gives one "?" in either), so the two
  // results line up byte for byte; "?" in both means the character itself or one neither page has.
  const std::string cyrillic = Utf8ToCodePage(utf8, CodePage::Windows1251);
  if (cyrillic.size() != bytes.size()) return bytes;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int lookAlike = EnglishLookAlikeOf(static_cast<unsigned char>(cyrillic[i]));
    if (bytes[i] == '?' && lookAlike != 0) bytes[i] = static_cast<char>(lookAlike);
  }
  return bytes;
}

std::vector<int16_t> TransmitBytesToSamples(const Settings& settings, std::string_view bytes) {
  EngineDriver driver(settings);
  Transmitter& tx = driver.transmitter();
  tx.TxOn();
  size_t next = 0;
  for (int64_t elapsedMs = 0; next < bytes.size(); elapsedMs += EngineDriver::kStepMs) {
    while (next < bytes.size() && tx.CodeQueue().Count() < kRawQueueAhead) {
      tx.PushTxCode(static_cast<unsigned char>(bytes[next++]));
    }
    driver.RunFor(EngineDriver::kStepMs);
    if (tx.State() == TxState::Off || elapsedMs > RawBoundMs(bytes.size())) return {};
  }
  if (!driver.RunUntilTxOff(RawBoundMs(bytes.size()))) return {};
  return driver.output().Samples();
}

int RunEncode(const Options& options, std::FILE* in, std::FILE* err) {
  std::string input;
  if (!ReadText(options, in, err, input)) return 1;
  const Settings settings = TransmitSettings(options);
  if (options.raw) return WriteRecording(options, TransmitBytesToSamples(settings, input), err);
  const std::string text = TextToPaneBytes(input, options.alphabet, options.mode);
  return WriteRecording(options, TransmitTextToSamples(settings, text), err);
}

int RunDial(const Options& options, std::FILE* err) {
  return WriteRecording(options, TransmitDialToSamples(TransmitSettings(options), *options.text), err);
}

}  // namespace velmora::cli
