#include "layout/linked_files.h"

#include "model/wp_object.h"

#include <sys/stat.h>

#include <algorithm>

#include "model/object_registry.h"
#include "model/text_objects.h"
#include "platform/file_cache.h"
#include "platform/streams.h"
#include "platform/win_math.h"
#include "readers/picture_objects.h"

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

namespace {

// What the first bytes of a linked file tell: the kind of picture, its header, the file's size.
struct TLinkedPicture {
  TPictureFileKind Kind = TPictureFileKind::None;
  std::optional<TPictureHeader> Header;
  std::uintmax_t FileSize = 0;
};

TLinkedPicture ReadLinkedPicture(const std::string& path) {
  TLinkedPicture picture;
  try {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    const int64_t size = file.Size();
    std::string head(static_cast<size_t>(std::clamp<int64_t>(size, 0, kPictureHeadSize)), '\0');
    head.resize(static_cast<size_t>(std::max<int64_t>(0, file.Read(head.data(), static_cast<int64_t>(head.size())))));
    picture.FileSize = static_cast<std::uintmax_t>(std::max<int64_t>(size, 0));
    picture.Kind = PictureFileKind(head, picture.FileSize);
    picture.Header = PictureHeader(picture.Kind, head, picture.FileSize);
    // A JPEG's frame header may lie behind segments longer than the head: they are skipped.
    if (!picture.Header && picture.Kind == TPictureFileKind::Jpeg) {
      file.SetPosition(0);
      picture.Header = JpegHeader(file, picture.FileSize);
    }
  } catch (...) {
    return {};
  }
  return picture;
}

}  // namespace

std::optional<TPictureHeader> PictureHeaderSize(const std::string& path) { return ReadLinkedPicture(path).Header; }

