/*
 * Implements the page and document header: page geometry lives in twips in the page block, and
 * UpdateDeviceValues turns it into device units with ResX and ResY, so these must be set before
 * the device values mean anything. Setters write the block and then call Changed, which recomputes
 * the device values and fires OnChange unless BeginUpdate has locked it. The font and colour
 * tables are looked up by matching and fill free entries on demand. Tab stops share one 64-entry
 * table in which position 0 marks a free entry; TabOrder lists the entries by position, and
 * RunningTabSet collects the entries one paragraph uses.
 */
#include "model/text_header.h"

#include <algorithm>
#include <limits>

#include "platform/code_pages.h"
#include "platform/text.h"
#include "platform/win_math.h"

namespace kelvra {

namespace {

// Saturates instead of wrapping, so sums of margins read from a document cannot turn negative or
// huge.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Entries 0..15 of the colour table: fixed base colours.
constexpr std::array<TColor, 16> kBaseColors{{
    clBlack, clRed, clGreen, clBlue, clYellow, clFuchsia, clPurple, clMaroon, clLime, clAqua, clTeal,
    clNavy, clWhite, clSilver, clGray, clBlack,
}};

bool IsSymbolFontName(std::string_view name) {
  return SameText(name, "wingdings") || SameText(name, "webdings") || SameText(name, "symbol");
}

// Sort key of a tab entry: free entries sort last.
constexpr int32_t kFreeTabKey = 0xFFFFFF;

// The last colour-table entry that index-to-colour conversion reads; a colour stored in 255
// would come back as black.
constexpr int32_t kLastAllocatableColor = 254;

// Both values 0 or more, and together at most available, reduced in proportion.
void ClampPair(int32_t& first, int32_t& second, int32_t available) {
  // Negative values count as 0 before the pair is compared with the room left.
  first = std::max(first, int32_t{0});
  second = std::max(second, int32_t{0});
  const int64_t sum = int64_t{first} + second;
  if (sum <= available) return;
  // Example: first 1000, second 3000, available 2000 gives a sum of 4000, so first becomes 500 and
  // second 1500. The sum is above available here and available is 0 or more, so the division never
  // divides by 0.
  first = static_cast<int32_t>(int64_t{first} * available / sum);
  second = available - first;
}

}  // namespace

TPageBlock ClampedPageGeometry(TPageBlock page) {
  // The sides are clamped first: this keeps each available value below at 0 or more.
  page.Width = std::clamp(page.Width, kMinPageSide, kMaxPageSide);
  page.Height = std::clamp(page.Height, kMinPageSide, kMaxPageSide);
  ClampPair(page.Left, page.Right, page.Width - kMinTextAreaSide);
  ClampPair(page.Top, page.Bottom, page.Height - kMinTextAreaSide);
  // The header and footer distances are measured against the same height as the top and bottom
  // margins, but as a separate pair.
  ClampPair(page.MarginHeader, page.MarginFooter, page.Height - kMinTextAreaSide);
  return page;
}

// Reset does not touch the tab entries, so TabOrder needs its identity order here.
TTextHeader::TTextHeader() {
  for (int i = 0; i < kTabTableSize; ++i) TabOrder[static_cast<size_t>(i)] = i;
  Reset();
}

TTextHeader::~TTextHeader() { ClearTabs(); }

// Twips to device units at res units per inch (1440 twips per inch); 720 twips at 96 gives 48.
int32_t TTextHeader::TwipsToDev(int32_t twips, int32_t res) const { return MulDiv(twips, res, 1440); }

// The block holds the sheet as laid out, so in landscape the paper's width is the block's Height.
void TTextHeader::SetPageWidth(int32_t value) {
  (PageBlock.Landscape ? PageBlock.Height : PageBlock.Width) = value;
  defaultPageSize_ = wp_Custom;
  Changed();
}

void TTextHeader::SetPageHeight(int32_t value) {
  (PageBlock.Landscape ? PageBlock.Width : PageBlock.Height) = value;
  defaultPageSize_ = wp_Custom;
  Changed();
}

void TTextHeader::SetLeftMargin(int32_t value) {
  PageBlock.Left = value;
  Changed();
}
void TTextHeader::SetRightMargin(int32_t value) {
  PageBlock.Right = value;
  Changed();
}
void TTextHeader::SetTopMargin(int32_t value) {
  PageBlock.Top = value;
  Changed();
}
void TTextHeader::SetBottomMargin(int32_t value) {
  PageBlock.Bottom = value;
  Changed();
}
void TTextHeader::SetMarginMirror(bool value) {
  PageBlock.MarginMirror = value;
  Changed();
}

void TTextHeader::SetLandscape(bool value) {
  // Returns early when nothing changes, so OnChange fires only on a real flip.
  if (value == PageBlock.Landscape) return;
  SwapOrientation();
  Changed();
}

void TTextHeader::SetDefaultTabstop(int32_t value) {
  PageBlock.DefaultTabstop = value;
  // UpdateDeviceValues leaves the device tab stop alone, so it is recomputed here.
  DevDefaultTabstop = TwipsToDev(value, ResX);
  Changed();
}

void TTextHeader::SetDefaultPageSize(TWPPageSettings value) {
  // The low seven bits select the paper-table row; wp_Custom and rows past the table leave the
  // default sizes unchanged.
  const size_t row = static_cast<size_t>(value) & 127u;
  if (value != wp_Custom && row < PaperTable.size()) {
    DefaultPageWidth = PaperWidthTwips(PaperTable[row]);
    DefaultPageHeight = PaperHeightTwips(PaperTable[row]);
  }
  defaultPageSize_ = value;
}

void TTextHeader::SetPageSize(TWPPageSettings value) {
  const size_t row = static_cast<size_t>(value) & 127u;
  if (value != wp_Custom && row < PaperTable.size()) {
    // Each setter calls Changed, and each also marks the default page size as custom.
    SetPageWidth(PaperWidthTwips(PaperTable[row]));
    SetPageHeight(PaperHeightTwips(PaperTable[row]));
  }
  pageSize_ = value;
}

void TTextHeader::Reset() {
  // Entry 0 and the last entry keep their names; their character sets are not reset.
  for (int i = 1; i < kFontTableSize - 1; ++i) FontTable[static_cast<size_t>(i)].clear();
  for (int i = 0; i < kTabTableSize; ++i) TabOrder[static_cast<size_t>(i)] = i;
  // Keeps the default page at least 100 twips wider than both margins together, e.g. margins of
  // 1880 and 1880 give at least 3860.
  DefaultPageWidth = std::max(DefaultPageWidth,
                              Clamp32(int64_t{DefaultLeftMargin} + DefaultRightMargin + 100));
  DefaultPageHeight = std::max(DefaultPageHeight,
                               Clamp32(int64_t{DefaultTopMargin} + DefaultBottomMargin + 100));
  PageBlock.Width = DefaultPageWidth;
  PageBlock.Height = DefaultPageHeight;
  PageBlock.Left = DefaultLeftMargin;
  PageBlock.Right = DefaultRightMargin;
  PageBlock.Top = DefaultTopMargin;
  PageBlock.Bottom = DefaultBottomMargin;
  PageBlock.MarginHeader = DefaultMarginHeader;
  PageBlock.MarginFooter = DefaultMarginFooter;
  PageBlock.TitlePage = false;
  PageBlock.FacingPages = false;
  PageBlock.MarginMirror = DefaultMarginMirror;
  if (DefaultLandscape) SwapOrientation();
  UpdateDeviceValues();
  ColorTable.fill(ColorTableEntry{});
  // Only the 16 base colours start out used; FindColorIndex fills the rest on demand.
  for (size_t i = 0; i < kBaseColors.size(); ++i) {
    const TColor c = kBaseColors[i];
    ColorTable[i] = ColorTableEntry{GetRValue(c), GetGValue(c), GetBValue(c), true};
  }
  const int32_t tabstop = DefaultDefaultTabstop > 0 ? DefaultDefaultTabstop : 720;
  // SetDefaultTabstop runs only on a change, because it also fires Changed.
  if (PageBlock.DefaultTabstop != tabstop) SetDefaultTabstop(tabstop);
  DefaultTabKind = 0;
}

void TTextHeader::ClearFontTable() {
  for (int i = 0; i < kFontTableSize; ++i) {
    FontTable[static_cast<size_t>(i)].clear();
    FontCharsets[static_cast<size_t>(i)] = -1;
  }
}

void TTextHeader::Assign(const TTextHeader& source) {
  if (&source == this) return;
  HTMLStoreOptions = source.HTMLStoreOptions;
  StoreOptions = source.StoreOptions;
  LoadOptions = source.LoadOptions;
  // Reset runs before the copy, so the source's options are already in place when it runs. Target
  // fonts in entries the source leaves empty are dropped, except entry 0.
  Reset();
  for (size_t i = 0; i + 1 < kFontTableSize; ++i) {
    if (source.FontTable[i].empty()) continue;
    FontTable[i] = source.FontTable[i];
    FontCharsets[i] = source.FontCharsets[i];
  }
  TabStopTable = source.TabStopTable;
  TabOrder = source.TabOrder;
  ColorTable = source.ColorTable;
  PageBlock = source.PageBlock;
  DefaultPageWidth = source.DefaultPageWidth;
  DefaultPageHeight = source.DefaultPageHeight;
  DefaultTopMargin = source.DefaultTopMargin;
  DefaultBottomMargin = source.DefaultBottomMargin;
  DefaultRightMargin = source.DefaultRightMargin;
  DefaultLeftMargin = source.DefaultLeftMargin;
  DefaultMarginHeader = source.DefaultMarginHeader;
  DefaultMarginFooter = source.DefaultMarginFooter;
  DefaultDefaultTabstop = source.DefaultDefaultTabstop;
  DefaultMarginMirror = source.DefaultMarginMirror;
  PrintHeaderFooterInPageMargins = source.PrintHeaderFooterInPageMargins;
  // The page block was copied directly, past the setter that keeps the device tab stop.
  DevDefaultTabstop = TwipsToDev(PageBlock.DefaultTabstop, ResX);
  Changed();
}

// Does not call Changed; SetLandscape does that afterwards.
void TTextHeader::SwapOrientation() {
  std::swap(PageBlock.Width, PageBlock.Height);
  PageBlock.Landscape = !PageBlock.Landscape;
  UpdateDeviceValues();
}

void TTextHeader::EndUpdate() {
  // There is no nesting count: one EndUpdate unlocks every earlier BeginUpdate.
  updateLocked_ = false;
  Changed();
}

void TTextHeader::Changed() {
  if (updateLocked_) return;
  UpdateDeviceValues();
  if (OnChange) OnChange(1);
}

void TTextHeader::UpdateDeviceValues() {
  int32_t h = ResX, v = ResY;
  // The resolutions are swapped in landscape, so the horizontal resolution goes with the block's
  // Width.
  if (PageBlock.Landscape) std::swap(h, v);
  DevPageWidth = TwipsToDev(PageBlock.Width, h);
  DevPageHeight = TwipsToDev(PageBlock.Height, v);
  DevRightMargin = TwipsToDev(PageBlock.Right, h);
  DevLeftMargin = TwipsToDev(PageBlock.Left, h);
  DevTopMargin = TwipsToDev(PageBlock.Top, v);
  DevBottomMargin = TwipsToDev(PageBlock.Bottom, v);
  // Raises the header and footer distances to at least 254 twips, so this call writes the page
  // block as well as reading it.
  PageBlock.MarginHeader = std::max(PageBlock.MarginHeader, kMinHeaderFooterMargin);
  PageBlock.MarginFooter = std::max(PageBlock.MarginFooter, kMinHeaderFooterMargin);
  DevMarginHeader = TwipsToDev(PageBlock.MarginHeader, v);
  DevMarginFooter = TwipsToDev(PageBlock.MarginFooter, v);
  TextAreaWidth = Clamp32(int64_t{DevPageWidth} - DevLeftMargin - DevRightMargin);
  TextAreaHeight = Clamp32(int64_t{DevPageHeight} - DevTopMargin - DevBottomMargin);
}

void TTextHeader::UpdateTabDeviceValues() {
  DevDefaultTabstop = TwipsToDev(PageBlock.DefaultTabstop, ResX);
  for (TTabStopEntry& tab : TabStopTable) tab.DevPosition = TwipsToDev(tab.Position, ResX);
  // Unlike UpdateDeviceValues, converts the twips width and height once, without the landscape
  // swap of resolutions.
  TextAreaWidth = TwipsToDev(PageBlock.TextWidth(), ResX);
  TextAreaHeight = TwipsToDev(PageBlock.BodyHeight(), ResY);
}

int32_t TTextHeader::GetFontIndex(std::string_view name, int32_t charset) {
  constexpr size_t kUsed = kFontTableSize - 1;  // entries 0..254
  for (size_t i = 0; i < kUsed; ++i) {
    const std::string& entry = FontTable[i];
    // Names match without regard to case.
    if (entry.empty() || !SameText(entry, name)) continue;
    const int32_t cs = FontCharsets[i];
    // An entry for any character set reads its bytes as Western text: it serves a request for
    // that code page, never one for another, whose text it would show in the wrong letters.
    if (charset == cs || charset == -1 || (cs == -1 && CharsetToCodePage(charset) == CharsetToCodePage(-1)))
      return static_cast<int32_t>(i);
  }
  // No match: the name goes into the first free entry. When the table is full, the result is entry
  // 0.
  for (size_t i = 0; i < kUsed; ++i) {
    if (!FontTable[i].empty()) continue;
    FontTable[i] = std::string(name);
    FontCharsets[i] = IsSymbolFontName(name) ? 2 : charset;
    return static_cast<int32_t>(i);
  }
  return 0;
}

bool TTextHeader::FindColorIndex(TColor color, bool full, int32_t& index, bool allowAdd) {
  index = -1;
  // New colours go from entry low+1 up: entry 17 in the full range, entry 1 in the base range.
  const int32_t low = full ? 16 : 0;
  const int32_t high = full ? 255 : 15;
  // Black and "no colour" both mean the automatic colour of entry 0. Matching the no-colour
  // value by its bytes would give white, and with it invisible text.
  if (color == clBlack || color == clNone) {
    index = 0;
    return true;
  }
  const TColor rgb = ColorToRGB(color);
  const int32_t r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  bool anyUnused = false;
  int64_t best = std::numeric_limits<int64_t>::max();
  // The nearest entry is searched over 0..high even in the full range, so base colours can also
  // match.
  for (int32_t j = 0; j <= high; ++j) {
    const ColorTableEntry& e = ColorTable[static_cast<size_t>(j)];
    // In the full range the base entries count as used even when they are not marked.
    if (!(e.Used || (full && j <= 15))) {
      anyUnused = true;
      continue;
    }
    const int32_t dr = r - e.Red, dg = g - e.Green, db = b - e.Blue;
    const int64_t d = int64_t{dr} * dr + int64_t{dg} * dg + int64_t{db} * db;
    if (d < best) {
      best = d;
      index = j;
      if (d == 0) break;
    }
  }
  // The nearest entry is accepted when no entry is free or when it is close enough: a difference
  // of 16 in one channel gives exactly 256.
  if (index >= 0 && (!anyUnused || best <= 256)) {
    ColorTable[static_cast<size_t>(index)].Used = true;
    return true;
  }
  if (!allowAdd) return false;
  // Entry 255 is never filled; when nothing is free, index keeps the nearest entry and the result
  // is false.
  for (int32_t j = low + 1; j <= std::min(high, kLastAllocatableColor); ++j) {
    ColorTableEntry& e = ColorTable[static_cast<size_t>(j)];
    if (e.Used) continue;
    e = ColorTableEntry{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), true};
    index = j;
    return true;
  }
  return false;
}

