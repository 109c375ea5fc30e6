// Formatting drivers and pagination of the layout level: Reformat, ReformatAll and the progress
// reformat measure and break the paragraphs that need it, header and footer texts are formatted
// on their own, and the pagination walks every line once, in document order, writing its page,
// its y in the strip of all pages and the gaps the page views show between pages.
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "layout/field_texts.h"
#include "layout/rtf_text_paint.h"
#include "model/field_objects.h"
#include "model/header_footers.h"
#include "model/text_objects.h"
#include "model/text_header.h"
#include "platform/pictures/picture.h"
#include "platform/scoped_value.h"
#include "platform/win_math.h"

namespace kelvra {

namespace {

constexpr uint32_t kHiddenPar = pfHidden | pfOutlineHidden;
constexpr int64_t kEndlessPage = INT_MAX;
constexpr size_t kMaxRowCells = 255;
constexpr uint16_t kFillerHeight = 16;
// Rounds of each way a header's or footer's pictures shrink to its room: the lowest one by what
// is too much, then all of them by one factor.
constexpr int kMaxPictureRounds = 6;

uint16_t Clamp16(int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF)); }
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

int64_t ParHeight(PTParagraph p) {
  int64_t h = 0;
  for (PTLine l = p->FirstLine; l; l = l->Next) h += l->Height;
  return h;
}

// The height a header or footer text takes: the bottom of its last line.
int32_t ChainBottom(PTParagraph chain) {
  const PTParagraph last = TWPRTFText::LastParagraph(chain);
  const PTLine line = TWPRTFText::LastLine(last);
  return line ? line->Y + line->Height + line->ExtraBelow : 0;
}

// How far below its paragraph's top the objects placed at the paragraph reach: a paragraph
// whose pictures would reach past the page's bottom starts the next page, as a line would, and a
// table row is at least as tall as the pictures placed in its cells.
int64_t PlacedObjectsReach(TWPRTFTextPaint& e, PTParagraph p, int32_t res) {
  if (!(p->Flags & pfHasAnchor)) return 0;
  return MulDiv(Clamp32(e.PlacedObjectsOf(p).ReachTwips), res, 1440);
}

// A picture with nothing to draw: its link led to no picture, or it was left out of the picture
// memory.
bool DrawsNothing(const TTextObj& obj) {
  auto* image = dynamic_cast<TWPOImageObject*>(obj.Obj.get());
  const TPicture* picture = image ? image->GetPicture() : nullptr;
  return !picture || picture->Empty();
}

// One cell of the table row being placed.
struct CellEntry {
  PTLine current = nullptr;     // next line to place; nil when all are placed
  PTLine lastPlaced = nullptr;
  PTLine sweepFirst = nullptr;  // the first line placed in the current sweep
  PTParagraph par = nullptr;
  bool topPending = false;
  bool newPage = false;
  int32_t page = 0;
  int64_t fill = 0;
};

// One run of the pagination over a chain. All state is local: running it again over the same
// lines gives the same result.
class Paginator {
 public:
  Paginator(TWPRTFTextPaint& e, PTParagraph chain, bool hfPass, std::vector<int64_t>* centring, bool recording)
      : e_(e), chain_(chain), hfPass_(hfPass), centring_(centring), recording_(recording) {}

  int64_t Run(bool& repeat);

 private:
  int32_t Res() const { return e_.Header->ResY > 0 ? e_.Header->ResY : 96; }
  bool Freeze() const { return !hfPass_ && e_.PageStartFreeze; }
  bool GapsShown() const { return !noGaps_ && (!manualOnly_ || forced_); }
  // A line that does not fit moves to the next page only when something is on this one: a line
  // taller than the page area stays on the page it opens (cut off at the page's edge) rather
  // than leave an empty page behind.
  bool Overflows(int64_t height) const {
    return fill_ > headerReserve_ && fill_ + height + footerReserve_ > pageTextHeight_;
  }
  void PageArea(int32_t page);
  // The space the page views show above a page's first line and below its last.
  int64_t TopGap() const;
  int64_t BottomGap() const;
  void OpenPage(PTLine line);
  void CloseLine(PTLine line);
  void ClosePage();
  void FreezeCheck();
  void StartNewPage(PTLine line, int32_t page);
  // Floats still waiting when the text ends stand on pages added after its last one.
  void AddFloatPages();
  void DropPageTopClearance(PTParagraph p, PTLine l);
  void Record() {
    if (!recording_ || !centring_) return;
    if (static_cast<size_t>(k_) >= centring_->size()) centring_->resize(static_cast<size_t>(k_) + 1, 0);
    (*centring_)[static_cast<size_t>(k_)] = fill_;
    repeat_ = true;
  }
  void PlaceParagraph(PTParagraph p);
  bool TouchesFloats(PTParagraph p);
  // Breaks p again from its line l (whose first character is at) where it stands on this page.
  PTLine BreakHere(PTParagraph p, PTLine l, int32_t at, PTLine& stale, bool& ownWaits);
  PTParagraph PlaceRow(PTParagraph first);
  int64_t RowBesideObjects(const std::vector<PTParagraph>& row, int64_t firstLines, bool nextPage);
  int64_t ChainSum(PTParagraph p);
  int64_t TableRestHeight(const std::vector<PTParagraph>& row, int64_t rowHeight);
  void RemoveFillers(PTParagraph cell);

  TWPRTFTextPaint& e_;
  PTParagraph chain_;
  bool hfPass_;
  std::vector<int64_t>* centring_;
  bool recording_;
  bool repeat_ = false;

  int32_t k_ = 0;
  int64_t pageTop_ = 0, pageOffset_ = 0, fill_ = 0;
  int64_t pageTextHeight_ = 0, headerReserve_ = 0, footerReserve_ = 0;
  int32_t areaPage_ = -1;
  int32_t fullGap_ = 0;
  bool noGaps_ = true, manualOnly_ = false, topPending_ = false, forced_ = false;
  PTLine lastLine_ = nullptr;
  std::vector<CellEntry> cells_;
  int32_t lineCounter_ = 0, parCounter_ = 0;
  // Keep-with-next chains: the sum of the rest of the chain, carried from one paragraph to the
  // next so that a long chain is summed once.
  PTParagraph chainFor_ = nullptr;
  int64_t chainSum_ = 0;
  // Unbreakable tables: the height of the rest of the table, carried from row to row.
  PTParagraph tableFor_ = nullptr;
  int64_t tableSum_ = 0;
};

void Paginator::PageArea(int32_t page) {
  if (hfPass_) {
    pageTextHeight_ = kEndlessPage;
    headerReserve_ = footerReserve_ = 0;
    areaPage_ = page;
    return;
  }
  const TTextHeader& h = *e_.Header;
  int32_t H = h.PageBlock.Height, T = h.PageBlock.Top, B = h.PageBlock.Bottom;
  if (e_.OnMeasurePage) e_.OnMeasurePage(e_.HostComponent, page, H, T, B);
  const int32_t r = h.Landscape() ? (h.ResX > 0 ? h.ResX : 96) : Res();
  pageTextHeight_ = MulDiv(Clamp32(int64_t{H} - T - B), r, 1440);
  e_.HeaderFooterReserves(page, pageTextHeight_, headerReserve_, footerReserve_);
  if (!recording_ && centring_ && static_cast<size_t>(page) < centring_->size() &&
      (*centring_)[static_cast<size_t>(page)] < pageTextHeight_)
    headerReserve_ += (pageTextHeight_ - (*centring_)[static_cast<size_t>(page)]) / 2;
  areaPage_ = page;
}

