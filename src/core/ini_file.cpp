/*
 * Keeps an INI file as a list of sections, each holding its lines' original text and line ends, so
 * that Bytes writes every unchanged line back exactly as read. Parse, called by Load and by the
 * byte constructor, rebuilds all state: the byte-order-mark flag, the newline for added lines, the
 * sections, and sectionIndex_, which maps each lower-cased section name to every occurrence in
 * file order. Reads go through Locate, which finds a key's first line, and then re-parse that
 * line's text for the value. Writes either replace the text after '=' in place or insert a new
 * line at the section's insertAt, appending the section if needed. Save then writes Bytes through
 * a temporary file and a rename.
 */
#include "core/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <unordered_set>

#include "core/charset.h"

namespace velmora {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}
// Wider than IsBlank by CR and LF. The number parsers skip these, while Trim never meets them
// because stored lines carry no line end.
bool IsSpace(char c) {  // what "%d" and "%lf" skip
  return IsBlank(c) || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Only a matching pair is removed: a lone double quote stays, and a pair of double quotes with
// nothing between becomes empty.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The range of the second byte excludes overlong forms, surrogates and code points above U+10FFFF.
    size_t extra = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      // For E0 9F 80 the second byte is below the raised low bound 0xA0; for ED A0 80 it is above
      // the lowered high bound 0x9F. Both fail.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Fewer than extra + 1 bytes left means the sequence runs past the end, as for a final C3
    // (extra 1) with only itself left.
    if (text.size() - i <= extra) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return false;
    for (size_t k = 2; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

// The name of a section header line, or nullopt for any other line. Text after the ']' is ignored.
std::optional<std::string_view> SectionHeader(std::string_view text) {
  const std::string_view line = Trim(text);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Example: "  [ Main ] x" gives "Main", and "[]" gives an empty name but is still a header.
  // "[abc" with no ']' is no header, and ParseKeyLine skips it too because of its leading '['.
  return Trim(line.substr(1, close - 1));
}

// The views point into the parsed line's text, so that text must outlive them.
struct KeyLine {
  std::string_view key;    // trimmed
  std::string_view value;  // trimmed, quotes still on
  size_t valueStart;       // offset of the value in the line (after '=' and the blanks that follow it)
};

std::optional<KeyLine> ParseKeyLine(std::string_view text) {
  const std::string_view line = Trim(text);
  if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[') return std::nullopt;
  // '=' is searched in the untrimmed text so that valueStart is an offset at which WriteString can
  // cut the stored line. The first '=' splits, so a key can never hold one. In "  Rate = 48000 "
  // the '=' is at 7, valueStart becomes 9, and the value is "48000".
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = Trim(text.substr(0, equals));
  if (key.empty()) return std::nullopt;
  size_t valueStart = equals + 1;
  while (valueStart < text.size() && IsBlank(text[valueStart])) ++valueStart;
  return KeyLine{key, Trim(text.substr(valueStart)), valueStart};
}

bool FitsOnOneLine(std::string_view text) {
  // The three-character view includes the NUL byte, which a plain literal would end before.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos && IsValidUtf8(text);
}

// Each rule mirrors the reader: a name with blanks at its ends would come back trimmed, and
// SectionHeader cuts at the first ']'.
bool IsWritableSectionName(std::string_view name) {
  return !name.empty() && name == Trim(name) && name.find(']') == std::string_view::npos &&
         FitsOnOneLine(name);
}

// A key holding '=' would split at it on reading, and one starting with ';', '#' or '[' would turn
// the line into a comment or a header.
bool IsWritableKeyName(std::string_view key) {
  return !key.empty() && key == Trim(key) && key.find('=') == std::string_view::npos && key.front() != ';' &&
         key.front() != '#' && key.front() != '[' && FitsOnOneLine(key);
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped; an interrupted
// call is retried.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Writes a temporary file beside the target and renames it over the target, so that readers see either the
// old file or the new one whole. A symbolic link is followed so that the link itself stays in place.
bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
  std::string target = path;
  struct stat status {};
  // realpath resolves the whole chain of links. When it fails, the link's own path stays the
  // target and the rename replaces the link.
  if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  const bool exists = ::stat(target.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) return false;  // a folder or a device is never replaced

  const std::filesystem::path targetPath(target);
  // A bare file name has no parent path, so the temporary file goes in the current folder. Staying
  // in the target's folder keeps the rename within one file system.
  const std::string folder = targetPath.has_parent_path() ? targetPath.parent_path().string() : ".";
  const std::string stem =
      folder + "/." + targetPath.filename().string() + ".tmp" + std::to_string(::getpid());
  std::random_device random;
  std::string temp;
  int fd = -1;
  // O_EXCL fails on any existing name, so no existing file is ever opened. Only that failure leads
  // to another random suffix, for at most 100 tries; any other open error ends the save.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = stem + "." + std::to_string(random());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // The old file's permissions carry over; a new file gets 0666 less the umask, as any new file.
  if (exists) (void)::fchmod(fd, status.st_mode & 07777);
  // The data is flushed to disk before the rename makes it the file.
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // close runs whatever the write gave, and its own failure counts too, since write errors can
  // surface only there.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  // On any failure the temporary file is removed and the target is left as it was.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

std::string UnableToWriteMessage(std::string_view fileName) {
  return "Unable to write to " + std::string(fileName);
}

std::optional<int> ParseProfileInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t digits = i;
  // Accumulates up to one past INT_MAX, enough to saturate at either end.
  constexpr int64_t kLimit = int64_t{INT_MAX} + 1;
  int64_t magnitude = 0;
  // Example: " -2147483649x" stops at 'x' with the magnitude held at 2147483648, giving INT_MIN.
  // "99999999999" clamps to INT_MAX, and a lone '-' has no digit and gives nullopt. magnitude * 10
  // stays far inside int64_t because magnitude never exceeds kLimit.
  for (; i < text.size() && IsDigit(text[i]); ++i)
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit);
  if (i == digits) return std::nullopt;
  return static_cast<int>(std::clamp<int64_t>(negative ? -magnitude : magnitude, INT_MIN, INT_MAX));
}

std::optional<double> ParseProfileDouble(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '+') start = i + 1;  // from_chars takes a minus sign only
    ++i;
  }
  // digits counts both sides of the point, so ".5" and "5." are numbers but "." alone is not.
  size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  }
  if (digits == 0) return std::nullopt;
  // An exponent is taken only with at least one digit. In "1e" or "1e+x" the scan stops before the
  // 'e', and "1" is parsed.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  double value = 0.0;
  // from_chars reads exactly the scanned slice, so trailing text never matters ("3,5" gives 3). A
  // value past the double range gives result_out_of_range and so nullopt.
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + i, value);
  if (error != std::errc() || end != text.data() + i || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string FormatProfileDouble(double value) {
  char text[400];  // the longest fixed-notation double (a subnormal) takes about 330 characters
  // Fixed notation without a precision gives the shortest digits that read back to the same value;
  // 0.1 gives "0.1".
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

IniFile::FileState IniFile::Load(const std::string& path) {
  // Cleared first so that every failing return leaves an empty profile.
  Parse({});
  // O_NONBLOCK keeps open from waiting on a FIFO, which S_ISREG then rejects. Only a missing file
  // is kMissing; any other open error, such as a denied permission, is kUnreadable.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? FileState::kMissing : FileState::kUnreadable;
  struct stat status {};
  std::string bytes;
  bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            static_cast<uint64_t>(status.st_size) <= kMaxFileBytes;
  char buffer[65536];
  while (ok) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A read error ends the loop as a failure, end of file as success.
      ok = got == 0;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(got));
    ok = bytes.size() <= kMaxFileBytes;  // the file may have grown since fstat
  }
  ::close(fd);
  if (!ok) return FileState::kUnreadable;
  Parse(bytes);
  return FileState::kRead;
}

