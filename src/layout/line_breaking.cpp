// Line breaking of the layout level: the paragraph's horizontal geometry (edges, indents, tab
// stops, anchored objects beside the text), FormatParagraph, which feeds a paragraph's measured
// characters to the fitting core and rebuilds its lines, line heights with spacing, borders and
// the line grid, re-justification, and the x queries the painter and the editor side use.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "layout/borders.h"
#include "layout/field_texts.h"
#include "layout/line_fitting.h"
#include "layout/rtf_text_paint.h"
#include "model/engine_defaults.h"
#include "model/field_objects.h"
#include "model/id_lists.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/pictures/picture.h"
#include "platform/scoped_value.h"
#include "platform/win_math.h"
#include "readers/layout_bounds.h"

namespace kelvra {

namespace {

constexpr uint32_t kHiddenPar = pfHidden | pfOutlineHidden;
constexpr uint32_t kUnlimitedWidth = 0x800000;  // paint flag: no right edge
constexpr int32_t kUnlimitedRight = 0x3FFFFFFF;
constexpr uint8_t kSpace = 32;
// Sizes and offsets of objects are bounded to 100 inches: a goal of 0 or less, or past this,
// counts as not given, and no sum of them can overflow.
constexpr int64_t kMaxObjectTwips = 144000;

int32_t ResX(const TWPRTFTextPaint& e) { return e.Header->ResX > 0 ? e.Header->ResX : (e.ScreenPPI > 0 ? e.ScreenPPI : 96); }
int32_t ResY(const TWPRTFTextPaint& e) { return e.Header->ResY > 0 ? e.Header->ResY : (e.ScreenPPI > 0 ? e.ScreenPPI : 96); }

uint16_t Clamp16(int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF)); }
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

bool IsCell(PTParagraph par) { return par && (par->Flags & pfTableCell); }

bool UsesTab(PTParagraph par, int32_t entry) {
  return entry >= 0 && entry < 64 && (par->Tabs[entry / 16] >> (entry % 16)) & 1;
}

// Where the cursor and the selection ends lie in a paragraph, as character offsets, so that they
// survive the exchange of its line records.
struct PositionInPar {
  PTLine* line;
  int32_t* pos;
  int32_t offset = -1;
};

// A cell's left and right ends in twips from the text area's left: its share of the row its table
// spans, moved by the shift that keeps the row clear of objects beside it.
void CellSpanTwips(const TWPRTFTextPaint& e, const TCellInfo& cell, int64_t& left, int64_t& right) {
  int64_t lo = 0, ro = 0;
  if (TWPTable* table = e.Tables ? e.Tables->GetTable(static_cast<int32_t>(cell.TableId)) : nullptr) {
    lo = table->Number1;
    ro = table->Number2;
  }
  const int64_t row = int64_t{e.TextWidthTwips} - lo - ro;
  left = row * cell.CellLeft / 255 + lo + cell.FloatShift;
  right = row * (int64_t{cell.CellLeft} + cell.CellWidth) / 255 + lo + cell.FloatShift;
}

// The offset of (line, pos) among the characters of the lines from first up to end (excluded;
// nullptr for all that follow); -1 when line is not among them.
int32_t OffsetOf(PTLine first, PTLine end, PTLine line, int32_t pos) {
  int32_t offset = 0;
  for (PTLine l = first; l && l != end; l = l->Next) {
    if (l == line) return offset + std::clamp<int32_t>(pos, 0, l->Len);
    offset += l->Len;
  }
  return -1;
}

