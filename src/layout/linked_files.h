#pragma once
// Files that documents name instead of embedding them (linked pictures and the like): where the
// host looks for them and how it hands one to the object that shows it.
//
// Documents written on Windows name such files with backslashes; here they become '/'. Only
// regular files are offered to an object (never a device, a pipe or a folder: reading those can
// block or never end), and a file larger than wpMaxLinkedFileSize is left alone, so a document
// cannot make the converter read without bound.
#include <cstdint>
#include <string>

namespace kelvra {

struct TTextObj;

// 256 MiB: far above any picture a document links to, far below what would exhaust memory.
constexpr std::uintmax_t wpMaxLinkedFileSize = std::uintmax_t{256} * 1024 * 1024;

// The name with every backslash turned into '/'.
std::string LinkedFileName(const std::string& name);

// True for an existing regular file (symbolic links followed) of at most wpMaxLinkedFileSize bytes.
bool IsLoadableLinkedFile(const std::string& path);

// The linked file a document names: as named, then below htmlFilePath (only when it is set),
// then below the folder of the loaded document; the first loadable one, or empty.
std::string FindLinkedFile(const std::string& name, const std::string& htmlFilePath,
                           const std::string& documentFolder);

// What the host needs of an object whose data lives in a linked file. The object classes that
// show linked files implement it beside their TWPObject base.
class TWPLinkedObject {
 public:
  virtual ~TWPLinkedObject() = default;
  // The name of the linked file (empty: the object links to nothing).
  virtual std::string StreamName() const = 0;
  virtual bool Loaded() const = 0;
  virtual void SetLoaded(bool value) = 0;
  // Reads the file into the object; raises on failure.
  virtual void LoadFromFile(const std::string& fileName) = 0;
  virtual int32_t WidthTW() const = 0;  // twips; 0 = not given
  virtual int32_t HeightTW() const = 0;
  virtual void SetWidthTW(int32_t value) = 0;
  virtual void SetHeightTW(int32_t value) = 0;
  virtual int32_t GetNaturalWidth() = 0;  // twips
  virtual int32_t GetNaturalHeight() = 0;
  // The entry of the engine's object list that holds the object, or nullptr.
  virtual TTextObj* LinkedTextObject() const = 0;
};

class TWPObject;

// The linked-object view of an embedded object, bound to one object at a time.
class TWPObjectLink final : public TWPLinkedObject {
 public:
  void Bind(TWPObject* obj) { obj_ = obj; }
  std::string StreamName() const override;
  bool Loaded() const override;
  void SetLoaded(bool value) override;
  void LoadFromFile(const std::string& fileName) override;
  int32_t WidthTW() const override;
  int32_t HeightTW() const override;
  void SetWidthTW(int32_t value) override;
  void SetHeightTW(int32_t value) override;
  int32_t GetNaturalWidth() override;
  int32_t GetNaturalHeight() override;
  TTextObj* LinkedTextObject() const override;

 private:
  TWPObject* obj_ = nullptr;
};

// Loads an object's linked file: the object counts as loaded from here on; the file found by
// FindLinkedFile is read into it, a failure ignored. After a read a width or height of 0 takes
// the object's natural size, or the one that keeps its aspect ratio beside a given other side;
// its text object takes the object's size. True when a file was read.
bool LoadLinkedObject(TWPLinkedObject& obj, const std::string& htmlFilePath, const std::string& documentFolder);

}  // namespace kelvra