void IniFile::Parse(std::string_view bytes) {
  // The mark is stripped before parsing and remembered, so that Bytes writes it back.
  hasBom_ = bytes.starts_with(kBom);
  if (hasBom_) bytes.remove_prefix(kBom.size());
  newline_ = "\n";
  // Section 0 never enters sectionIndex_, so key lines in it are kept for writing but never found.
  sections_.assign(1, Section{});  // the lines before the first header
  sectionIndex_.clear();
  bool newlineSeen = false;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t stop = at;
    while (stop < bytes.size() && bytes[stop] != '\n' && bytes[stop] != '\r') ++stop;
    size_t next = stop;
    // CR LF counts as one end and a lone CR as its own. "a\r\r\nb" gives "a" ending "\r", ""
    // ending "\r\n", and "b" ending "".
    if (next < bytes.size()) next += bytes.substr(stop, 2) == "\r\n" ? 2 : 1;
    const std::string_view raw = bytes.substr(at, stop - at);
    std::string end(bytes.substr(stop, next - stop));
    // Only the first line end is kept for added lines, so a CR LF file gets CR LF lines.
    if (!newlineSeen && !end.empty()) {
      newline_ = end;
      newlineSeen = true;
    }
    // Each line is checked alone, so an invalid line is converted while the valid lines beside it
    // stay as they are.
    AddLine(IsValidUtf8(raw) ? std::string(raw) : CodePageToUtf8(raw, CodePage::Windows1251), std::move(end));
    at = next;
  }
}