// The line and position of an offset among the characters of the lines from first to last.
void PlaceAtOffset(PTLine first, PTLine last, int32_t offset, PTLine& line, int32_t& pos) {
  for (PTLine l = first; l; l = l->Next) {
    if (offset <= l->Len || !l->Next || l == last) {
      line = l;
      pos = std::min<int32_t>(offset, l->Len);
      return;
    }
    offset -= l->Len;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Edges and indents

int32_t TWPRTFTextPaint::GetLeftEdge(PTParagraph par, bool noPadding) {
  if (PaintFlags & kUnlimitedWidth) return 0;
  int32_t x;
  if (IsCell(par) && par->CellInfo) {
    int64_t twips = 0, unused = 0;
    CellSpanTwips(*this, *par->CellInfo, twips, unused);
    x = ScreenToLayout(PaintOriginX) + MulDiv(static_cast<int32_t>(std::clamp<int64_t>(twips, INT_MIN / 2, INT_MAX / 2)), ResX(*this), 1440);
    if (!(PaintFlags & pfPrinting)) x += ScreenToLayout(XPageOffset);
    x = std::max(x, 0);
  } else {
    x = ScreenToLayout(PaintOriginX + XPageOffset);
  }
  if (par && par->BrdSpace) BorderInset = BorderSpacing(*par, kBorderSideLeft, ResX(*this));
  // A cell keeps its padding inside; a bordered paragraph's border spacing lies outside its text.
  if (!noPadding && IsCell(par)) x += BorderInset;
  return x;
}

int32_t TWPRTFTextPaint::GetRightEdge(PTParagraph par, bool noPadding) {
  if (PaintFlags & kUnlimitedWidth) return kUnlimitedRight;
  int32_t x;
  if (IsCell(par) && par->CellInfo) {
    int64_t unused = 0, twips = 0;
    CellSpanTwips(*this, *par->CellInfo, unused, twips);
    x = ScreenToLayout(PaintOriginX) + MulDiv(static_cast<int32_t>(std::clamp<int64_t>(twips, INT_MIN / 2, INT_MAX / 2)), ResX(*this), 1440);
    if (!(PaintFlags & pfPrinting)) x += ScreenToLayout(XPageOffset);
    if (!noPadding) x -= MulDiv(25, ResX(*this), 1440);  // the cell gap
  } else {
    x = ScreenToLayout(PaintOriginX + XPageOffset) + TextWidth;
  }
  if (!par) BorderInset = 0;
  else if (par->BrdSpace) BorderInset = BorderSpacing(*par, kBorderSideRight, ResX(*this));
  if (!noPadding && IsCell(par)) x += BorderInset;
  return x;
}

int32_t TWPRTFTextPaint::MarginSlack(PTParagraph par) {
  // Cell edges come from the text width in twips, so they lose nothing.
  if ((PaintFlags & kUnlimitedWidth) || IsCell(par)) return 0;
  return std::max(0, MulDiv(TextWidthTwips, ResX(*this), 1440) - TextWidth);
}

int32_t TWPRTFTextPaint::GetLeftIndent(PTParagraph par, PTLine line) {
  if ((PaintFlags & kUnlimitedWidth) || !par) return 0;
  int32_t twips = par->IndentLeft;
  if ((!line || !line->Prev) && !(par->Flags & pfShowsLabel)) twips += par->IndentFirst;
  return MulDiv(twips, ResX(*this), 1440);
}

int32_t TWPRTFTextPaint::GetRightIndent(PTParagraph par) {
  if (!par) return 0;
  if (par->IndentRight < 0) par->IndentRight = 0;
  return MulDiv(par->IndentRight, ResX(*this), 1440);
}

int32_t TWPRTFTextPaint::GetObjectIndent(PTParagraph par, PTLine line) {
  int32_t left = 0, right = 0;
  GetObjectBand(par, line, left, right);
  return left;
}

// Every alignment keeps to the band an object leaves: a centred or right-aligned line beside a
// picture is placed within that band, not across the picture.
void TWPRTFTextPaint::GetObjectBand(PTParagraph par, PTLine line, int32_t& left, int32_t& right) {
  left = right = 0;
  if (!par || (PaintFlags & kUnlimitedWidth) || !Objects || Objects->Count() == 0) return;
  // A line broken where pagination placed it keeps the band it was broken against.
  if (line && (line->Flags & lfBandKept)) {
    left = line->BandLeft;
    right = line->BandRight;
    return;
  }
  int32_t y = par->FirstLine ? par->FirstLine->Y : 0;
  int32_t h = 0;
  if (line) {
    // A line moved below an object starts its text there (unless it opens a page instead).
    const int32_t clearance = (line->Flags & lfClearanceDropped) ? 0 : line->ObjectClearance;
    y = line->Y + clearance;
    h = std::max(0, line->Height - clearance);
  } else {
    for (PTLine l = par->FirstLine; l; l = l->Next) h += l->Height;
  }
  // The margin as the line's room reaches it (the band's right end is the object's left side);
  // in a cell, the cell's right edge.
  int32_t margin;
  if (IsCell(par)) {
    const int32_t savedInset = BorderInset;
    margin = GetRightEdge(par, false) - GetRightIndent(par);
    BorderInset = savedInset;
  } else {
    margin = ScreenToLayout(XPageOffset) + TextWidth + MarginSlack(par) - GetRightIndent(par);
  }
  int32_t limit = margin;
  GetObjectIntrusion(par, y, limit, left, h);
  right = std::max(0, margin - limit);
}

namespace {

// A picture's own size in twips; false when it has none to tell (no picture, or no data).
bool NaturalSize(const TTextObj& obj, int64_t& width, int64_t& height) {
  auto* image = dynamic_cast<TWPOImageObject*>(obj.Obj.get());
  if (!image) return false;
  const TPicture* picture = image->GetPicture();
  if (!picture || picture->Empty()) return false;
  width = image->GetNaturalWidth();
  height = image->GetNaturalHeight();
  return width > 0 && height > 0;
}

bool GoalGiven(int64_t v) { return v > 0 && v <= kMaxObjectTwips; }

// A picture fitted to its room keeps at least one layout unit each way, so that a thin rule fitted
// to the text's width is still drawn, as a hairline, rather than rounded away to nothing.
constexpr int32_t kLeastPictureUnits = 1;
// That least size in twips at res units per inch: rounded up, so that it paints a whole unit.
int64_t LeastPictureTwips(int32_t res) {
  res = std::max(res, 1);
  return (int64_t{kLeastPictureUnits} * 1440 + res - 1) / res;
}

// Where an object placed at x of a room stands once it shrank from width given to fitted: one
// at the room's left stays there, one that reached its right end or stood centred in it keeps
// doing so. One at the left that is as wide as the room meets all three: it keeps the left.
int64_t KeepSide(int64_t x, int64_t given, int64_t fitted, int64_t room) {
  if (x <= 0) return x;
  if (x + given >= room) return room - fitted;
  if (std::abs(2 * x + given - room) <= 2) return (room - fitted) / 2;
  return x;
}

// A side left out takes the length that keeps the other side's aspect: the picture's own when
// it has one, else a square.
void CompleteSize(const TTextObj& obj, int64_t& width, int64_t& height) {
  int64_t nw = 0, nh = 0;
  const bool natural = NaturalSize(obj, nw, nh);
  if (!GoalGiven(width)) width = 0;
  if (!GoalGiven(height)) height = 0;
  if (width == 0 && height == 0) {
    if (natural) width = nw, height = nh;
  } else if (width == 0) {
    width = natural ? height * nw / nh : height;
  } else if (height == 0) {
    height = natural ? width * nh / nw : width;
  }
  width = std::clamp<int64_t>(width, 0, kMaxObjectTwips);
  height = std::clamp<int64_t>(height, 0, kMaxObjectTwips);
  if (width == 0 || height == 0) width = height = 0;
}

// An object whose own size is no size (a hostile goal) gives no picture to draw: it takes the
// size it is placed at.
void TakePlacedSize(TTextObj& obj, const TPlacedBox& box) {
  if (obj.Obj && box.Width > 0 && (!GoalGiven(obj.Obj->WidthTW()) || !GoalGiven(obj.Obj->HeightTW()))) {
    obj.Obj->SetWidthTW(box.Width);
    obj.Obj->SetHeightTW(box.Height);
  }
}

}  // namespace

int32_t TWPRTFTextPaint::BodyHeightTwips(int32_t page) const {
  const TTextHeader& h = *Header;
  const int64_t body = h.PageBlock.BodyHeight();
  int64_t room;
  if (HeaderFooterFormatting || PaintingHeaderFooter) {
    // The room the page printer shows of a header's or footer's text, whatever the page.
    const bool footer = HeaderFooterKind == 2;
    room = HeaderFooterTextRoom(body, footer ? h.BottomMargin() : h.TopMargin(),
                                footer ? h.MarginFooter() : h.MarginHeader());
  } else {
    // What pagination leaves of this page's body, in the units it reckons in.
    const int32_t res = h.ResY > 0 ? h.ResY : 96;
    int64_t header = 0, footer = 0;
    HeaderFooterReserves(page, MulDiv(Clamp32(body), res, 1440), header, footer);
    room = body - MulDiv(Clamp32(header + footer), 1440, res);
  }
  return static_cast<int32_t>(std::clamp<int64_t>(room, 1, kMaxObjectTwips));
}

int32_t TWPRTFTextPaint::SmallestBodyHeightTwips(bool& pagesDiffer) const {
  // Headers and footers are chosen by the first page and by odd and even pages: pages 0, 1 and
  // 2 show every body a document has.
  const int32_t a = BodyHeightTwips(0), b = BodyHeightTwips(1), c = BodyHeightTwips(2);
  pagesDiffer = a != b || b != c;
  return std::min({a, b, c});
}

int32_t TWPRTFTextPaint::PictureFitPage(PTParagraph par, PTLine line) const {
  if (HeaderFooterFormatting || PaintingHeaderFooter) return 0;
  if (!line && par) line = par->FirstLine;
  return line ? line->Page : 0;
}

void TWPRTFTextPaint::NotePictureFit(const TTextObj& obj, int32_t page, bool dependsOnPage) {
  if (dependsOnPage) pictureFits_[&obj].Page = page;
  else if (!pictureFits_.empty()) pictureFits_.erase(&obj);
}

bool TWPRTFTextPaint::RefitPicturesToTheirPages() {
  // Never while a paragraph is measured or broken: its lines are being exchanged.
  if (pictureFits_.empty() || !Objects || PagePrinting || HeaderFooterFormatting || PaintingHeaderFooter ||
      MeasuringBusy || FormattingParagraph)
    return false;
  // Only pictures met in the text are kept: entries of objects gone since are dropped.
  std::unordered_map<const TTextObj*, TPictureFit> kept;
  std::vector<PTParagraph> refit;
  for (PTParagraph p = FirstPar; p; p = p->Next) {
    bool again = false;
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      if (!(l->Flags & lfHasObject) || !l->Attrs || !l->Text) continue;
      for (int32_t i = 0; i < l->Len; ++i) {
        if (l->Text[i] != TextCodeObject || !(l->Attrs[i].Flags & Bit(afsIsObject))) continue;
        const TTextObj* obj = Objects->FindObjectById(static_cast<int32_t>(l->Attrs[i].Id));
        const auto it = obj ? pictureFits_.find(obj) : pictureFits_.end();
        if (it == pictureFits_.end()) continue;
        TPictureFit& fit = kept[obj] = it->second;
        // A placed picture stands on the page its paragraph starts on.
        const int32_t page = obj->Kind == 1 ? p->FirstLine->Page : l->Page;
        if (page == fit.Page) continue;
        const int32_t landed = BodyHeightTwips(page), fitted = BodyHeightTwips(fit.Page);
        // Too tall for its page, it is made smaller; smaller than its page allows, it grows,
        // unless it went there only because it grew before.
        if (landed < fitted) {
          fit.Settled = again = true;
        } else if (landed > fitted && !fit.Settled) {
          again = true;
        }
      }
    }
    if (again) refit.push_back(p);
  }
  pictureFits_.swap(kept);
  for (PTParagraph p : refit) {
    p->Flags |= pfNeedReformat;
    MeasureParagraph(p);
    uint8_t result = 0;
    FormatParagraph(p, false, result);
  }
  return !refit.empty();
}

void TWPRTFTextPaint::ContainerSpanTwips(PTParagraph par, int64_t& left, int64_t& right, bool inner) const {
  left = 0;
  right = TextWidthTwips;
  if (!IsCell(par) || !par->CellInfo) return;
  CellSpanTwips(*this, *par->CellInfo, left, right);
  if (inner) right -= 25;  // the cell gap
  // The cell's padding, as its text keeps it on both sides.
  if (inner && par->BrdSpace) {
    left += BorderSpacing(*par, kBorderSideLeft, 1440);
    right -= BorderSpacing(*par, kBorderSideRight, 1440);
  }
  left = std::clamp<int64_t>(left, -kMaxObjectTwips, kMaxObjectTwips);
  right = std::clamp<int64_t>(right, left + 1, left + kMaxObjectTwips);
}

TPlacedBox TWPRTFTextPaint::PlacedObjectBox(const TTextObj& obj, PTParagraph par) const {
  TPlacedBox box;
  if (obj.LeftOut) return box;
  int64_t width = obj.Width, height = obj.Height;
  CompleteSize(obj, width, height);
  if (width == 0) return box;
  if (obj.Kind == 2) {
    // On the sheet: where and as large as the document says, fitted to neither text nor body;
    // the sheet cuts what passes its edges.
    box.Left = static_cast<int32_t>(std::clamp<int64_t>(obj.RelX, -kMaxObjectTwips, kMaxObjectTwips));
    box.Top = static_cast<int32_t>(std::clamp<int64_t>(obj.RelY, -kMaxObjectTwips, kMaxObjectTwips));
    box.Width = static_cast<int32_t>(width);
    box.Height = static_cast<int32_t>(height);
    return box;
  }
  int64_t containerLeft = 0, containerRight = 0;
  ContainerSpanTwips(par, containerLeft, containerRight);
  const int64_t room = std::clamp<int64_t>(containerRight - containerLeft, 1, kMaxObjectTwips);
  const int64_t body = BodyHeightTwips(PictureFitPage(par, nullptr));
  // Scaled into the text width and the body height, keeping the aspect.
  int64_t fittedWidth = width, fittedHeight = height;
  if (fittedWidth > room) {
    fittedHeight = std::max(LeastPictureTwips(ResY(*this)), fittedHeight * room / fittedWidth);
    fittedWidth = room;
  }
  if (fittedHeight > body) {
    fittedWidth = std::max(LeastPictureTwips(ResX(*this)), fittedWidth * body / fittedHeight);
    fittedHeight = body;
  }
  // A picture that reached the right margin, or stood centred, keeps doing so when it shrinks.
  int64_t x = std::clamp<int64_t>(obj.RelX, -kMaxObjectTwips, kMaxObjectTwips);
  const int64_t given = GoalGiven(obj.Width) ? obj.Width : width;
  if (fittedWidth != given) x = KeepSide(x, given, fittedWidth, room);
  box.Left = static_cast<int32_t>(std::clamp<int64_t>(x, 0, room - fittedWidth));
  box.Top = static_cast<int32_t>(std::clamp<int64_t>(obj.RelY, 0, body - fittedHeight));
  box.Width = static_cast<int32_t>(fittedWidth);
  box.Height = static_cast<int32_t>(fittedHeight);
  return box;
}

void TWPRTFTextPaint::FitPlacedObject(TTextObj& obj, PTParagraph par) {
  if (obj.Kind == 2) {
    // On the sheet the entry keeps its goals and offsets, which the page painter places it by.
    TakePlacedSize(obj, PlacedObjectBox(obj, par));
    return;
  }
  if (obj.Kind != 1 || (PaintFlags & kUnlimitedWidth)) return;
  const TPlacedBox box = PlacedObjectBox(obj, par);
  if (!HeaderFooterFormatting && !PaintingHeaderFooter && box.Width > 0) {
    bool differ = false;
    const int32_t smallest = SmallestBodyHeightTwips(differ);
    NotePictureFit(obj, PictureFitPage(par, nullptr), differ && int64_t{box.Top} + box.Height >= smallest);
  }
  obj.RelX = box.Left;
  obj.RelY = box.Top;
  obj.Width = box.Width;
  obj.Height = box.Height;
  TakePlacedSize(obj, box);
}

void TWPRTFTextPaint::ShrinkPlacedObject(TTextObj& obj, PTParagraph par, int32_t height) {
  if (obj.Kind > 1 || obj.LeftOut || obj.Width <= 0 || obj.Height <= 0 || height <= 0) return;
  height = static_cast<int32_t>(std::max<int64_t>(height, LeastPictureTwips(ResY(*this))));
  if (height >= obj.Height) return;
  const int32_t width = static_cast<int32_t>(
      std::max(LeastPictureTwips(ResX(*this)), int64_t{obj.Width} * height / obj.Height));
  if (obj.Kind == 1) {
    int64_t left = 0, right = 0;
    ContainerSpanTwips(par, left, right);
    const int64_t room = std::clamp<int64_t>(right - left, 1, kMaxObjectTwips);
    obj.RelX = static_cast<int32_t>(std::clamp<int64_t>(KeepSide(obj.RelX, obj.Width, width, room), 0, room));
  }
  obj.Width = width;
  obj.Height = height;
}

void TWPRTFTextPaint::LeaveOutHeaderFooterPicture(TTextObj& obj) {
  if (obj.LeftOut) return;
  obj.LeftOut = 1;
  LinkedFiles.LeaveOut(TLeftOutReason::HeaderFooterRoom);
}

void TWPRTFTextPaint::FitPictureToPage(PTParagraph par, PTLine line, const TTextObj& obj, int32_t& width,
                                       int32_t& height, int32_t& ascent) {
  if (!par || obj.Kind != 0 || (PaintFlags & kUnlimitedWidth)) return;
  if (!dynamic_cast<const TWPOImageObject*>(obj.Obj.get())) return;
  if (obj.LeftOut) {
    // Its header or footer had no room for it.
    width = height = ascent = 0;
    return;
  }
  if (height <= 0) return;
  if (width <= 0) {
    // No width of its own: the one that keeps the picture's aspect. A picture whose size cannot
    // be known takes no room, so that its line keeps its words on the page.
    int64_t w = 0, h = MulDiv(height, 1440, ResY(*this));
    CompleteSize(obj, w, h);
    int64_t nw = 0, nh = 0;
    if (w == 0 || !NaturalSize(obj, nw, nh)) {
      width = height = ascent = 0;
      return;
    }
    width = std::max(1, MulDiv(static_cast<int32_t>(w), ResX(*this), 1440));
  }
  const int32_t savedInset = BorderInset;
  const int64_t room = int64_t{GetRightEdge(par, false)} - GetRightIndent(par) - GetLeftEdge(par, false) -
                       std::max(0, MulDiv(par->IndentLeft, ResX(*this), 1440));
  BorderInset = savedInset;
  // The line around the picture needs the space before it, the border spacing above it and the
  // text's descent below the baseline; taller lines grow by their spacing factor.
  const auto lineRoom = [&](int32_t bodyTwips) {
    int64_t body = MulDiv(bodyTwips, ResY(*this), 1440);
    body -= std::max(0, MulDiv(par->SpaceBefore, ResY(*this), 1440));
    if ((par->BrdLines & brdOn) && (par->BrdLines & (brdTop | brdBox)))
      body -= BorderOutset(*par, kBorderSideTop, ResY(*this));
    if (CurrentWidthTable) body -= std::max(0, CurrentWidthTable->LineHeight - CurrentWidthTable->Ascent);
    if ((par->Flags & pfMultSpaceBetween) && par->SpaceBetween > 240) body = body * 240 / par->SpaceBetween;
    return std::max<int64_t>(body, 1);
  };
  const int32_t page = PictureFitPage(par, line);
  const int64_t body = lineRoom(BodyHeightTwips(page));
  double scale = 1.0;
  if (room > 0 && width > room) scale = static_cast<double>(room) / width;
  if (height * scale > body) scale = static_cast<double>(body) / height;
  if (!HeaderFooterFormatting && !PaintingHeaderFooter) {
    // A picture as tall as the smallest body of the document's pages may be fitted otherwise on
    // another page: it is fitted again should its line land on one whose body differs.
    bool differ = false;
    const int32_t smallest = SmallestBodyHeightTwips(differ);
    NotePictureFit(obj, page, differ && height * scale >= static_cast<double>(lineRoom(smallest)));
  }
  if (scale >= 1.0) return;
  const int32_t scaledHeight = std::max(kLeastPictureUnits, static_cast<int32_t>(std::lround(height * scale)));
  width = std::max(kLeastPictureUnits, static_cast<int32_t>(std::lround(width * scale)));
  ascent = static_cast<int32_t>(int64_t{ascent} * scaledHeight / height);
  height = scaledHeight;
}

namespace {

// Visits the paragraphs whose placed objects may reach par's lines, par first, as long as visit
// answers false: then the preceding ones up to a page height above par (objects that reach
// down beside it from an earlier paragraph). A cap on the paragraphs keeps the walk bounded when
// the lines have no height yet. True when visit stopped the walk. A placed object never stands
// above its own paragraph's top, so the following paragraphs hold none that reach par; their
// lines' y may also be a former layout's while par is formatted.
template <typename Visit>
bool VisitParagraphsNear(const TWPRTFTextPaint& e, PTParagraph par, Visit visit) {
  int32_t visited = 0;
  if (visit(par)) return true;
  const int64_t top = par->FirstLine ? par->FirstLine->Y : 0;
  const int64_t reach = MulDiv(e.Header->PageBlock.Height, ResY(e), 1440);
  for (PTParagraph p = par->Prev; p && visited < 256; p = p->Prev, ++visited) {
    if (top - (p->FirstLine ? p->FirstLine->Y : 0) > reach) break;
    if (visit(p)) return true;
  }
  return false;
}

}  // namespace

void TWPRTFTextPaint::ForgetPlacedObjects(PTParagraph par) { placedLists_.erase(par); }

const TPlacedList& TWPRTFTextPaint::PlacedObjectsOf(PTParagraph par) {
  static const TPlacedList kNone;
  if (!par || !(par->Flags & pfHasAnchor) || !Objects || Objects->Count() == 0) return kNone;
  // Records freed since then may have been reused at the same address.
  if (placedListsGeneration_ != StoreGeneration) {
    placedLists_.clear();
    placedListsGeneration_ = StoreGeneration;
  }
  if (auto it = placedLists_.find(par); it != placedLists_.end() && it->second.FirstLine == par->FirstLine)
    return it->second;
  TPlacedList list;
  BuildPlacedList(par, list);
  TPlacedList& slot = placedLists_[par];
  slot = std::move(list);
  return slot;
}

void TWPRTFTextPaint::BuildPlacedList(PTParagraph par, TPlacedList& list) {
  list.FirstLine = par->FirstLine;
  const int32_t resY = ResY(*this);
  const bool cell = IsCell(par);
  const int64_t parTop = par->FirstLine ? par->FirstLine->Y : 0;
  int64_t containerLeft = 0, containerRight = 0;
  ContainerSpanTwips(par, containerLeft, containerRight);
  const int64_t room = std::max<int64_t>(1, containerRight - containerLeft);

  // Markup floats placed before, whose band is still open: y in layout units of the text strip.
  struct TOpenFloat {
    int64_t Top = 0, Bottom = 0;
    TFloatSpan Span;
  };
  std::vector<TOpenFloat> open;
  int64_t lastTop = parTop;  // no float stands above one placed before it
  int64_t bodyBottom = -1;
  // The body's bottom as the paragraph's page reaches it, asked only of a float that moves down.
  const auto belowBody = [&](int64_t bottom) {
    if (bottom <= parTop) return false;
    if (bodyBottom < 0) {
      const int64_t body = MulDiv(BodyHeightTwips(PictureFitPage(par, nullptr)), resY, 1440);
      bodyBottom = parTop + std::max<int64_t>(0, body - (par->FirstLine ? GetHeightAbove(par, par->FirstLine, false) : 0));
    }
    return bottom > bodyBottom;
  };
  // A float in a cell goes beside the cell's floats whose band it shares when there is room, else
  // below them; one that would pass the body's bottom so keeps its own place.
  const auto placeFloat = [&](TTextObj& obj, TPlacedBox& box) {
    const int64_t w = box.Width, h = MulDiv(box.Height, resY, 1440);
    const uint8_t side = obj.FloatSide;
    const int64_t own = side == 1 ? 0 : side == 2 ? room - w : (room - w) / 2;
    std::erase_if(open, [&](const TOpenFloat& f) { return f.Bottom <= lastTop; });
    int64_t y = lastTop, x = -1;
    std::vector<TFloatSpan> taken;
    for (size_t moves = 0; moves <= open.size(); ++moves) {
      taken.clear();
      int64_t below = INT64_MAX;
      for (const TOpenFloat& f : open) {
        if (f.Top >= y + h || f.Bottom <= y) continue;
        taken.push_back(f.Span);
        below = std::min(below, f.Bottom);
      }
      x = FreeFloatX(taken, w, room, side);
      if (x >= 0 || below == INT64_MAX) break;
      y = below;
    }
    if (x < 0 || (y > parTop && belowBody(y + h))) {
      box.Left = static_cast<int32_t>(std::max<int64_t>(own, 0));
      box.Top = 0;
    } else {
      box.Left = static_cast<int32_t>(x);
      // Rounded up, so that the painted top is not above the bottom it clears.
      box.Top = static_cast<int32_t>(std::min<int64_t>(((y - parTop) * 1440 + resY - 1) / resY, kMaxObjectTwips));
      const int64_t top = parTop + MulDiv(box.Top, resY, 1440);
      open.push_back({top, top + h, {x, x + w}});
      lastTop = top;
    }
    obj.RelX = box.Left;
    obj.RelY = box.Top;
  };

  for (PTLine l = par->FirstLine; l; l = l->Next) {
    if (!l->Attrs) continue;
    for (int32_t i = 0; i < l->Len; ++i) {
      if (!(l->Attrs[i].Flags & Bit(afsIsObject)) || l->Text[i] != TextCodeObject) continue;
      TTextObj* obj = Objects->FindObjectById(static_cast<int32_t>(l->Attrs[i].Id));
      if (!obj || obj->Kind != 1 || !obj->Obj) continue;
      // The values bounded and fitted as painted: no offset or goal reaches past the container.
      TPlacedBox box = PlacedObjectBox(*obj, par);
      if (box.Width <= 0) continue;
      if (obj->FloatSide && !cell) {
        // Placed page by page as pagination lays out the lines (BodyFloats).
        list.Floats.push_back({obj, {box.Width, box.Height}, obj->FloatSide});
        continue;
      }
      if (obj->FloatSide) placeFloat(*obj, box);
      TPlacedEntry e;
      e.Obj = obj;
      e.Box = box;
      e.Top = MulDiv(box.Top, resY, 1440);
      e.Bottom = e.Top + MulDiv(box.Height, resY, 1440);
      e.Wraps = obj->Wrap != 3;
      // Wrap mode 0 pushes the text from the left when the object starts in the left part: more
      // room lies right of it than left. A markup float on a side pushes from that side.
      e.PushesLeft = obj->FloatSide == 1 ||
                     (obj->FloatSide != 2 && (obj->Wrap == 1 || (obj->Wrap == 0 && box.Left < room - box.Left - box.Width)));
      list.Entries.push_back(e);
      list.ReachTwips = std::max<int64_t>(list.ReachTwips, int64_t{box.Top} + box.Height);
      list.Tallest = std::max(list.Tallest, e.Bottom - e.Top);
    }
  }
  std::stable_sort(list.Entries.begin(), list.Entries.end(),
                   [](const TPlacedEntry& a, const TPlacedEntry& b) { return a.Top < b.Top; });
}

template <typename Visit>
void TWPRTFTextPaint::ForEachPlacedNear(PTParagraph par, bool cellOwn, int64_t lineTop, int64_t lineBottom,
                                        Visit visit) {
  const auto one = [&](PTParagraph p) {
    if (!(p->Flags & pfHasAnchor) || (cellOwn ? p != par : IsCell(p))) return false;
    const TPlacedList& list = PlacedObjectsOf(p);
    if (list.Entries.empty()) return false;
    const int64_t top = p->FirstLine ? p->FirstLine->Y : 0;
    // Only entries whose top lies within the tallest one's height above the band can meet it.
    const int64_t from = lineTop - top - list.Tallest, to = lineBottom - top;
    auto it = std::lower_bound(list.Entries.begin(), list.Entries.end(), from,
                               [](const TPlacedEntry& e, int64_t v) { return e.Top < v; });
    for (; it != list.Entries.end() && it->Top <= to; ++it) {
      const int64_t entryTop = top + it->Top, entryBottom = top + it->Bottom;
      if (!it->Wraps || lineBottom < entryTop || lineTop > entryBottom) continue;
      visit(*it, entryTop, entryBottom);
    }
    return false;
  };
  if (cellOwn) one(par);
  else VisitParagraphsNear(*this, par, one);
}

bool TWPRTFTextPaint::GetObjectIntrusion(PTParagraph par, int32_t y, int32_t& rightLimit, int32_t& leftIntrusion,
                                         int32_t height, int32_t* clearance) {
  leftIntrusion = 0;
  if (clearance) *clearance = 0;
  if (!par || !Objects || Objects->Count() == 0) return false;
  // A cell's text meets only the objects placed in that cell (the row as a whole keeps clear of
  // the others); the body's text meets the body's.
  const bool cell = IsCell(par);
  const int32_t resX = ResX(*this);
  // Where x 0 of the boxes lies in the frame of the right limit.
  int32_t origin = ScreenToLayout(XPageOffset);
  if (cell) {
    const int32_t savedInset = BorderInset;
    origin = GetLeftEdge(par, true) + (par->BrdSpace ? BorderSpacing(*par, kBorderSideLeft, resX) : 0);
    BorderInset = savedInset;
  }
  bool met = false;
  const int64_t lineTop = y, lineBottom = int64_t{y} + std::max(height, 0);
  int64_t nearestBottom = -1;
  const auto meet = [&](int64_t boxLeft, int64_t boxRight, bool pushesLeft, int64_t bottom) {
    met = true;
    if (lineTop < bottom && (nearestBottom < 0 || bottom < nearestBottom)) nearestBottom = bottom;
    if (pushesLeft) {
      leftIntrusion = std::max(leftIntrusion, MulDiv(static_cast<int32_t>(boxRight - par->IndentLeft + 50), resX, 1440));
    } else if (rightLimit > 0) {
      rightLimit = std::min(rightLimit, origin + MulDiv(static_cast<int32_t>(boxLeft - 50), resX, 1440));
    }
  };
  ForEachPlacedNear(par, cell, lineTop, lineBottom, [&](const TPlacedEntry& e, int64_t, int64_t bottom) {
    meet(e.Box.Left, int64_t{e.Box.Left} + e.Box.Width, e.PushesLeft, bottom);
  });
  if (!cell && floatPage_ >= 0) {
    // A float ending where the line starts (or starting where it ends) leaves it alone.
    for (const TFloatBox& f : BodyFloats.Near(floatPage_, lineTop, lineBottom))
      if (lineBottom > f.Top && lineTop < f.Bottom) meet(f.Left, f.Right, f.PushesLeft, f.Bottom);
  }
  if (clearance && nearestBottom > lineTop)
    *clearance = static_cast<int32_t>(std::min<int64_t>(nearestBottom - lineTop + 1, INT_MAX / 2));
  return met;
}

TRowRoom TWPRTFTextPaint::RowRoomBesideObjects(PTParagraph firstCell, int32_t y, int32_t h, int32_t page) {
  TRowRoom room;
  room.Right = TextWidthTwips;
  if (!firstCell || !Objects || Objects->Count() == 0) return room;
  const auto meet = [&](int64_t left, int64_t right, bool pushesLeft, int64_t bottom) {
    room.Met = true;
    room.Bottom = std::max(room.Bottom, bottom);
    if (pushesLeft) room.Left = std::max<int64_t>(room.Left, right + 50);
    else room.Right = std::min<int64_t>(room.Right, left - 50);
  };
  const int64_t top = y, bottom = int64_t{y} + std::max(h, 0);
  ForEachPlacedNear(firstCell, false, top, bottom, [&](const TPlacedEntry& e, int64_t, int64_t entryBottom) {
    meet(e.Box.Left, int64_t{e.Box.Left} + e.Box.Width, e.PushesLeft, entryBottom);
  });
  for (const TFloatBox& f : BodyFloats.Near(page, top, bottom))
    if (bottom > f.Top && top < f.Bottom) meet(f.Left, f.Right, f.PushesLeft, f.Bottom);
  return room;
}

// ---------------------------------------------------------------------------------------------
// Tab stops

int32_t TWPRTFTextPaint::BeyondMargin(PTParagraph par) {
  // A cell's stops and text end at the cell; a paragraph's may reach to the page's edge.
  if (!par || IsCell(par) || (PaintFlags & kUnlimitedWidth)) return 0;
  const int64_t twips = int64_t{std::max(Header->RightMargin(), 0)} + std::max<int16_t>(par->IndentRight, 0);
  return MulDiv(static_cast<int32_t>(std::min<int64_t>(twips, INT_MAX / 2)), ResX(*this), 1440);
}

namespace {

// The paragraph's stops, measured from its left edge. In a table cell that edge is the cell's
// (and in a bordered paragraph the border's): RTF writers place a cell's tabs relative to the
// cell, so measured from the text area's edge every cell tab would shift or fall away.
TFitTabs BuildTabs(TWPRTFTextPaint& e, PTParagraph par, bool firstLine, int32_t leftEdge, int32_t right) {
  TFitTabs tabs;
  const int32_t resX = ResX(e);
  const TTextHeader& h = *e.Header;
  for (int32_t k = 0; k < kTabTableSize; ++k) {
    const int32_t entry = h.TabOrder[static_cast<size_t>(k)];
    if (entry < 0 || entry >= kTabTableSize) continue;
    const TTabStopEntry& t = h.TabStopTable[static_cast<size_t>(entry)];
    if (t.Position == 0 || !UsesTab(par, entry)) continue;
    tabs.Stops.push_back({MulDiv(t.Position, resX, 1440), t.Kind});
  }
  std::stable_sort(tabs.Stops.begin(), tabs.Stops.end(),
                   [](const TFitTabStop& a, const TFitTabStop& b) { return a.Position < b.Position; });
  tabs.DefaultWidth = MulDiv(h.DefaultTabstop(), resX, 1440);
  if (firstLine && par->IndentFirst < 0) tabs.Hanging = MulDiv(par->IndentLeft, resX, 1440);
  tabs.RightLimit = right - leftEdge;
  tabs.MarginSlack = e.MarginSlack(par);
  tabs.BeyondMargin = e.BeyondMargin(par);
  tabs.DontIgnoreTabsInRightMargin = e.DontIgnoreTabsInRightMargin;
  tabs.DecimalChar = static_cast<uint8_t>(h.DecimalTabChar ? h.DecimalTabChar : EngineDefaults().DecimalTabChar);
  return tabs;
}

// The characters of one line as the fitting core reads them.
struct LineView {
  std::vector<uint32_t> flags;
  std::vector<int32_t> widths;
  TFitText text;
};

LineView ViewOf(TWPRTFTextPaint& e, PTLine line) {
  LineView v;
  const int32_t n = line ? line->Len : 0;
  v.flags.resize(static_cast<size_t>(n));
  v.widths.resize(static_cast<size_t>(n));
  const TCharWidthTable* table = e.CurrentWidthTable;
  for (int32_t i = 0; i < n; ++i) {
    if (line->Attrs) {
      v.flags[static_cast<size_t>(i)] = line->Attrs[i].Flags;
      v.widths[static_cast<size_t>(i)] = line->Attrs[i].Width;
    } else if (table) {
      v.widths[static_cast<size_t>(i)] = table->Widths[line->Text[i]];
    }
  }
  v.text.Codes = line ? line->Text : nullptr;
  v.text.Flags = v.flags.data();
  v.text.Widths = v.widths.data();
  v.text.Count = n;
  return v;
}

}  // namespace

int32_t TWPRTFTextPaint::GetNextTabStop(PTParagraph par, PTLine line, int32_t x, int32_t index) {
  RightTabPending = false;
  if (!par) return 0;
  const int32_t leftEdge = GetLeftEdge(par, false);
  const int32_t right = GetRightEdge(par, false) - GetRightIndent(par);
  const bool first = !line || !line->Prev;
  const TFitTabs tabs = BuildTabs(*this, par, first, leftEdge, right);
  LineView v = ViewOf(*this, line);
  bool tabBefore = false;
  for (int32_t i = 0; i < index && i < v.text.Count; ++i) tabBefore |= v.text.Codes[i] == TextCodeTab;
  TTabFound found;
  const int32_t stop = NextTabStop(v.text, tabs, x, index, !tabBefore, line && (line->Flags & lfPastRightEdge), found);
  RightTabPending = found.RightPending;
  return stop;
}

int32_t TWPRTFTextPaint::GetTabStopPastLabel(PTParagraph par, int32_t x) {
  if (!par) return x;
  const int32_t leftEdge = GetLeftEdge(par, false);
  const TFitTabs tabs = BuildTabs(*this, par, true, leftEdge, GetRightEdge(par, false) - GetRightIndent(par));
  for (const TFitTabStop& stop : tabs.Stops)
    if (stop.Position > x && stop.Position <= tabs.RightLimit) return stop.Position;
  if (tabs.DefaultWidth <= 0) return x;
  const int64_t next = int64_t{x} + tabs.DefaultWidth;
  return static_cast<int32_t>(std::min<int64_t>(next - ((next % tabs.DefaultWidth) + tabs.DefaultWidth) % tabs.DefaultWidth,
                                                INT32_MAX / 2));
}

// ---------------------------------------------------------------------------------------------
// FormatParagraph

namespace {

// The heights of a line's characters as its height is taken from them: the line is as tall as its
// tallest character, and its baseline lies its deepest descent (of the characters that show)
// above its bottom.
struct TLineExtent {
  int32_t Height = 0;
  int32_t Descent = 0;
  int32_t Ascent = 0;  // the highest any character that shows reaches above the baseline
  // How far the characters reach above the line's top: a picture standing on the baseline beside
  // text reaches above it by the text's descent.
  int32_t Overhang() const { return std::max(0, Ascent - (Height - Descent)); }
};

TLineExtent ExtentOf(const uint8_t* codes, const TAttr* attrs, int32_t count) {
  TLineExtent x;
  int32_t descent = -1;
  for (int32_t i = 0; i < count; ++i) {
    const TAttr& a = attrs[i];
    x.Height = std::max<int32_t>(x.Height, a.Height);
    if (codes[i] != kSpace && !(a.Flags & Bit(afsHidden))) {
      descent = std::max<int32_t>(descent, a.Height - a.Ascent);
      x.Ascent = std::max<int32_t>(x.Ascent, a.Ascent);
    }
  }
  if (descent < 0)  // only spaces and hidden text: the tallest of them decides
    for (int32_t i = 0; i < count; ++i) descent = std::max<int32_t>(descent, attrs[i].Height - attrs[i].Ascent);
  x.Descent = std::max(descent, 0);
  return x;
}

// Anchored objects beside the text, asked through the engine for the band of each line. The
// bands follow the lines as the breaker ends them, so a line below an object gets its full width.
// With a frame (pagination breaking the paragraph where it places it) the floats that wait take
// their places as the lines come, and the fitting ends below the page's body.
class EngineIntrusion final : public TFitIntrusion {
 public:
  // from: the paragraph's character the first fitted line starts at; parFirst: that line is the
  // paragraph's first; top: its y; codes and attrs: the characters fitted.
  EngineIntrusion(TWPRTFTextPaint& e, PTParagraph par, int32_t right, const TFloatFrame* frame, int32_t from,
                  bool parFirst, int32_t top, const std::vector<uint8_t>& codes, const std::vector<TAttr>& attrs)
      : e_(e), par_(par), right_(right), margin_(right + e.MarginSlack(par)), frame_(frame), from_(from),
        parFirst_(parFirst), top_(top), codes_(codes), attrs_(attrs) {}
  int32_t Intrusion(int32_t lineIndex, int32_t tallest) override {
    // Measured from the margin, as the painter's band is; the line's own right end lies two
    // pixels short of it.
    int32_t limit = margin_, left = 0;
    e_.GetObjectIntrusion(par_, top_, limit, left, tallest);
    Keep(lineIndex, left, margin_ - limit);
    return left + std::max(0, right_ - limit);
  }
  // The floats that wait take their places before the first line; ownWaits tells whether the
  // paragraph's first float could not (its later ones then wait too). A paragraph whose own float
  // went lower than its top starts beside that float, so that its first words stand with its
  // picture.
  void Start(TFloatLayout& floats, bool& ownWaits) {
    floats_ = &floats;
    Place(0);
    ownWaits = parFirst_ && floats.FirstWaits(par_);
    if (!parFirst_ || !frame_) return;
    if (const TFloatBox* own = floats.FirstOwnOn(frame_->Page, par_); own && own->Top > top_) {
      shift_ = static_cast<int32_t>(std::min<int64_t>(own->Top - top_, 0xFFFF));
      top_ += shift_;
    }
  }
  // How far the first line moved down to stand beside its paragraph's own float.
  int32_t StartShift() const { return shift_; }
  bool StopBefore(int32_t lineIndex, int32_t start) override {
    PassedBelow(lineIndex - 1, lineStart_, start);
    lineStart_ = start;
    if (!frame_) return false;
    // A line below the page's body is broken again on the page it goes to.
    if (top_ >= frame_->BodyBottom) return true;
    Place(start);
    return false;
  }
  // The next line starts below this one: its tallest character, with the line spacing and, on
  // the first line, the space before, as the line's height will be.
  void LineDone(int32_t lineIndex, int32_t tallest) override {
    int32_t height = tallest, ascent = tallest;
    e_.ApplyLineSpacing(par_, height, ascent);
    if (lineIndex == 0 && parFirst_) height += std::max(0, MulDiv(par_->SpaceBefore, ResY(e_), 1440));
    top_ += height;
  }
  int32_t Clearance(int32_t lineIndex, int32_t tallest) override {
    int32_t limit = right_, left = 0, down = 0;
    e_.GetObjectIntrusion(par_, top_, limit, left, tallest, &down);
    top_ += down;
    if (down > 0) cleared_ = lineIndex;
    return down;
  }
  // Once the fitting is done: each line that passed below objects passes below them with all it
  // draws (its clearance grows by what reaches above its top).
  void Settle(std::vector<TLineFit>& fits) {
    if (cleared_ >= 0 && static_cast<size_t>(cleared_) < fits.size()) {
      const TLineFit& f = fits[static_cast<size_t>(cleared_)];
      PassedBelow(cleared_, f.Start, f.Start + f.Count);
    }
    for (size_t k = 0; k < overhangs_.size() && k < fits.size(); ++k) fits[k].Clearance += overhangs_[k];
  }
  // The room the objects took from each fitted line: from its left, and from its right.
  struct TBand {
    int32_t Left = 0, Right = 0;
  };
  const std::vector<TBand>& Bands() const { return bands_; }

 private:
  void Keep(int32_t lineIndex, int32_t left, int32_t right) {
    const size_t i = static_cast<size_t>(lineIndex);
    if (bands_.size() <= i) bands_.resize(i + 1);
    bands_[i] = {std::max(0, left), std::max(0, right)};
  }
  // Line lineIndex, whose characters run from from to end, ended. When it passed below objects, a
  // picture on its baseline beside text reaches above its top by the text's descent: the line
  // moves down by that much more, and with it the band of the lines after it.
  void PassedBelow(int32_t lineIndex, int32_t from, int32_t end) {
    if (lineIndex != cleared_) return;
    cleared_ = -1;
    const int32_t count = static_cast<int32_t>(std::min(codes_.size(), attrs_.size()));
    from = std::clamp(from, 0, count);
    end = std::clamp(end, from, count);
    const int32_t over = ExtentOf(codes_.data() + from, attrs_.data() + from, end - from).Overhang();
    if (over <= 0) return;
    top_ += over;
    if (overhangs_.size() <= static_cast<size_t>(lineIndex)) overhangs_.resize(static_cast<size_t>(lineIndex) + 1);
    overhangs_[static_cast<size_t>(lineIndex)] = over;
  }
  void Place(int32_t start) {
    if (!frame_ || !floats_ || !floats_->Waiting()) return;
    TFloatFrame frame = *frame_;
    frame.OpensPage = frame_->OpensPage && start == 0;
    int64_t left = 0, right = 0;
    e_.ContainerSpanTwips(par_, left, right);
    floats_->PlaceWaiting(frame, top_, std::max<int64_t>(1, right - left), ResY(e_), par_, from_ + start);
  }

  TWPRTFTextPaint& e_;
  PTParagraph par_;
  int32_t right_;
  int32_t margin_;
  const TFloatFrame* frame_;
  int32_t from_;
  bool parFirst_;
  int32_t top_;
  const std::vector<uint8_t>& codes_;
  const std::vector<TAttr>& attrs_;
  TFloatLayout* floats_ = nullptr;
  std::vector<TBand> bands_;
  int32_t shift_ = 0;
  int32_t lineStart_ = 0;           // the first character of the line being fitted
  int32_t cleared_ = -1;            // the line that passed below objects, while it is fitted
  std::vector<int32_t> overhangs_;  // by line: how much further it moved down to pass below them
};

// An inline rule: it stands on a line of its own.
// The object standing in the text at a position (not a placed one), or null.
const TTextObj* InlineObject(const TWPRTFTextPaint& e, uint8_t code, const TAttr& a) {
  if (code != TextCodeObject || !(a.Flags & Bit(afsIsObject)) || !e.Objects) return nullptr;
  const TTextObj* obj = e.Objects->FindObjectById(static_cast<int32_t>(a.Id));
  return obj && obj->Kind == 0 ? obj : nullptr;
}

bool IsRule(const TWPRTFTextPaint& e, uint8_t code, const TAttr& a) {
  const TTextObj* obj = InlineObject(e, code, a);
  return obj && dynamic_cast<const TWPOHorzLine*>(obj->Obj.get());
}

// A line the breaker ended at a rule, or the rule's own line: not spread, as a last line is not.
bool EndsAtRule(const TWPRTFTextPaint& e, PTLine line) {
  const PTLine next = line->Next;
  if (next && next->Len > 0 && next->Attrs && IsRule(e, next->Text[0], next->Attrs[0])) return true;
  return line->Len > 0 && line->Attrs && IsRule(e, line->Text[line->Len - 1], line->Attrs[line->Len - 1]);
}

// The widest run of characters no line may end inside, in layout units: from break point to break
// point (a space, a tab, a line break, a picture or a rule), hidden characters taking nothing.
int64_t WidestWord(const std::vector<uint8_t>& codes, const std::vector<uint32_t>& flags,
                   const std::vector<int32_t>& widths, const std::vector<int32_t>& alone,
                   const std::vector<int32_t>& pictures, uint32_t hiddenMask) {
  int64_t widest = 0, word = 0;
  auto rule = alone.begin(), picture = pictures.begin();
  for (size_t i = 0; i < codes.size(); ++i) {
    const auto at = static_cast<int32_t>(i);
    while (rule != alone.end() && *rule < at) ++rule;
    while (picture != pictures.end() && *picture < at) ++picture;
    const uint8_t code = codes[i];
    if (code == kSpace || code == TextCodeTab || code == TextCodeLineBreak || (rule != alone.end() && *rule == at) ||
        (picture != pictures.end() && *picture == at)) {
      word = 0;
      continue;
    }
    if (!(flags[i] & hiddenMask)) word += std::max(widths[i], 0);
    widest = std::max(widest, word);
  }
  return widest;
}

// Indents bounded to leave a line only its least room (or asked by the document to leave so
// little) give way to a word wider than that room, just enough for it to stand whole where the
// line's edges allow; elsewhere indents stand as they are. firstRoom and restRoom are the rooms
// of the first and the further lines, in layout units. Answers whether the indents changed.
template <typename WidestWordFn>
bool IndentsGiveWayToWords(TWPRTFTextPaint& e, PTParagraph par, int64_t firstRoom, int64_t restRoom,
                           const WidestWordFn& widestWord) {
  int64_t widthTwips = e.TextWidthTwips;
  if (IsCell(par) && par->CellInfo) {
    int64_t left = 0, right = 0;
    CellSpanTwips(e, *par->CellInfo, left, right);
    widthTwips = right - left;
  }
  const int32_t res = ResX(e);
  const int64_t least =
      MulDiv(LeastTextRoom(static_cast<int32_t>(std::clamp<int64_t>(widthTwips, 0, INT32_MAX)), IsCell(par)), res, 1440);
  if (firstRoom > least && restRoom > least) return false;
  const int64_t word = widestWord();
  // A line takes a word only with a unit to spare, and an indent in twips may lose another unit
  // when it is placed: the twips for both, rounded up.
  const auto need = [&](int64_t lineRoom) -> int32_t {
    if (lineRoom > least || word < lineRoom) return 0;
    return static_cast<int32_t>(std::min<int64_t>(((word - lineRoom + 2) * 1440 + res - 1) / res, INT32_MAX));
  };
  const int32_t needFirst = need(firstRoom), needRest = need(restRoom);
  if (needFirst == 0 && needRest == 0) return false;
  const int16_t left = par->IndentLeft, first = par->IndentFirst, right = par->IndentRight;
  GiveIndentsWay(*par, needFirst, needRest);
  return par->IndentLeft != left || par->IndentFirst != first || par->IndentRight != right;
}

bool AnchorsNear(TWPRTFTextPaint& e, PTParagraph par) {
  if (!e.Objects || e.Objects->Count() == 0) return false;
  if (IsCell(par)) return par->Flags & pfHasAnchor;
  return VisitParagraphsNear(e, par, [](PTParagraph p) { return !IsCell(p) && (p->Flags & pfHasAnchor); });
}

// The horizontal room of a paragraph's first line and of its further ones, with their tab stops.
struct TBreakGeometry {
  // widestWord, when given, tells the widest word of the text, for indents that leave a line
  // only its least room to give way to (as FormatParagraph does; a paragraph broken again in part
  // has given way already).
  TBreakGeometry(TWPRTFTextPaint& e, PTParagraph par, const std::function<int64_t()>& widestWord = {}) {
    const bool unlimited = e.PaintFlags & kUnlimitedWidth;
    const auto measure = [&] {
      e.BorderInset = 0;
      LeftEdge = e.GetLeftEdge(par, false);
      FirstStart = LeftEdge + e.GetNumberingWidth(par, par->FirstLine) + e.GetLeftIndent(par, par->FirstLine);
      Right = e.GetRightEdge(par, false) - e.GetRightIndent(par);
      RestStart = unlimited ? 0 : LeftEdge + MulDiv(par->IndentLeft, ResX(e), 1440);
    };
    const auto room = [&](int32_t start) {
      int64_t a = int64_t{Right} - start;
      if (IsCell(par)) a -= 2 * int64_t{e.BorderInset} + e.ScreenToLayout(2);
      return a;
    };
    measure();
    if (widestWord && !unlimited && IndentsGiveWayToWords(e, par, room(FirstStart), room(RestStart), widestWord))
      measure();
    const auto available = [&](int32_t start) {
      const int64_t a = room(start);
      return a < 1 ? 16 : static_cast<int32_t>(std::min<int64_t>(a, kUnlimitedRight));
    };
    First = {available(FirstStart), FirstStart - LeftEdge};
    Rest = {available(RestStart), RestStart - LeftEdge};
    FirstTabs = BuildTabs(e, par, true, LeftEdge, Right);
    RestTabs = BuildTabs(e, par, false, LeftEdge, Right);
  }
  int32_t LeftEdge = 0, FirstStart = 0, RestStart = 0, Right = 0;
  TFitLineGeometry First, Rest;
  TFitTabs FirstTabs, RestTabs;
};

// Lets a chain of lines taken out of its paragraph go: its object references, then the records.
void DropLines(TWPRTFTextPaint& e, PTLine first) {
  e.ReleaseLineObjects(first);
  for (PTLine l = first; l;) {
    PTLine next = l->Next;
    e.FreeLineBuffers(l);
    delete l;
    l = next;
  }
}

TFitRules FitRulesOf(TWPRTFTextPaint& e, PTParagraph par) {
  TFitRules rules;
  rules.Align = par->Align;
  rules.JustifyLastLine = par->Flags & pfJustifyLastLine;
  rules.NoWordWrap = par->Flags & pfNoWordWrap;
  rules.IgnoreRightMarginAfterTab = e.FormatOptions & wpfIgnoreRightMarginAfterTabstop;
  rules.NoWordWrapAtSpace = e.wpdb_NoWordWrapAtSpace;
  rules.UseHyphenation = e.EditOptions & wpUseHyphenation;
  if (rules.UseHyphenation && e.OnHyphenate) {
    rules.Hyphenate = [&e](std::string_view word, std::vector<int32_t>& points) {
      TSpellCheckHyphen hyphen = points;
      int32_t count = static_cast<int32_t>(hyphen.size());
      e.OnHyphenate(e.HostComponent, std::string(word), 0, hyphen, count);
      hyphen.resize(static_cast<size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(hyphen.size()))));
      points = std::move(hyphen);
    };
  }
  rules.DBCS = e.wpdb_Enabled;
  rules.HiddenMask = e.HiddenMask;
  return rules;
}

}  // namespace

