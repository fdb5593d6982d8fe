// velmora-cli end to end: encode then decode gives the text back, across modes, speeds, alphabets, nominal
// rates and resampled files; broken files and bad arguments get their message and exit status, never a crash
// or a hang.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool HaveSox() {
  return std::system("command -v sox >/dev/null 2>&1") == 0;
}

// Bytes of a WAV file.
std::string Le16(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
std::string Le32(uint32_t v) {
  return Le16(v) + Le16(v >> 16);
}
std::string Chunk(const std::string& id, const std::string& body) {
  return id + Le32(static_cast<uint32_t>(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}
std::string Fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t align, uint32_t bits) {
  return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}
std::string Riff(const std::string& form, const std::string& chunks) {
  return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + form + chunks;
}
std::string Silence(int samples) {
  return std::string(2 * samples, '\0');
}

class CliFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "/velmora_cli_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs a shell command line in which CLI stands for the program; a hang fails through the time limit.
  Result Shell(const std::string& line) {
    std::string command = line;
    for (size_t p; (p = command.find("CLI")) != std::string::npos;) {
      command.replace(p, 3, std::string("'") + VELMORA_CLI_PATH + "'");
    }
    const std::string full = "cd '" + dir_ + "' && timeout 120 sh -c '" + Escape(command) + "' >'" +
                             Path("stdout") + "' 2>'" + Path("stderr") + "'";
    const int raw = std::system(full.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadFile(Path("stdout"));
    r.err = ReadFile(Path("stderr"));
    return r;
  }

  static std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
  }

  std::string dir_;
};

// ---- Loopback --------------------------------------------------------------------------------------------

struct LoopbackCase {
  const char* name;
  std::string options;  // given to both encode and decode
  std::string text;     // UTF-8, sent from a file
  std::string expected;
  std::string sox;  // resampling of the 11025 Hz recording before decoding ("" none)
};

// Printed in test listings; the default would dump the bytes of the structure, pointers included.
void PrintTo(const LoopbackCase& c, std::ostream* os) {
  *os << c.name;
}

class LoopbackTest : public CliFixture, public ::testing::WithParamInterface<LoopbackCase> {};

TEST_P(LoopbackTest, DecodesWhatWasEncoded) {
  const LoopbackCase& c = GetParam();
  if (!c.sox.empty() && !HaveSox()) GTEST_SKIP() << "sox is not installed";
  WriteFile(Path("in.txt"), c.text);
  Result r = Shell("CLI encode " + c.options + " --file in.txt -o tx.wav");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string decoded = "tx.wav";
  if (!c.sox.empty()) {
    ASSERT_EQ(Shell("sox tx.wav " + c.sox + " rx.wav").status, 0);
    decoded = "rx.wav";
  }
  r = Shell("CLI decode " + c.options + " " + decoded);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, c.expected + "\n");
  EXPECT_EQ(r.err, "");
}

const std::string kEnglish = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\n0123456789 -?:().,/'=+ END";