int64_t Paginator::TopGap() const {
  if ((e_.LayoutMode & 0x40) || e_.EditTarget != 0 || !(e_.LayoutMode & 0x1)) return 0;
  return Clamp16(int64_t{e_.HalfPageGap} + e_.Header->DevTopMargin + headerReserve_);
}

int64_t Paginator::BottomGap() const {
  if (e_.LayoutMode & 0x40) return Clamp16(fullGap_);
  if (!(e_.LayoutMode & 0x2)) return 0;
  // A line taller than the page leaves no room below it: the gap is 0, not a wrapped value.
  return Clamp16(pageTextHeight_ - fill_ + e_.HalfPageGap + e_.Header->DevBottomMargin);
}

void Paginator::OpenPage(PTLine line) {
  if (hfPass_ || !line) return;
  if (GapsShown()) {
    if ((e_.LayoutMode & 0x41) || e_.EditTarget != 0) line->PageTopGap = Clamp16(TopGap());
    pageOffset_ += line->PageTopGap;
  }
  fill_ += headerReserve_;
}

void Paginator::CloseLine(PTLine line) {
  if (!line || hfPass_) return;
  if (GapsShown()) {
    if (e_.LayoutMode & 0x42) line->PageBottomGap = Clamp16(BottomGap());
    pageOffset_ += line->PageBottomGap;
  }
  fill_ += footerReserve_;
}

void Paginator::ClosePage() {
  Record();
  if (cells_.empty()) {
    CloseLine(lastLine_);
    return;
  }
  const int64_t O = pageOffset_, F = fill_;
  for (CellEntry& c : cells_) {
    pageOffset_ = O;
    fill_ = F;
    const int64_t d = F - c.fill;
    CloseLine(c.lastPlaced);
    if (GapsShown() && c.lastPlaced && !hfPass_) c.lastPlaced->PageBottomGap = Clamp16(c.lastPlaced->PageBottomGap + d);
  }
}

void Paginator::FreezeCheck() {
  if (!hfPass_ && e_.PageStartFreeze && fill_ > pageTextHeight_) {
    e_.PageStartFreeze = 0;
    repeat_ = true;
  }
}

void Paginator::StartNewPage(PTLine line, int32_t page) {
  pageTop_ += pageOffset_;
  pageOffset_ = 0;
  fill_ = 0;
  k_ = page;
  PageArea(k_);
  OpenPage(line);
}

// Each page opens as one of the text's lines would open it, and its floats stand where they first
// fit, as floats waiting at a page break do at the top of the next page; the page's body then
// reaches down to its lowest float. A float with nothing to draw (a link to no picture, or a
// picture left out of the picture memory) gets no page: no page is added that shows nothing.
void Paginator::AddFloatPages() {
  TFloatLayout& floats = e_.BodyFloats;
  floats.LetGoWaiting(DrawsNothing);
  int64_t left = 0, right = 0;
  e_.ContainerSpanTwips(nullptr, left, right);
  forced_ = false;
  while (floats.Waiting()) {
    StartNewPage(nullptr, k_ + 1);
    if (GapsShown()) pageOffset_ += TopGap();
    fill_ += headerReserve_;
    TFloatFrame frame;
    frame.Page = k_;
    frame.BodyBottom = pageTop_ + pageOffset_ + (pageTextHeight_ - footerReserve_ - fill_);
    frame.OpensPage = true;
    const int64_t top = pageTop_ + pageOffset_;
    floats.AddPage(k_, top);
    floats.PlaceWaiting(frame, top, std::max<int64_t>(1, right - left), Res(), nullptr, 0);
    const int64_t used = std::max<int64_t>(0, floats.LowestBottom(k_) - top);
    fill_ += used;
    pageOffset_ += used;
    if (GapsShown()) pageOffset_ += BottomGap();
    fill_ += footerReserve_;
    // An empty page holds its first float whatever its size: never a page without one.
    if (used == 0) break;
  }
}

// A line that passed below a float of the page before opens its page at the top: the float
// stays behind. The page's coordinates start at the line's text, below the float's bottom, so
// the float takes no room from this page's lines either. The first line of a paragraph with
// floats of its own keeps its place: those floats move to the new page with it.
void Paginator::DropPageTopClearance(PTParagraph p, PTLine l) {
  const int32_t clearance = l->ObjectClearance;
  if (clearance <= 0 || (p->Flags & pfTableCell) || (l == p->FirstLine && (p->Flags & pfHasAnchor))) return;
  if (clearance >= l->Height || clearance > l->Ascent) return;
  l->Height = Clamp16(l->Height - clearance);
  l->Ascent = Clamp16(l->Ascent - clearance);
  l->Flags |= lfClearanceDropped;
  pageTop_ += clearance;
}

// A body paragraph is broken again where it is placed when markup floats may stand beside its
// lines: floats of its own or waiting for room, floats of this page reaching below its top, or
// lines it was broken beside floats with before.
bool Paginator::TouchesFloats(PTParagraph p) {
  if (hfPass_ || Freeze() || (p->Flags & pfTableCell) || !p->FirstLine) return false;
  const TFloatLayout& floats = e_.BodyFloats;
  if (floats.Waiting() || floats.LowestBottom(k_) > pageTop_ + pageOffset_) return true;
  if ((p->Flags & pfHasAnchor) && !e_.PlacedObjectsOf(p).Floats.empty()) return true;
  for (PTLine l = p->FirstLine; l; l = l->Next)
    if ((l->Flags & lfBandKept) && (l->BandLeft || l->BandRight || l->ObjectClearance)) return true;
  return false;
}

PTLine Paginator::BreakHere(PTParagraph p, PTLine l, int32_t at, PTLine& stale, bool& ownWaits) {
  const PTLine prev = l->Prev;
  l->Y = Clamp32(pageTop_ + pageOffset_);
  l->Page = Clamp16(k_);
  TFloatFrame frame;
  frame.Page = k_;
  frame.BodyBottom = pageTop_ + pageOffset_ + (pageTextHeight_ - footerReserve_ - fill_);
  frame.OpensPage = fill_ <= headerReserve_;
  stale = e_.BreakBesideFloats(p, l, at, frame, ownWaits);
  return prev ? prev->Next : p->FirstLine;
}

int64_t Paginator::ChainSum(PTParagraph p) {
  const TWPFormatOptions o = e_.FormatOptions;
  const bool keepN = !(o & wpfIgnoreKeepN);
  const bool keepT = !(o & wpfIgnoreKeep);
  bool chained = ((p->Flags & pfKeepWithNext) && keepN) || ((p->Flags & pfKeepTogether) && keepT);
  if (!chained) return 0;
  int64_t s;
  if (chainFor_ == p) {
    s = chainSum_;
  } else {
    s = 0;
    for (PTParagraph q = p; chained && q && !(q->Flags & pfCellHasNext); q = q->Next) {
      s += ParHeight(q);
      chained = (q->Flags & pfKeepWithNext) && keepN;
    }
  }
  // The next paragraph of the same chain starts from what is left.
  chainFor_ = nullptr;
  if ((p->Flags & pfKeepWithNext) && keepN && p->Next && (p->Next->Flags & pfKeepWithNext) &&
      !(p->Next->Flags & pfCellHasNext)) {
    chainFor_ = p->Next;
    chainSum_ = s - ParHeight(p);
  }
  return s;
}