// The characters of a run of a paragraph's lines as flat arrays, as the fitting core reads them,
// with the attribute entries the new lines take.
struct TWPRTFTextPaint::TLineChars {
  TLineChars(TWPRTFTextPaint& e, PTParagraph par, bool singleAttr, const TAttr& parAttr)
      : Attrs(e.KeepsAttrs() && par->FirstLine && par->FirstLine->Attrs), SingleAttr(singleAttr), ParAttr(parAttr) {
    if (!Attrs) e.SelectFontMetrics(&e.CurrentAttr);
    Table = e.CurrentWidthTable;
    Current = e.CurrentAttr;
  }
  void Append(PTLine l) {
    for (int32_t i = 0; i < l->Len && l->Text; ++i) {
      Codes.push_back(l->Text[i]);
      if (Attrs && l->Attrs) {
        AttrList.push_back(l->Attrs[i]);
      } else {
        TAttr a = Current;
        a.Width = Clamp16(Table ? Table->Widths[l->Text[i]] : 0);
        a.Height = Clamp16(Table ? Table->LineHeight : 0);
        a.Ascent = Clamp16(Table ? Table->Ascent : 0);
        AttrList.push_back(a);
      }
    }
  }
  void Finish(TWPRTFTextPaint& e) {
    const size_t count = Codes.size();
    // Rules stand on lines of their own; a line may end on either side of a picture in the text.
    if (e.Objects && e.Objects->Count() > 0) {
      for (size_t i = 0; i < count; ++i) {
        const TTextObj* obj = InlineObject(e, Codes[i], AttrList[i]);
        if (!obj) continue;
        if (dynamic_cast<const TWPOHorzLine*>(obj->Obj.get())) Alone.push_back(static_cast<int32_t>(i));
        else if (dynamic_cast<const TWPOImageObject*>(obj->Obj.get())) Pictures.push_back(static_cast<int32_t>(i));
      }
    }
    Flags.resize(count);
    Widths.resize(count);
    Heights.resize(count);
    for (size_t i = 0; i < count; ++i) {
      Flags[i] = AttrList[i].Flags;
      Widths[i] = AttrList[i].Width;
      Heights[i] = AttrList[i].Height;
    }
  }
  int32_t Count() const { return static_cast<int32_t>(Codes.size()); }
  TFitText View() {
    TFitText text;
    text.Codes = Codes.data();
    text.Flags = Flags.data();
    text.Widths = Widths.data();
    text.Heights = Heights.data();
    text.Count = Count();
    text.AloneOnLine = Alone;
    text.BreakAround = Pictures;
    return text;
  }

