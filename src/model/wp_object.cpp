// The embedded-object base classes and the object stream.
#include "model/wp_object.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "model/engine_defaults.h"
#include "model/object_registry.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/exceptions.h"
#include "platform/file_names.h"
#include "platform/pictures/bitmap.h"
#include "platform/form_controls.h"
#include "platform/raster_device.h"
#include "platform/scoped_value.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "platform/win_math.h"

namespace kelvra {

namespace {

bool IntValue(const TPropValue& v, int32_t& out) {
  // Values outside the 32-bit range are rejected, not truncated: 2^31 returns false and leaves out
  // unchanged.
  if (!v.IsInteger() || v.Int < INT32_MIN || v.Int > INT32_MAX) return false;
  out = static_cast<int32_t>(v.Int);
  return true;
}

TPublishedProperty IntProperty(std::string name, std::function<int32_t()> get, std::function<void(int32_t)> set,
                               std::function<bool()> stored = {}) {
  return {std::move(name), [get] { return TPropValue::Integer(get()); },
          [set](const TPropValue& v) {
            int32_t i;
            if (!IntValue(v, i)) return false;
            set(i);
            return true;
          },
          std::move(stored)};
}

// The lambdas hold field by reference, so the property list must not outlive the object that owns
// the field. The property is stored only when the field is non-empty.
TPublishedProperty TextProperty(std::string name, std::string& field) {
  return {std::move(name), [&field] { return TPropValue::String(field); },
          [&field](const TPropValue& v) {
            if (!v.IsText()) return false;
            field = v.Text;
            return true;
          },
          [&field] { return !field.empty(); }};
}

// Each name's index is the TWPObjectWriteRTFMode value it stands for, both when writing and when
// reading.
constexpr const char* WriteRTFModeNames[] = {"wobOnlyStandard", "wobOnlyRTF", "wobBoth"};

// The data type a file name gives: the extension's characters after the dot, at most 4.
std::string DataTypeOfFile(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  // Example: ".jpeg" gives "jpeg", and ".tiffx" gives "tiff".
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  return ext.substr(0, 4);
}

}  // namespace

// ---------------------------------------------------------------- TWPObjectBase

TWPObjectBase::~TWPObjectBase() {
  // Zeroes the holder's slot, so whoever holds it sees that the object is gone.
  if (BackReference) *BackReference = 0;
}

void TWPObjectBase::Changed() {
  if (!Engine || changing_) return;
  // Guards against RepaintObject calling back into Changed.
  TRestore<bool> guard(changing_, true);
  Engine->RepaintObject(dynamic_cast<TWPObject*>(this));
}

void TWPObjectBase::PaintPlaceholder(TCanvas& canvas) {
  if (!Engine) return;
  const TRect r{0, 0, PaintRect.Width(), PaintRect.Height()};
  // The engine's background is used when it paints one. Otherwise the rectangle, at the origin and
  // of the object's own size, is filled with the window colour.
  if (Engine->HasBackground && Engine->PaintBackground(&canvas, r, ScreenRect.Left, ScreenRect.Top, nullptr, nullptr))
    return;
  canvas.Brush.Color = clWindow;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.FillRect(r);
}

void TWPObjectBase::SetSelected(bool selected) {
  if (Engine) Engine->SelectEmbeddedObject(selected ? TextObject : nullptr);
}

bool TWPObjectBase::UpdateScreenPosition() { return Engine && Engine->GetObjectScreenRect(TextObject); }

bool TWPObjectBase::PlaceWindow() { return Engine && !PaintToFlag && Engine->PlaceObjectWindow(TextObject); }

void TWPObjectBase::SetWidthTW(int32_t value) {
  width_ = value;
  SizeSet = true;
}

void TWPObjectBase::SetHeightTW(int32_t value) {
  height_ = value;
  SizeSet = true;
}

// ---------------------------------------------------------------- TWPObject

TWPObject::TWPObject() {
  // Defaults to one inch by half an inch (1440 twips to the inch).
  SetWidthTW(1440);
  SetHeightTW(720);
  SizeSet = false;  // a later load takes the natural size
}

TWPObject::~TWPObject() = default;

int32_t TWPObject::WidthTW() const {
  if (UsePageWidth && Engine && Engine->Header) {
    // The text's width on the sheet as laid out, whatever its orientation.
    width_ = static_cast<int32_t>(std::max<int64_t>(int64_t{Engine->Header->PageBlock.TextWidth()} - 10, INT32_MIN));
  }
  return width_;
}

void TWPObject::SetWidthTW(int32_t value) {
  // Ignored while UsePageWidth is set, since the page decides the width.
  if (UsePageWidth) return;
  TWPObjectBase::SetWidthTW(value);
}

void TWPObject::SetColor(TColor value) {
  // An unchanged colour causes no repaint.
  if (value == Color) return;
  Color = value;
  Changed();
}

void TWPObject::SetParentFont(bool value) {
  ParentFont = value;
  Changed();
}

void TWPObject::SetParentColor(bool value) {
  ParentColor = value;
  Changed();
}

void TWPObject::FontChanged() {
  // An object not yet shown is repainted. A shown one leaves the font change to its handler.
  if (!Shown) {
    Changed();
  } else if (OnFontChange) {
    OnFontChange(this);
  }
}

void TWPObject::SetSelected(bool selected) {
  // Finds the entry lazily: FindObjectId matches an entry whose object is this object.
  if (!TextObject && Engine && Engine->Objects) {
    const int32_t id = Engine->Objects->FindObjectId(this);
    if (id > 0) TextObject = Engine->Objects->FindObjectById(id);
  }
  TWPObjectBase::SetSelected(selected);
}

int32_t TWPObject::GetLayoutHeight() const {
  if (!Engine || !Engine->Header) return 16;
  const int32_t res = Engine->Header->ResY > 0 ? Engine->Header->ResY : 96;
  // Twips to pixels at the header's resolution: 720 twips at 96 dpi give 48.
  return MulDiv(height_, res, 1440);
}

bool TWPObject::CallLoadEvent(TWPOCurrState state) {
  // The handler runs at most until data is loaded, and InLoadEvent blocks re-entry from inside it.
  // done starts false, and the handler reports success through it.
  if (!OnLoadStream || InLoadEvent || StreamName.empty() || DataLoaded) return false;
  TRestore<bool> guard(InLoadEvent, true);
  bool done = DataLoaded;
  OnLoadStream(this, StreamName, state, done);
  DataLoaded = done;
  return done;
}

void TWPObject::DblClick() {
  CallLoadEvent(wobDblClicking);
  TWPObjectBase::SetSelected(false);
  ShowIfVisible();
}

void TWPObject::EditText() {
  // The converter shows no input box over a document: the answer is the text as it stands.
  SetText(InputBox("Caption", "?", Text()));
}

TControl* TWPObject::SetParentWindow(void* window) {
  TControl* control = GetControl();
  // Reparents only to a new window and hides the control first. The control is returned even when
  // nothing changed.
  if (control && window && window != ParentWindow && window != control->Parent) {
    control->Visible = false;
    ParentWindow = window;
    control->Parent = window;
  }
  return control;
}

void TWPObject::ShowIfVisible() {
  // Shown is set only when there is a parent window and the screen position could be found.
  if (!ParentWindow || !UpdateScreenPosition()) return;
  Shown = true;
  ControlShown();
}

void TWPObject::ValidateEditorRect() {
  // The host never shows its window, so no update region waits to be painted over the control.
}

void TWPObject::Click() {
  // An object with no entry in the text ignores clicks.
  if (!TextObject) return;
  CallLoadEvent(wobClicking);
  TWPObjectBase::SetSelected(true);
  Changed();
}

void TWPObject::GetPublishedProperties(TPublishedProperties& list) {
  // The list's order is the order of writing and reading. Tag is stored only when nonzero, and the
  // sizes are always stored.
  list.push_back(IntProperty("Tag", [this] { return Tag; }, [this](int32_t v) { Tag = v; }, [this] { return Tag != 0; }));
  list.push_back({"UsePageWidth", [this] { return TPropValue::Boolean(UsePageWidth); },
                  [this](const TPropValue& v) {
                    if (!v.IsBoolean()) return false;
                    UsePageWidth = v.AsBoolean();
                    return true;
                  },
                  [this] { return UsePageWidth; }});
  list.push_back(IntProperty("WidthTW", [this] { return WidthTW(); }, [this](int32_t v) { SetWidthTW(v); }));
  list.push_back(IntProperty("HeightTW", [this] { return HeightTW(); }, [this](int32_t v) { SetHeightTW(v); }));
  list.push_back(TextProperty("ObjName", ObjName));
  list.push_back(IntProperty("ObjTag", [this] { return ObjTag; }, [this](int32_t v) { ObjTag = v; }));
  list.push_back({"WriteRTFMode", [this] { return TPropValue::Ident(WriteRTFModeNames[WriteRTFMode]); },
                  [this](const TPropValue& v) {
                    if (v.Type != TValueType::vaIdent) return false;
                    // The identifier is matched to its mode name with case ignored. An unknown
                    // name is rejected.
                    for (uint8_t i = 0; i < 3; ++i)
                      if (SameText(v.Text, WriteRTFModeNames[i])) {
                        WriteRTFMode = static_cast<TWPObjectWriteRTFMode>(i);
                        return true;
                      }
                    return false;
                  },
                  {}});
  list.push_back(TextProperty("StreamName", StreamName));
  list.push_back(TextProperty("Extra", Extra));
}

void TWPObject::WriteProperties(TStream& stream) {
  // Carries the entry's extra text with the properties. ReadObjectStream copies it back into
  // Format.
  if (TextObject) Extra = TextObject->Format;
  TPublishedProperties props;
  GetPublishedProperties(props);
  WriteComponent(stream, ClassName(), Name, props);
}

bool TWPObject::ReadProperties(TStream& stream) {
  TPublishedProperties props;
  GetPublishedProperties(props);
  const TComponentReadResult result = ReadComponent(stream, props);
  // The name is taken only from a block read completely.
  if (result.Complete) Name = result.Name;
  return result.Complete;
}

std::shared_ptr<const TBitmap> TWPObject::GetBitmap(const char*& data, int64_t& size) {
  data = nullptr;
  size = 0;
  // The bitmap is sized at 96 dpi: 1440 by 720 twips gives 96 by 48 pixels. A size that is zero or
  // negative gives no bitmap.
  int32_t w = MulDiv(WidthTW(), 96, 1440);
  int32_t h = MulDiv(HeightTW(), 96, 1440);
  if (w <= 0 || h <= 0) return nullptr;
  // The document chose the size: draw at a reduced scale instead of allocating it.
  FitDrawnBitmapSize(w, h, kMaxRasterSide);
  // A raster surface, so that what objects draw beside fills and pictures (text, lines,
  // shapes) reaches the bitmap too. The font is the object's, as the painter gives it to an
  // object that draws on the page, scaled with the bitmap when the size was reduced.
  TRasterDevice device(w, h);
  TCanvas canvas(&device);
  int32_t points = Font.Size();
  if (points <= 0) points = 10;
  canvas.Font = Font;
  canvas.Font.PixelsPerInch = 96;
  const int32_t nominal = MulDiv(WidthTW(), 96, 1440);
  // Glyphs far taller than the bitmap show nothing more, but would cost their whole size.
  const int32_t pixelHeight = MulDiv(MulDiv(points, 96, 72), w, nominal > 0 ? nominal : w);
  // The negative height makes it a character height. It is kept between 1 and twice the bitmap
  // height, at most 4096.
  canvas.Font.Height = -std::clamp(pixelHeight, 1, std::min(2 * h, 4096));
  PaintTo(canvas, TRect{0, 0, w, h});
  auto bitmap = std::make_shared<TBitmap>();
  device.ToBitmap(*bitmap);
  return bitmap;
}

void TWPObject::SetControl(std::unique_ptr<TControl>) {}

// The name is ignored, and any value becomes the text.
void TWPObject::SetValue(const std::string&, const std::string& value) { SetText(value); }

void TWPObject::PaintTo(TCanvas& canvas, const TRect& rect) {
  TRestore<TCanvas*> keepCanvas(PaintCanvas, &canvas);
  // Draw sees this canvas and rectangle. PaintToFlag also makes PlaceWindow refuse, so no window
  // is placed during the call.
  TRestore<TRect> keepRect(PaintRect, rect);
  TRestore<bool> keepFlag(PaintToFlag, true);
  Draw();
}

void TWPObject::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  // DataType is set from the file name before SaveToStream runs.
  DataType = DataTypeOfFile(fileName);
  SaveToStream(file);
}