// A row whose top lies beside objects placed before it stands in the room they leave when its
// width fits there, else below them: the shift is written into its cells, and the answer is how
// far the row moves down, or -1 when below them it would not fit on this page. A row that starts
// the next page anyway (nextPage) stands at its own place.
int64_t Paginator::RowBesideObjects(const std::vector<PTParagraph>& row, int64_t firstLines, bool nextPage) {
  for (PTParagraph c : row)
    if (c->CellInfo) c->CellInfo->FloatShift = 0;
  const PTParagraph first = row.front();
  if (nextPage || hfPass_ || !first->CellInfo || !row.back()->CellInfo || !e_.Objects || e_.Objects->Count() == 0) return 0;
  int64_t height = 1;
  for (PTParagraph c : row) height = std::max(height, ParHeight(c));
  const int64_t top = pageTop_ + pageOffset_;
  const TRowRoom room = e_.RowRoomBesideObjects(first, Clamp32(top), Clamp32(height), k_);
  if (!room.Met) return 0;
  int64_t left = 0, right = 0, unused = 0;
  e_.ContainerSpanTwips(first, left, unused, false);
  e_.ContainerSpanTwips(row.back(), unused, right, false);
  const int64_t shift = std::max<int64_t>(0, room.Left - left);
  if (right + shift <= room.Right) {
    for (PTParagraph c : row)
      if (c->CellInfo) c->CellInfo->FloatShift = Clamp32(shift);
    return 0;
  }
  const int64_t down = std::max<int64_t>(0, room.Bottom - top + 1);
  return Overflows(down + firstLines) ? -1 : down;
}

void Paginator::PlaceParagraph(PTParagraph p) {
  const bool freeze = Freeze();
  const TWPFormatOptions o = e_.FormatOptions;
  // Beside markup floats the lines are broken where they are placed: the keep decisions below
  // then see the heights they will have.
  const bool floats = TouchesFloats(p);
  PTLine stale = nullptr;
  bool ownWaits = false;
  int64_t brokenAt = 0;
  if (floats) {
    brokenAt = pageTop_ + pageOffset_;
    BreakHere(p, p->FirstLine, 0, stale, ownWaits);
  }
  bool keep = false;
  if (!freeze && fill_ > headerReserve_) {
    const int64_t s = ChainSum(p);
    keep = fill_ + s + footerReserve_ > pageTextHeight_;
    // A chain taller than a whole page cannot be kept together anywhere: moving it would only
    // leave pages nearly empty, one paragraph each.
    if (keep && s + headerReserve_ + footerReserve_ > pageTextHeight_) keep = false;
    if (!keep && (o & wpfAvoidWidows) && p->FirstLine && p->FirstLine->Next)
      keep = fill_ + p->FirstLine->Height + p->FirstLine->Next->Height + footerReserve_ > pageTextHeight_;
  } else {
    chainFor_ = nullptr;
  }
  p->PageWork = lineCounter_;
  p->Index = parCounter_++;
  if (!hfPass_ && (p->Flags & pfHasAnchor) && p->FirstLine) {
    // Its floats take their places beside the ones placed before them where it starts now.
    p->FirstLine->Y = Clamp32(pageTop_ + pageOffset_);
    p->FirstLine->Page = Clamp16(k_);
    e_.ForgetPlacedObjects(p);
  }
  const int64_t reach = hfPass_ ? 0 : PlacedObjectsReach(e_, p, Res());
  int64_t firstOffset = 0;
  int32_t firstPage = -1;
  int32_t at = 0;  // the paragraph's characters before l
  for (PTLine l = p->FirstLine; l; at += l->Len, l = l->Next) {
    if (k_ != areaPage_) PageArea(k_);
    if (topPending_) {
      if (hfPass_) {
        l->PageTopGap = 0;
      } else {
        OpenPage(l);
        topPending_ = false;
      }
    } else {
      l->PageTopGap = 0;
    }
    // Lines left as they were stand below the body's bottom as the paragraph was broken: here
    // they are broken again (as is the paragraph when the page's top gap moved it).
    if (floats && (l == stale || (l == p->FirstLine && brokenAt != pageTop_ + pageOffset_))) {
      l = BreakHere(p, l, at, stale, ownWaits);
      if (l == p->FirstLine) brokenAt = pageTop_ + pageOffset_;
    }
    l->PageBottomGap = l->ExtraAbove = l->ExtraBelow = 0;
    if (!freeze) l->Flags &= ~lfAutoPageBreak;
    forced_ = (p->Flags & pfPageBreakBefore) && !l->Prev && p->Prev;
    if (!l->Next && !keep && !forced_ && !freeze && !(p->Flags & pfTableCell) && l->SpaceBelow > 0 &&
        !(l->Flags & lfSpaceAfterDropped) && fill_ + l->Height - l->SpaceBelow + footerReserve_ <= pageTextHeight_ &&
        pageTextHeight_ < fill_ + l->Height + footerReserve_) {
      l->Height = Clamp16(l->Height - l->SpaceBelow);
      l->Flags |= lfSpaceAfterDropped;
    }
    const int64_t needs = l == p->FirstLine ? std::max<int64_t>(l->Height, reach) : l->Height;
    // The paragraph's first float finding no room on this page takes its first line to the next
    // one, as a picture too tall for the rest of the page does, so that a caption stays with its
    // picture; when only later floats find none, they alone wait and the line stays.
    const bool floatWaits = floats && l == p->FirstLine && ownWaits && fill_ > headerReserve_;
    bool newPage = (!freeze && Overflows(needs)) || forced_ || keep || floatWaits ||
                   (freeze && (l->Flags & lfAutoPageBreak) && l != chain_->FirstLine);
    if (l == p->FirstLine && (p->Flags & pfTableCell) && !freeze) {
      // A row of one cell keeps clear of the objects beside its top as any row does.
      const int64_t down = RowBesideObjects({p}, needs, newPage);
      if (down < 0) {
        newPage = true;
      } else {
        pageOffset_ += down;
        fill_ += down;
      }
    }
    if (newPage) {
      FreezeCheck();
      ClosePage();
      StartNewPage(l, k_ + 1);
      // Beside floats the lines from here on are broken on the page they go to, against its floats.
      if (floats) {
        l = BreakHere(p, l, at, stale, ownWaits);
        if (l == p->FirstLine) brokenAt = pageTop_ + pageOffset_;
      }
      if (!forced_) l->Flags |= lfAutoPageBreak;
      if (l->SpaceAbove > 0 && !(p->Flags & pfTableCell) && l->SpaceAbove < l->Height && l->SpaceAbove < l->Ascent) {
        l->Height = Clamp16(l->Height - l->SpaceAbove);
        l->Ascent = Clamp16(l->Ascent - l->SpaceAbove);
        l->Flags |= lfSpaceBeforeDropped;
      }
      // A line broken on this page passes below floats of this page only: its clearance stays.
      if (!floats) DropPageTopClearance(p, l);
    }
    cells_.clear();
    ++lineCounter_;
    if (l == p->FirstLine) {
      firstOffset = pageOffset_;
      firstPage = k_;
      if (newPage && (p->Flags & pfHasAnchor)) e_.ForgetPlacedObjects(p);
    }
    l->Y = Clamp32(pageTop_ + pageOffset_);
    l->Page = Clamp16(k_);
    fill_ += l->Height;
    pageOffset_ += l->Height;
    lastLine_ = l;
    keep = false;
    if ((o & wpfAvoidOrphans) && !freeze && fill_ > headerReserve_) {
      const PTLine n = l->Next;
      if (n && n->Next && !n->Next->Next)
        keep = fill_ + n->Height + n->Next->Height + footerReserve_ > pageTextHeight_;
    }
  }
  // A row of one cell is at least as tall as the pictures placed in it.
  if ((p->Flags & pfTableCell) && lastLine_ && firstPage == k_ && pageOffset_ - firstOffset < reach) {
    const int64_t more = std::min<int64_t>(reach - (pageOffset_ - firstOffset), 0xFFFF - lastLine_->ExtraBelow);
    lastLine_->ExtraBelow = Clamp16(lastLine_->ExtraBelow + more);
    pageOffset_ += more;
    fill_ += more;
  }
}