  bool Attrs;
  bool SingleAttr;
  TAttr ParAttr;
  const TCharWidthTable* Table = nullptr;
  TAttr Current;
  std::vector<uint8_t> Codes;
  std::vector<TAttr> AttrList;
  std::vector<uint32_t> Flags;
  std::vector<int32_t> Widths, Heights;
  std::vector<int32_t> Alone, Pictures;
};

PTLine TWPRTFTextPaint::BuildLineChain(PTParagraph par, const TLineChars& chars, const std::vector<TLineFit>& fits,
                                       int32_t firstStart, int32_t restStart, bool firstIsParFirst,
                                       int32_t firstAvailable, int32_t restAvailable) {
  const bool noWordWrap = par->Flags & pfNoWordWrap;
  PTLine newFirst = nullptr, last = nullptr;
  try {
    for (size_t k = 0; k < fits.size(); ++k) {
      const TLineFit& fit = fits[k];
      PTLine line = last;
      InsertLine(line, fit.Count);
      if (!newFirst) {
        // A chain of its own: the caller links it in.
        line->Prev = nullptr;
        newFirst = line;
      }
      last = line;
      line->Flags = fit.Flags & (lfHyphenated | lfPastRightEdge | lfAlignedPastMargin);
      line->JustifyFrom = Clamp16(fit.JustifyFrom);
      line->JustifyExtra = Clamp16(fit.JustifyExtra);
      line->JustifyRest = Clamp16(fit.JustifyRest);
      line->Height = Clamp16(fit.Tallest);
      line->ObjectClearance = Clamp16(fit.Clearance);
      const bool parFirst = k == 0 && firstIsParFirst;
      const int32_t lineStart = parFirst ? firstStart : restStart;
      const int32_t available = parFirst ? firstAvailable : restAvailable;
      int32_t n = 0;
      int64_t x = 0;
      for (int32_t j = fit.Start; j < fit.Start + fit.Count; ++j) {
        TAttr a = chars.AttrList[static_cast<size_t>(j)];
        if (a.Flags & Bit(afsDelete)) continue;  // deleted text goes here
        const int32_t w = chars.Widths[static_cast<size_t>(j)];
        a.Width = Clamp16(w);
        const uint8_t code = chars.Codes[static_cast<size_t>(j)];
        if ((a.Flags & Bit(afsIsObject)) && code >= TextCodeObject && code <= TextCodeObjectEnd && Objects) {
          if (TTextObj* obj = Objects->FindObjectById(static_cast<int32_t>(a.Id)); obj && obj->Obj) {
            obj->PaintRect[0] = static_cast<int32_t>(lineStart + x);
            obj->PaintRect[1] = 0;
            obj->Painted = 0;
            obj->Line = line;
            obj->CharIndex = n;
            line->Flags |= lfHasObject;
          }
        }
        if (noWordWrap && x > available) a.Width = 0;
        if (chars.SingleAttr && a.Width > 0) {
          a.Font = chars.ParAttr.Font;
          a.Size = chars.ParAttr.Size;
          a.Flags = chars.ParAttr.Flags;
          a.Color = chars.ParAttr.Color;
          if (FullColors) a.BGColor = chars.ParAttr.BGColor;
        }
        x += a.Width;
        line->Text[n] = code;
        if (line->Attrs) line->Attrs[n] = a;
        ++n;
      }
      line->Text[n] = 0;
      line->Len = static_cast<uint16_t>(n);
      if (line->Attrs && n < line->Capacity) line->Attrs[n] = n > 0 ? line->Attrs[n - 1] : chars.ParAttr;
    }
  } catch (...) {
    for (PTLine l = newFirst; l;) {
      PTLine next = l->Next;
      FreeLineBuffers(l);
      delete l;
      l = next;
    }
    throw;
  }
  return newFirst;
}