namespace {

// The object's entry in the engine's list takes the size a loader gave the object. A header's
// or footer's picture laid out before its file was loaded started its layouts from a stand-in
// size: that start goes with it, so the next layout starts from the loaded size.
void TakeLoadedSize(TTextObj* entry, int32_t widthTW, int32_t heightTW) {
  if (!entry) return;
  entry->Width = widthTW;
  entry->Height = heightTW;
  entry->HeaderFooterGiven.reset();
}

enum class TLinkLoad { Loaded, LeftOut, Failed };

// Loads the file at path, a picture of dataType, into obj through the budget (the object
// counts as loaded already). The picture's header tells what it will hold: one that does not fit
// is left out before its file is read or decoded.
TLinkLoad LoadPictureFile(TWPLinkedObject& obj, const std::string& path, const std::string& dataType,
                          const TLinkedPicture& picture, TFileCache& files) {
  const std::string key = obj.SharingKind();
  if (!key.empty()) {
    if (const TFileCache::TDecoded decoded = files.Decoded(path, key); decoded.LeftOut) {
      files.LeaveOut(decoded.LeftOutWhy);
      obj.TakeHeaderSize(decoded.NaturalWidthTW, decoded.NaturalHeightTW);
      return TLinkLoad::LeftOut;
    } else if (decoded.Graphic) {
      obj.TakePicture(decoded);
      return TLinkLoad::Loaded;
    }
  }
  // Past the budget, or data too short for its picture: left out, for this link and every later one.
  const TPictureHeader& header = *picture.Header;
  const auto leaveOut = [&](TLeftOutReason why) {
    files.LeaveOut(why);
    obj.TakeHeaderSize(header.WidthTW, header.HeightTW);
    if (!key.empty()) {
      TFileCache::TDecoded leftOut;
      leftOut.LeftOut = true;
      leftOut.LeftOutWhy = why;
      leftOut.NaturalWidthTW = header.WidthTW;
      leftOut.NaturalHeightTW = header.HeightTW;
      files.KeepDecoded(path, key, std::move(leftOut));
    }
    return TLinkLoad::LeftOut;
  };
  if (header.LeftOutWhy) return leaveOut(*header.LeftOutWhy);
  // The data's bytes are the file's: they count once, as the file read.
  if (!files.Fits(header.BytesBesideData() + (files.HasRead(path) ? 0 : picture.FileSize)))
    return leaveOut(TLeftOutReason::Budget);
  const std::shared_ptr<const std::string> bytes = files.Read(path);
  if (!bytes) return TLinkLoad::Failed;  // unreadable, or changed since its header was read
  try {
    TSharedBytesStream data(bytes);
    obj.LoadPictureData(dataType, data);
  } catch (...) {
    obj.DropLoadedData();
    // A frame past the pixel limit that no reduced decode reached is left out, not lost unsaid;
    // any other file that cannot be read leaves the object empty. The document still converts.
    return header.Reduced ? leaveOut(TLeftOutReason::JpegFrame) : TLinkLoad::Failed;
  }
  TFileCache::TDecoded loaded = key.empty() ? TFileCache::TDecoded{} : obj.LoadedPicture();
  // What the picture keeps of the file as it is (a JPEG's bytes) was counted with the file.
  const std::uintmax_t held = obj.LoadedBytes(), shared = loaded.Bytes == bytes ? bytes->size() : 0;
  if (!files.Charge(held - std::min(held, shared))) {
    obj.DropLoadedData();
    return leaveOut(TLeftOutReason::Budget);
  }
  if (loaded.Graphic) files.KeepDecoded(path, key, std::move(loaded));
  return TLinkLoad::Loaded;
}

// Loads the picture at path into obj, then gives a side left at 0 the picture's own (the size its
// header gives for a picture left out). A file whose header cannot be read is a missing link.
bool LoadFoundPicture(TWPLinkedObject& obj, const std::string& path, const TLinkedPicture& picture, TFileCache& files) {
  if (picture.Kind == TPictureFileKind::None || !picture.Header) return false;
  const TLinkLoad load = LoadPictureFile(obj, path, std::string(PictureFileDataType(picture.Kind)), picture, files);
  if (load == TLinkLoad::Failed) return false;
  // A side left at 0 takes the picture's own: its natural size, or, when the other side is given,
  // the size that keeps the picture's aspect ratio.
  const int32_t width = obj.WidthTW(), height = obj.HeightTW();
  const int32_t naturalWidth = obj.GetNaturalWidth(), naturalHeight = obj.GetNaturalHeight();
  if (width == 0) {
    obj.SetWidthTW(height != 0 && naturalHeight > 0 ? std::max(0, MulDiv(height, naturalWidth, naturalHeight))
                                                    : naturalWidth);
  }
  if (height == 0) {
    obj.SetHeightTW(width != 0 && naturalWidth > 0 ? std::max(0, MulDiv(width, naturalHeight, naturalWidth))
                                                   : naturalHeight);
  }
  TakeLoadedSize(obj.LinkedTextObject(), obj.WidthTW(), obj.HeightTW());
  return load == TLinkLoad::Loaded;
}

// A new object of className in place of obj: the same link, names and size, nothing loaded.
std::shared_ptr<TWPObject> ObjectOfClass(const TWPObject& obj, const std::string& className) {
  std::shared_ptr<TWPObject> made = CreateObjectByClassName(className);
  if (!made) return nullptr;
  made->Engine = obj.Engine;
  made->StreamName = obj.StreamName;
  made->FileName = obj.FileName;
  made->Name = obj.Name;
  made->Tag = obj.Tag;
  made->ObjName = obj.ObjName;
  made->ObjTag = obj.ObjTag;
  made->TextObject = obj.TextObject;
  made->SetWidthTW(obj.WidthTW());
  made->SetHeightTW(obj.HeightTW());
  made->SizeSet = obj.SizeSet;
  return made;
}

}  // namespace

bool LoadLinkedObject(TWPLinkedObject& obj, const std::string& htmlFilePath, const std::string& documentFolder,
                      TFileCache& files) {
  obj.SetLoaded(true);
  const std::string path = FindLinkedFile(obj.StreamName(), htmlFilePath, documentFolder);
  if (path.empty()) return false;
  return LoadFoundPicture(obj, path, ReadLinkedPicture(path), files);
}

