// IniFile: our reader and writer of private-profile (INI) files. The settings file (VELMORA.INI) is read and
// written through it, and the interface-text file (MESSAGES.INI) is read through it. A file is loaded whole,
// read and changed in memory, and saved whole; nothing stays open in between. Not thread-safe; callers use
// one object within one operation.
//
// Reading rules:
// - A line "[name]" opens a section; a line "key=value" holds a value of the section above it. Section and
// key
//   names compare without regard to ASCII case. Spaces and tabs around names and values are removed.
// - A value enclosed in a pair of double quotes is returned without them (only the outer pair).
// - Blank lines, comment lines (first non-blank character ';' or '#'), lines without '=' or with an empty
// key,
//   and keys before the first section are ignored for reading and kept for writing.
// - The first of duplicate keys wins. A section that appears twice is one section: its keys are looked up in
//   file order, so the first occurrence of a key still wins.
// - Lines end with LF, CR LF or a lone CR.
// - Text encoding: the file is UTF-8 (an initial byte-order mark is kept). A line whose bytes are not valid
//   UTF-8 is taken as Windows-1251 (settings files of the old Russian versions) and converted, line by line,
//   so that one damaged line cannot garble the UTF-8 lines around it. Values reach callers as UTF-8.
//
// Writing sets one key's value in place and keeps every other line as it is (unknown keys and sections,
// comments, blank lines, order and line ends). A new key goes after the last key of its section, a new
// section at the end of the file. Save writes the whole file as UTF-8 to a temporary file beside it and
// renames it over the old one, so a failed save leaves the old file intact.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora {

// The outcome of a save; `message` is the text to show the user.
struct IniWriteResult {
  bool ok = true;
  std::string message;
};

// "Unable to write to %s" with the file name.
std::string UnableToWriteMessage(std::string_view fileName);

// "%d": leading white space, an optional sign, decimal digits; stops at the first other character. nullopt
// when there is no digit. A number beyond the 32-bit range saturates to its nearest end.
std::optional<int> ParseProfileInt(std::string_view text);
// "%lf" restricted to decimal text: white space, sign, digits with an optional decimal point (a point only: a
// decimal comma ends the number), an optional exponent. nullopt for no digits, for "inf"/"nan" and
// hexadecimal forms, and for a number beyond the range of a double.
std::optional<double> ParseProfileDouble(std::string_view text);
// The general decimal text of a value: the shortest digits that read back to the same double, never an
// exponent; an integral value has no decimals (11025.0 gives "11025").
std::string FormatProfileDouble(double value);

class IniFile {
 public:
  enum class FileState {
    kRead,       // the file was read
    kMissing,    // there is no file: the profile is empty
    kUnreadable  // the file exists but cannot be read (or is not a regular file, or is over kMaxFileBytes)
  };

  // A settings file is a few kilobytes; the bound keeps a mistaken path (a log, a disk image) from filling
  // memory, while a damaged file with a line of several megabytes is still read.
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;

  IniFile() = default;
  explicit IniFile(std::string_view bytes) { Parse(bytes); }

  // Replaces the profile by the file's contents (an empty profile unless kRead).
  FileState Load(const std::string& path);

  bool KeyExists(std::string_view section, std::string_view key) const;
  // The value, or `defaultValue` when the key is missing.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // ReadString, then ParseProfileInt; a missing key or a value with no number gives `defaultValue`.
  int ReadInt(std::string_view section, std::string_view key, int defaultValue) const;
  // ReadString, then ParseProfileDouble; a missing key or a value with no number gives `defaultValue`.
  double ReadDouble(std::string_view section, std::string_view key, double defaultValue) const;
  // The keys of a section in file order with their values, the first of duplicate keys only.
  std::vector<std::pair<std::string, std::string>> ReadSection(std::string_view section) const;

  // Sets the value text exactly as given (WriteText adds the quotes). Returns false and changes nothing when
  // the value cannot be stored on one line of a UTF-8 file (a line break, a NUL byte, invalid UTF-8) or the
  // section or key name could not be read back as written.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  // A text value, enclosed in double quotes so that leading and trailing spaces survive.
  bool WriteText(std::string_view section, std::string_view key, std::string_view text);
  bool WriteInt(std::string_view section, std::string_view key, int value);
  bool WriteDouble(std::string_view section, std::string_view key, double value);  // FormatProfileDouble

  // The file as Save writes it.
  std::string Bytes() const;
  // Writes Bytes() to `path` atomically (a temporary file in the same folder renamed over it; through a
  // symbolic link to its target; an existing file keeps its permissions). On failure the old file is
  // untouched and the message is UnableToWriteMessage(path).
  IniWriteResult Save(const std::string& path) const;

 private:
  struct Line {
    std::string text;  // UTF-8, without its line end
    std::string end;   // "\r\n", "\n", "\r", or "" for a last line without one
  };
  struct Section {
    std::string name;         // as written in its header; empty for the lines before the first header
    std::vector<Line> lines;  // the header line first, when there is one
    std::unordered_map<std::string, size_t> keys;  // lower-case key -> its first line
    size_t insertAt = 0;  // where a new key goes: after the last key line, or after the header
  };

  struct Location {
    size_t section;  // index in sections_
    size_t line;     // index in its lines
  };

  void Parse(std::string_view bytes);
  void AddLine(std::string text, std::string end);
  std::optional<Location> Locate(std::string_view section, std::string_view key) const;
  // The value of a key with its enclosing quotes removed.
  std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;
  Section& SectionForNewKey(std::string_view section);

  bool hasBom_ = false;
  std::string newline_ = "\n";  // for lines this object adds: the file's own first line end
  std::vector<Section> sections_;
  std::unordered_map<std::string, std::vector<size_t>> sectionIndex_;  // lower-case name -> sections_ indices
};

}  // namespace velmora