void TWPObject::LoadFromFile(const std::string& fileName) {
  if (fileName.empty()) return;
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromFileData(fileName, file);
}

void TWPObject::LoadFromFileData(const std::string& fileName, TStream& data) {
  DataType = DataTypeOfFile(fileName);
  LoadFromStream(data);
  // The natural size is taken only when no size was set. Afterwards it also goes into the object's
  // entry, so layout uses it.
  if (!SizeSet) {
    // Through the setters: the size is set from now on, so a later load keeps it.
    SetWidthTW(GetNaturalWidth());
    SetHeightTW(GetNaturalHeight());
    SizeSet = true;
    if (TextObject) {
      TextObject->Width = WidthTW();
      TextObject->Height = HeightTW();
    }
  }
}

std::shared_ptr<TWPObject> TWPObject::CreateCopy() {
  try {
    // The copy is filled by writing this object to a stream and reading it back. The fields set
    // after ReadObjectStream override what the stream gave. Any exception yields nullptr.
    std::shared_ptr<TWPObject> copy = CreateObjectByClassName(ClassName());
    TMemoryStream stream;
    WriteObjectStream(*this, stream);
    if (!copy) return nullptr;
    copy->Engine = Engine;
    ReadObjectStream(*copy, &stream);
    copy->FileName = FileName;
    copy->ObjTag = ObjTag;
    copy->ObjName = ObjName;
    copy->width_ = width_;
    copy->height_ = height_;
    return copy;
  } catch (...) {
    return nullptr;
  }
}