bool LoadLinkedObject(std::shared_ptr<TWPObject>& obj, TWPObjectLink& link, const std::string& htmlFilePath,
                      const std::string& documentFolder, TFileCache& files) {
  link.Bind(obj.get());
  link.SetLoaded(true);
  const std::string path = FindLinkedFile(link.StreamName(), htmlFilePath, documentFolder);
  if (path.empty()) return false;
  const TLinkedPicture picture = ReadLinkedPicture(path);
  if (picture.Kind == TPictureFileKind::None || !picture.Header) return false;
  // The picture class the kind names loads it, never the one the file's name chose.
  const std::string className = GetObjectClassForExtension("." + std::string(PictureFileDataType(picture.Kind)));
  if (obj->ClassName() != className) {
    std::shared_ptr<TWPObject> replacement = ObjectOfClass(*obj, className);
    if (!replacement) return false;
    obj = std::move(replacement);
    link.Bind(obj.get());
    link.SetLoaded(true);
  }
  return LoadFoundPicture(link, path, picture, files);
}

std::string TWPObjectLink::StreamName() const { return obj_->StreamName; }
bool TWPObjectLink::Loaded() const { return obj_->DataLoaded; }
void TWPObjectLink::SetLoaded(bool value) { obj_->DataLoaded = value; }
void TWPObjectLink::LoadPictureData(const std::string& dataType, TStream& data) {
  obj_->DataType = dataType;
  obj_->LoadFromStream(data);
  TakeNaturalSize();
}
int32_t TWPObjectLink::WidthTW() const { return obj_->WidthTW(); }
int32_t TWPObjectLink::HeightTW() const { return obj_->HeightTW(); }
void TWPObjectLink::SetWidthTW(int32_t value) { obj_->SetWidthTW(value); }
void TWPObjectLink::SetHeightTW(int32_t value) { obj_->SetHeightTW(value); }
int32_t TWPObjectLink::GetNaturalWidth() { return obj_->GetNaturalWidth(); }
int32_t TWPObjectLink::GetNaturalHeight() { return obj_->GetNaturalHeight(); }
TTextObj* TWPObjectLink::LinkedTextObject() const { return obj_->TextObject; }

std::uintmax_t TWPObjectLink::LoadedBytes() {
  const auto* image = dynamic_cast<const TWPOImage*>(obj_);
  return image ? image->HeldBytes() : 0;
}

std::string TWPObjectLink::SharingKind() const {
  return dynamic_cast<const TWPOImage*>(obj_) ? obj_->ClassName() : std::string();
}

TFileCache::TDecoded TWPObjectLink::LoadedPicture() {
  const auto* image = dynamic_cast<const TWPOImage*>(obj_);
  return image ? image->SharedPicture() : TFileCache::TDecoded{};
}

void TWPObjectLink::TakePicture(const TFileCache::TDecoded& decoded) {
  auto* image = dynamic_cast<TWPOImage*>(obj_);
  if (!image || !decoded.Graphic) return;
  // As a load from the file would leave the object.
  image->TakeSharedPicture(decoded);
  TakeNaturalSize();
}

void TWPObjectLink::TakeHeaderSize(int32_t widthTW, int32_t heightTW) {
  auto* image = dynamic_cast<TWPOImageObject*>(obj_);
  if (!image) return;
  image->SetHeaderSize(widthTW, heightTW);
  TakeNaturalSize();
}

void TWPObjectLink::TakeNaturalSize() {
  if (obj_->SizeSet) return;
  // Through the setters: the size is set from now on, so a later load keeps it.
  obj_->SetWidthTW(obj_->GetNaturalWidth());
  obj_->SetHeightTW(obj_->GetNaturalHeight());
  obj_->SizeSet = true;
  TakeLoadedSize(obj_->TextObject, obj_->WidthTW(), obj_->HeightTW());
}

void TWPObjectLink::DropLoadedData() {
  if (auto* image = dynamic_cast<TWPOImage*>(obj_)) {
    image->DropPicture();
    return;
  }
  // Loading nothing empties every other kind of object.
  try {
    TMemoryStream nothing;
    obj_->LoadFromStream(nothing);
  } catch (...) {
  }
}

}  // namespace kelvra