int64_t Paginator::TableRestHeight(const std::vector<PTParagraph>& row, int64_t rowHeight) {
  const PTParagraph first = row.front();
  int64_t total;
  if (tableFor_ == first) {
    total = tableSum_;
  } else {
    total = rowHeight;
    PTParagraph q = row.back()->Next;
    while (q && (q->Flags & pfTableCell)) {
      int64_t h = 0;
      size_t n = 0;
      while (q && (q->Flags & pfTableCell) && n < kMaxRowCells) {
        h = std::max(h, ParHeight(q));
        ++n;
        const bool more = q->Flags & pfCellHasNext;
        q = q->Next;
        if (!more) break;
      }
      total += h;
    }
  }
  const PTParagraph next = row.back()->Next;
  if (next && (next->Flags & pfTableCell)) {
    tableFor_ = next;
    tableSum_ = total - rowHeight;
  } else {
    tableFor_ = nullptr;
  }
  return total;
}

void Paginator::RemoveFillers(PTParagraph cell) {
  PTLine last = TWPRTFText::LastLine(cell);
  while (last && (last->Flags & lfCellFiller) && last != cell->FirstLine) {
    PTLine prev = last->Prev;
    if (e_.CursorLine == last) {
      e_.CursorLine = prev;
      e_.CursorPos = prev->Len;
    }
    if (e_.SelStartLine == last) {
      e_.SelStartLine = prev;
      e_.SelStartPos = prev->Len;
    }
    if (e_.SelEndLine == last) {
      e_.SelEndLine = prev;
      e_.SelEndPos = prev->Len;
    }
    prev->Next = last->Next;
    if (last->Next) last->Next->Prev = prev;
    e_.FreeLineBuffers(last);
    delete last;
    last = prev;
  }
}

PTParagraph Paginator::PlaceRow(PTParagraph firstCell) {
  std::vector<PTParagraph> row;
  for (PTParagraph q = firstCell; q && row.size() < kMaxRowCells; q = q->Next) {
    if (q != firstCell && !(q->Flags & pfTableCell)) break;
    row.push_back(q);
    if (!(q->Flags & pfCellHasNext)) break;
  }
  const bool freeze = Freeze();
  const TWPFormatOptions o = e_.FormatOptions;
  bool newPage = false;
  const bool rowKeep = (o & (wpfDontBreakTables | wpfDontBreakTableRows)) ||
                       ((firstCell->Flags & pfKeepTogether) && !(o & wpfIgnoreKeep));
  if (rowKeep && !freeze && fill_ > headerReserve_) {
    int64_t rowHeight = 0;
    for (PTParagraph c : row) rowHeight = std::max(rowHeight, ParHeight(c));
    const int64_t total = (o & wpfDontBreakTables) ? TableRestHeight(row, rowHeight) : rowHeight;
    newPage = fill_ + total + footerReserve_ > pageTextHeight_;
  } else {
    tableFor_ = nullptr;
  }
  forced_ = false;
  // The first lines of the cells, and the pictures placed in them, start the row.
  int64_t firstLines = 0;
  for (PTParagraph c : row) {
    const int64_t needs = c->FirstLine ? std::max<int64_t>(c->FirstLine->Height, PlacedObjectsReach(e_, c, Res())) : 0;
    firstLines = std::max(firstLines, needs);
    if ((c->Flags & pfPageBreakBefore) && c->Prev) {
      forced_ = newPage = true;
    } else if (!freeze && c->FirstLine && Overflows(needs)) {
      newPage = true;
    } else if (freeze && c->FirstLine && (c->FirstLine->Flags & lfAutoPageBreak)) {
      newPage = true;
    }
  }
  if (!freeze) {
    const int64_t down = RowBesideObjects(row, firstLines, newPage);
    if (down < 0) {
      newPage = true;
    } else {
      pageOffset_ += down;
      fill_ += down;
    }
  }
  if (newPage) {
    FreezeCheck();
    ClosePage();
  }
  cells_.clear();
  for (PTParagraph c : row) {
    if (!freeze) RemoveFillers(c);
    for (PTLine l = c->FirstLine; l; l = l->Next) {
      l->PageTopGap = l->PageBottomGap = l->ExtraAbove = l->ExtraBelow = 0;
      if (l->Len > 0) l->Flags &= ~lfCellFiller;
      if (!freeze) l->Flags &= ~lfAutoPageBreak;
    }
    CellEntry entry;
    entry.current = c->FirstLine;
    entry.par = c;
    entry.topPending = topPending_;
    entry.newPage = newPage;
    entry.page = k_;
    entry.fill = fill_;
    cells_.push_back(entry);
    c->Index = parCounter_++;
    c->PageWork = lineCounter_;
  }
  topPending_ = false;

  int64_t maxTop = pageTop_;
  int32_t maxCounter = lineCounter_;
  int64_t rowFill = fill_, rowOffset = pageOffset_;
  for (;;) {
    const int64_t T = pageTop_, O = pageOffset_;
    const int32_t J = lineCounter_;
    rowFill = 0;
    rowOffset = 0;
    bool overflow = false;
    for (size_t i = 0; i < cells_.size(); ++i) {
      CellEntry& E = cells_[i];
      pageTop_ = T;
      pageOffset_ = O;
      lineCounter_ = J;
      k_ = E.page;
      fill_ = E.fill;
      E.sweepFirst = nullptr;
      if (k_ != areaPage_) PageArea(k_);
      if (E.topPending && !hfPass_) {
        OpenPage(E.current);
        E.topPending = false;
      }
      if (!E.current && E.lastPlaced) {
        // A finished cell still shows on every further page of its row: an empty filler line.
        PTLine filler = E.lastPlaced;
        e_.InsertLine(filler, 4);
        filler->Flags = lfCellFiller;
        filler->Len = 0;
        filler->Text[0] = 0;
        filler->Height = kFillerHeight;
        filler->Ascent = 0;
        E.current = filler;
        E.newPage = true;
      }
      while (PTLine L = E.current) {
        if (E.newPage) {
          if (i == 0) Record();
          CloseLine(E.lastPlaced);
          if (!forced_) L->Flags |= lfAutoPageBreak;
          StartNewPage(L, E.page + 1);
          E.page = k_;
          E.fill = 0;
          E.newPage = false;
        } else if ((!freeze && Overflows(L->Height)) ||
                   (freeze && (L->Flags & lfAutoPageBreak))) {
          E.newPage = true;
          overflow = true;
          break;
        } else {
          ++lineCounter_;
        }
        if (L == E.par->FirstLine) {
          // The row is at least as tall as the pictures placed in the cell.
          if (const int64_t reach = PlacedObjectsReach(e_, E.par, Res()); reach > 0) {
            rowOffset = std::max(rowOffset, pageOffset_ + reach);
            rowFill = std::max(rowFill, fill_ + reach);
          }
        }
        L->Y = Clamp32(pageTop_ + pageOffset_);
        L->Page = Clamp16(k_);
        pageOffset_ += L->Height;
        fill_ += L->Height;
        rowOffset = std::max(rowOffset, pageOffset_);
        rowFill = std::max(rowFill, fill_);
        if (!E.sweepFirst) E.sweepFirst = L;
        E.lastPlaced = L;
        E.current = L->Next;
      }
      E.page = k_;
      E.fill = fill_;
      maxTop = std::max(maxTop, pageTop_);
      maxCounter = std::max(maxCounter, lineCounter_);
      pageOffset_ = rowOffset;
      fill_ = rowFill;
    }
    // Vertical alignment within the row's part on this page.
    for (CellEntry& E : cells_) {
      if (!E.lastPlaced || E.fill >= rowFill) {
        E.fill = rowFill;
        continue;
      }
      const int64_t g = rowFill - E.fill;
      const uint32_t f = E.par->Flags;
      if ((f & (pfCellVCenter | pfCellVBottom)) && E.sweepFirst) {
        const int64_t d = (f & pfCellVCenter) ? g / 2 : g;
        E.sweepFirst->ExtraAbove = Clamp16(d);
        for (PTLine l = E.sweepFirst; l; l = l->Next) {
          l->Y = Clamp32(l->Y + d);
          if (l == E.lastPlaced) break;
        }
        E.lastPlaced->ExtraBelow = Clamp16(g - d);
      } else {
        E.lastPlaced->ExtraBelow = Clamp16(g);
      }
      E.fill = rowFill;
    }
    forced_ = false;
    if (!overflow) break;
    // The next sweep starts below the row's part on this page; each cell carries its page.
    lineCounter_ = maxCounter;
  }
  pageTop_ = maxTop;
  lineCounter_ = maxCounter;
  fill_ = rowFill;
  pageOffset_ = rowOffset;
  int32_t page = k_;
  for (const CellEntry& E : cells_) page = std::max(page, E.page);
  k_ = page;
  return row.back()->Next;
}