INSTANTIATE_TEST_SUITE_P(
    Cli, LoopbackTest,
    ::testing::Values(
        LoopbackCase{"Baudot45", "", kEnglish, kEnglish, ""},
        LoopbackCase{"Baudot48", "--speed 48", kEnglish, kEnglish, ""},
        LoopbackCase{"Baudot50", "--speed 50", kEnglish, kEnglish, ""},
        LoopbackCase{"Nominal48000Speed45", "--nominal 48000", kEnglish, kEnglish, ""},
        LoopbackCase{"Nominal48000Speed50", "--nominal 48000 --speed 50", kEnglish, kEnglish, ""},
        LoopbackCase{"LowerCaseComesBackInCapitals", "", "hello, world", "HELLO, WORLD", ""},
        LoopbackCase{"Russian", "--alphabet russian", "ПРИВЕТ МИР, ЭХО ЮГ ШУМ ЩИТ 1945.\nКОНЕЦ",
                     "ПРИВЕТ МИР, ЭХО ЮГ ШУМ ЩИТ 1945.\nКОНЕЦ", ""},
        LoopbackCase{"Swedish", "--alphabet swedish", "HEJ PÅ DIG, ÅÄÖ 42 GÅNGER",
                     "HEJ PÅ DIG, ÅÄÖ 42 GÅNGER", ""},
        // Signs Baudot lacks go out as the tables say (figures code 28, shown as "."); a character the code
        // page lacks becomes "?".
        LoopbackCase{"EnglishSendsWhatItCannotCarryAsTheTablesSay", "", "50% @ HOME ✓", "50. . HOME ?", ""},
        // Cyrillic has no place in Windows-1252, but the English tables give it Latin look-alikes (and
        // figures for the letters only the Russian figures shift has); Swedish keeps to its code page.
        LoopbackCase{"EnglishSendsCyrillicAsLookAlikes", "", "ЖЯ ЧШЩЭЮ?", "VQ 4&#!*?", ""},
        LoopbackCase{"SwedishSendsCyrillicAsQuestionMarks", "--alphabet swedish", "ЖÅ", "?Å", ""},
        // Latin letters the alphabet lacks go out as their base letters; Swedish keeps its own three.
        LoopbackCase{"EnglishSendsAccentedLettersAsBaseLetters", "", "CAFÉ NAÏVE ÜBER ß Ø",
                     "CAFE NAIVE UBER SS O", ""},
        LoopbackCase{"SwedishKeepsItsOwnLettersAndSpellsTheRest", "--alphabet swedish", "ÅÄÖ É Ü", "ÅÄÖ E U",
                     ""},
        LoopbackCase{"Ascii8SendsCyrillicAsQuestionMarks", "--mode ascii8", "Жa", "?a", ""},
        // The text is typed into the input pane, so its macro tokens act (macro 1 is "Macro for F1", there
        // is no macro 99; the date and time tokens have their own test).
        LoopbackCase{"MacroTokensAreExpanded", "", "A ~[m1]~[m99]~[lf]B", "A MACRO FOR F1\nB", ""},
        LoopbackCase{"Ascii7", "--mode ascii7", "Hello, World! {x} [y] ~^_ 1+1=2\nnext line",
                     "Hello, World! {x} [y] ~^_ 1+1=2\nnext line", ""},
        LoopbackCase{"Ascii7SendsHighBytesAsDots", "--mode ascii7", "café", "caf.", ""},
        LoopbackCase{"Ascii8Latin", "--mode ascii8 --speed 50", "Ærø søndag ÿ", "Ærø søndag ÿ", ""},
        LoopbackCase{"Resampled22050", "", kEnglish, kEnglish, "-r 22050"},
        LoopbackCase{"Resampled44100Stereo", "", kEnglish, kEnglish, "-r 44100 -c 2"},
        // Without dither: its random noise in the lead-in's silence would make the case depend on chance.
        LoopbackCase{"EightBit", "", kEnglish, kEnglish, "-b 8 -D"},
        LoopbackCase{"Resampled48000", "--nominal 48000", kEnglish, kEnglish, "-r 48000"},
        LoopbackCase{"TwentyFourBit", "", kEnglish, kEnglish, "-b 24 -t wavpcm"},
        // sox writes these in the extensible format (tag 0xFFFE, sub-format PCM).
        LoopbackCase{"ExtensibleTwentyFourBit", "", kEnglish, kEnglish, "-b 24"},
        LoopbackCase{"ExtensibleThirtyTwoBit48000", "--nominal 48000", kEnglish, kEnglish, "-b 32 -r 48000"},
        LoopbackCase{"ExtensibleThreeChannels", "", kEnglish, kEnglish, "-c 3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliFixture, Ascii8CarriesEveryByteRawInAndOut) {
  std::string bytes;
  for (int b = 1; b <= 255; ++b) bytes += static_cast<char>(b);
  WriteFile(Path("bytes.bin"), bytes);
  ASSERT_EQ(Shell("CLI encode --mode ascii8 --raw --file bytes.bin -o tx.wav").status, 0);
  const Result r = Shell("CLI decode --mode ascii8 --raw tx.wav");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, bytes);
}

TEST_F(CliFixture, StreamsThroughPipesBothWays) {
  const Result r = Shell("printf 'RYRY 1234' | CLI encode -o - | cat | CLI decode -");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "RYRY 1234\n");
  EXPECT_EQ(r.err, "");  // the stream's unknown sizes are no fault
}