uint8_t TWPRTFTextPaint::FormatParagraphCompare(PTParagraph par) {
  uint8_t result = 0;
  FormatParagraph(par, true, result);
  return result;
}

void TWPRTFTextPaint::FormatParagraph(PTParagraph par, bool compare, uint8_t& result) {
  result = 0;
  if (!par || Loading || (PaintFlags & pfOff)) return;
  TRestore<bool> formatting(FormattingParagraph, true);
  par->Flags &= ~pfNeedReformat;
  // Its placed objects take their places anew, beside the objects placed before them as they
  // stand now (line records are reused, so the first line's address does not tell).
  ForgetPlacedObjects(par);
  if (!par->FirstLine) {
    PTLine line = nullptr;
    InsertLine(line, 0);
    line->Text[0] = 0;
    line->Len = 0;
    par->FirstLine = line;
  }
  // 1. An empty paragraph of one line is not broken.
  if (par->FirstLine->Len == 0 && !par->FirstLine->Next) {
    PTLine line = par->FirstLine;
    line->JustifyFrom = line->JustifyExtra = line->JustifyRest = 0;
    CalcLineHeight(par, line);
    return;
  }
  // 2. On the line grid the lines stay as they are.
  if (LineGrid && KeepsAttrs()) {
    CalcJustification(par);
    return;
  }

  // 3. Spelling marks, on screen only.
  if (OnSpellCheckWord && !(PaintFlags & pfPrinting)) SpellCheckParagraph(par, false);

  // 4. Modes and the positions to carry over.
  const bool keepBreaks = PageStartFreeze || (par->Flags & pfBreakAtLineEnds);
  const bool singleAttr = par->Flags & pfUniformAttr;
  TAttr parAttr = par->EndAttr;
  if (singleAttr && par->FirstLine->Attrs && par->FirstLine->Len > 0) parAttr = par->FirstLine->Attrs[0];
  PositionInPar positions[3] = {{&CursorLine, &CursorPos}, {&SelStartLine, &SelStartPos}, {&SelEndLine, &SelEndPos}};
  const PTParagraph owners[3] = {CursorPar, SelStartPar, SelEndPar};
  if (!WholeDocumentLoad) {
    for (int k = 0; k < 3; ++k)
      if (owners[k] == par) positions[k].offset = OffsetOf(par->FirstLine, nullptr, *positions[k].line, *positions[k].pos);
  }
  const bool selectionEndHere = SelStartPar == par || SelEndPar == par;

  // The old text as flat arrays.
  TLineChars chars(*this, par, singleAttr, parAttr);
  std::vector<int32_t> oldLengths;
  bool oldMarked = false;
  uint32_t oldPageStarts = 0;  // bit i: old line i (of the first ten) started a page
  int32_t oldTotal = 0, oldFirstHeight = par->FirstLine->Height, oldCount = 0;
  for (PTLine l = par->FirstLine; l; l = l->Next, ++oldCount) {
    oldLengths.push_back(l->Len);
    oldMarked |= (l->Flags & lfSelectMarkA) != 0;
    if (oldCount < 10 && (l->Flags & lfAutoPageBreak)) oldPageStarts |= 1u << oldCount;
    oldTotal += l->Height;
    chars.Append(l);
  }
  chars.Finish(*this);

  // 5. Geometry of the first line and of the further ones.
  // Indents that leave a line only its least room give way to a word wider than that.
  const TBreakGeometry g(*this, par, [&] {
    return WidestWord(chars.Codes, chars.Flags, chars.Widths, chars.Alone, chars.Pictures, HiddenMask);
  });
  TFitRules rules = FitRulesOf(*this, par);
  rules.KeepBreaks = keepBreaks;
  if (keepBreaks) rules.OldLineLengths = oldLengths;
  TFitText text = chars.View();
  std::unique_ptr<EngineIntrusion> intrusion;
  if (AnchorsNear(*this, par))
    intrusion = std::make_unique<EngineIntrusion>(*this, par, g.Right, nullptr, 0, true, par->FirstLine->Y, chars.Codes,
                                                  chars.AttrList);
  std::vector<TLineFit> fits = FitParagraph(text, g.First, g.Rest, rules, g.FirstTabs, g.RestTabs, intrusion.get());
  if (intrusion) intrusion->Settle(fits);

  // 9. Build the new lines.
  PTLine newFirst =
      BuildLineChain(par, chars, fits, g.FirstStart, g.RestStart, true, g.First.Available, g.Rest.Available);
  if (oldMarked && !selectionEndHere)
    for (PTLine l = newFirst; l; l = l->Next) l->Flags |= lfSelectMarkA;

  // 14 (first half). Exchange the chains: the new lines take their object references before the
  // old ones let theirs go.
  PTLine oldFirst = par->FirstLine;
  AddRefLineObjects(newFirst);
  par->FirstLine = newFirst;

  // 11. Positions back; heights and y offsets.
  for (int k = 0; k < 3; ++k)
    if (positions[k].offset >= 0) PlaceAtOffset(par->FirstLine, nullptr, positions[k].offset, *positions[k].line, *positions[k].pos);
  const int32_t y0 = oldFirst->Y;
  int32_t y = y0;
  for (PTLine l = newFirst; l; l = l->Next) {
    l->Y = y;
    CalcLineHeight(par, l);
    y += l->Height;
  }

  // 12. Compare with the old lines.
  if (compare && !WholeDocumentLoad) {
    if (IsCell(par)) CalcTotalTextHeight(0);
    int32_t newTotal = 0, newCount = 0;
    for (PTLine l = newFirst; l; l = l->Next, ++newCount) newTotal += l->Height;
    if (newTotal != oldTotal || newFirst->Height != oldFirstHeight || newCount != oldCount) result = 3;
    PTLine o = oldFirst;
    for (PTLine l = newFirst; l && o; l = l->Next, o = o->Next) {
      l->Page = o->Page;
      l->PageTopGap = o->PageTopGap;
      l->PageBottomGap = o->PageBottomGap;
      if (result == 3) continue;
      l->Flags &= ~lfChanged;
      if (l->Height != o->Height) {
        result = 2;
        continue;
      }
      bool differs = l->Len != o->Len || l->JustifyExtra != o->JustifyExtra;
      for (int32_t i = 0; !differs && i < l->Len; ++i) {
        differs = l->Text[i] != o->Text[i] ||
                  (l->Attrs && o->Attrs && l->Attrs[i].Width != o->Attrs[i].Width);
      }
      if (differs) {
        l->Flags |= lfChanged;
        if (result < 1) result = 1;
      }
    }
  }
  // 13. Page starts kept while pages are frozen.
  if (PageStartFreeze) {
    int32_t i = 0;
    for (PTLine l = newFirst; l && i < 10; l = l->Next, ++i)
      if (oldPageStarts & (1u << i)) l->Flags |= lfAutoPageBreak;
  }
  // 14. Free the old lines.
  DropLines(*this, oldFirst);
  UpdateCellEdges(par);
}

