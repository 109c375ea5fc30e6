// What the line painter does not paint itself: the objects placed at their paragraph, which
// float over the text and are painted once the lines of a page are done; those placed on the
// page, painted behind everything the page shows before its header; the drawing of one
// embedded object into a canvas rectangle; the background behind text and objects; and the
// hooks that tell an embedded object where it appears.
#include <algorithm>
#include <vector>

#include "layout/line_painter_impl.h"
#include "layout/rtf_text_paint.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "model/wp_object.h"
#include "platform/file_cache.h"
#include "platform/form_controls.h"
#include "platform/scoped_value.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

int32_t ResX(const TWPRTFTextPaint& e) { return e.Header->ResX > 0 ? e.Header->ResX : (e.ScreenPPI > 0 ? e.ScreenPPI : 96); }
int32_t ResY(const TWPRTFTextPaint& e) { return e.Header->ResY > 0 ? e.Header->ResY : (e.ScreenPPI > 0 ? e.ScreenPPI : 96); }

int32_t PositiveMod(int64_t value, int32_t divisor) {
  const int64_t m = value % divisor;
  return static_cast<int32_t>(m < 0 ? m + divisor : m);
}

// A transparent object placed with text flowing over it (wrap mode 3) lets the text show
// through, unless the view asks for every placed object to be opaque.
bool FloatsTransparent(const TWPRTFTextPaint& e, const TTextObj& obj) {
  return obj.Obj && obj.Obj->Transparent && obj.Wrap == 3 && !(e.ViewOptions & wpNoTransparentFloatingObjects);
}

// The paint item of an object placed at its paragraph: it belongs to no paragraph, line or
// character, so those fields and the text fields are zero and the font name empty.
void PassPositionedItem(TWPRTFTextPaint& e, TTextObj& obj, const TRect& rect) {
  TPaintItem& item = e.PaintItem;
  item.Kind = pikObject;
  item.TabOrPositioned = 1;
  item.Paragraph = nullptr;
  item.Line = nullptr;
  item.Attr = nullptr;
  item.Options = pioNone;
  item.Y = 0;
  item.TextY = 0;
  item.TextColor = ColorToRGB(e.GetPaperColor());
  item.FontHeight = 0;
  item.FontName[0] = 0;
  item.ItemFlags |= pifFontName;
  if (const TCanvas* canvas = e.Canvas()) item.Charset = canvas->Font.Charset;
  item.Graphic = nullptr;
  item.BitmapHandle = 0;
  item.RawData = nullptr;
  item.RawSize = 0;
  item.Tag = PaintItemTagRawData;
  item.TextObject = &obj;
  if (TWPObject* object = obj.Obj.get()) {
    item.PrintMark = object->PrintMark;
    const int32_t ppi = e.ScreenPPI > 0 ? e.ScreenPPI : 96;
    item.ObjectWidth = MulDiv(object->GetNaturalWidth(), ppi, 1440);
    item.ObjectHeight = MulDiv(object->GetNaturalHeight(), ppi, 1440);
  }
  item.ItemFlags |= pifObjectData;
  PassObjectItem(e, obj, rect, nullptr, 0, nullptr);
}

}  // namespace