// ---------------------------------------------------------------- object stream

void WriteObjectStreamHeader(const std::string& className, TStream& stream) {
  // The layout is a 2-byte signature and a 2-byte length counting the NUL, both little-endian,
  // then the name with its NUL. The name is cut to ObjectStreamMaxClassName.
  const std::string name = className.substr(0, ObjectStreamMaxClassName);
  const uint16_t sig = ObjectStreamSignature;
  const uint16_t n = static_cast<uint16_t>(name.size() + 1);
  const uint8_t le[4] = {uint8_t(sig), uint8_t(sig >> 8), uint8_t(n), uint8_t(n >> 8)};
  stream.WriteBuffer(le, 4);
  stream.WriteBuffer(name.c_str(), n);  // with its NUL
}

std::string ReadObjectStreamHeader(TStream& stream) {
  uint8_t le[4];
  // A wrong signature, a short read or a length of 100 or more gives an empty name, which callers
  // take as failure.
  if (stream.Read(le, 2) != 2 || (le[0] | le[1] << 8) != ObjectStreamSignature) return {};
  if (stream.Read(le + 2, 2) != 2) return {};
  const int n = le[2] | le[3] << 8;
  if (n >= 100) return {};
  char buf[100];
  if (stream.Read(buf, n) != n) return {};
  // The name ends at its first NUL within the n bytes read.
  return std::string(buf, strnlen(buf, static_cast<size_t>(n)));
}