int32_t TTextHeader::GetColorIndex(TColor color) {
  int32_t index;
  // Falls back to entry 0 when the table has no room.
  return FindColorIndex(color, true, index) ? index : 0;
}

int32_t TTextHeader::RoundTab(int32_t position) const {
  if (!RoundTabs || ResX <= 0) return position;
  const int64_t d = UsedUnit != UnitCm ? RoundTabsDivForInch : RoundTabsDivForCm;
  if (d == 0) return position;
  int64_t x = position;
  // Positions above 4 but below one step go up to a full step; the others round to the nearest
  // step. With a step of 144: 100 becomes 144, 300 becomes 288, and 3 becomes 0.
  if (4 < x && x < d)
    x = d + 1;
  else
    x += d / 2;
  const int64_t r = x - x % d;
  // Stops snap to the text's width on the sheet as laid out, landscape or not.
  const int64_t w = PageBlock.TextWidth();
  const int64_t distance = r > w ? r - w : w - r;
  // Example: a text width of 12240-1880-1880=8480 and a rounded 8496 lie 16 apart, which is within
  // one step, so the result is 8480.
  return Clamp32(distance <= d ? w : r);
}

int32_t TTextHeader::FindTab(int32_t& position, uint8_t kind) {
  // A free entry (position 0) never matches: a tab that rounds to 0 would otherwise be found
  // there and later appear in every paragraph that reuses the entry.
  auto find = [&](int32_t pos) -> int32_t {
    if (pos <= 0) return -1;
    for (int32_t i = 0; i < kTabTableSize; ++i) {
      const TTabStopEntry& t = TabStopTable[static_cast<size_t>(i)];
      if (t.Position == pos && (kind == tkAny || t.Kind == kind)) return i;
    }
    return -1;
  };
  int32_t i = find(position);
  if (i >= 0 || NoTabRounding) return i;
  // The rounded position is written back to the caller, and AddTabStop stores it.
  position = RoundTab(position);
  return find(position);
}