PTLine TWPRTFTextPaint::BreakBesideFloats(PTParagraph par, PTLine from, int32_t fromChar, const TFloatFrame& frame,
                                          bool& ownWaits) {
  ownWaits = false;
  if (!par || !from || Loading || (PaintFlags & pfOff) || (LineGrid && KeepsAttrs())) return nullptr;
  const bool parFirst = from == par->FirstLine;
  // The floats this paragraph's lines placed from here on take their places again, in front of
  // the floats of the paragraph itself when it is broken from its start.
  BodyFloats.TakeBack(par, fromChar);
  if (parFirst)
    for (const TPlacedFloat& f : PlacedObjectsOf(par).Floats) BodyFloats.Queue(f.Obj, f.Size, f.Side, par);

  const bool singleAttr = par->Flags & pfUniformAttr;
  TAttr parAttr = par->EndAttr;
  if (singleAttr && par->FirstLine->Attrs && par->FirstLine->Len > 0) parAttr = par->FirstLine->Attrs[0];
  const TBreakGeometry g(*this, par);
  const TFitRules rules = FitRulesOf(*this, par);

  // Only as much of the old text as the page can show is broken now: the old lines from `from`
  // down about twice the room left, more when the new lines take it all before the body's
  // bottom. The rest keeps its old lines until pagination reaches it, so a long paragraph is
  // broken once per page, not once per page for all of the rest of it.
  const int64_t room = std::max<int64_t>(1, frame.BodyBottom - from->Y);
  int64_t want = 2 * room;
  std::optional<TLineChars> chars;
  std::vector<TLineFit> fits;
  std::vector<EngineIntrusion::TBand> bands;
  PTLine end = from;        // the first old line not taken
  PTLine lastTaken = from;  // and the last one taken
  std::vector<int32_t> oldStarts;  // where each old line taken starts in chars
  int32_t taken = 0;                // the characters the new lines hold
  for (;;) {
    chars.emplace(*this, par, singleAttr, parAttr);
    oldStarts.clear();
    int64_t gathered = 0;
    end = from;
    while (end && (gathered < want || chars->Count() == 0)) {
      oldStarts.push_back(chars->Count());
      chars->Append(end);
      gathered += end->Height;
      lastTaken = end;
      end = end->Next;
    }
    chars->Finish(*this);
    BodyFloats.TakeBack(par, fromChar);
    EngineIntrusion intrusion(*this, par, g.Right, &frame, fromChar, parFirst, from->Y, chars->Codes, chars->AttrList);
    TRestore<int32_t> page(floatPage_, frame.Page);
    intrusion.Start(BodyFloats, ownWaits);
    TFitText text = chars->View();
    fits = FitParagraph(text, parFirst ? g.First : g.Rest, g.Rest, rules, parFirst ? g.FirstTabs : g.RestTabs, g.RestTabs,
                        &intrusion);
    intrusion.Settle(fits);
    bands = intrusion.Bands();
    fits.front().Clearance += intrusion.StartShift();
    taken = fits.back().Start + fits.back().Count;
    // The text taken ran out before the body's bottom: its last line ended only because the text
    // taken did, so more of it is taken.
    if (!end || taken < chars->Count() || want >= INT64_MAX / 4) break;
    want *= 2;
  }

  PTLine chain =
      BuildLineChain(par, *chars, fits, g.FirstStart, g.RestStart, parFirst, g.First.Available, g.Rest.Available);
  PTLine tail = chain;
  {
    size_t k = 0;
    for (PTLine l = chain; l; l = l->Next, ++k) {
      if (k < bands.size()) {
        l->BandLeft = Clamp16(bands[k].Left);
        l->BandRight = Clamp16(bands[k].Right);
      }
      l->Flags |= lfBandKept;
      tail = l;
    }
  }
  // The text taken but not broken keeps the old lines' ends, broken again when pagination
  // reaches them (so that what is taken next time is measured by lines of about the old size).
  PTLine stale = nullptr;
  if (taken < chars->Count()) {
    std::vector<TLineFit> pieces;
    oldStarts.push_back(chars->Count());
    for (size_t i = 0; i + 1 < oldStarts.size(); ++i) {
      const int32_t a = std::max(oldStarts[i], taken), b = oldStarts[i + 1];
      if (a >= b) continue;
      TLineFit piece;
      piece.Start = a;
      piece.Count = b - a;
      piece.Tallest = 1;
      pieces.push_back(piece);
    }
    stale = BuildLineChain(par, *chars, pieces, g.FirstStart, g.RestStart, false, g.First.Available, g.Rest.Available);
    tail->Next = stale;
    stale->Prev = tail;
    while (tail->Next) tail = tail->Next;
  }

  // The cursor and the selection ends on the lines replaced keep their character offsets.
  PositionInPar positions[3] = {{&CursorLine, &CursorPos}, {&SelStartLine, &SelStartPos}, {&SelEndLine, &SelEndPos}};
  const PTParagraph owners[3] = {CursorPar, SelStartPar, SelEndPar};
  for (int k = 0; k < 3; ++k)
    if (owners[k] == par) positions[k].offset = OffsetOf(from, end, *positions[k].line, *positions[k].pos);

  // Exchange the lines: the new ones take their object references before the old ones let go.
  const int32_t y0 = from->Y;
  AddRefLineObjects(chain);
  PTLine oldFirst = from;
  PTLine prev = from->Prev;
  lastTaken->Next = nullptr;
  oldFirst->Prev = nullptr;
  chain->Prev = prev;
  if (prev) prev->Next = chain;
  else par->FirstLine = chain;
  tail->Next = end;
  if (end) end->Prev = tail;
  for (int k = 0; k < 3; ++k)
    if (positions[k].offset >= 0) PlaceAtOffset(chain, tail, positions[k].offset, *positions[k].line, *positions[k].pos);
  DropLines(*this, oldFirst);
  int32_t y = y0;
  for (PTLine l = chain; l != end; l = l->Next) {
    l->Y = y;
    CalcLineHeight(par, l);
    y += l->Height;
  }
  if (parFirst) ForgetPlacedObjects(par);
  return stale ? stale : end;
}