void TWPRTFTextPaint::PaintPositionedObjects(TWPPaintRegion* region, bool all) {
  const bool printing = PaintFlags & pfPrinting;
  // Held back whenever the lines are.
  if (Loading || !Objects || (PaintFlags & pfOff) || UpdateLockByte || (NoPainting && !printing) || PaintSuspended)
    return;
  if (OnBeforePaint) OnBeforePaint(HostComponent);
  const bool allOpaque = ViewOptions & wpNoTransparentFloatingObjects;
  const int32_t resX = ResX(*this), resY = ResY(*this);
  const int32_t originX = ScreenToLayout(PaintOriginX), originY = ScreenToLayout(PaintOriginY);
  const int32_t areaLeft = ScreenToLayout(XPageOffset);

  // Walking the whole object list for every page would cost a document of many fields and
  // pages dearly; without a met anchor or an earlier painted object there is nothing to find.
  if (ObjectWindows.empty() && !placedObjectsPainted_) {
    ObjectsPainted = true;
    return;
  }
  // The lines met these anchors; sorted once, so a page with many anchors is no search per object.
  std::vector<TTextObj*> met(ObjectWindows);
  std::sort(met.begin(), met.end());
  // A printed page shows only the objects its lines met (below): those alone are collected, so
  // that a document of many placed objects does not walk all of them for every page.
  std::vector<PTTextObj> placed;
  if (printing) Objects->CollectKindAmong(placed, 1, met);
  else Objects->CollectKind(placed, 1);

  for (PTTextObj obj : placed) {
    if (obj->LeftOut) continue;
    const bool anchored = std::binary_search(met.begin(), met.end(), obj);
    const bool inWindow = obj->Painted && VertScrollOffset < obj->PaintRect[1] + obj->PaintRect[3] &&
                          obj->PaintRect[1] < VertScrollOffset + WindowHeight;
    // A printed page shows the objects its lines met, and only those: one that reaches into the
    // page from the page before belongs to that page.
    if (!anchored && (printing || !inWindow)) continue;
    const bool transparent = FloatsTransparent(*this, *obj);
    if (!all && !allOpaque && !transparent) continue;

    obj->Painted = 1;
    placedObjectsPainted_ = true;
    // Against the text the object is placed in: a cell's, else the text area. A float of the
    // body stands where pagination placed it on its page.
    if (const TFloatBox* f = BodyFloats.Placed(obj)) {
      obj->PaintRect[0] = areaLeft + MulDiv(static_cast<int32_t>(f->Left), resX, 1440);
      obj->PaintRect[1] = static_cast<int32_t>(f->Top);
    } else {
      obj->PaintRect[0] = areaLeft + obj->ParLeft + MulDiv(obj->RelX, resX, 1440);
      obj->PaintRect[1] = obj->ParTop + MulDiv(obj->RelY, resY, 1440);
    }
    obj->PaintRect[2] = MulDiv(obj->Width, resX, 1440);
    obj->PaintRect[3] = MulDiv(obj->Height, resY, 1440);
    TRect r;
    r.Left = originX + obj->PaintRect[0] + HorzScrollOffset;
    r.Top = originY + obj->PaintRect[1] - VertScrollOffset;
    r.Right = r.Left + obj->PaintRect[2];
    r.Bottom = r.Top + obj->PaintRect[3];
    ShowPlacedObject(*obj, r, region);
  }
  ObjectsPainted = true;
}

void TWPRTFTextPaint::ShowPlacedObject(TTextObj& obj, const TRect& r, TWPPaintRegion* region) {
  if (obj.Obj) obj.Obj->ScreenRect = r;
  // A printed page shows every object of its lines; a window only what reaches into it.
  if (!(PaintFlags & pfPrinting) && !(r.Bottom > 0 && r.Top < WindowHeight)) return;
  if (DrawCallback) {
    PassPositionedItem(*this, obj, r);
    return;
  }
  if (!region) {
    PaintPositionedObject(obj, r);
  } else if (!FloatsTransparent(*this, obj)) {
    region->CutOut.push_back(TRect{LayoutToScreen(r.Left), LayoutToScreen(r.Top), LayoutToScreen(r.Right),
                                   LayoutToScreen(r.Bottom)});
    if (DrawObjectsFirst) PaintPositionedObject(obj, r);
  }
}

void TWPRTFTextPaint::CollectPageObjects(PTParagraph par, std::vector<PTTextObj>& list) {
  // Measuring marks every paragraph that holds a placed object: the others are not read.
  if (!par || !(par->Flags & pfHasAnchor)) return;
  ForEachPlacedCode(*this, par, [&](TTextObj& obj) {
    if (obj.Kind == 2) list.push_back(&obj);
  });
}