int64_t Paginator::Run(bool& repeat) {
  repeat_ = false;
  const uint32_t mode = e_.LayoutMode;
  const bool editingHF = e_.EditTarget != 0;
  fullGap_ = ((mode & 0x40) || editingHF) ? MulDiv(e_.Header->PageGap, Res(), 1440) : 0;
  e_.HalfPageGap = ((mode & 0x3) && !(mode & 0x40) && !editingHF) ? MulDiv(e_.Header->PageGap / 2, Res(), 1440) : 0;
  noGaps_ = !(mode & (0x1 | 0x2 | 0x40)) && !editingHF;
  manualOnly_ = mode & 0x100;
  PageArea(0);
  if (mode & 0x3) {
    topPending_ = true;
  } else {
    topPending_ = false;
    fill_ += headerReserve_;
  }
  // Spacing dropped at page edges by the last run comes back before anything is decided.
  for (PTParagraph p = chain_; p; p = p->Next) {
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      if (l->Flags & lfSpaceBeforeDropped) {
        l->Height = Clamp16(l->Height + l->SpaceAbove);
        l->Ascent = Clamp16(l->Ascent + l->SpaceAbove);
        l->Flags &= ~lfSpaceBeforeDropped;
      }
      if (l->Flags & lfSpaceAfterDropped) {
        l->Height = Clamp16(l->Height + l->SpaceBelow);
        l->Flags &= ~lfSpaceAfterDropped;
      }
      if (l->Flags & lfClearanceDropped) {
        l->Height = Clamp16(l->Height + l->ObjectClearance);
        l->Ascent = Clamp16(l->Ascent + l->ObjectClearance);
        l->Flags &= ~lfClearanceDropped;
      }
    }
  }
  if (!hfPass_) e_.BodyFloats.Clear();
  for (PTParagraph p = chain_; p;) {
    if (p->Flags & kHiddenPar) {
      for (PTLine l = p->FirstLine; l; l = l->Next) {
        l->Height = 0;
        l->Y = Clamp32(pageTop_ + pageOffset_);
        l->Page = Clamp16(k_);
      }
      p = p->Next;
    } else if ((p->Flags & pfCellHasNext) && (p->Flags & pfTableCell)) {
      p = PlaceRow(p);
    } else {
      PlaceParagraph(p);
      p = p->Next;
    }
  }
  if (!cells_.empty()) {
    // The document ends with a table row: every cell's last line closes the page.
    ClosePage();
  } else if (lastLine_) {
    Record();
    CloseLine(lastLine_);
  }
  if (!hfPass_) {
    AddFloatPages();
    e_.PageCount = k_ + 1;
    e_.FloatPagesAfterText = e_.BodyFloats.AddedPages();
  }
  repeat = repeat_;
  return pageTop_ + pageOffset_;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pagination entry

int32_t TWPRTFTextPaint::CalcTotalTextHeight(PTParagraph chain) {
  const bool hfPass = chain && chain != FirstPar;
  if (!hfPass) {
    // Any request to paginate the body may change its page count and page starts: the last-page
    // answer and the page-start memo are worked out afresh on demand, so a batch's next document
    // never sees the previous one's. A header or footer text is paginated apart from the body
    // (once per painted page) and leaves both alone.
    ForgetLastPage();
    ++StoreGeneration;
    // The body's pages, and what its headers and footers show of them, are made anew.
    headerFooterPageLayouts_.clear();
  }
  if (Loading || PaginationHold || (PaintFlags & pfOff) || UpdateLockByte) return 0;
  int32_t h;
  if (PaginationRunning || PaginationHold) {
    h = DeviceTotalHeight;
  } else {
    if (!hfPass) chain = FirstPar;
    const bool centre = (FormatOptions & wpfCenterOnPageVert) && (LayoutMode & 0x3);
    const auto paginate = [&] {
      std::vector<int64_t> centring;
      int64_t r = 0;
      for (int pass = 0; pass < 2; ++pass) {
        TRestore<uint8_t> running(PaginationRunning, 1);
        if (!hfPass) {
          if (OnPaginate) OnPaginate(this, 1);
          if (HeaderFooters)
            for (int i = 0; i < HeaderFooters->Count(); ++i) {
              TWPSpecialTextProperty* item = HeaderFooters->Items(i);
              item->UpdateTextHeight();
            }
        }
        bool repeat = false;
        if (!chain) {
          // A chain without paragraphs: no height and, for the body, one page.
          if (!hfPass) {
            PageCount = 1;
            FloatPagesAfterText = 0;
          }
          r = 0;
        } else {
          Paginator p(*this, chain, hfPass, centre ? &centring : nullptr, centre && pass == 0);
          r = p.Run(repeat);
        }
        if (!hfPass) {
          DeviceTotalHeight = Clamp32(r);
          if (OnPaginate) OnPaginate(this, 0);
        }
        if (pass > 0 || !repeat) break;
      }
      return r;
    };
    int64_t r = paginate();
    // Pictures that landed on a page whose body differs from the one they were fitted to are
    // fitted again for theirs, and the body is paginated anew: twice at most, as a picture that
    // moves once more does so only because the pictures before it changed.
    for (int refit = 0; refit < 2 && !hfPass && RefitPicturesToTheirPages(); ++refit) {
      ForgetLastPage();
      ++StoreGeneration;
      r = paginate();
    }
    h = Clamp32(r);
  }
  if (!chain || chain == FirstPar) {
    TotalTextHeight = h;
    const int32_t perPixel = ScreenPPI > 0 ? 1440 / ScreenPPI : 1;
    DeviceTotalHeight = (TwipsMode && perPixel > 0) ? h / perPixel : h;
    if (!(PaintFlags & 0x20)) {
      if (HeightCheckHook) HeightCheckHook();
      if (HeightHook) HeightHook();
    }
  }
  return h;
}