// The recording is written as it is made: a transmission of about an hour (20 kB of text) goes through a pipe
// within a memory limit below its 73 MB of samples.
TEST_F(CliFixture, EncodeStreamsInBoundedMemory) {
  std::string text;
  while (text.size() < 20000) text += "CQ CQ DE VELMORA THE QUICK BROWN FOX 1234567890\n";
  WriteFile(Path("long.txt"), text);
  const Result r = Shell(
      "(ulimit -v 50000; CLI encode --file long.txt -o -; echo $? >status) | "
      "{ dd bs=44 count=1 iflag=fullblock of=header 2>/dev/null; wc -c; }");
  EXPECT_EQ(ReadFile(Path("status")), "0\n") << r.err;
  EXPECT_GT(std::stoull(r.out), 70000000u);
  // A stream's header says its sizes are unknown.
  const std::string header = ReadFile(Path("header"));
  ASSERT_EQ(header.size(), 44u);
  EXPECT_EQ(header.substr(4, 4), Le32(0xFFFFFFFF));
  EXPECT_EQ(header.substr(40, 4), Le32(0xFFFFFFFF));
}

// Date and time tokens give the moment of the recording in the user's time zone (here five and a half hours
// east of UTC, without daylight saving) and date format, as date(1) shows them.
TEST_F(CliFixture, DateAndTimeTokensUseTheSystemClockAndTimeZone) {
  const std::string env = "TZ=XYZ-5:30 LC_ALL=C ";
  const std::string now = env + "date +'%x %H:%M ' | tr -d '\\n' && " + env + "date -u +'%x %H:%M'";
  for (int attempt = 0; attempt < 3; ++attempt) {  // again when a minute ends during the run
    const std::string before = Shell(now).out;
    const Result r = Shell(env + "CLI encode -o t.wav '~[dl] ~[tl] ~[du] ~[tu]' && CLI decode t.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    if (Shell(now).out != before) continue;
    EXPECT_EQ(r.out, before);
    return;
  }
  FAIL() << "the minute changed during each of three runs";
}

// Standard output may be a file that already holds bytes: the header is completed where the recording
// starts, or, when the file is opened for appending and the header cannot be rewritten, keeps the streaming
// sizes.
TEST_F(CliFixture, RecordingToStandardOutputKeepsWhatTheFileHeld) {
  ASSERT_EQ(Shell("CLI encode -o plain.wav RYRY").status, 0);
  const std::string plain = ReadFile(Path("plain.wav"));
  ASSERT_GT(plain.size(), 44u);
  std::string streamed = plain;
  streamed.replace(4, 4, Le32(0xFFFFFFFF));
  streamed.replace(40, 4, Le32(0xFFFFFFFF));
  ASSERT_EQ(Shell("{ printf PREFIX; CLI encode -o - RYRY; } >at.wav").status, 0);
  EXPECT_EQ(ReadFile(Path("at.wav")), "PREFIX" + plain);
  ASSERT_EQ(Shell("printf PREFIX >appended.wav && CLI encode -o - RYRY >>appended.wav").status, 0);
  EXPECT_EQ(ReadFile(Path("appended.wav")), "PREFIX" + streamed);
}

TEST_F(CliFixture, CalibratedRatesMatchOnBothSides) {
  ASSERT_EQ(Shell("CLI encode --rate 11100 -o tx.wav 'RATE TEST 42'").status, 0);
  EXPECT_EQ(Shell("CLI decode --rate 11100 tx.wav").out, "RATE TEST 42\n");
}

// Received line ends and backspaces: what the pane shows against what the capture file gets.
TEST_F(CliFixture, BackspacesAndLineEndsFollowTheSwitches) {
  struct Case {
    const char* decodeOptions;
    std::string expected;
  };
  const Case cases[] = {
      {"", "A\nC\n"},                            // NIL deletes B
      {"--no-nil-as-backspace", "A\nBC\n"},      // NIL shows nothing
      {"--no-backspace-handling", "A\nB\bC\n"},  // the backspace byte stays in the text
      {"--raw", std::string("A\r\nB\bC")},       // capture bytes exactly: no line break added
  };
  WriteFile(Path("in.txt"), "A\nB\bC");
  ASSERT_EQ(Shell("CLI encode --file in.txt -o tx.wav").status, 0);
  for (const Case& c : cases) {
    const Result r = Shell(std::string("CLI decode ") + c.decodeOptions + " tx.wav");
    EXPECT_EQ(r.status, 0) << c.decodeOptions;
    EXPECT_EQ(r.out, c.expected) << c.decodeOptions;
  }
}

TEST_F(CliFixture, SquelchHoldsBackAWeakSignalUnlessTurnedOff) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  ASSERT_EQ(Shell("CLI encode -o tx.wav 'WEAK SIGNAL' && sox tx.wav weak.wav vol 0.05").status, 0);
  EXPECT_EQ(Shell("CLI decode --squelch 99 weak.wav").out, "");
  // Without the squelch the edge where the lead-in starts may pass for a character too.
  const std::string open = Shell("CLI decode --no-squelch weak.wav").out;
  EXPECT_EQ(open.substr(open.size() - std::min<size_t>(open.size(), 12)), "WEAK SIGNAL\n");
  EXPECT_EQ(Shell("CLI decode weak.wav").out, "WEAK SIGNAL\n");
}

