// The terminal's text boundary: the receive pane's changes as a stream of UTF-8 text (line breaks, code page,
// received backspaces on a terminal and in a pipe, a reader that has gone), standard input cut into lines
// with a bound on memory, and message boxes as lines of standard error.
#include "cli/terminal_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace velmora::cli {
namespace {

// What a writer puts on a stream, read back from a temporary file.
class CapturedStream {
 public:
  CapturedStream() : file_(std::tmpfile()) {}
  ~CapturedStream() { std::fclose(file_); }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;
  std::FILE* get() { return file_; }
  std::string Text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  std::FILE* file_;
};

TextChange Appended(std::string_view bytes) {
  return {TextChange::Kind::Appended, bytes, 0};
}
TextChange Removed(TextChange::Kind kind, int count) {
  return {kind, {}, count};
}

TEST(ReceivedTextWriter, WritesThePaneAsUtf8LinesAndShowsReceivedBackspaces) {
  for (const bool terminal : {true, false}) {
    CapturedStream out;
    ReceivedTextWriter writer(out.get(), terminal);
    writer.Apply(Appended("CQ\r\n"), CodePage::Windows1252);
    writer.Apply(Appended("\xC4\xD6"), CodePage::Windows1252);  // Ä Ö of the Swedish alphabet
    writer.Apply(Removed(TextChange::Kind::RemovedAtEnd, 1), CodePage::Windows1252);
    writer.Apply(Appended("\xCF\xD0\xC8\xC2\xC5\xD2\r"), CodePage::Windows1251);  // ПРИВЕТ, CR of a CR LF
    writer.Apply(Appended("\n"), CodePage::Windows1251);
    // Trimmed from the pane's top, or the pane cleared: already written, nothing to take back.
    writer.Apply(Removed(TextChange::Kind::RemovedAtStart, 4), CodePage::Windows1252);
    writer.Apply(Removed(TextChange::Kind::Cleared, 0), CodePage::Windows1252);
    const std::string erase = terminal ? "\b \b" : "\b";
    EXPECT_EQ(out.Text(), "CQ\n\xC3\x84\xC3\x96" + erase + "ПРИВЕТ\n") << terminal;
    EXPECT_FALSE(writer.Failed());
  }
}

TEST(ReceivedTextWriter, AReaderThatHasGoneStopsTheWritingWithoutEndingTheProgram) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::FILE* out = ::fdopen(fds[1], "w");
  ::close(fds[0]);  // the reader goes away
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  ReceivedTextWriter writer(out, false);
  writer.Apply(Appended("RYRY"), CodePage::Windows1252);
  EXPECT_TRUE(writer.Failed());
  writer.Apply(Appended("MORE"), CodePage::Windows1252);  // not tried again
  std::signal(SIGPIPE, previous);
  std::fclose(out);
}

TEST(LineSplitter, GivesEachLineWithItsLineFeedAndKeepsTheRestForTheEnd) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  splitter.Feed("CQ CQ\nDE VEL", lines);
  EXPECT_EQ(lines, std::vector<std::string>({"CQ CQ\n"}));
  splitter.Feed("MORA\n\nK", lines);
  EXPECT_EQ(lines, std::vector<std::string>({"CQ CQ\n", "DE VELMORA\n", "\n"}));
  EXPECT_EQ(splitter.TakeRest(), "K");
  EXPECT_EQ(splitter.TakeRest(), "");
}

TEST(LineSplitter, CutsAnOverlongLineIntoBoundedPiecesBetweenUtf8Characters) {
  constexpr size_t kMax = LineSplitter::kMaxLineBytes;
  LineSplitter splitter;
  std::vector<std::string> lines;
  // A two-byte character straddles the limit: the piece ends before it.
  const std::string text = std::string(kMax - 1, 'A') + "Ж" + std::string(kMax, 'B') + "\n";
  for (size_t at = 0; at < text.size(); at += 1000)
    splitter.Feed(std::string_view(text).substr(at, 1000), lines);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(kMax - 1, 'A'));
  EXPECT_EQ(lines[1].size(), kMax);
  EXPECT_EQ(lines[1].substr(0, 2), "Ж");
  EXPECT_EQ(lines[0] + lines[1] + lines[2], text);
  for (const std::string& line : lines) EXPECT_LE(line.size(), kMax);
}

TEST(MessageLine, OneLineWithTheCaptionAndTheTextsBlanksTidied) {
  const struct {
    const char* text;
    const char* caption;
    const char* line;
  } cases[] = {
      {"No sound input device", "Error", "velmora-cli: Error: No sound input device"},
      {"  Attempted to open with an unsupported waveform-audio format\n", "Velmora - Device Open Error",
       "velmora-cli: Velmora - Device Open Error: Attempted to open with an unsupported waveform-audio "
       "format"},
      {"  Sound input device lost:  No device driver is present", "Error",
       "velmora-cli: Error: Sound input device lost: No device driver is present"},
      {"Write to exchange\r\nport failed ", "Error", "velmora-cli: Error: Write to exchange port failed"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageLine(c.text, c.caption), c.line);
}

}  // namespace
}  // namespace velmora::cli