int32_t TTextHeader::FreeTabEntry() const {
  for (int32_t i = 0; i < kTabTableSize; ++i)
    if (TabStopTable[static_cast<size_t>(i)].Position == 0) return i;
  return -1;
}

int32_t TTextHeader::AddTabStop(int32_t position, uint8_t kind) {
  // Clears NoTabRounding on every return path, the early ones included.
  struct ClearNoRounding {
    bool& flag;
    ~ClearNoRounding() { flag = false; }
  } clearOnReturn{NoTabRounding};

  if (position <= 0) return -1;
  int32_t i = FindTab(position, kind);
  if (i >= 0) {
    // A tab found in the table is reused; only its bit is added to the paragraph's set.
    RunningTabSet |= uint64_t{1} << i;
    return i;
  }
  // A position that rounds to 0 or below is no tab stop: it would make a free entry look used.
  if (position <= 0) return -1;
  i = FreeTabEntry();
  // OnTabOverflow may free entries, so the search for a free one runs again.
  if (i < 0 && OnTabOverflow) {
    OnTabOverflow();
    i = FreeTabEntry();
  }
  if (i < 0) return -1;
  TTabStopEntry& t = TabStopTable[static_cast<size_t>(i)];
  t.Position = position;
  t.DevPosition = TwipsToDev(position, ResX);
  t.Kind = kind == tkAny ? DefaultTabKind : kind;
  RunningTabSet |= uint64_t{1} << i;
  // TabOrder must be rebuilt after every new position.
  SortTabStops();
  return i;
}

