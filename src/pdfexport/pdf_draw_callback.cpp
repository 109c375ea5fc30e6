// The draw callback of the document export: what the painter describes item by item reaches the
// PDF engine library here, completed on the way.
#include <array>
#include <cstring>

#include "model/text_header.h"
#include "pdfexport/pdf_export.h"
#include "platform/handle_table.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/metafile_player.h"
#include "platform/text.h"
#include "readers/picture_objects.h"

namespace kelvra {

namespace {

// Runs this long or longer go without per-character widths: the library spaces them itself.
constexpr int32_t kMaxWidthRun = 300;
constexpr uint8_t kObjectStartCode = 2;
constexpr uint8_t kReplacedBullet = 149;

// Takes the per-character widths off the item again after the library call, also when it throws.
class TWidthsAttachment {
 public:
  explicit TWidthsAttachment(TPaintItem& item) : item_(item) {}
  ~TWidthsAttachment() {
    if (!attached_) return;
    item_.RawData = nullptr;
    item_.Tag = PaintItemTagNone;
  }
  TWidthsAttachment(const TWidthsAttachment&) = delete;
  TWidthsAttachment& operator=(const TWidthsAttachment&) = delete;

  void Attach(int32_t* widths) {
    item_.RawData = widths;
    item_.Tag = PaintItemTagWidths;
    attached_ = true;
  }

 private:
  TPaintItem& item_;
  bool attached_ = false;
};

// The metafile picture an object item shows, or nullptr.
const TMetafile* MetafileOf(const TPaintItem& item) {
  return dynamic_cast<const TMetafile*>(static_cast<const TGraphic*>(item.Graphic));
}

// Gives a metafile picture's item, for the library call only, the bitmap pixels are drawn from
// in the bitmap-only mode: made for this drawing from the item's object, taken off after the
// call, also when it throws. The painter's hook leaves metafile pictures without one.
class TRasterAttachment {
 public:
  explicit TRasterAttachment(TPaintItem& item) : item_(item) {}
  ~TRasterAttachment() {
    if (!handle_) return;
    THandleTable::Remove(handle_);
    item_.BitmapHandle = 0;
  }
  TRasterAttachment(const TRasterAttachment&) = delete;
  TRasterAttachment& operator=(const TRasterAttachment&) = delete;

  void AttachMetafileRaster() {
    auto* obj = static_cast<PTTextObj>(item_.TextObject);
    if (item_.BitmapHandle || !obj || !obj->Obj) return;
    const char* data = nullptr;
    int64_t size = 0;
    if (std::shared_ptr<const TBitmap> bitmap = obj->Obj->GetBitmap(data, size))
      item_.BitmapHandle = handle_ = THandleTable::Add(THandleKind::Bitmap, std::move(bitmap));
  }

 private:
  TPaintItem& item_;
  int32_t handle_ = 0;
};

int32_t RGBOfColorIndex(const TTextHeader& header, uint8_t index) {
  const ColorTableEntry& c = header.ColorTable[index];
  return static_cast<int32_t>(c.Red | (c.Green << 8) | (c.Blue << 16));
}

// Fills widths with one advance per character of the run: the measured widths kept in the line
// for text taken from it, else each character measured alone on the engine's canvas. False when
// neither source is there.
bool CollectWidths(TWPRTFTextPaint& engine, const TPaintItem& item, const char* chars, int32_t count,
                   int32_t* widths) {
  const TLine* line = item.Line;
  if (line && line->Attrs && item.Options != pioTextBox && item.FirstChar >= 0 &&
      int64_t{item.FirstChar} + count <= std::max<int32_t>(line->Len, line->Capacity)) {
    const TAttr* attrs = line->Attrs + item.FirstChar;
    for (int32_t i = 0; i < count; ++i) widths[i] = attrs[i].Width;
    return true;
  }
  TCanvas* canvas = engine.Canvas();
  if (!chars || !canvas) return false;
  // Equal characters of a run measure alike; each byte value is measured once per run.
  std::array<int32_t, 256> known;
  known.fill(-1);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t ch = static_cast<uint8_t>(chars[i]);
    if (known[ch] < 0) known[ch] = canvas->TextWidth(std::string(1, static_cast<char>(ch)));
    widths[i] = known[ch];
  }
  return true;
}

}  // namespace

uint8_t PDFDrawCallback(TWPRTFText* sender, TPaintItem& item, TRect& rect, const char* chars, int32_t count,
                        const int32_t* widths) {
  auto* engine = static_cast<TWPRTFTextPaint*>(sender);
  auto* self = engine ? static_cast<TWPPDFExport*>(engine->ExportReference) : nullptr;
  if (!self || !self->EngineHandle) return 1;
  return self->DrawItem(*engine, item, rect, chars, count, widths);
}