TEST_F(CliFixture, BothReceiversDecodeAndVerboseReportsTheCarrierWithTheMeasuredTonesAndSpeed) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  // Played 2% fast: every tone 2% high (28 and 36 Hz, 32 Hz at the centre) and 46.36 baud.
  ASSERT_EQ(Shell("CLI encode -o tx.wav 'CQ CQ DE VELMORA' && sox tx.wav fast.wav speed 1.02").status, 0);
  for (const char* receiver : {"tracking", "classic"}) {
    EXPECT_EQ(Shell(std::string("CLI decode --receiver ") + receiver + " tx.wav").out, "CQ CQ DE VELMORA\n")
        << receiver;
  }
  const Result r = Shell("CLI decode --verbose fast.wav");
  EXPECT_EQ(r.out, "CQ CQ DE VELMORA\n");
  const size_t lost = r.err.find("carrier lost (tones +");
  ASSERT_NE(lost, std::string::npos) << r.err;
  EXPECT_NE(r.err.find("s: carrier, tones +"), std::string::npos) << r.err;
  double offset = 0.0, baud = 0.0;
  ASSERT_EQ(std::sscanf(r.err.c_str() + lost, "carrier lost (tones %lf Hz, %lf baud)", &offset, &baud), 2)
      << r.err;
  EXPECT_NEAR(offset, 32.0, 3.0);
  EXPECT_NEAR(baud, 46.36, 0.3);
  // The classic receiver has no carrier detect to report.
  EXPECT_EQ(Shell("CLI decode --receiver classic --verbose fast.wav").err, "");
}

