#pragma once
// A settings file in the INI form: "[Section]" headers and "Key=Value" lines. Sections and keys
// are found without regard to ASCII case; comments, blank lines and entries this program does not
// know are kept when the file is written back.
//
// The file is read when the object is made. Every write updates the file at once (the file is
// created by the first write); a write that cannot reach the disk returns false and leaves the
// file as it was.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // Decimal or hexadecimal ("$1F", "0x1F") text; anything else gives def.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  // An integer other than 0 is true; a missing or unreadable value gives def.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, int32_t value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);  // "1" or "0"

  // The largest file that is read; anything beyond it is ignored.
  static constexpr size_t kMaxFileSize = 1 << 20;

 private:
  struct Line {
    std::string text;  // as it stands in the file, without the line end
    std::string key;   // empty for headers, comments and blank lines
    std::string value;
  };
  struct Section {
    std::string name;  // empty for lines before the first header
    bool hasHeader = false;
    std::vector<Line> lines;
  };

  const Line* Find(std::string_view section, std::string_view key) const;
  bool Save() const;

  std::string fileName_;
  std::vector<Section> sections_;
};

}  // namespace kelvra
