#pragma once
// Files that documents name instead of embedding them (linked pictures and the like): where the
// host looks for them and how it hands one to the object that shows it.
//
// Documents written on Windows name such files with backslashes; here they become '/'. Only
// regular files are offered to an object (never a device, a pipe or a folder: reading those can
// block or never end), and a file larger than wpMaxLinkedFileSize is left alone, so a document
// cannot make the converter read without bound. Each file is read once per load, however often
// the document names it, through the document's picture budget (TWPRTFTextIo::LinkedFiles); the
// picture decoded from it is charged there once and shared by every link to the file. What a
// picture will hold is known from its header before the file is read whole: a file and picture
// that do not fit in what is left of the budget are left out without being read or decoded,
// counted so that the user is told, and the object keeps the size the header gives.
//
// A link is followed only to a picture (a BMP, JPEG, WMF or EMF file, told by a complete check of
// its header, read from its first bytes only), and the picture is loaded by the picture class its
// kind names, whatever the file's name says: a document must not copy into its PDF a local file
// (a text file, say) that the user converting it never gave it. A linked file of any other
// content counts as missing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_cache.h"
#include "platform/pictures/picture_file_kind.h"
#include "platform/pictures/picture_header.h"

namespace kelvra {

class TStream;
class TWPObject;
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
  // Reads picture data of the given type ("BMP", "JPG", "WMF", "EMF") into the object; raises on
  // failure.
  virtual void LoadPictureData(const std::string& dataType, TStream& data) = 0;
  virtual int32_t WidthTW() const = 0;  // twips; 0 = not given
  virtual int32_t HeightTW() const = 0;
  virtual void SetWidthTW(int32_t value) = 0;
  virtual void SetHeightTW(int32_t value) = 0;
  virtual int32_t GetNaturalWidth() = 0;  // twips
  virtual int32_t GetNaturalHeight() = 0;
  // The entry of the engine's object list that holds the object, or nullptr.
  virtual TTextObj* LinkedTextObject() const = 0;
  // The bytes the object holds from its load (a decoded picture), counted against the budget.
  virtual std::uintmax_t LoadedBytes() { return 0; }
  // Forgets what the load gave the object (its load did not fit in the budget).
  virtual void DropLoadedData() {}
  // Objects whose load is one picture share it with other links to the same file, which then
  // costs the budget once: a key for such objects (empty: the object cannot share, and each of
  // its loads is charged), the picture a load gave it, and the taking of a picture another link
  // decoded, in place of a load.
  virtual std::string SharingKind() const { return {}; }
  virtual TFileCache::TDecoded LoadedPicture() { return {}; }
  virtual void TakePicture(const TFileCache::TDecoded&) {}
  // A picture left out of the budget, never decoded: the object takes the natural size its
  // header gives (twips), as a load takes the picture's.
  virtual void TakeHeaderSize(int32_t /*widthTW*/, int32_t /*heightTW*/) {}
};

// The linked-object view of an embedded object, bound to one object at a time.
class TWPObjectLink final : public TWPLinkedObject {
 public:
  void Bind(TWPObject* obj) { obj_ = obj; }
  std::string StreamName() const override;
  bool Loaded() const override;
  void SetLoaded(bool value) override;
  void LoadPictureData(const std::string& dataType, TStream& data) override;
  int32_t WidthTW() const override;
  int32_t HeightTW() const override;
  void SetWidthTW(int32_t value) override;
  void SetHeightTW(int32_t value) override;
  int32_t GetNaturalWidth() override;
  int32_t GetNaturalHeight() override;
  TTextObj* LinkedTextObject() const override;
  std::uintmax_t LoadedBytes() override;
  void DropLoadedData() override;
  std::string SharingKind() const override;
  TFileCache::TDecoded LoadedPicture() override;
  void TakePicture(const TFileCache::TDecoded& decoded) override;
  void TakeHeaderSize(int32_t widthTW, int32_t heightTW) override;

 private:
  // After a load or a shared picture: an object with no size of its own takes the picture's.
  void TakeNaturalSize();

  TWPObject* obj_ = nullptr;
};

// The header of the picture in the file at path, from its first kPictureHeadSize bytes only,
// nothing decoded: its natural size in twips (WidthTW, HeightTW) and the memory it will hold.
// Nothing for a file that holds no picture or whose header those bytes do not give.
std::optional<TPictureHeader> PictureHeaderSize(const std::string& path);

// Loads an object's linked file: the object counts as loaded from here on; the file found by
// FindLinkedFile, when it holds a picture whose header can be read, is taken from files (read
// there on its first use) into it, a failure ignored; an object that can share takes the picture
// an earlier link decoded from the file instead. What the object then holds is charged to files;
// a picture past the budget, told by its header before the file is read, leaves the object empty
// and is counted as left out, and the object takes the natural size the header gives.
// After a load or a leaving out a width or height of 0 takes the object's natural size, or the
// one that keeps its aspect ratio beside a given other side; its text object takes the object's
// size. True when a file was loaded.
bool LoadLinkedObject(TWPLinkedObject& obj, const std::string& htmlFilePath, const std::string& documentFolder,
                      TFileCache& files);

// The same for an object of the document, which is first replaced (in obj) by an object of the
// picture class the file's kind names when it is of another class (the class a reader chose by
// the file's extension); link is bound to the object loaded.
bool LoadLinkedObject(std::shared_ptr<TWPObject>& obj, TWPObjectLink& link, const std::string& htmlFilePath,
                      const std::string& documentFolder, TFileCache& files);

}  // namespace kelvra