void TWPRTFTextPaint::ListPageFloats(int32_t page) {
  // A page of many floats asks for each whether it is listed: no walk of the list.
  std::unordered_set<const TTextObj*> listed(ObjectWindows.begin(), ObjectWindows.end());
  for (const TFloatBox& f : BodyFloats.OnPage(page))
    if (listed.insert(f.Obj).second) ObjectWindows.push_back(f.Obj);
}

// ---------------------------------------------------------------------------------------------
// Line heights

void TWPRTFTextPaint::ApplyLineSpacing(PTParagraph par, int32_t& height, int32_t& ascent) {
  if (!par || par->SpaceBetween == 0) return;
  int32_t target;
  if (par->Flags & pfMultSpaceBetween) {
    if (par->SpaceBetween < 240) par->SpaceBetween = 240;
    target = MulDiv(par->SpaceBetween, height, 240);
    if (target > height) {
      if (CenterLinesVertically) ascent += (target - height) / 2;
      height = target;
    }
  } else {
    target = MulDiv(par->SpaceBetween, ResY(*this), 1440);
    if (target > 0) {
      if (target > height) {
        if (CenterLinesVertically) ascent += (target - height) / 2;
        height = target;
      }
    } else if (target < 0) {
      const int32_t exact = -target;
      if (CenterLinesVertically) ascent -= (height - exact) / 2;
      height = exact;
    }
  }
  height = std::max(height, 0);
  ascent = std::max(ascent, 0);
}

bool TWPRTFTextPaint::CalcLineHeight(PTParagraph par, PTLine line) {
  if (!par || !line) return false;
  if (par->Flags & kHiddenPar) {
    line->Height = 0;
    return true;
  }
  const int32_t resY = ResY(*this);
  const uint16_t oldHeight = line->Height;
  bool result = false;
  int32_t height = 0, ascent = 0;
  if (par->Flags & (pfMergeFirst | pfMergeLast)) {
    height = ascent = MulDiv(283, resY, 1440);
  } else if (KeepsAttrs() && line->Attrs) {
    if (line->Len > 0) {
      const TLineExtent x = ExtentOf(line->Text, line->Attrs, line->Len);
      height = x.Height;
      ascent = height - x.Descent;
    } else if (par->EndAttr.Font == kEndAttrFontUnset || (par->EndAttr.Size == 0 && IsCell(par))) {
      if (IsCell(par)) {
        height = DefaultLineHeight < 0 ? 16 : DefaultLineHeight;
        ascent = height;
      }
    } else {
      // A blank line keeps the room a line of its font takes: with no size of its own (a
      // writer leaves the default size out) the engine's default size is in force.
      TAttr end = par->EndAttr;
      if (end.Size == 0) end.Size = static_cast<uint8_t>(std::clamp(EngineDefaults().DefaultFontSize, 1, 255));
      SelectFontMetrics(&end);
      height = CurrentWidthTable ? CurrentWidthTable->LineHeight : 0;
      ascent = CurrentWidthTable ? CurrentWidthTable->Ascent : 0;
      result = true;
    }
    if (height < 1 && CurrentWidthTable && !(line->Len == 0 && par->EndAttr.Font == kEndAttrFontUnset && !IsCell(par))) {
      height = CurrentWidthTable->LineHeight;
      ascent = CurrentWidthTable->Ascent;
    }
  } else if (CurrentWidthTable) {
    height = CurrentWidthTable->LineHeight;
    ascent = CurrentWidthTable->Ascent;
  }
  ApplyLineSpacing(par, height, ascent);
  // A line that passes below an object beside it starts lower by that much.
  height += line->ObjectClearance;
  ascent += line->ObjectClearance;

  // Paragraph spacing; a negative value (RTF allows it) adds nothing.
  line->SpaceAbove = line->SpaceBelow = 0;
  line->Flags &= ~(lfSpaceBeforeDropped | lfSpaceAfterDropped | lfClearanceDropped);
  int32_t above = 0, below = 0;
  if (!line->Prev) {
    above = std::max(0, MulDiv(par->SpaceBefore, resY, 1440));
    height += above;
    ascent += above;
  }
  if (!line->Next) {
    const int16_t after = IsCell(par) && (par->Flags & (pfCellNotFirst | pfCellHasNext)) ? par->SpaceBefore : par->SpaceAfter;
    below = std::max(0, MulDiv(after, resY, 1440));
    height += below;
  }
  // Borders.
  // Borders: the top rule stands its spacing above the text, the bottom rule its spacing below;
  // the line makes room for both and their rules.
  if ((par->BrdLines & brdOn) && (line->Len > 0 || IsCell(par))) {
    const uint16_t mine = par->BrdLines & ~brdClosesRun;
    if (!line->Prev && (par->BrdLines & (brdTop | brdBox))) {
      const PTParagraph prev = par->Prev;
      if (!prev || IsCell(par) || (prev->BrdLines & brdClosesRun) || (prev->BrdLines & ~brdClosesRun) != mine) {
        const int32_t inset = BorderOutset(*par, kBorderSideTop, resY);
        height += inset;
        ascent += inset;
        above += inset;
      }
    }
    if (!line->Next && (par->BrdLines & (brdBottom | brdBox))) {
      const PTParagraph next = par->Next;
      if (!next || IsCell(par) || (par->BrdLines & brdClosesRun) || (next->BrdLines & ~brdClosesRun) != mine) {
        const int32_t inset = BorderOutset(*par, kBorderSideBottom, resY);
        height += inset;
        below += inset;
      }
    }
  }
  // The line grid: every line takes the grid step, the fractions carried on.
  if (LineGrid && line->GridStep) {
    int32_t carry = 0;
    if (line->Prev) carry = line->Prev->GridCarry;
    else if (par->Prev && LastLine(par->Prev)) carry = LastLine(par->Prev)->GridCarry;
    const double v = carry / 1000.0 + static_cast<double>(line->GridStep) * resY / 1440.0;
    height = static_cast<int32_t>(v);
    line->GridCarry = static_cast<int16_t>(std::nearbyint((v - height) * 1000.0));
  }
  line->SpaceAbove = Clamp16(above);
  line->SpaceBelow = Clamp16(below);
  line->Height = Clamp16(height);
  line->Ascent = Clamp16(ascent);
  return result || line->Height != oldHeight;
}

