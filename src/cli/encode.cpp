#include "cli/encode.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "coding/code_tables.h"
#include "core/charset.h"
#include "core/wav_writer.h"
#include "transmit/synthesis.h"

namespace velmora::cli {

namespace {

// Letters shifts sent before the text (queued by TX on) and after it (the idle letters that end a
// transmission).
constexpr int kLeadingLetters = 2;
constexpr int kIdleLetters = 4;

// The longest lead-in (decimator 4) and fade-out (250 + 64 samples) the buffer must hold.
constexpr int kLeadInMaxSamples = 4 * 4000;
constexpr int kFadeOutSamples = 250 + 64;

bool IsShiftResetByte(int byte) {
  return byte == 0x20 || byte == 0x0A || byte == 0x08;
}

bool ReadAll(std::FILE* in, std::string& text) {
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
  return !std::ferror(in);
}

// The input pane holds CR LF line breaks: a lone LF of the UTF-8 text becomes CR LF.
std::string ToPaneLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

void EncodeTransmission(std::string_view text, const Settings& settings, const TonePlan& plan,
                        const std::function<void(std::span<const int16_t>)>& out) {
  std::vector<int16_t> buffer(
      std::max({MaxCharacterSamples(settings.TxSamplingFreq), kLeadInMaxSamples, kFadeOutSamples}));
  TxOscillator osc;
  TxShift txShift = TxShift::Unset;
  const auto emit = [&](int count) { out(std::span<const int16_t>(buffer.data(), count)); };
  const auto send = [&](int entry) {
    emit(SynthesizeCharacter(TxCodeFor(entry, settings), settings, plan, osc, buffer));
  };

  emit(SynthesizeLeadIn(settings, plan, osc, buffer));
  for (int i = 0; i < kLeadingLetters; ++i) send(MarkLetters);
  txShift = TxShift::Letters;
  const bool baudot = settings.Mode != kModeAscii7 && settings.Mode != kModeAscii8;
  for (const char c : text) {
    const int byte = static_cast<unsigned char>(c);
    if (baudot && byte != 0x08) {
      const TxShift cls = TxShiftClassOf(byte, settings.TtyAlphabet);
      if (cls != txShift) {
        send(cls == TxShift::Letters ? MarkLetters : MarkFigures);
        txShift = cls;
      }
    }
    send(byte);
    if (IsShiftResetByte(byte)) txShift = TxShift::Unset;
  }
  for (int i = 0; i < kIdleLetters; ++i) send(MarkLetters);
  emit(SynthesizeFadeOut(plan, osc, buffer));
}

int RunEncode(const Options& options, std::FILE* in, std::FILE* err) {
  std::string input;
  if (options.text) {
    input = *options.text;
  } else {
    const bool fromFile = !options.textFile.empty();
    struct stat info {};
    std::FILE* source = fromFile ? std::fopen(options.textFile.c_str(), "rb") : in;
    const bool isDirectory =
        fromFile && source != nullptr && fstat(fileno(source), &info) == 0 && S_ISDIR(info.st_mode);
    const bool ok = source != nullptr && !isDirectory && ReadAll(source, input);
    if (fromFile && source != nullptr) std::fclose(source);
    if (!ok) {
      std::fprintf(err, "velmora-cli: %s: cannot read the text\n",
                   fromFile ? options.textFile.c_str() : "standard input");
      return 1;
    }
  }
  const std::string text =
      options.raw ? input : ToPaneLineBreaks(Utf8ToCodePage(input, CodePageForAlphabet(options.alphabet)));

  Settings settings;
  const int nominalHz = options.nominalHz != 0 ? options.nominalHz : 11025;
  settings.Decimator = nominalHz == 48000 ? 4 : 1;
  settings.TxSamplingFreq = settings.SamplingFreq = options.rateHz > 0.0 ? options.rateHz : nominalHz;
  settings.Mode = options.mode;
  settings.SpeedCode = options.speedCode;
  settings.TtyAlphabet = options.alphabet;
  settings.NilAsBackspace = options.nilAsBackspace;
  TonePlan plan;
  ComputeToneConstants(settings, plan);
  plan.TxBitLength1000 = TxBitLength1000For(settings.SpeedCode, settings.TxSamplingFreq);

  WavWriter writer;
  const bool toStdout = options.output == "-";
  if (!(toStdout ? writer.OpenStream(stdout, nominalHz) : writer.Open(options.output, nominalHz))) {
    std::fprintf(err, "velmora-cli: %s: cannot create the file\n", options.output.c_str());
    return 1;
  }
  EncodeTransmission(text, settings, plan, [&](std::span<const int16_t> samples) { writer.Write(samples); });
  if (!writer.Close()) {
    std::fprintf(err, "velmora-cli: %s: cannot write the file\n", options.output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace velmora::cli
