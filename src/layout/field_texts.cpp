// Field texts from the engine's pages.
#include "layout/field_texts.h"

#include "layout/rtf_text_paint.h"
#include "pdfengine/wppdf_abi.h"
#include "platform/handle_table.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/picture.h"
#include "platform/win_math.h"
#include "model/field_objects.h"
#include "model/object_registry.h"
#include "model/text_header.h"
#include "model/text_objects.h"

namespace kelvra {

void FieldText(TWPObjectField& field, std::string& text) {
  TFieldPageState page;
  if (field.PageIndex >= 0) page.CurrentPage = field.PageIndex;
  if (const auto* engine = dynamic_cast<const TWPRTFTextPaint*>(field.Engine)) {
    page.PageCount = engine->PageCount;
    page.OverrideActive = engine->PageNumberOverride.Active != 0;
    page.OverrideNumber = engine->PageNumberOverride.Number;
    page.OverrideCount = engine->PageNumberOverride.Count;
  }
  if (!StandardFieldText(field, page, text)) text.clear();
}

void InstallFieldTextHook() {
  StartObjectUnit();
  FieldTextHook() = FieldText;
}

void BindObjectPaintHooks(TWPRTFTextPaint& engine) {
  engine.PaintHooks.GetFieldText = [&engine](TTextObj& obj, std::string& text) {
    auto* field = dynamic_cast<TWPObjectField*>(obj.Obj.get());
    if (!field) return false;
    field->Engine = &engine;
    TTextObj* previous = field->TextObject;
    field->TextObject = &obj;
    field->Par = obj.Par;
    field->Line = obj.Line;
    field->CharIndex = obj.CharIndex;
    if (obj.Par) field->ParIndex = obj.Par->Index;
    if (obj.Line) field->PageIndex = obj.Line->Page;
    field->GetFieldText(false, text);
    field->TextObject = previous;
    return true;
  };
  // The object item carries the object's bitmap (under a handle: the record's field is 32-bit),
  // its raw data (JPEG bytes), its picture and its natural size; the handle lives for the call.
  // A metafile picture goes without a bitmap: the receiver plays it, as vectors, or asks the
  // object for the bitmap where it draws pixels (a copy made here would be played for nothing).
  engine.PaintHooks.PrepareObjectItem = [](TTextObj& obj, TPaintItem& item) {
    TWPObject* object = obj.Obj.get();
    if (!object) return;
    item.PrintMark = object->PrintMark;
    auto* image = dynamic_cast<TWPOImageObject*>(object);
    const TPicture* picture = image ? image->GetPicture() : nullptr;
    if (picture && !picture->Empty()) item.Graphic = picture->Graphic();
    if (!picture || !picture->HasMetafile()) {
      const char* data = nullptr;
      int64_t size = 0;
      if (std::shared_ptr<const TBitmap> bitmap = object->GetBitmap(data, size))
        item.BitmapHandle = THandleTable::Add(THandleKind::Bitmap, std::move(bitmap));
      if (data && size > 0 && size <= INT32_MAX) {
        item.RawData = const_cast<char*>(data);
        item.RawSize = static_cast<int32_t>(size);
      }
    }
    item.ObjectWidth = MulDiv(object->GetNaturalWidth(), 96, 1440);
    item.ObjectHeight = MulDiv(object->GetNaturalHeight(), 96, 1440);
  };
  engine.PaintHooks.FinishObjectItem = [](TTextObj& obj, TPaintItem& item) {
    if (obj.Obj) obj.Obj->PrintMark = item.PrintMark;
    if (item.BitmapHandle) THandleTable::Remove(item.BitmapHandle);
    item.BitmapHandle = 0;
    item.RawData = nullptr;
    item.RawSize = 0;
  };
}

namespace {

// An embedded object that is not a field: the host parents its window, it takes the text's font
// or the paper colour when it asks for them, and its place in the text counts as not painted.
void PrepareMeasuredObject(TWPRTFTextPaint& engine, TTextObj& obj, TWPObject& object, const TAttr& attr,
                           int32_t width, int32_t height) {
  object.SetParentWindow(engine.HostComponent);
  if (object.ParentFont) {
    engine.SelectPaintFont(&attr, nullptr, 0, nullptr);
    if (const TCanvas* canvas = engine.Canvas()) {
      object.Font = canvas->Font;
      object.Font.PixelsPerInch = engine.ScreenPPI;
    }
  }
  // Set as a value: measuring asks for no repaint.
  if (object.ParentColor) object.Color = engine.GetPaperColor();
  obj.PaintRect[0] = obj.PaintRect[1] = 0;
  obj.PaintRect[2] = width;
  obj.PaintRect[3] = height;
  obj.Painted = 0;
}

}  // namespace

void MeasureEmbeddedObject(TWPRTFTextPaint& engine, TTextObj& obj, TAttr& attr, PTParagraph par, PTLine line,
                           int32_t index, int32_t& width, int32_t& height, int32_t& ascent, bool displayText) {
  TWPObject* object = obj.Obj.get();
  if (!object) return;
  object->Engine = &engine;
  const int32_t resX = engine.Header->ResX > 0 ? engine.Header->ResX : 96;
  const int32_t resY = engine.Header->ResY > 0 ? engine.Header->ResY : 96;
  // A page-wide object spans the window the text is wrapped to. On pages (the converter's
  // layout) the host's window has no bearing on the text, whose area stands in for it.
  if (object->UsePageWidth) width = engine.WordWrap == 1 ? engine.WindowWidth : MulDiv(object->WidthTW(), resX, 1440);
  auto* field = dynamic_cast<TWPObjectField*>(object);
  if (!field) {
    if (!displayText) PrepareMeasuredObject(engine, obj, *object, attr, width, height);
    return;
  }
  field->Par = par;
  field->Line = line;
  field->CharIndex = index;
  if (par) field->ParIndex = par->Index;
  if (line) field->PageIndex = line->Page;
  TTextObj* previous = field->TextObject;
  field->TextObject = &obj;
  // Formatted for pagination, page fields take the widest page number, in header and footer
  // texts too: the room they reserve then holds any page's number. The page printer formats
  // them again under each page's numbering, so a printed header measures (and centres, or
  // wraps) the number it shows. Left unmeasured, a field would have no width and its text
  // nowhere to go.
  std::string text;
  field->GetFieldText(!displayText, text);
  const int32_t naturalWidth = field->GetNaturalWidth();
  width = naturalWidth < 0 ? engine.MeasureText(&attr, text) : MulDiv(naturalWidth, resX, 1440);
  const int32_t naturalHeight = field->GetNaturalHeight();
  if (naturalHeight >= 0) {
    height = MulDiv(naturalHeight, resY, 1440);
    ascent = field->BoundsBase >= 0 ? MulDiv(field->BoundsBase, resY, 1440) : height;
  } else {
    // No size of its own (an object stream's stored size is no field's): a line of text in its
    // attribute's font. The table is current already when the text was measured.
    engine.SelectFontMetrics(&attr);
    if (const TCharWidthTable* table = engine.CurrentWidthTable) {
      height = table->LineHeight;
      ascent = table->Ascent;
    }
  }
  field->TextObject = previous;
  if (par) par->Flags |= pfHasMeasuredField;
}

}  // namespace kelvra