// ---------------------------------------------------------------------------------------------
// Justification without re-breaking

void TWPRTFTextPaint::CalcJustification(PTParagraph par) { JustifyLines(par, nullptr); }

void TWPRTFTextPaint::JustifyLines(PTParagraph par, PTLine only) {
  if (!par) return;
  BorderInset = 0;
  const int32_t leftEdge = GetLeftEdge(par, false);
  const int32_t right = GetRightEdge(par, false) - GetRightIndent(par);
  const bool centredOrRight = par->Align == 1 || par->Align == 2;
  const bool justified = par->Align == 3;
  for (PTLine line = only ? only : par->FirstLine; line; line = only ? nullptr : line->Next) {
    if (!line->Attrs) continue;
    int32_t objectLeft = 0, objectRight = 0;
    GetObjectBand(par, line, objectLeft, objectRight);
    const int32_t start = leftEdge + GetNumberingWidth(par, line) + GetLeftIndent(par, line) + objectLeft;
    // The object's right cut counts from the margin, the line's right end two pixels short of it.
    int64_t avail = int64_t{right} - start - std::max(0, objectRight - MarginSlack(par));
    if (IsCell(par)) avail -= 2 * int64_t{BorderInset} + ScreenToLayout(2);
    if (avail < 1) avail = 16;
    const TFitTabs tabs = BuildTabs(*this, par, !line->Prev, leftEdge, right);
    LineView v = ViewOf(*this, line);
    int64_t sum = 0, sumAtWord = 0;
    int32_t spaces = 0, recordedSpaces = 0;
    int64_t spaceWidths = 0, recordedWidths = 0;
    int32_t justifyFrom = 0;
    bool tabSeen = false;
    TTabFound found;  // what the line's last tab found
    for (int32_t i = 0; i < line->Len; ++i) {
      const uint8_t c = line->Text[i];
      if (c == 0) break;
      TAttr& a = line->Attrs[i];
      if ((par->Flags & pfNoWordWrap) && sum > avail) a.Width = 0;
      if (c == TextCodeTab && !centredOrRight) {
        const int32_t x = start - leftEdge + static_cast<int32_t>(std::min<int64_t>(sum, INT_MAX / 2));
        const int32_t stop = NextTabStop(v.text, tabs, x, i, !tabSeen, line->Flags & lfPastRightEdge, found);
        a.Width = Clamp16(TabWidth(stop, x, a.Height));
        v.widths[static_cast<size_t>(i)] = a.Width;
        tabSeen = true;
        sum += a.Width;
        spaces = recordedSpaces = 0;
        spaceWidths = recordedWidths = 0;
        justifyFrom = i + 1;
        sumAtWord = sum;
      } else if (c == TextCodeLineBreak) {
        spaces = recordedSpaces = 0;
        spaceWidths = recordedWidths = 0;
      } else if (c == kSpace || c == TextCodeTab) {
        sum += a.Width;
        ++spaces;
        spaceWidths += a.Width;
      } else {
        sum += a.Width;
        if (!((a.Flags & HiddenMask) && a.Width == 0)) {
          recordedSpaces = spaces;
          recordedWidths = spaceWidths;
          sumAtWord = sum;
        }
      }
    }
    // Field texts measured again may carry aligned text into the margin, or back.
    if (AlignedPastMargin(tabs, found, int64_t{start} - leftEdge + sumAtWord)) line->Flags |= lfAlignedPastMargin;
    else line->Flags &= ~uint32_t{lfAlignedPastMargin};
    const bool lastLine = !line->Next;
    if (justified && (!lastLine || (par->Flags & pfJustifyLastLine)) && recordedSpaces >= 2 &&
        !EndsAtRule(*this, line)) {
      // The width up to the last word, so that the spread fills the line exactly.
      const TJustifySpread spread = SpreadSpaces(recordedSpaces, static_cast<int32_t>(recordedWidths),
                                                 static_cast<int32_t>(avail), static_cast<int32_t>(sumAtWord));
      line->JustifyFrom = Clamp16(justifyFrom);
      line->JustifyExtra = Clamp16(spread.Extra);
      line->JustifyRest = Clamp16(spread.Rest);
    } else if (justified && (!lastLine || (par->Flags & pfJustifyLastLine)) && recordedSpaces == 1) {
      // One stretchable space: the breaker's values stand.
    } else {
      line->JustifyFrom = line->JustifyRest = 0;
      line->JustifyExtra = 0;
    }
  }
}

void TWPRTFTextPaint::RemeasureFieldObjects(PTParagraph par, PTLine line) {
  if (!par || !(par->Flags & pfHasMeasuredField) || !Objects) return;
  for (PTLine l = line ? line : par->FirstLine; l; l = line ? nullptr : l->Next) {
    if (!l->Attrs || !l->Text) continue;
    for (int32_t i = 0; i < l->Len; ++i) {
      TAttr& a = l->Attrs[i];
      const uint8_t code = l->Text[i];
      if (!(a.Flags & Bit(afsIsObject)) || code < TextCodeObject || code > TextCodeObjectEnd) continue;
      TTextObj* obj = Objects->FindObjectById(static_cast<int32_t>(a.Id));
      if (!obj || !obj->Obj) continue;
      obj->Par = par;
      obj->Line = l;
      obj->CharIndex = i;
      if (obj->Kind != 0 || !dynamic_cast<TWPObjectField*>(obj->Obj.get())) continue;
      int32_t width = a.Width, height = a.Height, ascent = a.Ascent;
      MeasureEmbeddedObject(*this, *obj, a, par, l, i, width, height, ascent, true);
      a.Width = Clamp16(width);
      a.Height = Clamp16(height);
      a.Ascent = Clamp16(ascent);
    }
  }
  // Only the lines measured again can have moved their tabs and spaces.
  JustifyLines(par, line);
}

// ---------------------------------------------------------------------------------------------
// Queries

int32_t TWPRTFTextPaint::GetLineTextWidth(PTLine line) {
  if (!line) return 0;
  int64_t sum = 0, visible = 0;
  for (int32_t i = 0; i < line->Len; ++i) {
    const uint8_t c = line->Text[i];
    int32_t w;
    if (line->Attrs) {
      const TAttr& a = line->Attrs[i];
      if ((a.Flags & Bit(afsHidden)) && a.Width <= 1 && !(PaintFlags & pfShowHidden)) continue;
      w = a.Width;
    } else {
      w = CurrentWidthTable ? CurrentWidthTable->Widths[c == TextCodeTab ? kSpace : c] : 0;
    }
    if (c == TextCodeLineBreak) {
      sum = visible;
      continue;
    }
    sum += w;
    if (c != kSpace && c != TextCodeTab) visible = sum;
  }
  return static_cast<int32_t>(std::min<int64_t>(visible, INT_MAX));
}

int32_t TWPRTFTextPaint::GetFreeLineWidth(PTParagraph par, PTLine line) {
  if (!par) return 0;
  // Aligned text reaches the margin, as text a right tab aligns does: a right-aligned line ends
  // at the margin and a centred one sits between the margins, not two pixels short of them.
  int32_t free = GetRightEdge(par, true) + MarginSlack(par) - GetLeftEdge(par, false) - GetLineTextWidth(line) -
                 GetRightIndent(par) - GetLeftIndent(par, line) - GetNumberingWidth(par, line);
  if (IsCell(par) && par->BrdSpace) free -= BorderSpacing(*par, kBorderSideRight, ResX(*this));
  else if (IsCell(par) && par->Align == 2) free -= MulDiv(72, ResX(*this), 1440);
  int32_t objectLeft = 0, objectRight = 0;
  GetObjectBand(par, line, objectLeft, objectRight);
  return free - objectLeft - objectRight;
}

uint8_t TWPRTFTextPaint::GetLineAlign(PTParagraph par, PTLine line) {
  if (!par) return 0;
  if (line && line->Len == 1 && line->Attrs && IsRule(*this, line->Text[0], line->Attrs[0])) {
    const TTextObj* obj = Objects->FindObjectById(static_cast<int32_t>(line->Attrs[0].Id));
    if (obj->PositionMode == 1 || obj->PositionMode == 2) return obj->PositionMode;
  }
  return par->Align;
}

int32_t TWPRTFTextPaint::GetCharX(PTParagraph par, PTLine line, int32_t index) {
  if (!par || !line || (par->Flags & kHiddenPar)) return 0;
  int32_t x = GetNumberingWidth(par, line) + GetLeftIndent(par, line) + GetLeftEdge(par, false) + GetObjectIndent(par, line);
  if (par->BrdLines & brdOn) x += ScreenToLayout(IsCell(par) ? 2 : 1);
  const int32_t free = GetFreeLineWidth(par, line);
  const uint8_t align = GetLineAlign(par, line);
  if (align == 1) {
    if (free > 1) x += free / 2;
  } else if (align == 2) {
    if (free > 0) x += free;
  } else {
    x = std::max(x, ScreenToLayout(1));
  }
  const bool justified = line->JustifyExtra > 0;
  int32_t spaceNo = 0;
  int64_t pos = x;
  for (int32_t i = 0; i < index && i < line->Len; ++i) {
    const uint8_t c = line->Text[i];
    if (justified && c == kSpace && i >= line->JustifyFrom) {
      pos += line->JustifyExtra + (spaceNo < line->JustifyRest ? 1 : 0);
      ++spaceNo;
    } else if (line->Attrs) {
      pos += line->Attrs[i].Width;
    } else if (c == TextCodeTab) {
      const int32_t stop = GetNextTabStop(par, line, static_cast<int32_t>(pos) - GetLeftEdge(par, false), i);
      pos = std::max<int64_t>(pos, stop + GetLeftEdge(par, false));
    } else if (CurrentWidthTable) {
      pos += CurrentWidthTable->Widths[c];
    }
  }
  return static_cast<int32_t>(std::clamp<int64_t>(pos, INT_MIN, INT_MAX));
}

int32_t TWPRTFTextPaint::GetHeightAbove(PTParagraph par, PTLine line, bool withGap) {
  if (!par || !line) return 0;
  int64_t sum = 0;
  PTParagraph p = par;
  PTLine l = line;
  for (;;) {
    if ((l->Flags & lfAutoPageBreak) || (!l->Prev && (p->Flags & pfPageBreakBefore))) break;
    if (l->Prev) {
      l = l->Prev;
    } else {
      p = p->Prev;
      // In a table row only the first cell's lines count.
      while (p && (p->Flags & pfCellNotFirst) && (p->Flags & pfTableCell)) p = p->Prev;
      if (!p || !p->FirstLine) break;
      l = LastLine(p);
    }
    sum += l->Height;
  }
  if (withGap) sum += line->PageTopGap;
  return static_cast<int32_t>(std::min<int64_t>(sum, INT_MAX));
}

TColor TWPRTFTextPaint::ShadeColor(int32_t index, int32_t percent) const {
  const ColorTableEntry& c = Header->ColorTable[static_cast<size_t>(std::clamp(index, 0, kColorTableSize - 1))];
  // More than full shading is full shading: a larger share would leave the byte range and read
  // as a system colour.
  percent = std::clamp(percent, int32_t{0}, int32_t{100});
  auto shade = [percent](int32_t v) { return 255 - MulDiv(percent, 255 - v, 100); };
  return static_cast<TColor>(shade(c.Red) | (shade(c.Green) << 8) | (shade(c.Blue) << 16));
}

}  // namespace kelvra