TEST_F(CliFixture, SpeechPrintsNothing) {
  if (!HaveSox() || std::system("command -v espeak-ng >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "sox or espeak-ng is not installed";
  ASSERT_EQ(
      Shell("espeak-ng -v en-us -w s1.wav 'Radio teletype operators often listen for hours to the noise "
            "of the band, waiting for a signal to appear. Please call me back tomorrow at nine.' && "
            "espeak-ng -v ru -p 70 -w s2.wav 'Позвоните мне завтра утром в девять часов, пожалуйста.' && "
            "sox s1.wav s2.wav -r 11025 speech.wav norm -3")
          .status,
      0);
  EXPECT_EQ(Shell("CLI decode --no-squelch speech.wav").out, "");
}

TEST_F(CliFixture, DtmfModeDecodesKeyPresses) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  // Keys 1, 5, 9 and D, 150 ms each with 150 ms pauses, made by sox.
  std::string line = "sox -V1 -n -r 11025 -b 16 -c 1 gap.wav trim 0 0.15";
  std::string join = "sox -V1 gap.wav";
  for (const char* pair : {"697 1209", "770 1336", "852 1477", "941 1633"}) {
    const std::string name = std::string("k") + pair[0] + pair[1] + pair[2] + ".wav";
    const std::string p(pair);
    line += " && sox -V1 -n -r 11025 -b 16 -c 1 " + name + " synth 0.15 sin " + p.substr(0, 3) + " sin " +
            p.substr(4) + " channels 1 gain -6";
    join += " " + name + " gap.wav";
  }
  ASSERT_EQ(Shell(line + " && " + join + " keys.wav").status, 0);
  const Result r = Shell("CLI decode --mode dtmf keys.wav");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "159D\n");
}

// A 20 ms key ("5") is too short for the telephone norm, which the default detector holds and the classic one
// does not; the 100 ms key ("9") after it passes both.
TEST_F(CliFixture, DtmfDetectorOptionChoosesTheDetector) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  const std::string make = "sox -V1 -n -r 11025 -b 16 -c 1 ";
  ASSERT_EQ(
      Shell(make + "gap.wav trim 0 0.15 && " + make + "short.wav synth 0.02 sin 770 sin 1336 gain -6 && " +
            make + "long.wav synth 0.1 sin 852 sin 1477 gain -6 && " +
            "sox -V1 gap.wav short.wav gap.wav long.wav gap.wav keys.wav")
          .status,
      0);
  EXPECT_EQ(Shell("CLI decode --mode dtmf keys.wav").out, "9\n");
  EXPECT_EQ(Shell("CLI decode --mode dtmf --dtmf-detector norm keys.wav").out, "9\n");
  EXPECT_EQ(Shell("CLI decode --mode dtmf --dtmf-detector classic keys.wav").out, "59\n");
}

// ---- DTMF: encode in DTMF mode and the dial command -------------------------------------------------------

bool HaveMultimon() {
  return HaveSox() && std::system("command -v multimon-ng >/dev/null 2>&1") == 0;
}

TEST_F(CliFixture, DtmfModeSendsEachCharacterAsOneSymbol) {
  // Small letters give the tones of the capitals; a line end and a character without tones give short gaps.
  for (const char* nominal : {"11025", "48000"}) {
    const std::string options = std::string("--mode dtmf --nominal ") + nominal;
    ASSERT_EQ(Shell("printf '1590*#\nabcD x 77' | CLI encode " + options + " -o tx.wav").status, 0);
    const Result r = Shell("CLI decode " + options + " tx.wav");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1590*#ABCD77\n") << nominal;
  }
}

// Each number is dialled, then heard by our own DTMF detector and, when it is installed, by multimon-ng.
TEST_F(CliFixture, DialledNumbersAreHeardByBothDetectors) {
  struct Case {
    const char* number;
    const char* options;
    std::string digits;
  };
  const Case cases[] = {
      {"555-1234", "", "5551234"},
      {"1-800-FLOWERS", "", "18003569377"},
      {"(0)12 ABCD #*", "--nominal 48000", "0122223#*"},
  };
  for (const Case& c : cases) {
    const Result dial = Shell(std::string("CLI dial ") + c.options + " -o tx.wav '" + c.number + "'");
    ASSERT_EQ(dial.status, 0) << c.number << ": " << dial.err;
    const Result ours = Shell(std::string("CLI decode --mode dtmf ") + c.options + " tx.wav");
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.out, c.digits + "\n") << c.number;
    if (!HaveMultimon()) continue;
    const Result theirs = Shell(
        "sox -V1 tx.wav -t raw -e signed-integer -b 16 -c 1 -r 22050 tx.raw && "
        "multimon-ng -q -t raw -a DTMF tx.raw | sed -n 's/^DTMF: //p' | tr -d '\\n'");
    EXPECT_EQ(theirs.status, 0) << theirs.err;
    EXPECT_EQ(theirs.out, c.digits) << c.number << " (multimon-ng)";
  }
  if (!HaveMultimon()) GTEST_SKIP() << "multimon-ng or sox is not installed; checked with our detector only";
}