// ---------------------------------------------------------------------------------------------
// Reformat drivers

void TWPRTFTextPaint::Reformat(int mode) {
  if (!CursorPar) {
    CursorPar = FirstPar;
    CursorLine = FirstPar ? FirstPar->FirstLine : nullptr;
    CursorPos = 0;
  }
  if (Loading || !Canvas() || (PaintFlags & pfOff) || UpdateLockByte) return;
  SelectFontMetrics(&CurrentAttr);
  if (!Busy) {
    TRestore<uint8_t> busy(Busy, 1);
    if (WordWrap == 1 && !(PaintFlags & pfNoWindowWidth)) HorzScrollOffset = 0;
    UpdateTextArea(0);
    Header->SortTabStops();
    FormatHeaderFooters();
    ReformatWithProgress(static_cast<uint8_t>(mode));
    UpdateNumbering();
  }
  if (OnAfterReformat) OnAfterReformat(static_cast<TWPRTFText*>(this));
  if (HeightCheckHook) HeightCheckHook();
  RequestRepaint();
}

void TWPRTFTextPaint::ReformatAll() {
  if (Loading) return;
  ComputeHiddenMask();
  if (!PagePrinting && Objects) Objects->ClearMarks();
  FormatHeaderFooters();
  if ((PaintFlags & pfOff) || UpdateLockByte || PaginationHold || Busy || !Canvas()) return;
  SelectFontMetrics(&CurrentAttr);
  FormattedWidth = TextWidth;
  {
    TRestore<uint8_t> busy(Busy, 1);
    for (PTParagraph p = FirstPar; p; p = p->Next) {
      p->Flags |= pfNeedReformat;
      MeasureParagraph(p);
      uint8_t result = 0;
      FormatParagraph(p, false, result);
    }
    CalcTotalTextHeight(PTParagraph{nullptr});
    if (OnAfterReformat) OnAfterReformat(static_cast<TWPRTFText*>(this));
    if (AfterFormatHook) AfterFormatHook(this);
  }
}