uint8_t TWPPDFExport::DrawItem(TWPRTFTextPaint& engine, TPaintItem& item, TRect& rect, const char* chars,
                               int32_t count, const int32_t* widths) {
  TWidthsAttachment attachment(item);
  TRasterAttachment raster(item);
  std::array<int32_t, kMaxWidthRun> runWidths;

  switch (item.Kind) {
    case pikLineStart:
      LineStartItem(engine, item, rect);
      break;
    case pikTextRun: {
      const TAttr* attr = item.Attr;
      item.BackColor = attr && attr->BGColor != 0 ? RGBOfColorIndex(*engine.Header, attr->BGColor)
                                                  : PaintItemNoColor;
      if (count > 0 && count < kMaxWidthRun && CollectWidths(engine, item, chars, count, runWidths.data()))
        attachment.Attach(runWidths.data());
      if (attr && (attr->Flags & Bit(afsHyperLink)) && count > 0) {
        std::string target;
        GetLinkTarget(engine, item, target);
        if (!target.empty()) AddLinkArea(target, rect);
      }
      break;
    }
    case pikObject:
      if (ObjectItem(engine, item, rect)) return 0;
      // A metafile that reaches the library is drawn there in pixels.
      if (MetafileOf(item)) raster.AttachMetafileRaster();
      break;
    default:
      break;
  }

  const TRect copy = rect;
  char bullet[2] = {static_cast<char>(kReplacedBullet), 0};
  if (run_.Bullets && count == 1 && chars && SameText(item.FontName, "WingDings")) {
    std::strcpy(item.FontName, "Arial");
    chars = bullet;
  }
  return SendPaintItem(item, copy, chars, count, widths);
}

void TWPPDFExport::LineStartItem(TWPRTFTextPaint& engine, TPaintItem& item, const TRect& rect) {
  const PTLine line = item.Line;
  if (!line) return;
  // Bookmarks become named destinations at the top left of their line.
  if (line->Text && line->Attrs && engine.Objects) {
    const uint8_t* text = line->Text;
    const int32_t n = line->Len;
    for (const uint8_t* p = text; (p = static_cast<const uint8_t*>(std::memchr(p, kObjectStartCode, static_cast<size_t>(text + n - p))));
         ++p) {
      const PTTextObj obj = engine.Objects->FindObjectById(static_cast<int32_t>(line->Attrs[p - text].Id));
      if (!obj || obj->Type != TextObjTypeBookmark || obj->Name.empty()) continue;
      TWPPDFActionRecord record{};
      record.X = MapPageX(rect.Left);
      record.Y = MapPageY(item.TextY - line->Height);
      SetActionText(record.Text2, obj->Name);
      SendAction(ActionHandle, wpacNamedDestination, 0, record);
    }
  }
  AddOutlineFor(engine, item, rect);
}

void TWPPDFExport::AddOutlineFor(TWPRTFTextPaint& engine, TPaintItem& item, const TRect& rect) {
  const PTParagraph par = item.Paragraph;
  if (!run_.Outlines || !par || !(par->Flags & pfIsOutline) || (par->Flags & pfOutlineDone) ||
      item.InHeaderFooter != 0 || item.Line->Len <= 0)
    return;
  // One entry per paragraph and export, made at the first of its lines that is painted.
  par->Flags |= pfOutlineDone;
  if (!run_.OutlineLevels) {
    TWPPDFActionRecord record{};
    record.OutlineKind = wpokAtLevel;
    record.OutlineLevel = par->Level;
    run_.OutlineIds[0] = SendAction(ActionHandle, wpacOutline, 0, record);
    return;
  }
  // Titled by the paragraph text: "1." to "9." under the last top entry, "a" to "z" under the
  // last of those, anything else a top entry.
  std::string title;
  engine.GetParagraphText(par, title);
  const char first = title.empty() ? '\0' : title.front();
  const int32_t x = MapPageX(rect.Left), y = MapPageY(item.TextY - item.Line->Height);
  if (first >= '1' && first <= '9') {
    run_.OutlineIds[1] = AddOutline(title, x, y, par->Level, run_.OutlineIds[0]);
  } else if (first >= 'a' && first <= 'z') {
    run_.OutlineIds[2] = AddOutline(title, x, y, par->Level, run_.OutlineIds[1]);
  } else {
    run_.OutlineIds[0] = AddOutline(title, x, y, par->Level, 0);
  }
}

bool TWPPDFExport::ObjectItem(TWPRTFTextPaint& engine, TPaintItem& item, const TRect& rect) {
  if (item.TextObject && OnPrintObject) {
    auto* obj = static_cast<PTTextObj>(item.TextObject);
    bool abort = false;
    OnPrintObject(this, &engine, obj, obj->Obj.get(), rect, abort);
    if (abort) return true;
  }
  // A metafile joins the page's own metafile, drawn stretched into its place.
  const TMetafile* metafile = MetafileOf(item);
  if (!metafile || ConvertMetafileToBitmaps) return false;
  TCanvas& canvas = GetMetafileCanvas();
  TDeviceContext* dc = canvas.Handle();
  if (!dc || !PlayMetafile(*dc, *metafile, rect).Stopped) return true;
  // Drawn in part: the user is told, once for the picture however many pages draw it.
  auto* obj = static_cast<PTTextObj>(item.TextObject);
  if (auto* image = obj ? dynamic_cast<TWPOImage*>(obj->Obj.get()) : nullptr) image->PlaybackStopped();
  else engine.LinkedFiles.LeaveOut(TLeftOutReason::PlaybackStopped);
  return true;
}

}  // namespace kelvra