void IniFile::AddLine(std::string text, std::string end) {
  // Every header starts a new Section even when its name repeats. sectionIndex_ collects the
  // occurrences in file order, using sections_.size() before the push as the new index.
  if (const auto header = SectionHeader(text)) {
    Section section;
    section.name = std::string(*header);
    section.insertAt = 1;
    sectionIndex_[Lower(section.name)].push_back(sections_.size());
    section.lines.push_back(Line{std::move(text), std::move(end)});
    sections_.push_back(std::move(section));
    return;
  }
  Section& section = sections_.back();
  if (const auto keyLine = ParseKeyLine(text)) {
    // try_emplace keeps the first line of a duplicate key, which is how the first one wins.
    section.keys.try_emplace(Lower(keyLine->key), section.lines.size());
    // insertAt follows the last key line, so comments or blank lines after it stay after keys
    // added later.
    section.insertAt = section.lines.size() + 1;
  }
  section.lines.push_back(Line{std::move(text), std::move(end)});
}

std::optional<IniFile::Location> IniFile::Locate(std::string_view section, std::string_view key) const {
  const auto found = sectionIndex_.find(Lower(section));
  if (found == sectionIndex_.end()) return std::nullopt;
  const std::string lowerKey = Lower(key);
  // Occurrences are tried in file order, so a key in an earlier copy of the section wins.
  for (const size_t index : found->second) {
    const auto line = sections_[index].keys.find(lowerKey);
    if (line != sections_[index].keys.end()) return Location{index, line->second};
  }
  return std::nullopt;
}

std::optional<std::string_view> IniFile::Value(std::string_view section, std::string_view key) const {
  const auto location = Locate(section, key);
  if (!location) return std::nullopt;
  // Locate returns only lines stored as key lines, and a write keeps the text before valueStart,
  // so ParseKeyLine finds a key here.
  return Unquote(ParseKeyLine(sections_[location->section].lines[location->line].text)->value);
}

bool IniFile::KeyExists(std::string_view section, std::string_view key) const {
  return Locate(section, key).has_value();
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  return std::string(Value(section, key).value_or(defaultValue));
}

int IniFile::ReadInt(std::string_view section, std::string_view key, int defaultValue) const {
  const auto value = Value(section, key);
  // Quotes are removed before parsing, so a value written as "42" in double quotes reads as 42; an
  // empty or non-numeric value gives the default.
  return value ? ParseProfileInt(*value).value_or(defaultValue) : defaultValue;
}

