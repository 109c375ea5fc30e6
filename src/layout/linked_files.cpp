#include "layout/linked_files.h"

#include <sys/stat.h>

#include <algorithm>

#include "model/text_objects.h"

namespace kelvra {

std::string LinkedFileName(const std::string& name) {
  std::string result = name;
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

bool IsLoadableLinkedFile(const std::string& path) {
  if (path.empty()) return false;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) <= wpMaxLinkedFileSize;
}

namespace {

std::string InFolder(const std::string& folder, const std::string& name) {
  std::string path = LinkedFileName(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  return path + name;
}

}  // namespace

std::string FindLinkedFile(const std::string& name, const std::string& htmlFilePath,
                           const std::string& documentFolder) {
  const std::string file = LinkedFileName(name);
  if (file.empty()) return {};
  if (IsLoadableLinkedFile(file)) return file;
  if (!htmlFilePath.empty()) {
    const std::string path = InFolder(htmlFilePath, file);
    if (IsLoadableLinkedFile(path)) return path;
  }
  if (!documentFolder.empty()) {
    const std::string path = InFolder(documentFolder, file);
    if (IsLoadableLinkedFile(path)) return path;
  }
  return {};
}

bool LoadLinkedObject(TWPLinkedObject& obj, const std::string& htmlFilePath, const std::string& documentFolder) {
  obj.SetLoaded(true);
  const std::string path = FindLinkedFile(obj.StreamName(), htmlFilePath, documentFolder);
  if (path.empty()) return false;
  try {
    obj.LoadFromFile(path);
  } catch (...) {
    // A linked file that cannot be read leaves the object empty; the document still converts.
    return false;
  }
  if (obj.WidthTW() == 0) obj.SetWidthTW(obj.GetNaturalWidth());
  if (obj.HeightTW() == 0) obj.SetHeightTW(obj.GetNaturalHeight());
  if (TTextObj* entry = obj.LinkedTextObject()) {
    entry->Width = obj.WidthTW();
    entry->Height = obj.HeightTW();
  }
  return true;
}

}  // namespace kelvra
