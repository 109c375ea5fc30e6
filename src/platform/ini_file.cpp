/*
 * Parses an INI file into sections of lines once, when the object is made, and keeps each line's
 * own text so that comments, blank lines and unknown entries are written back unchanged. Reads go
 * through Find, which scans the header sections in file order and returns the first matching key.
 * A write edits the in-memory sections, and then Save writes every line with an LF end into a
 * temporary file and renames it over the target. When Save fails, WriteString puts back the copy
 * it took before the edit, so memory and disk agree. Lines before the first header sit in an
 * unnamed section that lookups skip.
 */
#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "platform/text.h"

namespace kelvra {

namespace {

// Strips every byte at or below space, control characters included, from both ends. The unsigned
// cast stops bytes from 0x80 up, which are negative as signed char, from counting as blanks.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Reads at most kMaxFileSize bytes. A missing or unreadable file gives an empty string, which the
// constructor treats as an empty file. gcount trims the buffer to what was really read, so a
// 300-byte file gives 300 bytes.
std::string ReadCapped(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return {};
  std::string bytes(TIniFile::kMaxFileSize, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Loops because write(2) may take fewer bytes than asked. An interrupted call is retried; any
// other error gives false.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// This first section has no header and collects the lines before any header, so sections_ is never
// empty and sections_.back() below is always valid.
TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  sections_.push_back(Section{});
  const std::string bytes = ReadCapped(fileName_);
  size_t pos = 0;
  while (pos < bytes.size()) {
    // Splits at LF, and a last line without LF still counts. The trailing CR is dropped below, so
    // CR LF files parse the same way.
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string text = bytes.substr(pos, end - pos);
    pos = end + 1;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const std::string_view trimmed = TrimView(text);
    // A header needs '[' first and a ']' somewhere. Text after the ']' is ignored, so "[Main] ;
    // note" names the section Main.
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.find(']') != std::string_view::npos) {
      Section s;
      s.name = std::string(TrimView(trimmed.substr(1, trimmed.find(']') - 1)));
      s.hasHeader = true;
      // The header is stored as the section's first line with an empty key. It is written back as
      // it stood, and the insertion in WriteString relies on it being first.
      s.lines.push_back(Line{std::move(text), {}, {}});
      sections_.push_back(std::move(s));
      continue;
    }
    Line line{text, {}, {}};
    const size_t eq = trimmed.find('=');
    // Lines that start with ';' or '#' are comments even when they hold '='. A line without '='
    // keeps an empty key and is only carried along.
    if (eq != std::string_view::npos && trimmed.front() != ';' && trimmed.front() != '#') {
      line.key = std::string(TrimView(trimmed.substr(0, eq)));
      line.value = std::string(TrimView(trimmed.substr(eq + 1)));
    }
    sections_.back().lines.push_back(std::move(line));
  }
}

// Sections that share a name are all searched in file order, and the first matching key wins. The
// unnamed leading section is never searched.
const TIniFile::Line* TIniFile::Find(std::string_view section, std::string_view key) const {
  for (const Section& s : sections_) {
    if (!s.hasHeader || !SameText(s.name, section)) continue;
    for (const Line& l : s.lines)
      if (!l.key.empty() && SameText(l.key, key)) return &l;
  }
  return nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Find(section, key) != nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const Line* l = Find(section, key);
  return l ? l->value : std::string(def);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  const Line* l = Find(section, key);
  return l ? StrToIntDef(l->value, def) : def;
}

// Goes through ReadInteger with def as 1 or 0, so text such as "true" gives def, and any non-zero
// number such as "2" or "-1" gives true.
bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  return WriteString(section, key, IntToStr(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // A line end inside a key or value would make a second line of it.
  auto single = [](std::string_view s) {
    std::string r(TrimView(s));
    for (char& c : r)
      if (c == '\n' || c == '\r') c = ' ';
    return r;
  };
  // Key and value are trimmed and their line ends become spaces. A key that trims to nothing is
  // refused before anything changes.
  const std::string k = single(key);
  const std::string v = single(value);
  if (k.empty()) return false;

  // A full copy of the sections, put back when Save fails, so memory never holds a value the file
  // lacks.
  const auto saved = sections_;
  Section* target = nullptr;
  // The first header section with that name receives the entry, which is also the first one Find
  // searches.
  for (Section& s : sections_)
    if (s.hasHeader && SameText(s.name, section)) {
      target = &s;
      break;
    }
  if (!target) {
    // A missing section is added at the end. A blank line goes before its header only when the
    // file's last line has text, so an empty file starts directly with the header.
    if (!sections_.back().lines.empty() && !TrimView(sections_.back().lines.back().text).empty())
      sections_.back().lines.push_back(Line{});
    Section s;
    s.name = single(section);
    s.hasHeader = true;
    s.lines.push_back(Line{"[" + s.name + "]", {}, {}});
    sections_.push_back(std::move(s));
    target = &sections_.back();
  }
  Line* existing = nullptr;
  for (Line& l : target->lines)
    if (!l.key.empty() && SameText(l.key, k)) {
      existing = &l;
      break;
    }
  // An existing entry is rewritten as key=value, using the key's spelling from the file; spaces
  // around '=' and any text after the value are not kept.
  if (existing) {
    existing->text = existing->key + "=" + v;
    existing->value = v;
  } else {
    // After the section's last entry, before the blank lines that separate it from the next.
    auto at = target->lines.end();
    while (at != target->lines.begin() + 1 && TrimView(std::prev(at)->text).empty()) --at;
    // The backward search stops just after the header line, so the entry never lands before it.
    // For example, with the lines "[A]", "x=1", "", "" the new entry becomes the third line.
    target->lines.insert(at, Line{k + "=" + v, k, v});
  }
  if (Save()) return true;
  sections_ = saved;
  return false;
}

// Every line gets an LF end, so a file with CR LF ends is written back with LF ends.
bool TIniFile::Save() const {
  std::string bytes;
  for (const Section& s : sections_)
    for (const Line& l : s.lines) {
      bytes += l.text;
      bytes += '\n';
    }
  // A file the user made read-only stays untouched, even though the folder would let us replace it.
  if (::access(fileName_.c_str(), F_OK) == 0 && ::access(fileName_.c_str(), W_OK) != 0) return false;
  // Written beside the target and renamed over it, so a failed write never leaves half a file.
  std::string temp = fileName_ + ".XXXXXX";
  // mkstemp replaces XXXXXX with a unique name and creates the file with owner-only permissions.
  // fchmod then sets the old file's mode bits, or 0644 for a new file.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  struct stat old {};
  ::fchmod(fd, ::stat(fileName_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  const bool written = WriteAll(fd, bytes);
  // close is checked as well as the writes. A failed write, close or rename unlinks the temporary
  // file and leaves the original as it was.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(temp.c_str(), fileName_.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace kelvra
