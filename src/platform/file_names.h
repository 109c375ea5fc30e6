#pragma once
// File-name parts on POSIX paths ('/' is the only separator).
#include <string>
#include <string_view>

namespace kelvra {

std::string ExtractFilePath(std::string_view name);  // folder with its trailing '/', or ""
std::string ExtractFileName(std::string_view name);  // after the last '/'
std::string ExtractFileExt(std::string_view name);   // from the last '.' of the name part, or ""
std::string ChangeFileExt(std::string_view name, std::string_view ext);
// Appends '/' to a non-empty folder that does not end in one.
std::string IncludeTrailingPathDelimiter(std::string_view folder);
bool FileExists(const std::string& name);       // a regular file
bool DirectoryExists(const std::string& name);  // a folder

}  // namespace kelvra