void TWPRTFTextPaint::ReformatWithProgress(uint8_t measure) {
  if (ProgressReformatGuard || (PaintFlags & pfOff) || Loading || UpdateLockByte) return;
  ComputeHiddenMask();
  int32_t n = 0;
  for (PTParagraph p = FirstPar; p; p = p->Next) ++n;
  // Placed objects anywhere in the text make the lines depend on where earlier paragraphs stand:
  // the text is broken once more after a first pagination.
  bool floating = false;
  if (Objects && Objects->Count() > 0)
    for (PTParagraph p = FirstPar; p && !floating; p = p->Next) floating = p->Flags & pfHasAnchor;
  PaginationHold = 1;
  ProgressReformatGuard = 1;
  const uint8_t savedRepaint = RepaintSuppressed;
  RepaintSuppressed = 1;
  const bool begun = n > 100;
  if (begun) BeginProgress(n);
  // Runs on success and on failure alike: the text is paginated as far as it was formatted, and
  // the follow-ups see the state it was left in.
  auto finish = [&] {
    ProgressReformatGuard = 0;
    if (begun) EndProgress();
    PaginationHold = 0;
    CalcTotalTextHeight(PTParagraph{nullptr});
    RepaintSuppressed = savedRepaint;
    if (!savedRepaint) {
      ScrollToCursor();
      if (AfterFormatHook) AfterFormatHook(this);
      RequestRepaint();
    }
  };
  try {
    int64_t y = 0;
    int32_t i = 1;
    bool restart = false;
    for (PTParagraph p = FirstPar; p;) {
      if (begun) StepProgress(i);
      if (floating && p->FirstLine) p->FirstLine->Y = Clamp32(y);
      if (restart || (p->Flags & pfNeedReformat)) {
        if (measure == 1) MeasureParagraph(p);
        uint8_t result = 0;
        FormatParagraph(p, false, result);
      }
      if (WordWrap == 1 || floating) {
        int64_t h = 0;
        for (PTLine l = p->FirstLine; l; l = l->Next) {
          CalcLineHeight(p, l);
          l->Y = Clamp32(y + h);
          h += l->Height;
        }
        if (!(p->Flags & pfCellHasNext)) y += h;
      }
      if (PerParagraphFollowUp) SpellCheckParagraph(p, true);
      if (!restart && HeightCheckHook && WordWrap == 1) {
        TotalTextHeight = Clamp32(y);
        DeviceTotalHeight = TotalTextHeight;
        if (HeightCheckHook()) {
          restart = true;
          p = FirstPar;
          y = 0;
          i = 1;
          continue;
        }
      }
      p = p->Next;
      ++i;
    }
    if (measure == 1 && floating) {
      {
        TRestore<uint8_t> lifted(PaginationHold, 0);
        CalcTotalTextHeight(PTParagraph{nullptr});
      }
      for (PTParagraph p = FirstPar; p; p = p->Next) p->Flags |= pfNeedReformat;
      ProgressReformatGuard = 0;
      ReformatWithProgress(0);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

int64_t TWPRTFTextPaint::HeaderFooterTextRoom(int64_t body, int64_t margin, int64_t distance) const {
  // The part of the page's margin the item prints in is room it takes from no body.
  const int64_t inMargin = Header->PrintHeaderFooterInPageMargins ? margin - distance : -distance;
  return std::max<int64_t>(0, MaxHeaderFooterReserve(std::max<int64_t>(body, 0)) + inMargin);
}

int64_t TWPRTFTextPaint::HeaderFooterRoom(const TWPSpecialTextProperty* item, int64_t bodyHeight) const {
  if (!item || item->IsEmpty()) return 0;
  const TTextHeader& h = *Header;
  const bool footer = item->Kind == wpIsFooter;
  const int64_t margin = footer ? h.DevBottomMargin : h.DevTopMargin;
  const int64_t distance = footer ? h.DevMarginFooter : h.DevMarginHeader;
  // However tall it is, a header or footer leaves the body room for its text: the page printer
  // cuts what passes the room its text may take.
  int64_t v = distance + std::min<int64_t>(item->TextHeight, HeaderFooterTextRoom(bodyHeight, margin, distance));
  if (h.PrintHeaderFooterInPageMargins) v = std::max<int64_t>(0, v - margin);
  return std::min(v, MaxHeaderFooterReserve(std::max<int64_t>(bodyHeight, 0)));
}

void TWPRTFTextPaint::HeaderFooterReserves(int32_t page, int64_t bodyHeight, int64_t& header, int64_t& footer) const {
  header = footer = 0;
  // Headers and footers that are never printed get no room either.
  if (EditTarget != 0 || !HeaderFooters || !PrintsHeaderFooterOn(page)) return;
  // Whether the page is the last one, or page 0 the only one, is known once every page is placed:
  // the page takes the room of the larger of the items it may print.
  const auto room = [&](int kind) {
    int64_t most = 0;
    for (const bool last : {false, true})
      for (const bool only : {false, true}) {
        if (only && page != 0) continue;
        most = std::max(most, HeaderFooterRoom(ChooseHeaderFooter(page, kind, last, only), bodyHeight));
      }
    return most;
  };
  header = room(0);
  footer = room(1);
}

void TWPRTFTextPaint::FormatHeaderFooters() {
  // Laid out for no printed page: the page printer lays each item out again for its page.
  headerFooterPageLayouts_.clear();
  if (!HeaderFooters) return;
  struct KindReset {
    uint8_t& kind;
    ~KindReset() { kind = 0; }
  } reset{HeaderFooterKind};
  for (int i = 0; i < HeaderFooters->Count(); ++i) {
    TWPSpecialTextProperty* item = HeaderFooters->Items(i);
    HeaderFooterKind = item->Kind == wpIsHeader ? 1 : 2;
    FormatHeaderFooterItem(*item);
  }
}

namespace {

// A picture of a header's or footer's text as its item was last laid out: placed at its
// paragraph, or standing in a line (a picture, not a field).
struct THeaderFooterPicture {
  TTextObj* Obj = nullptr;
  PTParagraph Par = nullptr;
  int64_t Bottom = 0;  // layout units, in the item's own y
  int64_t Height = 0;  // layout units, as drawn
  TTextObj::TBox Drawn;  // twips
};

// Calls visit(object, paragraph, line, index) for each code of the chain that stands for a
// picture which may give way to its lines, left out or not.
template <typename Visit>
void ForEachHeaderFooterPicture(TWPObjReferenceList& objects, PTParagraph chain, Visit visit) {
  for (PTParagraph p = chain; p; p = p->Next)
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      if (!l->Attrs || !l->Text) continue;
      for (int32_t i = 0; i < l->Len; ++i) {
        if (l->Text[i] != TextCodeObject || !(l->Attrs[i].Flags & Bit(afsIsObject))) continue;
        TTextObj* obj = objects.FindObjectById(static_cast<int32_t>(l->Attrs[i].Id));
        if (!obj || !obj->Obj) continue;
        if (obj->Kind == 1 || (obj->Kind == 0 && dynamic_cast<const TWPOImageObject*>(obj->Obj.get())))
          visit(*obj, p, l, i);
      }
    }
}

// The pictures of the chain that give way to its lines, each once, as the chain is laid out
// (layout units of resX and resY).
std::vector<THeaderFooterPicture> ListHeaderFooterPictures(TWPObjReferenceList& objects, PTParagraph chain,
                                                           int32_t resX, int32_t resY) {
  std::vector<THeaderFooterPicture> list;
  std::unordered_set<const TTextObj*> met;
  ForEachHeaderFooterPicture(objects, chain, [&](TTextObj& obj, PTParagraph p, PTLine l, int32_t i) {
    if (obj.LeftOut || !met.insert(&obj).second) return;
    THeaderFooterPicture picture{&obj, p, 0, 0, obj.Box()};
    if (obj.Kind == 1) {
      if (obj.Width <= 0 || obj.Height <= 0) return;
      picture.Height = MulDiv(obj.Height, resY, 1440);
      picture.Bottom = int64_t{p->FirstLine->Y} + MulDiv(std::max(obj.RelY, 0), resY, 1440) + picture.Height;
    } else {
      // Its size as its line measured it (fitted to the line's room).
      const TAttr& a = l->Attrs[i];
      if (a.Width == 0 || a.Height == 0) return;
      picture.Height = a.Height;
      picture.Bottom = int64_t{l->Y} + l->Height;
      picture.Drawn.Width = std::max(1, MulDiv(a.Width, 1440, resX));
      picture.Drawn.Height = std::max(1, MulDiv(a.Height, 1440, resY));
    }
    list.push_back(picture);
  });
  return list;
}

// The picture's entry back as it was drawn in the layout it was listed from.
void PutBack(const THeaderFooterPicture& p) { p.Obj->SetBox(p.Drawn); }

}  // namespace

void TWPRTFTextPaint::FormatHeaderFooterItem(TWPSpecialTextProperty& item) {
  // Every layout starts from the size each picture was given: one made smaller for a page (its
  // page number wider, say) does not stay so on the next.
  if (Objects)
    ForEachHeaderFooterPicture(*Objects, item.Paragraphs, [](TTextObj& obj, PTParagraph, PTLine, int32_t) {
      if (obj.HeaderFooterGiven) obj.SetBox(*obj.HeaderFooterGiven);
      else obj.HeaderFooterGiven = obj.Box();
    });
  const auto layOut = [&] {
    FormatHeaderFooter(item.Paragraphs);
    item.UpdateTextHeight();
  };
  layOut();
  if (Loading || !item.Paragraphs || !Objects) return;
  // The room the page printer shows of the item's text: what passes it is cut.
  const TTextHeader& h = *Header;
  const int32_t res = h.ResY > 0 ? h.ResY : 96, resX = h.ResX > 0 ? h.ResX : 96;
  const bool footer = item.Kind == wpIsFooter;
  const int64_t room = HeaderFooterTextRoom(MulDiv(h.PageBlock.BodyHeight(), res, 1440),
                                            footer ? h.DevBottomMargin : h.DevTopMargin,
                                            footer ? h.DevMarginFooter : h.DevMarginHeader);
  if (item.TextHeight <= room) return;

  // Too tall: its pictures give way to its lines, as they stand in this layout.
  const auto pictures = [&] { return ListHeaderFooterPictures(*Objects, item.Paragraphs, resX, res); };
  std::vector<THeaderFooterPicture> shown = pictures();
  if (shown.empty()) return;  // the lines alone pass the room: the page printer cuts them
  // Made height twips tall from its size in that layout, keeping its aspect (and a placed one
  // its side of the text).
  const auto shrink = [&](const THeaderFooterPicture& p, int32_t height) {
    PutBack(p);
    ShrinkPlacedObject(*p.Obj, p.Par, std::max(1, height));
  };
  const auto excessTwips = [&] { return (int64_t{item.TextHeight} - room) * 1440 / res + 1; };
  int64_t excess = item.TextHeight - room;
  int64_t excessTw = excessTwips();

  // The layouts below change only the pictures. A paragraph that holds none keeps the lines this
  // layout gave it, the lines past the room among them, unless a picture placed in the text may
  // reach it.
  std::unordered_set<const TParagraph*> holding;
  bool placed = false;
  ForEachHeaderFooterPicture(*Objects, item.Paragraphs, [&](TTextObj& obj, PTParagraph p, PTLine, int32_t) {
    holding.insert(p);
    placed = placed || obj.Kind == 1;
  });
  const auto layOutPictures = [&] {
    LayOutHeaderFooter(item.Paragraphs, placed ? nullptr : &holding);
    item.UpdateTextHeight();
  };

  // When the lines alone fill the room, no picture is kept.
  for (const THeaderFooterPicture& p : shown) p.Obj->LeftOut = 1;
  layOutPictures();
  const bool linesFill = item.TextHeight >= room;
  for (const THeaderFooterPicture& p : shown) {
    p.Obj->LeftOut = 0;
    PutBack(p);  // a layout without it placed it nowhere
  }
  if (linesFill) {
    for (const THeaderFooterPicture& p : shown) LeaveOutHeaderFooterPicture(*p.Obj);
    return;
  }

  // The lowest picture taller than what is too much shrinks by that much, as the item's bottom
  // then rises by as much; the layout decides again, for the pictures as they now stand.
  for (int round = 0; round < kMaxPictureRounds; ++round) {
    const THeaderFooterPicture* lowest = nullptr;
    for (const THeaderFooterPicture& p : shown)
      if (p.Height > excess && (!lowest || p.Bottom > lowest->Bottom)) lowest = &p;
    if (!lowest) break;
    shrink(*lowest, Clamp32(lowest->Drawn.Height - excessTw));
    layOutPictures();
    if (item.TextHeight <= room) return;
    shown = pictures();
    excess = item.TextHeight - room;
    excessTw = excessTwips();
  }

  // What stands in the way is no single picture: all of them shrink by one factor, the largest
  // that lets the item fit found by halving (the lines alone fit, so a small enough one does).
  // None found in these rounds leaves them out.
  const auto scaleAll = [&](double factor) {
    for (const THeaderFooterPicture& p : shown)
      shrink(p, static_cast<int32_t>(std::max(1.0, std::floor(p.Drawn.Height * factor))));
    layOutPictures();
  };
  double fits = 0, tooTall = 1;
  for (int round = 0; round < kMaxPictureRounds; ++round) {
    const double factor = (fits + tooTall) / 2;
    scaleAll(factor);
    (item.TextHeight <= room ? fits : tooTall) = factor;
  }
  if (fits > 0) {
    scaleAll(fits);
    return;
  }
  for (const THeaderFooterPicture& p : shown) LeaveOutHeaderFooterPicture(*p.Obj);
  layOutPictures();
}

namespace {

// The paragraphs of a header's or footer's text that hold fields its layout measured.
std::vector<PTParagraph> FieldParagraphs(PTParagraph chain) {
  std::vector<PTParagraph> pars;
  for (PTParagraph p = chain; p; p = p->Next)
    if (p->Flags & pfHasMeasuredField) pars.push_back(p);
  return pars;
}

}  // namespace

TWPRTFTextPaint::THeaderFooterPageInputs TWPRTFTextPaint::HeaderFooterPageInputs(
    const TWPSpecialTextProperty& item, const std::vector<PTParagraph>& fieldPars) {
  THeaderFooterPageInputs inputs{item.Paragraphs, PaintFlags, LayoutInch, Zooming, Header->ResX, Header->ResY, {}};
  if (!Objects) return inputs;
  // Each field measured as the page's painting measures it (the layout measured it so too).
  for (PTParagraph p : fieldPars)
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      if (!l->Attrs || !l->Text) continue;
      for (int32_t i = 0; i < l->Len; ++i) {
        TAttr a = l->Attrs[i];
        const uint8_t code = l->Text[i];
        if (!(a.Flags & Bit(afsIsObject)) || code < TextCodeObject || code > TextCodeObjectEnd) continue;
        TTextObj* obj = Objects->FindObjectById(static_cast<int32_t>(a.Id));
        if (!obj || obj->Kind != 0 || !dynamic_cast<TWPObjectField*>(obj->Obj.get())) continue;
        int32_t width = a.Width, height = a.Height, ascent = a.Ascent;
        MeasureEmbeddedObject(*this, *obj, a, p, l, i, width, height, ascent, true);
        inputs.Fields.insert(inputs.Fields.end(), {width, height, ascent});
      }
    }
  return inputs;
}

TWPRTFTextPaint::THeaderFooterPaint& TWPRTFTextPaint::FormatHeaderFooterForPage(TWPSpecialTextProperty& item) {
  if (StoreGeneration != pageLayoutsStoreGeneration_ || TextGeneration != pageLayoutsTextGeneration_)
    headerFooterPageLayouts_.clear();
  // Pages whose numbers measure alike (1 to 9, 10 to 99, ...) share one layout; every other
  // layout decides the item's sizes afresh, as for a page printed alone.
  auto kept = headerFooterPageLayouts_.find(&item);
  if (kept == headerFooterPageLayouts_.end() || kept->second.Inputs.Chain != item.Paragraphs ||
      !(kept->second.Inputs == HeaderFooterPageInputs(item, kept->second.FieldPars))) {
    FormatHeaderFooterItem(item);
    THeaderFooterPageLayout layout;
    layout.FieldPars = FieldParagraphs(item.Paragraphs);
    layout.Inputs = HeaderFooterPageInputs(item, layout.FieldPars);
    kept = headerFooterPageLayouts_.insert_or_assign(&item, std::move(layout)).first;
  }
  pageLayoutsStoreGeneration_ = StoreGeneration;
  pageLayoutsTextGeneration_ = TextGeneration;
  return kept->second.Paint;
}

int32_t TWPRTFTextPaint::FormatHeaderFooter(PTParagraph chain) { return LayOutHeaderFooter(chain, nullptr); }

int32_t TWPRTFTextPaint::LayOutHeaderFooter(PTParagraph chain, const std::unordered_set<const TParagraph*>* again) {
  if (Loading || !chain) return 0;
  ++headerFooterLayouts_;
  TRestore<uint8_t> formatting(HeaderFooterFormatting, 1);
  // Each paragraph is broken at the top the paragraphs before it give it, as pagination then
  // places it: a picture placed at an earlier paragraph meets its lines where they stand. The
  // cells of a row start at the row's top, and the row is as tall as its tallest cell.
  int64_t top = 0, row = -1;  // row: the tallest cell so far while in a row
  for (PTParagraph p = chain; p; p = p->Next) {
    if (p->FirstLine) p->FirstLine->Y = Clamp32(top);
    if (!again || again->contains(p)) {
      MeasureParagraph(p);
      uint8_t result = 0;
      FormatParagraph(p, false, result);
    }
    const int64_t height = (p->Flags & kHiddenPar) ? 0 : ParHeight(p);
    if ((p->Flags & pfTableCell) && (row >= 0 || (p->Flags & pfCellHasNext))) {
      row = std::max(row, height);
      if (!(p->Flags & pfCellHasNext)) {
        top += row;
        row = -1;
      }
    } else {
      top += height;
    }
  }
  CalcTotalTextHeight(chain);
  return ChainBottom(chain);
}

void TWPRTFTextPaint::NoteHeaderFooterLinesCut(TWPSpecialTextProperty& item, int lines) {
  if (lines <= item.LinesCut || !HeaderFooters) return;
  // Each cut line of an item counts once, however many pages print it.
  item.LinesCut = lines;
  int64_t total = 0;
  for (int i = 0; i < HeaderFooters->Count(); ++i) total += HeaderFooters->Items(i)->LinesCut;
  LinkedFiles.SetHeaderFooterLinesCut(static_cast<int>(std::min<int64_t>(total, INT_MAX)));
}

void TWPRTFTextPaint::PaginateAll() {
  if (Canvas()) UpdateResolution();
  Header->Changed();
  TRestore<uint8_t> lifted(PaginationHold, 0);
  if (HeaderFooters)
    for (int i = 0; i < HeaderFooters->Count(); ++i)
      if (PTParagraph chain = HeaderFooters->Items(i)->Paragraphs) CalcTotalTextHeight(chain);
  CalcTotalTextHeight(PTParagraph{nullptr});
}

}  // namespace kelvra
