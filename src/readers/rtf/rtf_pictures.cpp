// RTF pictures and object data: the picture state, hexadecimal and binary data, linked picture
// files, the engine's native objects and pictures by type through the object registry.
#include <algorithm>
#include <new>

#include "model/object_registry.h"
#include "model/rtf_text.h"
#include "model/text_objects.h"
#include "platform/exceptions.h"
#include "platform/file_names.h"
#include "platform/pictures/bitmap.h"
#include "platform/scoped_value.h"
#include "platform/streams.h"
#include "platform/win_math.h"
#include "readers/picture_objects.h"
#include "readers/rtf/rtf_reader.h"

namespace kelvra {

namespace {

constexpr size_t kMaxPictureFileName = 255;
// Decoded bytes go to the picture stream in blocks; a hexadecimal escape flushes sooner.
constexpr size_t kStagingFlush = 4096;
constexpr size_t kEscapedFlush = 1024;

int HexValueOf(int ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

void TWPRtfReader::ClearPictureState() {
  FPicture = TRTFPictureState{};
  FPictureCount = 0;
  FHaveHighNibble = false;
  FNameBackslash = false;
}

bool TWPRtfReader::PictureOfShape() const {
  if (FGroups.Empty()) return false;
  const uint8_t around = FGroups.Top().State;
  return around == rdsShapeInstruction || around == rdsShapeResult;
}

void TWPRtfReader::BeginPictureDestination(int32_t id) {
  if (id != rdstPict && id != rdstPicfile && id != rdstZedozed && id != rdstWpbackbmp) return;
  if (FState != rdsPictureData && FState != rdsPictureName) return;  // inside a shape result: skipped
  ClearPictureState();
  FPictureStream = std::make_unique<TMemoryStream>();
  FPictureDepth = FDepth;
  FPictureBackground = id == rdstWpbackbmp;
  if (id == rdstZedozed) FPicture.NativeObject = true;
  if (id == rdstWpbackbmp) FPicture.Kind = 4;
}

uint8_t TWPRtfReader::BeginShapePicture(int32_t id) {
  if (id == rdstShppict) {
    // A shape's picture: read as a picture of the text.
    FShpPictDepth = GroupDepth();
    FShpPictShown = false;
  } else {
    // The alternative of the shape picture before it, for readers that do not know shapes:
    // needed only when that picture showed nothing (a PNG, which no object class reads).
    if (FShpPictShown) FState = rdsSkip;
    FShpPictShown = false;
  }
  return rrContinue;
}

bool TWPRtfReader::ApplyPictureProperty(int32_t id, int32_t parameter) {
  if (FState != rdsPictureData && FState != rdsPictureName) return false;
  switch (id) {
    case rprWbitmap: FPicture.Kind = 3; break;
    case rprWmetafile:
      FPicture.Kind = 0;
      FPicture.MappingMode = parameter;
      // Room for the placeable header the picture object writes.
      if (FPictureStream && FPictureStream->Size() == 0 && FPictureCount == 0) FPictureStream->WriteString(std::string(22, '\0'));
      break;
    case rprPictureKind: {
      static constexpr uint8_t Kinds[] = {2, 5, 6, 1};  // dibitmap, pngblip, jpegblip, emfblip
      if (parameter >= 0 && parameter < 4) FPicture.Kind = Kinds[parameter];
      break;
    }
    case rprWbmpfile: FPicture.Kind = 4; break;
    case rprPicw: FPicture.Width = parameter; break;
    case rprPich: FPicture.Height = parameter; break;
    case rprPicwgoal: FPicture.GoalWidth = parameter; break;
    case rprPichgoal: FPicture.GoalHeight = parameter; break;
    case rprPicscalex: FPicture.ScaleX = parameter; break;
    case rprPicscaley: FPicture.ScaleY = parameter; break;
    case rprWbmbitspixel: FPicture.BitsPerPixel = parameter; break;
    case rprWbmplanes: FPicture.Planes = parameter; break;
    case rprWbmwidthbytes: FPicture.WidthBytes = parameter; break;
    case rprObjectPosition: FPicture.PositionMode = parameter == 2 ? 2 : 1; break;
    case rprRelx: FPicture.RelX = parameter; break;
    case rprRely: FPicture.RelY = parameter; break;
    case rprPicwrap:
      if (parameter >= 0 && parameter <= 3) FPicture.Wrap = static_cast<uint8_t>(parameter);
      break;
    default:
      return false;
  }
  return true;
}

void TWPRtfReader::FlushPictureBuffer() {
  if (FPictureStream && FPictureCount > 0)
    FPictureStream->WriteBuffer(FPictureBuffer.data(), static_cast<int64_t>(FPictureCount));
  FPictureCount = 0;
}

void TWPRtfReader::AddPictureNibble(int value, size_t flushAt) {
  if (!FPictureStream) return;
  if (!FHaveHighNibble) {
    FHighNibble = static_cast<uint8_t>(value);
    FHaveHighNibble = true;
    return;
  }
  FHaveHighNibble = false;
  FPictureBuffer[FPictureCount++] = static_cast<uint8_t>(FHighNibble * 16 + value);
  if (FPictureCount >= flushAt) FlushPictureBuffer();
}

void TWPRtfReader::PictureHexDigit(uint8_t digit) {
  const int v = HexValueOf(digit);
  if (v >= 0) AddPictureNibble(v, kStagingFlush);
}

void TWPRtfReader::PictureBinaryData(std::span<const uint8_t> bytes) {
  FHaveHighNibble = false;
  FlushPictureBuffer();
  if (FPictureStream) FPictureStream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

uint8_t TWPRtfReader::PictureText(int32_t ch) {
  if (FState == rdsPictureName) {
    if (ch == '"') {
      FQuotedName = !FQuotedName;
    } else if (FQuotedName && ch > 0 && ch < 256) {
      // A backslash directly after a backslash is dropped: a doubled one stands for one.
      const bool dropped = ch == '\\' && FNameBackslash;
      FNameBackslash = ch == '\\' && !dropped;
      if (!dropped && FPicture.FileName.size() < kMaxPictureFileName) FPicture.FileName.push_back(static_cast<char>(ch));
    }
    return rrContinue;
  }
  const int v = HexValueOf(ch);
  if (v >= 0) AddPictureNibble(v, kEscapedFlush);
  return rrContinue;
}

void TWPRtfReader::FinishPicture() {
  if (FDepth != FPictureDepth) return;  // an inner group of the picture closes
  FPictureDepth = -1;
  FQuotedName = false;
  if (!FPictureStream) return;
  // Every decoded byte belongs to the picture, also the last one to three of a block.
  FlushPictureBuffer();
  int32_t goalWidth = FPicture.GoalWidth, goalHeight = FPicture.GoalHeight;
  if (PictureOfShape()) {
    // A shape's picture stands where the shape is anchored, in the text's line, at the shape's
    // size; the frame the shape floats in is not kept.
    constexpr int64_t kMaxShapeSide = 1000000;  // twips
    const int64_t width = int64_t{FShape.Right} - FShape.Left, height = int64_t{FShape.Bottom} - FShape.Top;
    if (width > 0 && height > 0 && width <= kMaxShapeSide && height <= kMaxShapeSide) {
      goalWidth = static_cast<int32_t>(width);
      goalHeight = static_cast<int32_t>(height);
      // The shape's size is the size shown: the picture's own scale made it already.
      FPicture.ScaleX = FPicture.ScaleY = 0;
    }
    FPicture.PositionMode = 0;
  }
  try {
    ReadPicture(std::string(), goalWidth, goalHeight);
  } catch (...) {
    FPictureStream.reset();
    ClearPictureState();
    throw;
  }
  FPictureStream.reset();
  ClearPictureState();
}

void TWPRtfReader::InsertObjectCode(int32_t id) {
  TAttr marked = CurrentAttr;
  marked.Id = static_cast<uint32_t>(id);
  marked.Flags |= Bit(afsIsObject);
  // A picture in a field's result at an insert point is the automatic text of that point.
  if (FCurrentInsertPoint != 0 && !FIncludingPicture && IsInDestination(rdsFieldResult)) {
    marked.Flags |= Bit(afsAutomatic);
    marked.Flags &= ~Bit(afsIsInsertpoint);
  }
  if (!FIncludingPicture && !FFields.empty()) FFields.back().ResultHasObject = true;
  const TRestore<TAttr> keep(CurrentAttr, marked);
  // The object is part of the text whatever field result it stands in.
  TRtfScanner::InsertRtfChar(TextCodeObject);
}

std::shared_ptr<TWPObject> TWPRtfReader::CreatePictureObject(const std::string& className) {
  if (className.empty()) return nullptr;
  try {
    return CreateObjectByClassName(className);
  } catch (const Exception&) {
    return nullptr;  // an unknown class: the picture leaves no trace
  }
}

void TWPRtfReader::ReadPicture(const std::string& fileName, int32_t goalWidth, int32_t goalHeight) {
  if (!Engine || !Engine->Objects) return;
  TWPObjReferenceList& objects = *Engine->Objects;
  StartPictureObjectUnits();
  if (FPicture.ScaleX != 0) goalWidth = MulDiv(goalWidth, FPicture.ScaleX, 100);
  if (FPicture.ScaleY != 0) goalHeight = MulDiv(goalHeight, FPicture.ScaleY, 100);
  TTextObj* made = nullptr;
  int32_t madeId = 0;
  const auto add = [&](std::shared_ptr<TWPObject> obj) {
    made = objects.AddObject(std::move(obj));
    madeId = objects.CurrentId();
    return made;
  };

  const std::string linkedName = !fileName.empty() ? fileName : FPicture.FileName;
  if (!linkedName.empty()) {
    // A linked file: the host's object loader reads it after the load.
    std::string ext = ExtractFileExt(linkedName);
    std::shared_ptr<TWPObject> obj = CreatePictureObject(GetObjectClassForExtension(ext));
    if (!obj) return;
    obj->Reader = this;
    obj->StreamName = linkedName;
    obj->FileName = linkedName;
    obj->DataType = ext.empty() ? ext : ext.substr(1);
    obj->Engine = Engine;
    ReadObjectStream(*obj, nullptr);
    if (goalWidth != 0) obj->SetWidthTW(goalWidth);
    if (goalHeight != 0) obj->SetHeightTW(goalHeight);
    obj->Reader = nullptr;
    TTextObj* entry = add(obj);
    entry->Width = obj->WidthTW();
    entry->Height = obj->HeightTW();
  } else if (FPicture.NativeObject) {
    TObjectStreamInfo info;
    std::shared_ptr<TWPObject> obj = FPictureStream ? CreateObjectFromStream(Engine, *FPictureStream, &info) : nullptr;
    if (obj && !obj->ObjName.empty() && !obj->Exclusive && objects.FindByObjName(obj->ObjName)) obj.reset();
    if (obj) {
      try {
        obj->Reader = this;
        obj->Engine = Engine;
        ReadObjectStream(*obj, FPictureStream.get());
        EmptyObjectHook();
        obj->ReadByReader = true;
        obj->Reader = nullptr;
      } catch (const std::bad_alloc&) {
        throw;  // the system's failures end the read, as everywhere in the reader
      } catch (const EOSError&) {
        throw;
      } catch (...) {
        // An object whose data could not be read is no object of the text.
        return;
      }
      TTextObj* entry = add(obj);
      entry->Width = info.Width;
      entry->Height = info.Height;
      entry->Kind = FPicture.PositionMode;
      entry->RelX = FPicture.RelX;
      entry->RelY = FPicture.RelY;
      entry->Wrap = FPicture.Wrap;
      entry->Value = info.ObjTag;
      entry->Format = obj->Extra;
      FNativeObjectRead = true;
    } else if (!info.ObjName.empty()) {
      // The same object again: a further reference to the one the document holds.
      TTextObj* existing = objects.FindByObjName(info.ObjName);
      if (existing && existing->Obj && !existing->Obj->Exclusive) {
        std::shared_ptr<TWPObject> shared = existing->Obj;
        TTextObj* entry = add(shared);
        entry->Width = info.Width;
        entry->Height = info.Height;
        entry->Value = info.ObjTag;
        entry->Format = shared->Extra;
        FNativeObjectRead = true;
      }
    }
  } else if (FPictureBackground) {
    // The page background goes into the engine's background bitmap when the engine keeps one;
    // a picture that cannot be read is dropped.
    if (Engine->BackgroundLoadFromFile && FPictureStream && Engine->Background) {
      try {
        FPictureStream->SetPosition(0);
        Engine->Background->LoadFromStream(*FPictureStream);
        Engine->HasBackground = 1;
      } catch (...) {
      }
    }
    return;
  } else if (FNativeObjectRead) {
    // The alternate picture a writer puts after a native object.
    FNativeObjectRead = false;
    return;
  } else {
    const char* type = "BMP";
    switch (FPicture.Kind) {
      case 0: type = "WMF"; break;
      case 1: type = "EMF"; break;
      case 5: type = "PNG"; break;
      case 6: type = "JPG"; break;
      default: break;
    }
    std::shared_ptr<TWPObject> obj = CreatePictureObject(GetObjectClassForExtension(std::string(".") + type));
    if (!obj) return;
    obj->Reader = this;
    obj->DataType = type;
    obj->Engine = Engine;
    if (FPictureStream) {
      obj->ReadRTFPictureData(FPictureStream.get());
      FPictureStream->Clear();
    }
    obj->Reader = nullptr;
    TTextObj* entry = add(obj);
    // Without a goal size the scale applies to the picture's own size (a size beyond 32 bits,
    // which MulDiv gives as -1, leaves it alone).
    if (goalWidth == 0 && FPicture.ScaleX > 0) goalWidth = std::max(MulDiv(obj->WidthTW(), FPicture.ScaleX, 100), 0);
    if (goalHeight == 0 && FPicture.ScaleY > 0) goalHeight = std::max(MulDiv(obj->HeightTW(), FPicture.ScaleY, 100), 0);
    if (goalWidth != 0) obj->SetWidthTW(goalWidth);
    if (goalHeight != 0) obj->SetHeightTW(goalHeight);
    entry->Width = obj->WidthTW();
    entry->Height = obj->HeightTW();
    entry->Kind = FPicture.PositionMode;
    entry->RelX = FPicture.RelX;
    entry->RelY = FPicture.RelY;
    entry->Wrap = FPicture.Wrap;
    entry->Value = 0;
    entry->Format = obj->Extra;
  }
  if (made) {
    InsertObjectCode(madeId);
    if (FShpPictDepth >= 0) FShpPictShown = true;
    if (PictureOfShape()) FShape.PictureShown = true;
  }
}

}  // namespace kelvra
