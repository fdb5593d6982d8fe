/*
 * Checks an in-memory profile file that looks up sections and keys, parses their numbers, sets
 * values in place, and loads from and saves to disk. Each test builds an IniFile from a byte
 * string, then compares what the read calls return, or what Bytes() gives back after writes, with
 * the exact text expected. The write tests show that the writer leaves every line it does not
 * touch with its bytes and line ends, and that a refused write leaves the bytes unchanged. The
 * disk tests run in a ScratchFolder. They check that Load tells a missing file from an unreadable
 * one and that Save replaces the target whole, even through a symbolic link.
 */
#include "core/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "core/scratch_folder.h"

namespace velmora {
namespace {

using namespace std::string_literals;

// One file covers the lookup rules. Section and key names match without regard to case, and blanks
// around keys and values are trimmed. Comment lines, lines without a key before '=', and lines
// before any section give no key. The first of two equal keys wins, and a second section of the
// same name adds to the first. A line starting "[" without a closing "]" opens no section, so
// AfterUnclosed stays in RTTY.
TEST(IniFileRead, ProfileRules) {
  const IniFile file(
      "Orphan=before any section\n"
      "[RTTY]\n"
      "; Comment=1\n"
      "# Hash=1\n"
      "  Mode  =  2  \n"
      "Quoted=\"  spaced  \"\n"
      "Inner=\"a\"b\"\n"
      "Lone=\"\n"
      "Empty=\n"
      "no equals sign\n"
      "=no key\n"
      "Dup=first\n"
      "dup=second\n"
      "Eq=a=b\n"
      "[Unclosed\n"
      "AfterUnclosed=still RTTY\n"
      "[ Window ] trailing text\n"
      "Left=5\n"
      "[rtty]\n"
      "Late=from the second RTTY section\n"
      "Dup=third\n");
  const struct {
    const char* section;
    const char* key;
    std::optional<std::string> value;  // nullopt: the key does not exist
  } cases[] = {
      {"rtty", "MODE", "2"},
      {"RTTY", "Quoted", "  spaced  "},
      {"RTTY", "Inner", "a\"b"},  // only the outer pair of quotes goes
      {"RTTY", "Lone", "\""},
      {"RTTY", "Empty", ""},
      {"RTTY", "; Comment", std::nullopt},
      {"RTTY", "# Hash", std::nullopt},
      {"RTTY", "no equals sign", std::nullopt},
      {"RTTY", "", std::nullopt},
      {"RTTY", "Dup", "first"},
      {"RTTY", "Eq", "a=b"},
      {"RTTY", "AfterUnclosed", "still RTTY"},
      {"window", "Left", "5"},
      {"RTTY", "Left", std::nullopt},
      {"RTTY", "Late", "from the second RTTY section"},
      {"RTTY", "Orphan", std::nullopt},
      {"", "Orphan", std::nullopt},
      {"Missing", "Mode", std::nullopt},
  };
  // KeyExists and ReadString must agree: a present key returns its value, and a missing one
  // returns the "<default>" passed in.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(file.KeyExists(c.section, c.key), c.value.has_value());
    EXPECT_EQ(file.ReadString(c.section, c.key, "<default>"), c.value.value_or("<default>"));
  }
  using Entries = std::vector<std::pair<std::string, std::string>>;
  // ReadSection yields name-value pairs in file order. Window holds only Left, because "[rtty]"
  // ends it.
  EXPECT_EQ(file.ReadSection("Window"), (Entries{{"Left", "5"}}));
  EXPECT_EQ(file.ReadSection("RTTY").size(), 9u);  // Mode .. Eq, AfterUnclosed, Late; one Dup
}

// LF, CR LF and a lone CR each end a line, and a last line without an end is still read. Bytes()
// gives the text back unchanged.
TEST(IniFileRead, EveryLineEndAndALastLineWithoutOne) {
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    const std::string text = "[A]" + end + "x=1" + end + end + "y=2";
    const IniFile file(text);
    EXPECT_EQ(file.ReadInt("A", "x", 0), 1);
    EXPECT_EQ(file.ReadInt("A", "y", 0), 2);
    EXPECT_EQ(file.Bytes(), text);
  }
}

// ParseProfileInt skips leading blanks, takes an optional sign and reads digits until the first
// non-digit. "0x10" stops at the x and gives 0, and values out of range come back as INT_MAX or
// INT_MIN. Text with no digit after the sign gives nullopt.
TEST(IniFileRead, IntegersReadAsPercentD) {
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {
      {"12", 12},
      {" \t-7", -7},
      {"+5", 5},
      {"12abc", 12},
      {"3.7", 3},
      {"0x10", 0},
      {"-2147483640", -2147483640},
      {"2147483647", INT_MAX},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseProfileInt(c.text), c.value);
  }
}