int32_t TTextHeader::BeginTabSet(int32_t position, uint8_t kind) {
  // Starts a new paragraph's tab set by dropping the bits collected for the last one.
  RunningTabSet = 0;
  return AddTabStop(position, kind);
}

void TTextHeader::SortTabStops() {
  // The sort starts from entry order every time, so equal positions come out by entry index.
  for (int i = 0; i < kTabTableSize; ++i) TabOrder[static_cast<size_t>(i)] = i;
  auto key = [&](int k) {
    const int32_t pos = TabStopTable[static_cast<size_t>(TabOrder[static_cast<size_t>(k)])].Position;
    return pos == 0 ? kFreeTabKey : pos;
  };
  // A stable exchange sort: equal positions keep their entry order.
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int k = 0; k < kTabTableSize - 1; ++k) {
      if (key(k + 1) < key(k)) {
        std::swap(TabOrder[static_cast<size_t>(k)], TabOrder[static_cast<size_t>(k + 1)]);
        swapped = true;
      }
    }
  }
}

void TTextHeader::ClearTabs() {
  // All positions become 0, so every entry counts as free; RunningTabSet is left unchanged.
  TabStopTable.fill(TTabStopEntry{});
  for (int i = 0; i < kTabTableSize; ++i) TabOrder[static_cast<size_t>(i)] = i;
}

}  // namespace kelvra