void TWPRTFTextPaint::PaintPageObjects(const std::vector<PTTextObj>& objects, int32_t sheetLeft, int32_t sheetTop) {
  const bool printing = PaintFlags & pfPrinting;
  if (objects.empty() || Loading || (PaintFlags & pfOff) || UpdateLockByte || (NoPainting && !printing) ||
      PaintSuspended)
    return;
  const TTextHeader& h = *Header;
  const int32_t resX = ResX(*this), resY = ResY(*this);
  const int32_t originX = ScreenToLayout(PaintOriginX), originY = ScreenToLayout(PaintOriginY);
  for (PTTextObj obj : objects) {
    const TPlacedBox box = PlacedObjectBox(*obj);
    if (box.Width <= 0) continue;  // left out before, or nothing to draw
    if (box.Left >= h.PageBlock.Width || int64_t{box.Left} + box.Width <= 0 || box.Top >= h.PageBlock.Height ||
        int64_t{box.Top} + box.Height <= 0) {
      // Nothing of it would show. The user is told, once for the picture however many pages
      // would print it.
      obj->LeftOut = 1;
      LinkedFiles.LeaveOut(TLeftOutReason::OffSheet);
      continue;
    }
    TRect r;
    r.Left = sheetLeft + MulDiv(box.Left, resX, 1440);
    r.Top = sheetTop + MulDiv(box.Top, resY, 1440);
    r.Right = r.Left + MulDiv(box.Width, resX, 1440);
    r.Bottom = r.Top + MulDiv(box.Height, resY, 1440);
    obj->Painted = 1;
    // As the objects placed at a paragraph keep it: the rectangle without the paint origin and
    // offsets, which the window hooks add back.
    obj->PaintRect[0] = r.Left - originX - HorzScrollOffset;
    obj->PaintRect[1] = r.Top - originY + VertScrollOffset;
    obj->PaintRect[2] = r.Width();
    obj->PaintRect[3] = r.Height();
    ShowPlacedObject(*obj, r, nullptr);
  }
}

void TWPRTFTextPaint::PaintPositionedObject(TTextObj& obj, const TRect& r) {
  TCanvas* canvas = Canvas();
  if (!canvas) return;
  if (!FloatsTransparent(*this, obj) && !(PaintFlags & pfPrinting)) {
    // An opaque object hides what is behind it: its box gets the background first.
    if (!(HasBackgroundPainter() && PaintBackground(canvas, r, 0, 0, nullptr, nullptr))) {
      canvas->Brush.Style = TBrushStyle::bsSolid;
      canvas->Brush.Color = GetPaperColor();
      canvas->FillRect(r);
    }
  }
  DrawObject(canvas, r, r, r.Width(), r.Height(), &obj);
}