TEST_F(CliFixture, ACommaInTheNumberIsAPauseOfFiveSymbols) {
  // Lengths of whole recordings: "1,2" is "1.2" plus four more pauses of 2005 samples each.
  ASSERT_EQ(Shell("CLI dial -o comma.wav 1,2 && CLI dial -o stop.wav 1.2").status, 0);
  const size_t comma = ReadFile(Path("comma.wav")).size();
  const size_t stop = ReadFile(Path("stop.wav")).size();
  EXPECT_EQ(comma - stop, 4u * 2005u * 2u);
  EXPECT_EQ(Shell("CLI decode --mode dtmf comma.wav").out, "12\n");
}

// ---- Broken files and bad arguments -----------------------------------------------------------------------

std::string ExtensibleFmt(uint16_t subFormat) {
  const std::string guidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  return Fmt(0xFFFE, 1, 11025, 4, 32) + Le16(22) + Le16(32) + Le32(4) + Le16(subFormat) + guidTail;
}

// Each file, by name and through standard input (where nothing can seek): the status, and the message that
// says what is wrong.
TEST_F(CliFixture, BrokenFilesGetTheirMessageAndStatus) {
  const std::string goodFmt = Chunk("fmt ", Fmt(1, 1, 11025, 2, 16));
  const std::string data = Chunk("data", Silence(3000));
  std::string pastTheEnd = Riff("WAVE", goodFmt + data);
  pastTheEnd.replace(12 + 24 + 4, 4, Le32(0x7FFFFFF0));
  std::string streamed = Riff("WAVE", goodFmt + data);
  streamed.replace(4, 4, Le32(0xFFFFFFFF));
  streamed.replace(12 + 24 + 4, 4, Le32(0xFFFFFFFF));
  const std::string notWave = "File Open Error! (not a RIFF WAVE file)";
  const std::string badFmt = "File Open Error! (the \"fmt \" chunk is cut short or too short)";
  struct Case {
    const char* what;
    std::string bytes;
    int status;
    std::string message;  // expected on standard error after the file's name ("" none)
  };
  const Case cases[] = {
      {"not RIFF", "This is plain text, not a recording.\n", 1, notWave},
      {"empty", "", 1, notWave},
      {"wrong form type", Riff("AVI ", goodFmt + data), 1, notWave},
      {"no fmt", Riff("WAVE", data), 1, "File Open Error! (no \"fmt \" chunk)"},
      {"short fmt", Riff("WAVE", Chunk("fmt ", Fmt(1, 1, 11025, 2, 16).substr(0, 10)) + data), 1, badFmt},
      {"fmt cut off", Riff("WAVE", "fmt " + Le32(16) + "abc"), 1, badFmt},
      {"data before fmt", Riff("WAVE", data + goodFmt), 1,
       "File Open Error! (no \"data\" chunk after \"fmt \")"},
      {"extensible, not a standard sub-format",
       Riff("WAVE", Chunk("fmt ", Fmt(0xFFFE, 1, 11025, 2, 16) + Le16(22) + std::string(22, '\x11')) + data),
       1, "Unsupported audio format! (extensible format whose sub-format is not PCM)"},
      {"extensible float", Riff("WAVE", Chunk("fmt ", ExtensibleFmt(3)) + data), 1,
       "Unsupported audio format! (extensible format with sub-format 3, not PCM (1))"},
      {"block alignment 0", Riff("WAVE", Chunk("fmt ", Fmt(1, 1, 11025, 0, 16)) + data), 1,
       "Unsupported audio format! (sample frames of 0 bytes for 16-bit samples; frames of 1 to 16 bytes are "
       "read)"},
      {"block alignment 18", Riff("WAVE", Chunk("fmt ", Fmt(1, 1, 11025, 18, 16)) + data), 1,
       "Unsupported audio format! (sample frames of 18 bytes for 16-bit samples; frames of 1 to 16 bytes are "
       "read)"},
      {"compressed", Riff("WAVE", Chunk("fmt ", Fmt(2, 1, 11025, 2, 4)) + data), 1,
       "Unsupported audio format! (format tag 2, not PCM (1))"},
      {"8000 Hz", Riff("WAVE", Chunk("fmt ", Fmt(1, 1, 8000, 2, 16)) + data), 1,
       "Unsupported sample rate! (the file is 8000 Hz; accepted are 11025, 22050 and 44100 Hz with --nominal "
       "11025 and 48000 Hz with --nominal 48000)"},
      {"data size past the end", pastTheEnd, 0,
       "warning: the data ends after 6000 of its stated 2147483632 bytes"},
      {"streamed sizes", streamed, 0, ""},
  };
  for (const Case& c : cases) {
    WriteFile(Path("broken.wav"), c.bytes);
    for (const std::string& name : {std::string("broken.wav"), std::string("standard input")}) {
      const Result r =
          Shell(name == "broken.wav" ? "CLI decode broken.wav" : "cat broken.wav | CLI decode -");
      EXPECT_EQ(r.status, c.status) << c.what << ", " << name << ": " << r.err;
      EXPECT_EQ(r.err, c.message.empty() ? "" : "velmora-cli: " + name + ": " + c.message + "\n")
          << c.what << ", " << name;
      EXPECT_EQ(r.out, "") << c.what << ", " << name;
    }
  }
}