void WriteObjectStream(TWPObject& obj, TStream& stream) {
  obj.BeginWrite();
  WriteObjectStreamHeader(obj.ClassName(), stream);
  obj.WriteProperties(stream);
  // After the properties come 4 bytes holding up to 3 characters of data type, padded with NUL.
  char type[4] = {0, 0, 0, 0};
  if (obj.StreamName.empty()) {
    obj.DataType = obj.GetDataFormat();
    std::memcpy(type, obj.DataType.data(), std::min<size_t>(obj.DataType.size(), 3));
    stream.WriteBuffer(type, 4);
    obj.SaveToStream(stream);
    obj.DataWritten = true;
  } else {
    // With a StreamName the type stays zero and no data follows; the load event supplies the data
    // when it is read.
    stream.WriteBuffer(type, 4);
  }
  obj.EndWrite();
}

void ReadObjectStream(TWPObject& obj, TStream* stream) {
  if (!stream) return;
  stream->SetPosition(0);
  obj.BeginRead();
  const std::string className = ReadObjectStreamHeader(*stream);
  if (!className.empty() && SameText(className, obj.ClassName())) {
    try {
      obj.ReadProperties(*stream);
    } catch (...) {
      // A broken block: the object keeps what was read.
    }
    if (obj.TextObject) obj.TextObject->Format = obj.Extra;
  }
  char type[4] = {0, 0, 0, 0};
  stream->Read(type, 4);
  // Reads at most 3 characters, as the writer writes.
  const std::string dataType(type, strnlen(type, 3));
  // There are three cases: a type means the data follows; no type and no StreamName means there is
  // nothing to load; otherwise the load event is asked for the data.
  if (!dataType.empty()) {
    obj.DataType = dataType;
    obj.LoadFromStream(*stream);
    obj.DataLoaded = true;
  } else if (obj.StreamName.empty()) {
    obj.DataLoaded = true;
  } else {
    obj.CallLoadEvent(wobLoading);
  }
  obj.Loaded();
}

