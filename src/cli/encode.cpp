#include "cli/encode.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "app/engine_driver.h"
#include "coding/code_tables.h"
#include "core/charset.h"
#include "core/wav_writer.h"
#include "platform/system_clock.h"

namespace velmora::cli {

namespace {

bool ReadAll(std::FILE* in, std::string& text) {
  char buffer[65536];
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
  const char* name = fromFile ? options.textFile.c_str() : "standard input";
  std::FILE* source = fromFile ? std::fopen(options.textFile.c_str(), "rb") : in;
  int error = source == nullptr ? errno : 0;
  struct stat info {};
  if (error == 0 && fstat(fileno(source), &info) == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
  if (error == 0 && !ReadAll(source, text)) error = errno;
  if (fromFile && source != nullptr) std::fclose(source);
  if (error != 0)
    std::fprintf(err, "velmora-cli: %s: cannot read the text (%s)\n", name, std::strerror(error));
  return error == 0;
}

int NominalRate(const Options& options) {
  return options.nominalHz != 0 ? options.nominalHz : 11025;
}

// Hands each played block straight on to the WAV file; refuses more once a write has failed, which stops
// the transmission.
class WavFileSink : public SampleSink {
 public:
  explicit WavFileSink(WavWriter& writer) : writer_(writer) {}
  bool TakeSamples(std::span<const int16_t> samples) override { return writer_.Write(samples); }

 private:
  WavWriter& writer_;
};

// Opens the output, runs `transmit` into it and closes it; the exit status, after a message on failure. A
// recording that fails part way keeps what was written, with a valid header.
template <typename Transmit>
int Record(const Options& options, std::FILE* err, Transmit transmit) {
  WavWriter writer;
  const bool toStdout = options.output == "-";
  const char* name = toStdout ? "standard output" : options.output.c_str();
  const uint32_t rate = static_cast<uint32_t>(NominalRate(options));
  if (!(toStdout ? writer.OpenStream(stdout, rate) : writer.Open(options.output, rate))) {
    std::fprintf(err, "velmora-cli: %s: cannot create the file (%s)\n", name,
                 std::strerror(writer.ErrorNumber()));
    return 1;
  }
  WavFileSink sink(writer);
  const bool ended = transmit(sink);
  const bool written = writer.Close();
  if (!written) {
    std::fprintf(err, "velmora-cli: %s: cannot write the file (%s)\n", name,
                 std::strerror(writer.ErrorNumber()));
    return 1;
  }
  if (!ended) {
    std::fprintf(err, "velmora-cli: the transmission did not end\n");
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

int RunEncode(const Options& options, std::FILE* in, std::FILE* err) {
  std::string input;
  if (!ReadText(options, in, err, input)) return 1;
  const Settings settings = TransmitSettings(options);
  if (options.raw) {
    return Record(options, err, [&](SampleSink& sink) { return TransmitBytes(settings, input, sink); });
  }
  std::string text = TextToPaneBytes(input, options.alphabet, options.mode);
  input = std::string();  // only the converted text is needed from here on
  // Date and time tokens give the moment the recording is made, in the user's time zone and date format.
  SystemClock clock;
  return Record(options, err, [&](SampleSink& sink) { return TransmitText(settings, text, sink, &clock); });
}

int RunDial(const Options& options, std::FILE* err) {
  const Settings settings = TransmitSettings(options);
  return Record(options, err, [&](SampleSink& sink) { return TransmitDial(settings, *options.text, sink); });
}

}  // namespace velmora::cli