TEST_F(CliFixture, FilesThatCannotBeOpenedOrWrittenSayWhy) {
  struct Case {
    const char* line;
    std::string message;
  };
  const Case cases[] = {
      {"CLI decode no-such-file.wav", "no-such-file.wav: File Open Error! (No such file or directory)"},
      {"CLI decode .", ".: File Open Error! (Is a directory)"},
      {"CLI decode - <.", "standard input: File Open Error! (Is a directory)"},
      {"CLI encode --file . -o x.wav", ".: cannot read the text (Is a directory)"},
      {"CLI encode --file nothing.txt -o x.wav",
       "nothing.txt: cannot read the text (No such file or directory)"},
      {"CLI encode -o no-such-dir/x.wav TEXT",
       "no-such-dir/x.wav: cannot create the file (No such file or directory)"},
      {"CLI dial -o /dev/full 123", "/dev/full: cannot write the file (No space left on device)"},
  };
  for (const Case& c : cases) {
    const Result r = Shell(c.line);
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_EQ(r.err, "velmora-cli: " + c.message + "\n") << c.line;
  }
}

TEST_F(CliFixture, NominalRateMustFitTheFile) {
  struct Case {
    uint32_t fileRate;
    const char* options;
    std::string message;
  };
  const Case cases[] = {
      {48000, "--nominal 11025", "the file is 48000 Hz, which needs --nominal 48000"},
      {44100, "--nominal 48000", "the file is 44100 Hz, which needs --nominal 11025"},
      {11025, "--nominal 48000", "the file is 11025 Hz, which needs --nominal 11025"},
  };
  for (const Case& c : cases) {
    WriteFile(Path("f.wav"),
              Riff("WAVE", Chunk("fmt ", Fmt(1, 1, c.fileRate, 2, 16)) + Chunk("data", Silence(10))));
    const Result r = Shell(std::string("CLI decode ") + c.options + " f.wav");
    EXPECT_EQ(r.status, 1) << c.fileRate;
    EXPECT_EQ(r.err, "velmora-cli: f.wav: " + c.message + "\n") << c.fileRate;
  }
}

