// The object registry: creation by class name with its failed-name list, and the extension list.
#include "model/object_registry.h"

#include <filesystem>
#include <unordered_set>
#include <vector>

#include "model/field_objects.h"
#include "model/wp_object.h"
#include "platform/file_names.h"
#include "platform/text.h"

namespace kelvra {

namespace {

// Process-wide, as the unit keeps them: names whose creation failed once (upper-cased, as they
// are compared without regard to case; a set, since a document may name thousands), and the
// ".EXT=ClassName" pairs in registration order.
struct TObjectLists {
  std::unordered_set<std::string> FailedNames;
  std::vector<std::string> Extensions;
};
// A function-local static, built on first use, so every caller in the process shares one pair of
// lists.
TObjectLists& Lists() {
  static TObjectLists lists;
  return lists;
}

// "jpg" becomes ".jpg" and ".jpg" is kept as it is, so both spellings register and look up alike.
std::string Dotted(const std::string& extension) {
  return (!extension.empty() && extension[0] == '.') ? extension : "." + extension;
}

}  // namespace

std::shared_ptr<TWPObject> CreateObjectByClassName(const std::string& className) {
  std::unordered_set<std::string>& failed = Lists().FailedNames;
  const std::string key = UpperCase(className);
  // Upper-casing the key makes "MyObj" and "MYOBJ" share one failure entry, so neither is tried
  // again.
  if (failed.contains(key)) return nullptr;
  try {
    std::unique_ptr<TWPObject> obj = ObjectClassRegistry().Create(className);
    return std::shared_ptr<TWPObject>(std::move(obj));
  } catch (...) {
    // The name is recorded before the exception is rethrown. A Create that returns null without
    // throwing is not recorded.
    failed.insert(key);
    throw;
  }
}

void RegisterObjectExtension(const std::string& className, const std::string& extension) {
  // Duplicates are appended, not replaced. The lookup scans from the end, so the newest pair for
  // an extension wins.
  Lists().Extensions.push_back(Dotted(extension) + "=" + className);
}

std::string GetObjectClassForExtension(const std::string& extension) {
  const std::string ext = Dotted(extension);
  const std::vector<std::string>& list = Lists().Extensions;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const size_t eq = it->find('=');
    if (eq != std::string::npos && SameText(std::string_view(*it).substr(0, eq), ext))
      return it->substr(eq + 1, 200);
  }
  return {};
}

std::shared_ptr<TWPObject> CreateObjectForFile(const std::string& fileName, bool linkOnly) {
  const std::string className = GetObjectClassForExtension(ExtractFileExt(fileName));
  if (className.empty()) return nullptr;
  std::shared_ptr<TWPObject> obj = CreateObjectByClassName(className);
  if (!obj) return nullptr;
  // Starts at size 0 with SizeSet false. Only a non-linked file that exists as a regular file is
  // loaded and given its natural size; otherwise the size stays 0.
  obj->Color = clWindow;
  obj->SetWidthTW(0);
  obj->SetHeightTW(0);
  obj->SizeSet = false;
  if (linkOnly) {
    obj->StreamName = fileName;
  } else {
    std::error_code ec;
    if (std::filesystem::is_regular_file(fileName, ec)) {
      obj->LoadFromFile(fileName);
      if (obj->WidthTW() == 0) obj->SetWidthTW(obj->GetNaturalWidth());
      if (obj->HeightTW() == 0) obj->SetHeightTW(obj->GetNaturalHeight());
    }
  }
  return obj;
}

std::shared_ptr<TWPObject> CreateObjectForExtension(const std::string& extension) {
  const std::string className = GetObjectClassForExtension(extension);
  if (className.empty()) return nullptr;
  std::shared_ptr<TWPObject> obj = CreateObjectByClassName(className);
  if (!obj) return nullptr;
  obj->SetWidthTW(obj->GetNaturalWidth());
  obj->SetHeightTW(obj->GetNaturalHeight());
  return obj;
}

std::string StripPathPrefix(const std::string& prefix, const std::string& path) {
  // With prefix "C:\Docs\" the path "c:\docs\a.png" becomes "a.png". The rest is cut to 500
  // characters, and a path that does not match is returned whole.
  if (!prefix.empty() && path.size() >= prefix.size() && UpperCase(path.substr(0, prefix.size())) == UpperCase(prefix))
    return path.substr(prefix.size(), 500);
  return path;
}

void StartObjectUnit() {
  // A function-local flag, so repeated start-up calls register nothing twice.
  static bool started = false;
  if (started) return;
  started = true;
  FieldTextHook() = DefaultFieldText;
  RegisterObjectClass<TWPObject>("TWPObject");
  RegisterObjectClass<TWPObjectField>("TWPObjectField");
  RegisterObjectClass<TWPTagField>("TWPTagField");
  RegisterObjectClass<TWPOHorzLine>("TWPOHorzLine");
}

void ResetObjectRegistryLists() {
  Lists().FailedNames.clear();
  Lists().Extensions.clear();
}

}  // namespace kelvra