void TWPRTFTextPaint::DrawObject(TCanvas* canvas, const TRect& clip, const TRect& objectRect, int32_t width,
                                 int32_t height, TTextObj* obj) {
  const bool printing = PaintFlags & pfPrinting;
  if (printing && (PrintOptions & wpIgnoreGraphics)) return;
  if (!canvas || !obj) return;
  TRect r = objectRect;
  r.Right = std::min(r.Right, r.Left + std::max(width, 0));
  r.Bottom = std::min(r.Bottom, r.Top + std::max(height, 0));
  if (!printing && OnBeforePaint) OnBeforePaint(HostComponent);

  if (!obj->Obj) {
    if (printing) return;
    // On screen a missing object leaves a mark where it would be: its format text in a frame
    // open on the left, or a crossed frame.
    canvas->Pen.Color = clBlack;
    canvas->Pen.Width = 1;
    canvas->Pen.Style = TPenStyle::psSolid;
    if (!obj->Format.empty()) {
      canvas->Brush.Style = TBrushStyle::bsClear;
      canvas->TextOut(r.Left + 2, (r.Top + r.Bottom) / 2, obj->Format);
      canvas->Polyline({{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}});
    } else {
      canvas->Polyline({{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1},
                        {r.Left, r.Top}});
      canvas->MoveTo(r.Left, r.Top);
      canvas->LineTo(r.Right - 1, r.Bottom - 1);
      canvas->MoveTo(r.Right - 1, r.Top);
      canvas->LineTo(r.Left, r.Bottom - 1);
    }
    return;
  }

  // The object stays alive while it draws, even when a failure detaches it from its entry.
  const std::shared_ptr<TWPObject> held = obj->Obj;
  TWPObject& object = *held;
  bool failed = false;
  try {
    // Every link set here is undone when the block is left, before a failing object is let go.
    TRestore<TCanvas*> engineCanvas(canvas_, canvas);
    struct TAfterDraw {
      TWPRTFTextPaint& engine;
      TCanvas& canvas;
      ~TAfterDraw() {
        engine.UpdateCanvasScaling(1);
        if (TDeviceContext* dc = canvas.Handle()) dc->SetTextAlign(TA_BASELINE | TA_UPDATECP);
      }
    } afterDraw{*this, *canvas};
    if (!object.PaintSkip) {
      obj->PaintSeen = 1;
      TRestore<TTextObj*> link(object.TextObject, obj);
      obj->Painted = 1;
      // Where the object is, as layout values without the paint origin and offsets; placing
      // the object's window turns them back into the rectangle drawn here.
      obj->PaintRect[0] = r.Left - ScreenToLayout(PaintOriginX) - HorzScrollOffset;
      obj->PaintRect[1] = r.Top - ScreenToLayout(PaintOriginY) + VertScrollOffset;
      obj->PaintRect[2] = r.Width();
      obj->PaintRect[3] = r.Height();
      object.PaintCanvas = canvas;
      object.PaintRect = r;
      if (TDeviceContext* dc = canvas->Handle()) dc->SetTextAlign(TA_LEFT);
      object.PlaceWindow();
      object.Engine = this;
      // A control shown in its own window does not cover the whole box either.
      const bool fillsFirst = object.Transparent || object.GetControl();
      const bool backgrounds = HasBackgroundPainter();
      // The strips of the box above and below the object itself.
      auto fillStrips = [&](const TRect& box, bool withBrush) {
        const TRect above{box.Left, box.Top, box.Right, std::min(object.ScreenRect.Top, box.Bottom)};
        const TRect below{box.Left, std::max(object.ScreenRect.Bottom, box.Top), box.Right, box.Bottom};
        for (const TRect& strip : {above, below}) {
          if (strip.Top >= strip.Bottom || strip.Left >= strip.Right) continue;
          if (backgrounds && PaintBackground(canvas, strip, 0, 0, nullptr, nullptr)) continue;
          if (withBrush && canvas->Brush.Style != TBrushStyle::bsClear) canvas->FillRect(strip);
        }
      };
      if (fillsFirst) fillStrips(r, false);
      TObjectDrawState state;
      state.PaintFlags = PaintFlags;
      // A printed page has no windows to show controls in: every object draws itself.
      state.DirectDrawing = printing;
      DrawEmbeddedObject(object, state);
      if (!object.Transparent) fillStrips(clip, true);
    }
  } catch (...) {
    failed = true;
  }
  // A failing object is taken out of the text; the entry and the document go on without it.
  if (failed && obj->Obj == held) obj->Obj.reset();
}