TEST_F(CliFixture, UsageErrorsExitWithTwo) {
  const char* lines[] = {
      "CLI",
      "CLI transmit x",
      "CLI decode",
      "CLI decode --mode rtty x.wav",
      "CLI decode --speed 46 x.wav",
      "CLI decode --squelch 0 x.wav",
      "CLI decode --squelch 100 x.wav",
      "CLI decode --alphabet greek x.wav",
      "CLI decode --receiver designed x.wav",
      "CLI decode --nominal 44100 x.wav",
      "CLI decode --frobnicate x.wav",
      "CLI decode --mode dtmf --dtmf-detector fast x.wav",
      "CLI encode --dtmf-detector norm -o x.wav TEXT",
      "CLI decode a.wav b.wav",
      "CLI decode --speed",
      "CLI encode TEXT",
      "CLI encode --rate 20000 -o x.wav TEXT",
      "CLI encode --file a.txt -o x.wav TEXT",
      "CLI dial -o x.wav",
      "CLI dial 555",
      "CLI dial --file a.txt -o x.wav 555",
      "CLI dial --nominal 22050 -o x.wav 555",
      // Options of another command.
      "CLI decode -o x.wav a.wav",
      "CLI decode --file a.txt a.wav",
      "CLI encode --squelch 5 -o x.wav TEXT",
      "CLI encode --no-unshift-on-space -o x.wav TEXT",
      "CLI dial --mode dtmf -o x.wav 555",
      "CLI dial --raw -o x.wav 555",
      "CLI --version decode",
  };
  for (const char* line : lines) {
    const Result r = Shell(line);
    EXPECT_EQ(r.status, 2) << line;
    EXPECT_NE(r.err.find("velmora-cli: "), std::string::npos) << line;
    EXPECT_EQ(r.out, "") << line;
  }
}

// The general help names every option; each command's help names its own options and no other's.
TEST_F(CliFixture, HelpDescribesEveryOptionAndEachCommandItsOwn) {
  const std::vector<std::string> decodeOnly{"--squelch",
                                            "--no-squelch",
                                            "--unshift-on-space",
                                            "--no-unshift-on-space",
                                            "--unshift-on-silence",
                                            "--no-unshift-on-silence",
                                            "--backspace-handling",
                                            "--no-backspace-handling",
                                            "--dtmf-detector",
                                            "classic",
                                            "--receiver",
                                            "--verbose"};
  const std::vector<std::string> decodeAndEncode{"--mode",
                                                 "baudot",
                                                 "ascii7",
                                                 "ascii8",
                                                 "dtmf",
                                                 "--speed",
                                                 "--alphabet",
                                                 "russian",
                                                 "swedish",
                                                 "--raw",
                                                 "--nil-as-backspace",
                                                 "--no-nil-as-backspace"};
  const std::vector<std::string> encodeOnly{"--file"};
  const std::vector<std::string> encodeAndDial{"-o, --output"};
  const std::vector<std::string> all{"--nominal", "--rate", "--help", "Exit status"};
  struct Case {
    const char* line;
    std::vector<std::vector<std::string>> present;
    std::vector<std::vector<std::string>> absent;
  };
  const Case cases[] = {
      {"CLI --help", {decodeOnly, decodeAndEncode, encodeOnly, encodeAndDial, all, {"--version"}}, {}},
      {"CLI decode --help", {decodeOnly, decodeAndEncode, all}, {encodeOnly, encodeAndDial}},
      {"CLI encode -h", {decodeAndEncode, encodeOnly, encodeAndDial, all}, {decodeOnly}},
      {"CLI dial --help", {encodeAndDial, all}, {decodeOnly, decodeAndEncode, encodeOnly}},
  };
  for (const Case& c : cases) {
    const Result r = Shell(c.line);
    ASSERT_EQ(r.status, 0) << c.line;
    for (const auto& group : c.present) {
      for (const std::string& word : group)
        EXPECT_NE(r.out.find(word), std::string::npos) << c.line << ": " << word;
    }
    for (const auto& group : c.absent) {
      for (const std::string& word : group)
        EXPECT_EQ(r.out.find(word), std::string::npos) << c.line << ": " << word;
    }
  }
  const Result version = Shell("CLI --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("velmora-cli ", 0), 0u) << version.out;
  EXPECT_GT(version.out.size(), std::string("velmora-cli \n").size());
}

}  // namespace