double IniFile::ReadDouble(std::string_view section, std::string_view key, double defaultValue) const {
  const auto value = Value(section, key);
  return value ? ParseProfileDouble(*value).value_or(defaultValue) : defaultValue;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  const auto found = sectionIndex_.find(Lower(section));
  if (found == sectionIndex_.end()) return entries;
  // Keys compare lower-cased across all occurrences of the section, and each is returned as first
  // written.
  std::unordered_set<std::string> seen;
  for (const size_t index : found->second) {
    for (const Line& line : sections_[index].lines) {
      const auto keyLine = ParseKeyLine(line.text);
      if (keyLine && seen.insert(Lower(keyLine->key)).second) {
        entries.emplace_back(std::string(keyLine->key), std::string(Unquote(keyLine->value)));
      }
    }
  }
  return entries;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // A rejected call returns before any state changes.
  if (!IsWritableSectionName(section) || !IsWritableKeyName(key) || !FitsOnOneLine(value)) return false;
  if (const auto location = Locate(section, key)) {
    Line& line = sections_[location->section].lines[location->line];
    const KeyLine keyLine = *ParseKeyLine(line.text);
    // Only the text from valueStart on is replaced, keeping the key, the blanks around '=' and the
    // line end: "  Rate = 48000 " becomes "  Rate = 11025". An equal value leaves the line as it
    // is, trailing blanks included.
    if (keyLine.value != value) line.text = line.text.substr(0, keyLine.valueStart) + std::string(value);
    return true;
  }
  Section& target = SectionForNewKey(section);
  // insertAt is at least 1 here, since every section SectionForNewKey returns begins with its
  // header.
  Line& before = target.lines[target.insertAt - 1];
  if (before.end.empty()) before.end = newline_;  // it was the last line of the file
  const auto at = target.lines.begin() + static_cast<std::ptrdiff_t>(target.insertAt);
  // No indexed key line lies at or after insertAt, so inserting here shifts none of the indices
  // stored in keys; only unindexed lines move.
  target.lines.insert(at, Line{std::string(key) + "=" + std::string(value), newline_});
  target.keys.emplace(Lower(key), target.insertAt);
  ++target.insertAt;
  return true;
}

IniFile::Section& IniFile::SectionForNewKey(std::string_view section) {
  const auto found = sectionIndex_.find(Lower(section));
  // The first occurrence takes new keys.
  if (found != sectionIndex_.end()) return sections_[found->second.front()];
  // A new section at the end of the file, set off by a blank line unless the file is empty or ends with one.
  const auto last = std::find_if(sections_.rbegin(), sections_.rend(),
                                 [](const Section& candidate) { return !candidate.lines.empty(); });
  // last is rend only for an empty file, and then the new header becomes the first line. Example:
  // for "[A]\nx=1" with no final line end, writing y=2 to B ends "x=1" with the newline and adds a
  // blank line and "[B]". WriteString then inserts "y=2", giving "[A]\nx=1\n\n[B]\ny=2\n".
  if (last != sections_.rend()) {
    Line& lastLine = last->lines.back();
    if (lastLine.end.empty()) lastLine.end = newline_;
    // sections_.back() is the section found above, since only the nameless first section can be
    // empty.
    if (!Trim(lastLine.text).empty()) sections_.back().lines.push_back(Line{"", newline_});
  }
  Section added;
  added.name = std::string(section);
  added.lines.push_back(Line{"[" + added.name + "]", newline_});
  added.insertAt = 1;
  sectionIndex_[Lower(section)].push_back(sections_.size());
  sections_.push_back(std::move(added));
  return sections_.back();
}

bool IniFile::WriteText(std::string_view section, std::string_view key, std::string_view text) {
  // Unquote strips only the outer pair, so leading and trailing spaces come back and quotes inside
  // the text survive.
  return WriteString(section, key, "\"" + std::string(text) + "\"");
}

bool IniFile::WriteInt(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteDouble(std::string_view section, std::string_view key, double value) {
  return WriteString(section, key, FormatProfileDouble(value));
}

std::string IniFile::Bytes() const {
  // Concatenating each line's text and end reproduces an unchanged file byte for byte, except for
  // lines Parse converted from Windows-1251, which come out as UTF-8.
  std::string bytes(hasBom_ ? kBom : std::string_view());
  for (const Section& section : sections_) {
    for (const Line& line : section.lines) bytes.append(line.text).append(line.end);
  }
  return bytes;
}

IniWriteResult IniFile::Save(const std::string& path) const {
  // A default IniWriteResult means success with no message.
  if (WriteFileAtomically(path, Bytes())) return {};
  return {false, UnableToWriteMessage(path)};
}

}  // namespace velmora