bool TWPRTFTextPaint::PaintBackground(TCanvas* canvas, const TRect& rect, int32_t xOffset, int32_t yOffset,
                                      PTParagraph, PTLine line) {
  // The export and callers that fill backgrounds themselves want nothing painted here.
  if ((PaintFlags & pfNoBackgroundPaint) || (PaintFlags & pfClearBackground)) return true;
  if (!canvas || rect.Left >= rect.Right || rect.Top >= rect.Bottom) return false;

  if (line && WatermarkView) {
    PreparePageBackground(false, line->Page);
    if (IsPageBufferValid(line->Page)) {
      TDeviceContext* dc = canvas->Handle();
      if (!dc) return false;
      const TDeviceBitmap& page = GetPageBuffer(line->Page).Bitmap;
      PTParagraph first = nullptr;
      PTLine firstLine = nullptr;
      int32_t position = 0;
      GetPageStart(line->Page, first, firstLine, position);
      const int32_t pageTop = firstLine ? firstLine->Y : 0;
      const int32_t gap = 2 * HalfPageGap;
      const int32_t left = LayoutToScreen(rect.Left) - LayoutToScreen(HorzScrollOffset) - XPageOffset;
      const int32_t top = LayoutToScreen(rect.Top + pageTop + VertScrollOffset - line->Y - gap);
      int32_t w = LayoutToScreen(rect.Width()), h = LayoutToScreen(rect.Height());
      const int32_t zoom = Zooming > 0 ? Zooming : 100;
      if (zoom != 100) {
        w = MulDiv(w, 100, zoom);
        h = MulDiv(h, 100, zoom);
      }
      dc->StretchBitmap(rect, TRect{left, top, left + w, top + h}, page, SRCCOPY);
      return true;
    }
  }

  // The background picture, tiled from the origin of the text.
  if (!HasBackgroundPainter() || BackgroundImage.Width <= 0 || BackgroundImage.Height <= 0) return false;
  const int32_t zoom = Zooming > 0 ? Zooming : 100;
  const bool zoomed = ZoomBackground && zoom != 100;
  int32_t tileW = BackgroundImage.Width, tileH = BackgroundImage.Height;
  if (zoomed) {
    tileW = MulDiv(tileW, zoom, 100);
    tileH = MulDiv(tileH, zoom, 100);
  }
  if (tileW <= 0 || tileH <= 0) return false;
  TDeviceContext* dc = canvas->Handle();
  if (!dc) return false;
  TRect r = rect;
  const bool ownTwips = canvas == canvas_ && TwipsMode;
  // A picture of a few pixels under a large rectangle would be copied millions of times: the
  // painter gives up on such a background instead.
  constexpr int64_t kMaxTiles = 1 << 16;
  {
    const int64_t w = ownTwips ? LayoutToScreen(r.Width()) : r.Width();
    const int64_t h = ownTwips ? LayoutToScreen(r.Height()) : r.Height();
    if ((w / tileW + 2) * (h / tileH + 2) > kMaxTiles) return false;
  }
  const int saved = ownTwips ? dc->SaveDC() : 0;
  if (ownTwips) {
    ResetMapMode(*dc);
    r = TRect{LayoutToScreen(r.Left), LayoutToScreen(r.Top), LayoutToScreen(r.Right), LayoutToScreen(r.Bottom)};
  }
  const int32_t rowStart = PositiveMod(int64_t{yOffset} + r.Top + (BackgroundScrollY ? VertScrollOffset : 0), tileH);
  const int32_t colStart = PositiveMod(int64_t{xOffset} + r.Left + (BackgroundScrollX ? HorzScrollOffset : 0), tileW);
  // One piece of a tile, cut at the tile's edge; a zoomed tile is read from the picture's scale.
  auto copyTile = [&](const TRect& dest, int32_t sx, int32_t sy) {
    TRect source{sx, sy, sx + dest.Width(), sy + dest.Height()};
    if (zoomed) source = TRect{MulDiv(source.Left, 100, zoom), MulDiv(source.Top, 100, zoom),
                               MulDiv(source.Right, 100, zoom), MulDiv(source.Bottom, 100, zoom)};
    dc->StretchBitmap(dest, source, BackgroundImage, SRCCOPY);
  };
  for (int32_t y = r.Top, sy = rowStart; y < r.Bottom; sy = 0) {
    const int32_t h = std::min(tileH - sy, r.Bottom - y);
    for (int32_t x = r.Left, sx = colStart; x < r.Right; sx = 0) {
      const int32_t w = std::min(tileW - sx, r.Right - x);
      copyTile(TRect{x, y, x + w, y + h}, sx, sy);
      x += w;
    }
    y += h;
  }
  if (ownTwips) dc->RestoreDC(saved);
  return true;
}

