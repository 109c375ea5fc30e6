#include "layout/linked_files.h"

#include "model/wp_object.h"

#include <sys/stat.h>

#include <algorithm>

#include "model/field_objects.h"
#include "model/text_objects.h"
#include "platform/file_cache.h"
#include "platform/pictures/picture.h"
#include "platform/streams.h"
#include "platform/win_math.h"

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

bool IsLinkablePicture(std::string_view data) {
  if (data.starts_with("BM")) return true;
  if (data.starts_with("\xFF\xD8\xFF")) return true;
  return DetectMetafileKind(data) != TMetafileKind::None;
}

bool LoadLinkedObject(TWPLinkedObject& obj, const std::string& htmlFilePath, const std::string& documentFolder,
                      TFileCache& files) {
  obj.SetLoaded(true);
  const std::string path = FindLinkedFile(obj.StreamName(), htmlFilePath, documentFolder);
  if (path.empty()) return false;
  std::shared_ptr<const std::string> bytes = files.Read(path);
  if (!bytes) return false;  // unreadable, or past what the document's linked files may take
  if (!IsLinkablePicture(*bytes)) return false;
  const std::string kind = obj.SharingKind();
  if (TFileCache::TDecoded decoded = kind.empty() ? TFileCache::TDecoded{} : files.Decoded(path, kind); decoded.Graphic) {
    obj.TakePicture(decoded);
  } else {
    try {
      TSharedBytesStream data(std::move(bytes));
      obj.LoadFromFileData(path, data);
    } catch (...) {
      // A linked file that cannot be read leaves the object empty; the document still converts.
      obj.DropLoadedData();
      return false;
    }
    if (!kind.empty())
      if (TFileCache::TDecoded loaded = obj.LoadedPicture(); loaded.Graphic) files.KeepDecoded(path, kind, std::move(loaded));
  }
  if (!files.Charge(obj.LoadedBytes())) {
    obj.DropLoadedData();
    return false;
  }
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
  if (TTextObj* entry = obj.LinkedTextObject()) {
    entry->Width = obj.WidthTW();
    entry->Height = obj.HeightTW();
  }
  return true;
}

std::string TWPObjectLink::StreamName() const { return obj_->StreamName; }
bool TWPObjectLink::Loaded() const { return obj_->DataLoaded; }
void TWPObjectLink::SetLoaded(bool value) { obj_->DataLoaded = value; }
void TWPObjectLink::LoadFromFileData(const std::string& fileName, TStream& data) {
  obj_->LoadFromFileData(fileName, data);
}
int32_t TWPObjectLink::WidthTW() const { return obj_->WidthTW(); }
int32_t TWPObjectLink::HeightTW() const { return obj_->HeightTW(); }
void TWPObjectLink::SetWidthTW(int32_t value) { obj_->SetWidthTW(value); }
void TWPObjectLink::SetHeightTW(int32_t value) { obj_->SetHeightTW(value); }
int32_t TWPObjectLink::GetNaturalWidth() { return obj_->GetNaturalWidth(); }
int32_t TWPObjectLink::GetNaturalHeight() { return obj_->GetNaturalHeight(); }
TTextObj* TWPObjectLink::LinkedTextObject() const { return obj_->TextObject; }

namespace {

TPicture* PictureOf(TWPObject* obj) {
  auto* image = dynamic_cast<TWPOImageObject*>(obj);
  return image ? image->GetPicture() : nullptr;
}

}  // namespace

std::uintmax_t TWPObjectLink::LoadedBytes() {
  const TPicture* picture = PictureOf(obj_);
  const TGraphic* graphic = picture ? picture->Graphic() : nullptr;
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(graphic)) return bitmap->Bits().size();
  if (const auto* metafile = dynamic_cast<const TMetafile*>(graphic)) return metafile->Data().size();
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(graphic)) return jpeg->Data().size() + jpeg->Bitmap().Bits().size();
  return 0;
}

// Only the plain picture class holds its whole load in its picture (a JPEG object keeps the
// file's bytes beside it).
std::string TWPObjectLink::SharingKind() const {
  const std::string name = obj_->ClassName();
  return name == "TWPOImage" ? name : std::string();
}

TFileCache::TDecoded TWPObjectLink::LoadedPicture() {
  const TPicture* picture = PictureOf(obj_);
  if (!picture || picture->Empty()) return {};
  return {std::shared_ptr<const TGraphic>(picture->Graphic()->Clone()), obj_->DataType};
}

void TWPObjectLink::TakePicture(const TFileCache::TDecoded& decoded) {
  TPicture* picture = PictureOf(obj_);
  if (!picture || !decoded.Graphic) return;
  // As a load from the file would leave the object.
  obj_->DataType = decoded.DataType;
  picture->SetGraphic(decoded.Graphic.get());
  if (obj_->SizeSet) return;
  obj_->SetWidthTW(obj_->GetNaturalWidth());
  obj_->SetHeightTW(obj_->GetNaturalHeight());
  obj_->SizeSet = true;
  if (TTextObj* entry = obj_->TextObject) {
    entry->Width = obj_->WidthTW();
    entry->Height = obj_->HeightTW();
  }
}

void TWPObjectLink::DropLoadedData() {
  // Loading nothing empties every kind of picture object, a JPEG object's kept bytes included.
  try {
    TMemoryStream nothing;
    obj_->LoadFromStream(nothing);
  } catch (...) {
  }
  if (TPicture* picture = PictureOf(obj_)) picture->Clear();
}

}  // namespace kelvra