// Only a point separates the fraction, so "11025,5" stops at the comma. An exponent with no digits
// is dropped ("7e" gives 7). "inf", "nan" and a value too large for a double (1e400) give nullopt.
TEST(IniFileRead, DoublesReadAsPercentLfWithAPointOnly) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"11025", 11025.0},
      {"47990.5", 47990.5},
      {" -2.25", -2.25},
      {"+.5", 0.5},
      {"5.", 5.0},
      {"1e3", 1000.0},
      {"2.5E-1x", 0.25},
      {"7e", 7.0},
      {"11025,5", 11025.0},  // a decimal comma ends the number
      {"abc", std::nullopt},
      {".", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1e400", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseProfileDouble(c.text), c.value);
  }
}

// ReadInt parses the value with its outer quotes removed ("\"4\"" gives 4). A value that does not
// parse falls back to the default, just as a missing key does.
TEST(IniFileRead, NumbersComeFromTheUnquotedValueOrTheDefault) {
  const IniFile file("[A]\nQuoted=\"4\"\nWord=four\nRate=47990.25\nComma=47990,25\n");
  EXPECT_EQ(file.ReadInt("A", "Quoted", -1), 4);
  EXPECT_EQ(file.ReadInt("A", "Word", -1), -1);
  EXPECT_EQ(file.ReadInt("A", "Missing", -1), -1);
  EXPECT_EQ(file.ReadDouble("A", "Rate", 0.0), 47990.25);
  EXPECT_EQ(file.ReadDouble("A", "Comma", 0.0), 47990.0);
  EXPECT_EQ(file.ReadDouble("A", "Word", 11025.0), 11025.0);
}

// Whole numbers are written without a fraction or exponent, 1e20 included. The loop checks that
// long fractions and the smallest subnormal, 5e-324, read back to the same double.
TEST(IniFileWrite, DoublesAreWrittenAsShortestDecimalTextThatReadsBack) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{11025.0, "11025"}, {47990.5, "47990.5"}, {-0.125, "-0.125"}, {1e20, "100000000000000000000"}};
  for (const auto& c : cases) EXPECT_EQ(FormatProfileDouble(c.value), c.text);
  for (const double value : {0.1, 1.0 / 3.0, 47990.123456789, 11025.000000001, 5e-324}) {
    EXPECT_EQ(ParseProfileDouble(FormatProfileDouble(value)), value) << FormatProfileDouble(value);
  }
}

// A changed value replaces only the value text: "  mode = 2" keeps its leading blanks and " = ".
// Only the first Dup changes. A new key goes after the section's last key line, before "no equals
// sign", using the file's CR LF. Writing the value a line already has leaves that line as it is,
// quotes and trailing blanks included. A value with outer blanks is quoted so that it reads back.
TEST(IniFileWrite, SetsValuesInPlaceAndKeepsEveryOtherLine) {
  IniFile file(
      "; Velmora\r\n"
      "[RTTY]\r\n"
      "Unknown = keep me  \r\n"
      "  mode = 2\r\n"
      "Dup=1\r\n"
      "Dup=2\r\n"
      "no equals sign\r\n"
      "\r\n"
      "[Other]\r\n"
      "x=\"1\"  \r\n");
  EXPECT_TRUE(file.WriteInt("rtty", "Mode", 4));
  EXPECT_TRUE(file.WriteInt("RTTY", "Dup", 3));
  EXPECT_TRUE(file.WriteInt("RTTY", "Speed", 50));
  EXPECT_TRUE(file.WriteText("Other", "x", "1"));  // unchanged: the line stays as it is
  EXPECT_TRUE(file.WriteText("New", "Name", " a b "));
  EXPECT_TRUE(file.WriteDouble("New", "Rate", 11025.0));
  EXPECT_EQ(file.Bytes(),
            "; Velmora\r\n"
            "[RTTY]\r\n"
            "Unknown = keep me  \r\n"
            "  mode = 4\r\n"
            "Dup=3\r\n"
            "Dup=2\r\n"
            "Speed=50\r\n"
            "no equals sign\r\n"
            "\r\n"
            "[Other]\r\n"
            "x=\"1\"  \r\n"
            "\r\n"
            "[New]\r\n"
            "Name=\" a b \"\r\n"
            "Rate=11025\r\n");
  const IniFile reread(file.Bytes());
  EXPECT_EQ(reread.ReadString("New", "Name", ""), " a b ");
  EXPECT_EQ(reread.ReadInt("RTTY", "Dup", 0), 3);
}