std::shared_ptr<TWPObject> CreateObjectFromStream(TWPRTFText* engine, TStream& stream, TObjectStreamInfo* info) {
  std::shared_ptr<TWPObject> obj;
  try {
    stream.SetPosition(0);
    const std::string className = ReadObjectStreamHeader(stream);
    if (className.empty()) return nullptr;
    obj = CreateObjectByClassName(className);
    if (!obj) return nullptr;
    obj->Engine = engine;
    // Only the header and properties are read, not the data.
    obj->ReadProperties(stream);
    if (info) *info = {obj->ObjTag, obj->ObjName, obj->WidthTW(), obj->HeightTW()};
    return obj;
  } catch (...) {
    return nullptr;
  }
}

// ---------------------------------------------------------------- drawing

void ScaleFontAndDraw(TWPObject& obj) {
  if (obj.Engine && obj.PaintCanvas) {
    obj.Engine->UpdateCanvasScaling(1);
    int32_t s = obj.Font.Size();
    if (s <= 0) s = 10;
    // With ScreenResMode 1 the resolution is 1440 (twips), else the header's ResY, and 96 when
    // neither gives one. Example: 10 pt at 1440 gives a height of -200.
    int32_t r = obj.Engine->ScreenResMode == 1 ? 1440 : (obj.Engine->Header ? obj.Engine->Header->ResY : 0);
    if (r <= 0) r = 96;
    TFont font = obj.Font;
    font.Height = -MulDiv(s, r, 72);
    // The font is assigned only when it differs from the canvas font.
    if (!(obj.PaintCanvas->Font == font)) obj.PaintCanvas->Font = font;
  }
  obj.Draw();
}

void DrawEmbeddedObject(TWPObject& obj, const TObjectDrawState& state) {
  // Blocks re-entry from Draw.
  if (obj.DrawGuard) return;
  constexpr uint32_t DirectPaint = 0x200;
  // A selected object, or one in window mode, is only placed as a window unless DirectPaint is
  // set, and Drawn is not set in that case.
  if (obj.Engine && (state.Selected || state.ObjectWindowMode) && !(state.PaintFlags & DirectPaint)) {
    obj.PlaceWindow();
    return;
  }
  {
    TRestore<bool> guard(obj.DrawGuard, true);
    obj.CallLoadEvent(wobPainting);
    // Drawing happens only when PlaceWindow succeeds. A selected object is drawn with its
    // selection, direct drawing draws it plainly, and otherwise Display shows it.
    if (obj.PlaceWindow()) {
      if (state.Selected && !(state.PaintFlags & (0x100000 | DirectPaint))) {
        ScaleFontAndDraw(obj);
        obj.DrawSelection();
      } else if (state.DirectDrawing || (state.PaintFlags & DirectPaint)) {
        ScaleFontAndDraw(obj);
      } else {
        obj.Display();
      }
    }
  }
  // Set after each pass through the block above, whether or not PlaceWindow succeeded.
  obj.Drawn = true;
}

}  // namespace kelvra
