// The print settings of the printer engine and the page-range services of a print job.
#include <algorithm>
#include <utility>

#include "layout/printer_engine.h"
#include "model/text_header.h"
#include "platform/text.h"
#include "platform/win_math.h"

namespace kelvra {

// True when at least one paper definition is locked; an empty collection gives false.
bool TWPPaperDefinitionCollection::Stored() const {
  return std::any_of(items_.begin(), items_.end(), [](const TWPPaperDefinition& d) { return d.Locked; });
}

// Removes every unlocked definition; the locked ones keep their order.
void TWPPaperDefinitionCollection::DropUnlocked() {
  std::erase_if(items_, [](const TWPPaperDefinition& d) { return !d.Locked; });
}

TWPPrinterEngine::~TWPPrinterEngine() {
  if (TitleParagraph && Engine) Engine->FreeParagraph(TitleParagraph);
}

// Another printer engine gives its copies, range choice, page list text, sides, mirroring and
// title setting; any other source goes to the base class.
void TWPPrinterEngine::Assign(const TPersistent& source) {
  if (const auto* other = dynamic_cast<const TWPPrinterEngine*>(&source)) {
    NumberOfCopies = other->NumberOfCopies;
    PageRange = other->PageRange;
    PageList = other->PageList;
    PageSides = other->PageSides;
    PageMirror = other->PageMirror;
    PrintTitle = other->PrintTitle;
    return;
  }
  TPersistent::Assign(source);
}

// Without an engine there is no mode to read, so headers and footers count as never printed.
TWPPrintHeaderFooter TWPPrinterEngine::PrintHeaderFooter() const {
  return Engine ? static_cast<TWPPrintHeaderFooter>(Engine->PrintHeaderMode) : wprNever;
}

void TWPPrinterEngine::SetPrintHeaderFooter(TWPPrintHeaderFooter value) {
  if (!Engine) return;
  Engine->PrintHeaderMode = value;
  Engine->DefaultPrintHeaderMode = value;
  // The header and footer reserve of every page depends on it.
  Engine->CalcTotalTextHeight(0);
}

namespace {

// A whole decimal number (optionally signed), or nothing.
bool ParseNumber(std::string_view text, int32_t& value) {
  // Set to 0 first, so a failed parse leaves 0. Only spaces at both ends are trimmed. Text longer
  // than 11 characters (the length of "-2147483648") is refused, so the int64 sum cannot overflow.
  // A lone sign fails.
  value = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t end = text.size();
  while (end > i && text[end - 1] == ' ') --end;
  text = text.substr(i, end - i);
  if (text.empty() || text.size() > 11) return false;
  int64_t v = 0;
  size_t k = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '+' || text[0] == '-') k = 1;
  if (k == text.size()) return false;
  for (; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    v = v * 10 + (text[k] - '0');
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

void TWPPrinterEngine::ParsePageRange(const std::string& text, TWPPageRangePair* pairs, int count) {
  if (!pairs || count <= 0) return;
  // Every pair starts empty, so pairs the text does not fill stay {0, 0}.
  for (int i = 0; i < count; ++i) pairs[i] = {};
  int filled = 0;
  size_t start = 0;
  while (filled < count && start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string_view piece(text.data() + start, comma - start);
    start = comma + 1;
    const size_t dash = piece.find('-');
    // A dashed piece is stored even when one side fails to parse: "-5" gives {0, 5}. A piece
    // without a dash is stored only when it parses, as {n, 0}: "1-3,x,7" gives {1, 3}, {7, 0}.
    // Empty text and trailing commas give empty pieces, which are skipped.
    if (dash != std::string_view::npos) {
      int32_t from = 0, to = 0;
      ParseNumber(piece.substr(0, dash), from);
      ParseNumber(piece.substr(dash + 1, 20), to);
      pairs[filled++] = {from, to};
    } else {
      int32_t n = 0;
      if (ParseNumber(piece, n)) pairs[filled++] = {n, 0};
    }
  }
}

void TWPPrinterEngine::PreparePageRanges(int32_t fromPage, int32_t toPage) {
  if (PageRange == wprPageList) {
    ParsePageRange(PageList, PageRanges.data(), kPageRangeCount);
  } else {
    PageRanges.fill({});
    PageRanges[0] = {fromPage, toPage};
  }
  // Reversed pairs are put in order, then clipped where they cross an end of the allowed pages.
  // With fromPage 2 and toPage 10, {12, 5} becomes {5, 12}, then {5, 10}.
  for (TWPPageRangePair& r : PageRanges) {
    if (r.From != 0 && r.To != 0) {
      if (r.To < r.From) std::swap(r.From, r.To);
      if (r.From <= toPage && toPage < r.To) r.To = toPage;
      if (r.From < fromPage && fromPage <= r.To) r.From = fromPage;
    } else if (r.From != 0 && (r.From < fromPage || r.From > toPage)) {
      r.From = 0;
    }
  }
}

void TWPPrinterEngine::UpdatePhysicalOffsets(TDeviceContext& printer) {
  const int32_t dpiX = printer.GetDeviceCaps(LOGPIXELSX);
  const int32_t dpiY = printer.GetDeviceCaps(LOGPIXELSY);
  // The device gives its unprintable offset in pixels, turned into twips here. For example, 100
  // pixels at 600 dpi is 240 twips. A dpi that is not positive gives 0.
  PhysicalOffsetX = dpiX > 0 ? MulDiv(printer.GetDeviceCaps(PHYSICALOFFSETX), 1440, dpiX) : 0;
  PhysicalOffsetY = dpiY > 0 ? MulDiv(printer.GetDeviceCaps(PHYSICALOFFSETY), 1440, dpiY) : 0;
  if (Engine && Engine->Header->PageBlock.Landscape) std::swap(PhysicalOffsetX, PhysicalOffsetY);
}

}  // namespace kelvra
