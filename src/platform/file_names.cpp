/*
 * Splits '/'-separated names into folder, name and extension by searching for the last '/' and the
 * last '.', and checks with stat what kind of entry a path is.
 */
#include "platform/file_names.h"

#include <sys/stat.h>

namespace kelvra {

namespace {
// Index just past the last '/', or 0 when there is none; everything before it is the folder.
size_t NameStart(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}
// A dot counts only inside the name part, so "a.d/file" has no extension and ChangeFileExt appends
// to it.
size_t ExtStart(std::string_view name) {
  const size_t dot = name.rfind('.');
  return (dot == std::string_view::npos || dot < NameStart(name)) ? name.size() : dot;
}
}  // namespace

std::string ExtractFilePath(std::string_view name) { return std::string(name.substr(0, NameStart(name))); }
std::string ExtractFileName(std::string_view name) { return std::string(name.substr(NameStart(name))); }
std::string ExtractFileExt(std::string_view name) { return std::string(name.substr(ExtStart(name))); }

std::string ChangeFileExt(std::string_view name, std::string_view ext) {
  return std::string(name.substr(0, ExtStart(name))) + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view folder) {
  std::string r(folder);
  if (!r.empty() && r.back() != '/') r += '/';
  return r;
}

// stat follows symbolic links, so a link to a regular file counts; any stat failure gives false.
bool FileExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace kelvra