bool TWPRTFTextPaint::GetObjectScreenRect(TTextObj* obj) {
  TCanvas* canvas = Canvas();
  if (!canvas || !obj || !obj->Obj) return false;
  TWPObject& object = *obj->Obj;
  const int32_t left = LayoutToScreen(obj->PaintRect[0] + HorzScrollOffset) + PaintOriginX;
  const int32_t top = LayoutToScreen(obj->PaintRect[1] - VertScrollOffset) + PaintOriginY;
  object.ScreenRect = TRect{left, top, left + LayoutToScreen(obj->PaintRect[2]), top + LayoutToScreen(obj->PaintRect[3])};
  object.PaintCanvas = canvas;
  const TRect& s = object.ScreenRect;
  return s.Bottom > 0 && s.Top < WindowHeightPixels && s.Right > 0 && s.Left < WindowWidthPixels;
}

bool TWPRTFTextPaint::PlaceObjectWindow(TTextObj* obj) {
  TCanvas* canvas = Canvas();
  if (!canvas || !obj || !obj->Obj) return false;
  UpdateCanvasScaling(1);
  TWPObject& object = *obj->Obj;
  object.PaintCanvas = canvas;
  const int32_t left = ScreenToLayout(PaintOriginX) + obj->PaintRect[0] + HorzScrollOffset;
  const int32_t top = ScreenToLayout(PaintOriginY) + obj->PaintRect[1] - VertScrollOffset;
  // The object draws where its window is.
  object.ScreenRect = TRect{left, top, left + obj->PaintRect[2], top + obj->PaintRect[3]};
  object.PaintRect = object.ScreenRect;
  return true;
}

void TWPRTFTextPaint::RepaintObject(TWPObject* obj) {
  TCanvas* canvas = Canvas();
  if (!canvas || !HostComponent || !obj || !Objects) return;
  // An object changed while a document is read or painting is held waits for the next paint.
  if (Loading || (PaintFlags & pfOff) || UpdateLockByte || NoPainting || PaintSuspended) return;
  PTTextObj entry = Objects->FindByObject(obj);
  if (!entry || entry->Obj.get() != obj) return;
  TDeviceContext* dc = canvas->Handle();
  if (dc) dc->SelectClipRect(nullptr);
  {
    TRestore<TTextObj*> link(obj->TextObject, entry);
    TObjectDrawState state;
    state.PaintFlags = PaintFlags;
    DrawEmbeddedObject(*obj, state);
  }
  if (dc) dc->SetTextAlign(TA_BASELINE);
}

void TWPRTFTextPaint::UpdateObjectControls() {
  ObjectsPainted = false;
  if (!Objects || !Canvas()) return;
  // Objects whose control is shown in a window of the host are asked to show it again where
  // their text now is.
  for (TWPListItem* i = Objects->FirstItem(); i; i = i->Next) {
    TTextObj& entry = TWPObjReferenceList::PayloadOf(i);
    const std::shared_ptr<TWPObject> object = entry.Obj;
    if (!object) continue;
    const TControl* control = object->GetControl();
    if (!control || !control->Visible || !control->HasParent()) continue;
    TRestore<TTextObj*> link(object->TextObject, &entry);
    TRestore<TCanvas*> canvas(object->PaintCanvas, Canvas());
    try {
      object->Display();
    } catch (...) {
      // A control that cannot be shown again stays where it was.
    }
  }
}

}  // namespace kelvra