// A new key goes after the last key of the first section with a matching name, ahead of trailing
// comments and later sections. A missing final line end is added first. A new section is placed
// after one blank line, unless the file already ends with one. New lines use the file's own line
// end, CR in the last case.
TEST(IniFileWrite, NewKeysAndSections) {
  const struct {
    const char* name;
    const char* before;
    const char* section;
    const char* after;
  } cases[] = {
      {"empty file", "", "A", "[A]\nk=v\n"},
      {"no final line end", "[A]\nx=1", "A", "[A]\nx=1\nk=v\n"},
      {"new section after a file without a final line end", "[A]\nx=1", "B", "[A]\nx=1\n\n[B]\nk=v\n"},
      {"new section after a blank line", "[A]\n\n", "B", "[A]\n\n[B]\nk=v\n"},
      {"header only", "[A]\n", "A", "[A]\nk=v\n"},
      {"after the last key, before trailing comments", "[A]\nx=1\n; about B\n[B]\n", "a",
       "[A]\nx=1\nk=v\n; about B\n[B]\n"},
      {"into the first of two sections of one name", "[A]\nx=1\n[B]\n[a]\ny=2\n", "A",
       "[A]\nx=1\nk=v\n[B]\n[a]\ny=2\n"},
      {"keys before any section belong to none", "k=1\n", "A", "k=1\n\n[A]\nk=v\n"},
      {"CR line ends", "[A]\rx=1\r", "B", "[A]\rx=1\r\r[B]\rk=v\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IniFile file(c.before);
    EXPECT_TRUE(file.WriteString(c.section, "k", "v"));
    EXPECT_EQ(file.Bytes(), c.after);
    EXPECT_EQ(IniFile(file.Bytes()).ReadString(c.section, "k", ""), "v");
  }
}

// WriteString returns false, and the bytes stay as they were, for values holding a line break, a
// NUL or bytes that are not valid UTF-8. The same holds for keys that are empty, contain '=',
// begin with ';' or '[', or have blanks around them, and for sections that are empty or contain
// ']'.
TEST(IniFileWrite, RefusesWhatCannotBeReadBackAndChangesNothing) {
  const struct {
    const char* name;
    std::string section, key, value;
  } cases[] = {
      {"line feed", "A", "k", "a\nb"},
      {"carriage return", "A", "k", "a\rb"},
      {"NUL", "A", "k", "a\0b"s},
      {"overlong UTF-8", "A", "k", "\xC0\xAF"},
      {"Windows-1251 bytes", "A", "k", "\xCF\xD0\xC8"},
      {"empty key", "A", "", "v"},
      {"key with =", "A", "a=b", "v"},
      {"key like a comment", "A", ";k", "v"},
      {"key like a section", "A", "[k", "v"},
      {"key with blanks around", "A", " k", "v"},
      {"empty section", "", "k", "v"},
      {"section with ]", "a]b", "k", "v"},
  };
  const std::string before = "[A]\nk=old\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IniFile file(before);
    EXPECT_FALSE(file.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(file.Bytes(), before);
  }
}

// Each line that is not valid UTF-8 is read as Windows-1251 and converted, while a valid UTF-8
// line is kept as it is. Bytes() then returns the converted text.
TEST(IniFileEncoding, Windows1251LinesAreConvertedLineByLine) {
  // "Macro1" in Windows-1251, then a UTF-8 line and a line of junk bytes that are not UTF-8 either.
  const IniFile file(
      "[Macros]\r\n"
      "Macro1=\"\xCF\xD0\xC8\xC2\xC5\xD2 73\"\r\n"
      "Macro2=\"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\"\r\n"
      "Junk=\xFF\xC0\r\n");
  EXPECT_EQ(file.ReadString("Macros", "Macro1", ""), "\u041F\u0420\u0418\u0412\u0415\u0422 73");
  EXPECT_EQ(file.ReadString("Macros", "Macro2", ""), "\u041F\u0440\u0438\u0432\u0435\u0442");
  EXPECT_EQ(file.ReadString("Macros", "Junk", ""), "\u044F\u0410");
  EXPECT_EQ(file.Bytes(),
            "[Macros]\r\n"
            "Macro1=\"\u041F\u0420\u0418\u0412\u0415\u0422 73\"\r\n"
            "Macro2=\"\u041F\u0440\u0438\u0432\u0435\u0442\"\r\n"
            "Junk=\u044F\u0410\r\n");
}

// Without the UTF-8 byte order mark set aside, "[A]" would not open a section. Bytes() still
// writes the mark back.
TEST(IniFileEncoding, AByteOrderMarkIsKeptOutOfTheFirstLine) {
  const std::string text = "\xEF\xBB\xBF[A]\nk=v\n";
  IniFile file(text);
  EXPECT_EQ(file.ReadString("A", "k", ""), "v");
  EXPECT_EQ(file.Bytes(), text);
}

// Each malformed prefix is followed by a well-formed [Tail] section. That section must still read
// correctly, a write must add exactly one line, and parsing the result again must be stable. The
// fixed seed keeps the junk the same on every run.
TEST(IniFileMalformed, LoadsWhatItCanAndKeepsTheRest) {
  // Random bytes without CR, so that LF stays the file's line end for the lines the writer adds.
  std::mt19937 random(20260101);
  std::string junk(4096, '\0');
  for (char& byte : junk) byte = static_cast<char>(random());
  std::replace(junk.begin(), junk.end(), '\r', 'x');
  const struct {
    const char* name;
    std::string prefix;
    const char* newline = "\n";
  } cases[] = {
      {"binary junk", junk},
      {"NUL bytes", "\0\0=\0\n[\0]\n\0Mode=7\n"s},
      {"ten megabyte line without =", std::string(10 << 20, 'x')},
      {"ten megabyte value", "[RTTY]\nBig=" + std::string(10 << 20, 'v')},
      {"lines without =", "[Other\nMode\n[Other]\nMode 5\n"},
      {"CR-only line ends", "[Window]\rLeft=1\r\r", "\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // newline defaults to "\n"; only the CR-only case uses "\r", so Tail matches the prefix's line
    // ends.
    IniFile file(c.prefix + c.newline + "[Tail]" + c.newline + "Mode=2" + c.newline);
    EXPECT_EQ(file.ReadInt("Tail", "Mode", 0), 2);
    const std::string before = file.Bytes();
    ASSERT_TRUE(file.WriteInt("Tail", "Squelch", 50));
    // Mode=2 is Tail's last line, so Squelch is added at the very end with the same line end.
    EXPECT_EQ(file.Bytes(), before + "Squelch=50" + c.newline);  // nothing else changes
    const IniFile reread(file.Bytes());
    EXPECT_EQ(reread.ReadInt("Tail", "Mode", 0), 2);
    EXPECT_EQ(reread.ReadInt("Tail", "Squelch", 0), 50);
    EXPECT_EQ(IniFile(reread.Bytes()).Bytes(), reread.Bytes());  // reading what was written changes nothing
  }
}

// Load of a missing path reports kMissing and drops the contents loaded before. A directory and a
// FIFO both count as unreadable.
TEST(IniFileDisk, LoadTellsMissingFromUnreadable) {
  ScratchFolder folder;
  IniFile file("[A]\nk=v\n");
  EXPECT_EQ(file.Load(folder.File("missing.ini")), IniFile::FileState::kMissing);
  EXPECT_FALSE(file.KeyExists("A", "k"));
  EXPECT_EQ(file.Load(folder.Path().string()), IniFile::FileState::kUnreadable);
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(file.Load(folder.File("fifo")),
            IniFile::FileState::kUnreadable);  // and does not wait for a writer
  WriteBytes(folder.File("a.ini"), "[A]\r\nk=v\r\n");
  EXPECT_EQ(file.Load(folder.File("a.ini")), IniFile::FileState::kRead);
  EXPECT_EQ(file.ReadString("A", "k", ""), "v");
}

// Saving through a symbolic link writes the link's target, and the link stays a link. The target
// keeps its 0640 mode, and only the file and the link remain in the folder.
TEST(IniFileDisk, SaveReplacesTheFileWholeAndKeepsItsPermissionsAndLinks) {
  ScratchFolder folder;
  const std::string target = folder.File("real.ini");
  const std::string link = folder.File("VELMORA.INI");
  WriteBytes(target, "[A]\nk=1\n");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  std::filesystem::create_symlink("real.ini", link);

  IniFile file;
  ASSERT_EQ(file.Load(link), IniFile::FileState::kRead);
  file.WriteInt("A", "k", 2);
  const IniWriteResult result = file.Save(link);
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), "[A]\nk=2\n");
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.EntryCount(), 2);  // no temporary file left behind
}

// A path whose parent directory is missing and a path that is a directory both fail with "Unable
// to write to " and the path. The directory survives, and nothing else is created.
TEST(IniFileDisk, AFailedSaveSaysWhereAndLeavesNothingBehind) {
  ScratchFolder folder;
  const IniFile file("[A]\nk=v\n");
  std::filesystem::create_directory(folder.File("sub"));
  for (const std::string& path : {folder.File("missing/VELMORA.INI"), folder.File("sub")}) {
    SCOPED_TRACE(path);
    const IniWriteResult result = file.Save(path);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Unable to write to " + path);
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("sub")));
  EXPECT_EQ(folder.EntryCount(), 1);
}

}  // namespace
}  // namespace velmora
