#pragma once
// The layout and painting level of the document engine: the canvas it measures and paints on,
// the units layout values are computed in (layout resolution, zoom, font resizing, window size),
// the paint-flags word that switches it between idle, painting and exporting, the selection of
// a character attribute's font into the canvas, and the font-metric cache through which every
// character gets its width, height and ascent.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "layout/float_placement.h"
#include "layout/font_measuring.h"
#include "layout/line_fitting.h"
#include "layout/line_painter.h"
#include "model/character_attr.h"
#include "readers/rtf_text_io.h"

namespace kelvra {

enum TWPScreenResMode : uint8_t { rmNormal = 0, rm1440 = 1 };

// Paint-flag bits given meaning here.
enum TEnginePaintFlag : uint32_t {
  pfPrinting = 0x2,
  pfNoWindowWidth = 0x4,
  pfIgnoreZoom = 0x8,
  pfShowHidden = 0x200,
  pfOff = 0x400,
  pfWhitePaper = 0x8000,
  pfNoNumberAlignment = 0x800000,
  pfClearBackground = 0x1000000,
};
using TEnginePaintFlags = uint32_t;

// The host's view options that measuring reads.
enum TWPViewOption : uint32_t {
  wpShowObjectAnchors = 0x1,
  wpShowBookmarkCodes = 0x2,
  wpShowEmbeddedCodes = 0x4,
  wpShowInvisibleText = 0x8,
  wpUseAbsoluteFontHeight = 0x10,
  wpShowReferenceObjects = 0x20,  // references show their codes, not their texts
  wpNoTransparentFloatingObjects = 0x40,  // objects placed at their paragraph are all drawn opaque
};
using TWPViewOptions = uint32_t;

// The answer of a spelling check: bit 0 not checked (the event leaves it set to skip the word),
// bit 1 misspelled, bit 2 the hyphenation points are given.
enum TSpellCheckResultMember : uint8_t { spUnchecked = 0x1, spMisspelled = 0x2, spHyphenate = 0x4 };
using TSpellCheckResult = uint8_t;
// Up to 8 ascending 0-based character indexes of a word after which it may be hyphenated.
using TSpellCheckHyphen = std::vector<int32_t>;
using TSpellCheckWordEvent =
    std::function<void(void* sender, const std::string& word, TSpellCheckResult& res, TSpellCheckHyphen& hyphen)>;
// Asked by the line breaker, with hyphenation on, for the points at which a word that overflows
// a line may be hyphenated: hyphen holds the hyphencount points found so far and receives the
// host's, hyphencount their number.
using TWPHyphenateEvent = std::function<void(void* sender, const std::string& word, int32_t charset,
                                             TSpellCheckHyphen& hyphen, int32_t& hyphencount)>;

// A page background buffer of the on-screen page view.
struct TWPPageBackgroundBuffer {
  TDeviceBitmap Bitmap;
  uint32_t UseId = 0;
  int32_t FirstPage = 0, LastPage = 0;  // page index + 1
  bool Stale = true;
};

// A clip region of the on-screen painter: its bounds and the rectangles (screen pixels) cut out
// of it for opaque objects placed over the text, which the lines then leave alone.
// The most room a header (or a footer) may take from a page's body: an over-tall one is clipped
// so that the body keeps at least a quarter of the page for its text.
constexpr int64_t MaxHeaderFooterReserve(int64_t bodyHeight) { return bodyHeight * 3 / 8; }

// An object placed at its paragraph as it stands: twips from the text area's left and from its
// paragraph's top (one placed on the page: from the sheet's top-left corner). A zero width:
// nothing to place.
struct TPlacedBox {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// One object placed at a paragraph, as the bands of lines and rows read it.
struct TPlacedEntry {
  TTextObj* Obj = nullptr;
  TPlacedBox Box;              // twips from its container's text left and its paragraph's top
  int32_t Top = 0, Bottom = 0;  // layout units from the paragraph's top
  bool Wraps = false;           // the text keeps clear of it (wrap mode other than 3)
  bool PushesLeft = false;      // it pushes the text from the left; else it limits the right
};

// A markup float of a body paragraph, which pagination places page by page.
struct TPlacedFloat {
  TTextObj* Obj = nullptr;
  TFloatSize Size;  // fitted to the text width and the body
  uint8_t Side = 0;
};

// The objects placed at one paragraph, sorted by top: made once per layout of the paragraph, so
// that the band of a line costs the objects near it, not the paragraph's characters.
struct TPlacedList {
  PTLine FirstLine = nullptr;  // the lines the list was made for
  std::vector<TPlacedEntry> Entries;
  int32_t Tallest = 0;     // layout units
  int64_t ReachTwips = 0;  // how far below the paragraph's top the objects reach
  std::vector<TPlacedFloat> Floats;  // a body paragraph's markup floats, in text order
};

// What placed objects before a table row leave beside its top: twips from the text area's left.
struct TRowRoom {
  bool Met = false;
  int64_t Left = 0;    // the room starts here
  int64_t Right = 0;   // and ends here
  int64_t Bottom = 0;  // layout units: the lowest bottom of the objects met
};

struct TWPPaintRegion {
  TRect Bounds;
  std::vector<TRect> CutOut;
};

// OnMeasureChar: lets the host scale a measured font (Ignore false to apply).
using TWPMeasureCharEvent =
    std::function<void(void* sender, bool& ignore, float& widthMul, float& heightMul, const TAttr* attr)>;

class TWPRTFTextPaint : public TWPRTFTextIo {
 public:
  TWPRTFTextPaint();
  std::string ClassName() const override { return "TWPRTFTextPaint"; }
  bool IsFormattingEngine() const override { return true; }

  // ---- overrides ----
  void Clear() override;
  // One character's attribute (or, for a line without entries, the current attribute) changed
  // by the mask's parts of attr, then measured again.
  void SetCharAttr(PTLine line, int32_t index, uint32_t mask, const TAttr& attr) override;
  // Drops what the last paint collected (the placed objects met); the host shows no window to
  // paint again. Nothing while painting is switched off.
  void RequestRepaint() override;
  // Replaces characters of a line, then measures the paragraph again and, unless pagination is
  // held, breaks it and paginates.
  int ReplaceLineText(PTParagraph par, PTLine line, const char* text, int32_t count, int32_t pos) override;
  void UpdateTextArea(int reformat) override;
  void UpdateCanvasScaling(int force) override;
  void ReformatFromTop() override;
  int32_t GetNumberingWidth(PTParagraph par, PTLine line) override;
  void SelectFontMetrics(const TAttr* attr) override;
  bool ShowReferenceObjects() const override { return ViewOptions & wpShowReferenceObjects; }
  int32_t VertScrollPosition() const override { return VertScrollOffset; }

  // ---- canvas, units and resolution ----
  void SetCanvas(TCanvas* canvas);
  TCanvas* Canvas() const { return canvas_; }
  void InitCanvasMetrics();
  void UpdateResolution();
  void SetResolution(int32_t x, int32_t y);
  void SetZoomMapping(TDeviceContext& dc);
  void ResetMapMode(TDeviceContext& dc);
  void SetWindowWidthPixels(int32_t px);
  void SetWindowHeightPixels(int32_t px);
  void SetWindowWidthLayout(int32_t units);
  void SetWindowHeightLayout(int32_t units);
  void SetWordWrap(uint8_t mode);
  void SetZoom(int32_t percent);
  void SetResizing(int32_t percent);
  void SetScreenResMode(TWPScreenResMode mode);
  void CheckFormatState(TEnginePaintFlags flags);
  TColor GetPaperColor() const;

  // ---- font selection ----
  void SelectPaintFont(const TAttr* attr, PTParagraph par, int32_t charIndex, PTLine line);
  TCharacterAttr* GetSpecialTextAttr(const TAttr* attr);

  // ---- measuring ----
  int32_t MeasureParagraph(PTParagraph par);
  int32_t MeasureText(const TAttr* attr, const std::string& text);
  void ComputeHiddenMask();
  bool IsLeadByte(uint8_t ch, int32_t charset) const;
  void ApplyAttrMask(PTLine line, TAttr& attr, uint16_t mask, const TAttr& source, const uint8_t* ch);
  // Marks characters inside bookmark spans from par on; returns the depth after the chain.
  int32_t MarkBookmarkSpans(PTParagraph par, int32_t depth);
  bool SpellCheckParagraph(PTParagraph par, bool flag);
  bool SpellCheckCursorWord(bool flag);
  TSpellCheckWordEvent OnSpellCheckWord;
  TWPHyphenateEvent OnHyphenate;

  // ---- page background buffers (on-screen page view with a page background) ----
  TWPPageBackgroundBuffer& GetPageBuffer(int32_t page);
  bool IsPageBufferValid(int32_t page) const;
  void InvalidatePageBuffer(int32_t page);  // negative: all
  void FreePageBuffers();
  void PreparePageBackground(bool force, int32_t page);
  const std::vector<TWPPageBackgroundBuffer>& PageBuffers() const { return pageBuffers_; }
  bool PageBackgroundView = false;  // the page-background option and the page view are both on

  // ---- unit state ----
  TWPScreenResMode GetScreenResMode() const { return static_cast<TWPScreenResMode>(ScreenResMode); }
  bool TwipsMode = false;
  int32_t CanvasTechnology = 0;
  int32_t LayoutInch = 1440;
  int32_t ZoomedLayoutInch = 1440;
  int32_t LayoutUnitsPerPixel = 1;
  int32_t ZoomedScreenRes = 96;
  int32_t Resizing = 100;
  int32_t WindowWidthPixels = 0, WindowHeightPixels = 0;
  int32_t WindowWidth = 0, WindowHeight = 0;  // layout units
  uint8_t WordWrap = 0;
  int32_t FormattedWidth = 0;  // text width the last full reformat used
  int32_t HorzScrollOffset = 0, VertScrollOffset = 0;
  TEnginePaintFlags PaintFlags = 0;
  TColor PaperColor = clWindow;
  TColor HighlightColor = clHighlight;
  TColor HighlightTextColor = clHighlightText;
  TColor DesktopColor = clBtnShadow;
  // Page-painter scale factors (set while a page is painted at another scale).
  bool PaintScaleActive = false;
  double PaintScaleX = 1.0, PaintScaleY = 1.0;
  // Text area (UpdateTextArea).
  int32_t TextWidth = 0, TextWidthTwips = 0, PaintedTextWidth = 0;

  // ---- run state left by SelectPaintFont ----
  bool RunUnderline = false, RunDoubleUnderline = false, RunSubscript = false, RunSuperscript = false;
  bool RunMisspelled = false, SpecialBrush = false, UnderlineColorFromSet = false;
  TWPTextEffect TextEffect = wpeffNone;
  TColor TextEffectColor = 0;
  int32_t SelectedSize = 0;        // points
  int32_t SelectedFontHeight = 0;  // layout units
  TColor UnderlineColor = clBlack;
  bool NumberTextMode = false;
  bool FieldTextMode = false;
  PTParagraph HotParagraph = nullptr;

  // ---- measuring state ----
  uint32_t HiddenMask = 0;
  bool MeasuringBusy = false;
  // Set while a paragraph is broken into lines (a cell's pagination may run meanwhile).
  bool FormattingParagraph = false;
  bool WYSIWYG = true;
  TWPViewOptions ViewOptions = 0;
  TWPMeasureCharEvent OnMeasureChar;

  // ---- page printing state (printer_engine.cpp) ----
  // While Active, the page-number and page-count field texts show Number and Count.
  struct TPageNumberOverride {
    uint8_t Active = 0;
    int32_t Number = 0;
    int32_t Count = 0;
  } PageNumberOverride;
  // The page a paint on a canvas other than the export's painted last (page index + 1); it stays
  // after the paint, as the page count does.
  int32_t CurrentPageNumber = 0;
  // The engine is painting a page for the printer engine; the page painter must not re-enter.
  uint8_t PagePrinting = 0;

  // The process-wide use counter of the width tables.
  static uint32_t& WidthTableUseCounter();

  // ---- line painting (line_painter.cpp, borders.cpp, paint_items.cpp, paint_canvas.cpp) ----
  void PaintLine(PTParagraph par, PTLine line);
  void PaintLineContents(PTParagraph par, PTLine line, TLinePaintContext& context);
  void SetLineRects(TLinePaintContext& context, int32_t xOffset, PTLine line, PTParagraph par, int32_t top);
  void GetParagraphText(PTParagraph par, std::string& text);
  void GetParagraphLabel(PTParagraph par, std::string& text);
  bool HasBackgroundPainter() const { return Transparent || WatermarkView; }
  // The width of one device pen step in layout units.
  int32_t PenUnit() const { return std::max(ScreenToLayout(1), 1); }

  TDrawCallback DrawCallback = nullptr;
  // The export whose draw callback is installed; the callback finds its export through it.
  void* ExportReference = nullptr;
  TPaintItem PaintItem{};
  uint8_t PaintingHeaderFooter = 0;
  int32_t PaintOriginX = 0, PaintOriginY = 0;  // screen pixels; the paint offsets are the scroll offsets
  TWPPrintOptions PrintOptions = 0;
  int32_t MinTextHeight = 0;                   // layout units; 0 = off
  uint8_t UpdateLockByte = 0;                  // the host's update lock: no formatting, no painting
  uint8_t NoPainting = 0;
  uint8_t PaintSuspended = 0;
  uint8_t Transparent = 0;
  bool WatermarkView = false;
  TLinePaintHooks PaintHooks;

  // ---- objects placed at their paragraph, embedded objects, backgrounds (object_painting.cpp) ----
  // Paints the objects placed at their paragraph: the page printer calls it after the body lines
  // (no region, all); an on-screen painter before the lines with its region and after them
  // again, then with all only when it used no region (only transparent objects are redrawn).
  void PaintPositionedObjects(TWPPaintRegion* region, bool all);
  // Appends the objects placed on the page whose codes par holds, in the order of its text.
  void CollectPageObjects(PTParagraph par, std::vector<TTextObj*>& list);
  // Paints objects placed on the page at their offsets from the sheet's top-left corner, which
  // stands at (sheetLeft, sheetTop) in layout units of the canvas; the page printer calls it
  // before the header, so that they stand behind the page's text. One wholly off the sheet is
  // left out and counted once for the picture warning.
  void PaintPageObjects(const std::vector<TTextObj*>& objects, int32_t sheetLeft, int32_t sheetTop);
  // Draws one embedded object into objectRect (cut to width x height) on canvas; clip is the
  // box whose rest around the object an opaque object fills. An object that throws while it
  // draws is taken out of its text object and painting goes on.
  void DrawObject(TCanvas* canvas, const TRect& clip, const TRect& objectRect, int32_t width, int32_t height,
                  TTextObj* obj);
  // The background behind text and objects: the watermark page buffer, else the tiled
  // background picture. True when the rectangle was painted, or background painting is off.
  bool PaintBackground(TCanvas* canvas, const TRect& rect, int32_t xOffset, int32_t yOffset, PTParagraph par,
                       PTLine line) override;
  bool GetObjectScreenRect(TTextObj* obj) override;
  bool PlaceObjectWindow(TTextObj* obj) override;
  void RepaintObject(TWPObject* obj) override;
  void UpdateObjectControls();

  TDeviceBitmap BackgroundImage;  // the host's background picture, tiled behind the text
  bool ZoomBackground = false;    // the tiles follow the zoom
  bool BackgroundScrollX = false, BackgroundScrollY = false;  // the tiles move with the text
  bool DrawObjectsFirst = false;  // opaque placed objects are drawn before the lines
  bool ObjectsPainted = false;
  TWPNotifyEvent OnBeforePaint;
  // ---- line breaking and justification (line_breaking.cpp) ----
  // result: 0 nothing to do, 1 line contents changed, 2 a line height changed, 3 the paragraph's
  // height or line count changed (computed only with compare).
  void FormatParagraph(PTParagraph par, bool compare, uint8_t& result);
  uint8_t FormatParagraphCompare(PTParagraph par);
  bool CalcLineHeight(PTParagraph par, PTLine line);
  void ApplyLineSpacing(PTParagraph par, int32_t& height, int32_t& ascent);
  void CalcJustification(PTParagraph par);
  // CalcJustification of one line (all lines for nil).
  void JustifyLines(PTParagraph par, PTLine only);
  int32_t GetLeftEdge(PTParagraph par, bool noPadding);
  int32_t GetRightEdge(PTParagraph par, bool noPadding);
  // The paragraph's cell record takes the paragraph's current edges (cell edges included).
  void UpdateCellEdges(PTParagraph par);
  // How far the page's right margin lies right of the paragraph's right edge: the text width
  // keeps two screen pixels off the margin. 0 in table cells and without a right edge.
  int32_t MarginSlack(PTParagraph par);
  // How far the sheet's edge lies right of the margin (the right margin and the right indent): up
  // to there a right, centre or decimal stop still counts (at the margin), and text a centre or
  // decimal stop aligns may pass into it. 0 in table cells and without a right edge.
  int32_t BeyondMargin(PTParagraph par);
  int32_t GetLeftIndent(PTParagraph par, PTLine line);
  int32_t GetRightIndent(PTParagraph par);
  int32_t GetObjectIndent(PTParagraph par, PTLine line);
  // The room placed objects take from the band of a line (of the whole paragraph without one):
  // from its left, and from its right up to the margin.
  void GetObjectBand(PTParagraph par, PTLine line, int32_t& left, int32_t& right);
  // A picture in the text wider than the paragraph's room or taller than the page's body is
  // scaled down, keeping its aspect, so that its line fits the page with the text beside it.
  // A picture without a width takes the one that keeps its aspect; one whose size cannot be
  // known takes no room.
  // line: the line the picture stands in (its page is the one of the last pagination).
  void FitPictureToPage(PTParagraph par, PTLine line, const TTextObj& obj, int32_t& width, int32_t& height,
                        int32_t& ascent);
  // The height pictures are fitted to, in twips (at least 1): the body of page index page less
  // that page's header and footer reserves (HeaderFooterReserves); while a header or footer is
  // formatted or painted, the most of the body it may reserve, whatever the page.
  int32_t BodyHeightTwips(int32_t page) const;
  // Pictures of the body fitted to the body of another page than the one they stand on since the
  // last pagination (pages whose header or footer differ) are measured and their paragraphs
  // broken again, now for the page they stand on; true when any was.
  bool RefitPicturesToTheirPages();
  // The smallest body of the document's pages (twips, as BodyHeightTwips), and whether pages
  // differ in it.
  int32_t SmallestBodyHeightTwips(bool& pagesDiffer) const;
  // The page a picture of par (in line, or placed at par for nil) is fitted for: the one its line
  // stood on when the body was last paginated (0 before that, and in headers and footers).
  int32_t PictureFitPage(PTParagraph par, PTLine line) const;
  // Where an object placed at its paragraph stands: its goals bounded (0 or less, or past 100
  // inches, count as not given), fitted into the text width and the body height keeping its
  // aspect, and placed inside the text area.
  // In a table cell the box is fitted into and placed within the cell's text. An object placed
  // on the page keeps its bounded goals and offsets, twips from the sheet's top-left corner.
  TPlacedBox PlacedObjectBox(const TTextObj& obj, PTParagraph par = nullptr) const;
  // Writes that box into the object's entry, which painting and the bands then read; one placed on
  // the page keeps its entry. Either's object takes the box's size where its own is no size.
  void FitPlacedObject(TTextObj& obj, PTParagraph par = nullptr);
  // A picture of par, placed at it or standing in its text, made height twips tall (when that is
  // smaller), keeping its aspect; a placed one keeps its side of the text.
  void ShrinkPlacedObject(TTextObj& obj, PTParagraph par, int32_t height);
  // A picture its header or footer has no room for is neither laid out nor painted; counted once
  // for the picture warning.
  void LeaveOutHeaderFooterPicture(TTextObj& obj);
  // The left and right of the text objects placed at par stand within, in twips from the text
  // area's left: a cell's text (its row's shift included), else the text area. Without inner, a
  // cell's own edges (no cell gap, no padding).
  void ContainerSpanTwips(PTParagraph par, int64_t& left, int64_t& right, bool inner = true) const;
  // The objects placed at par (an empty list for a paragraph without any). Markup floats in a
  // cell take their places here, clear of the floats before them; those of the body are listed
  // for pagination to place (BodyFloats).
  const TPlacedList& PlacedObjectsOf(PTParagraph par);
  // The list of par is made again when next asked for: its paragraph moved.
  void ForgetPlacedObjects(PTParagraph par);
  // The room the placed objects of the paragraphs before a row leave beside it, for a row whose
  // top is at y and whose height is h (layout units), with the markup floats of page when given.
  TRowRoom RowRoomBesideObjects(PTParagraph firstCell, int32_t y, int32_t h, int32_t page = -1);
  // Breaks par again from its line from (whose first character is fromChar) where pagination
  // places it, beside the floats of frame's page, placing the floats that wait as their lines
  // come: the lines up to the first whose top passes the body's bottom. Answers the first line
  // left as it was (to be broken again when pagination reaches it), or nullptr; ownWaits tells
  // whether par's first float could not be placed before its first line.
  PTLine BreakBesideFloats(PTParagraph par, PTLine from, int32_t fromChar, const TFloatFrame& frame, bool& ownWaits);
  // Lists the body floats placed on a page among the objects the page printer paints.
  void ListPageFloats(int32_t page);
  // The body's markup floats as the last pagination placed them.
  TFloatLayout BodyFloats;
  // The room the placed objects near par take from a line at y of that height. clearance, when
  // given, receives how far the line must move down to pass below the nearest of them.
  bool GetObjectIntrusion(PTParagraph par, int32_t y, int32_t& rightLimit, int32_t& leftIntrusion, int32_t height,
                          int32_t* clearance = nullptr);
  int32_t GetNextTabStop(PTParagraph par, PTLine line, int32_t x, int32_t index);
  // The first stop of the paragraph's first line right of x (from the left edge): its own stops
  // up to the line's right end, else the default grid; x itself without either.
  int32_t GetTabStopPastLabel(PTParagraph par, int32_t x);
  void RemeasureFieldObjects(PTParagraph par, PTLine line);
  int32_t GetLineTextWidth(PTLine line);
  int32_t GetFreeLineWidth(PTParagraph par, PTLine line);
  // The line's alignment: the paragraph's, or that of a rule standing alone on the line (an
  // inline rule's PositionMode: 1 centred, 2 right-aligned).
  uint8_t GetLineAlign(PTParagraph par, PTLine line);
  int32_t GetCharX(PTParagraph par, PTLine line, int32_t index);
  int32_t GetCharScreenX(PTParagraph par, PTLine line, int32_t index) { return LayoutToScreen(GetCharX(par, line, index)); }
  int32_t GetHeightAbove(PTParagraph par, PTLine line, bool withGap);
  TColor ShadeColor(int32_t index, int32_t percent) const;

  // The text area's x is the paint origin's x (PaintOriginX) plus this offset of the page
  // views (screen pixels; 0 while printing).
  int32_t XPageOffset = 0;
  int32_t BorderInset = 0;    // working value of the edge queries
  bool RightTabPending = false;
  bool CenterLinesVertically = false;        // view option
  bool DontIgnoreTabsInRightMargin = false;  // view option

  // ---- reformat drivers and pagination (pagination.cpp) ----
  void Reformat(int mode) override;
  void ReformatAll() override;
  void PaginateAll() override;
  void ReformatWithProgress(uint8_t measure);
  void FormatHeaderFooters();
  int32_t FormatHeaderFooter(PTParagraph chain);
  // Formats the item's text and measures it (UpdateTextHeight). Its pictures, placed or in its
  // lines, keep the size they were given when the item fits the room its text may take; else
  // they give way to its lines, shrinking by just what is too much, and are left out (counted
  // for the warning) when the lines alone fill the room.
  void FormatHeaderFooterItem(TWPSpecialTextProperty& item);
  // What the page printer takes from a header's or footer's layout for a printed page: a next page
  // that keeps the layout takes it again instead of walking the item's text. It lives with the
  // layout, and goes with it.
  struct THeaderFooterPaint {
    std::optional<int32_t> Bottom;  // of its last line, or a placed picture below it
    bool Walked = false;            // Lines and Cut hold for From and To
    int64_t From = 0, To = 0;
    std::vector<std::pair<PTParagraph, PTLine>> Lines;  // the lines within [From, To), in order
    int Cut = 0;                                        // the lines with text outside
  };
  // FormatHeaderFooterItem for the page the page printer paints, under that page's numbering.
  // The layout the item last had for a printed page stands when nothing it was made from has
  // changed since (its page fields measure as they did, and neither the document nor the item
  // was laid out again): the item then costs no layout on that page. Its fields still print the
  // page's own texts, which are taken when painting. Answers what the printer keeps with the
  // layout the item now has: empty after a new layout, as the page before left it otherwise.
  THeaderFooterPaint& FormatHeaderFooterForPage(TWPSpecialTextProperty& item);
  // How many times a header's or footer's text was laid out, in whole or in part: the work the
  // items cost per printed page.
  uint64_t HeaderFooterLayoutCount() const { return headerFooterLayouts_; }
  // The height a header's or footer's text may take on a page whose body is body high: at most
  // MaxHeaderFooterReserve of the body, plus the part of the page's margin (top for a header,
  // bottom for a footer) that the item, at distance from the sheet's edge, prints in; all in one
  // unit. The page printer cuts the lines that pass it; layout, pagination and the item's
  // pictures all measure by it.
  int64_t HeaderFooterTextRoom(int64_t body, int64_t margin, int64_t distance) const;
  // The room one header or footer item takes from a body of that height (layout units): its
  // height, at most HeaderFooterTextRoom, and its distance from the sheet's edge, less the part
  // that stands in the page's margin when it prints there. 0 for nil or an empty item.
  int64_t HeaderFooterRoom(const TWPSpecialTextProperty* item, int64_t bodyHeight) const;
  // The page printer cut lines of the item's text (they pass its room): the file's warning counts
  // each of them once.
  void NoteHeaderFooterLinesCut(TWPSpecialTextProperty& item, int lines);
  // The room the header and the footer the page printer paints on page index page take from a
  // body of that height (layout units), each bounded by MaxHeaderFooterReserve. Whether a page
  // is the last one is known only once all are placed: where a last-page item exists, each page
  // takes the larger room of the items it may print.
  void HeaderFooterReserves(int32_t page, int64_t bodyHeight, int64_t& header, int64_t& footer) const;
  // The body's pagination (the store level's entry).
  int32_t CalcTotalTextHeight(int /*flag*/) override { return CalcTotalTextHeight(PTParagraph{nullptr}); }
  // nil or the body's first paragraph paginates the body; any other chain is a header or
  // footer text laid out as one endless page.
  int32_t CalcTotalTextHeight(PTParagraph chain);

  // The view word of the host (wplayNormal 0, wplayPageGap 64, wplayLayout 143,
  // wplayFullLayout 191, wplayShowManualPageBreaks 320).
  uint32_t LayoutMode = 0;
  bool PerParagraphFollowUp = true;
  int32_t PageCount = 1;
  int32_t TotalTextHeight = 0;
  int32_t DeviceTotalHeight = 0;
  int32_t HalfPageGap = 0;
  uint8_t PageStartFreeze = 0;
  uint8_t PaginationRunning = 0;
  uint8_t ProgressReformatGuard = 0;
  uint8_t PaginationHold = 0;
  uint8_t HeaderFooterFormatting = 0;
  uint8_t HeaderFooterKind = 0;  // 0 none, 1 header, 2 footer
  uint8_t RepaintSuppressed = 0;
  // Notifications: (engine, 1 before / 0 after a body pagination); after reformat; hooks the
  // host binds.
  std::function<void(void* sender, int before)> OnPaginate;
  std::function<void(void* sender)> AfterFormatHook;
  std::function<void()> HeightHook;
  std::function<bool()> HeightCheckHook;

 private:
  // What the layout a header or footer item had for a printed page was made from: what may differ
  // from one page to the next (the size of each of its fields, in the order of its text) and what
  // may change between pages without the document being paginated again. Layouts for other
  // purposes (a reformat, a pagination of the body) drop them all.
  struct THeaderFooterPageInputs {
    PTParagraph Chain = nullptr;
    TEnginePaintFlags Flags = 0;
    int32_t LayoutInch = 0, Zooming = 0, ResX = 0, ResY = 0;
    std::vector<int32_t> Fields;  // width, height and ascent of each field
    bool operator==(const THeaderFooterPageInputs&) const = default;
  };
  // The inputs of the item's layout for the page being printed, its fields found in fieldPars.
  THeaderFooterPageInputs HeaderFooterPageInputs(const TWPSpecialTextProperty& item,
                                                 const std::vector<PTParagraph>& fieldPars);
  // A layout of an item for a printed page: what it was made from, the paragraphs of the item's
  // text that hold fields, and what the page printer took from it.
  struct THeaderFooterPageLayout {
    THeaderFooterPageInputs Inputs;
    std::vector<PTParagraph> FieldPars;
    THeaderFooterPaint Paint;
  };
  // FormatHeaderFooter, laying out again only the paragraphs of again (all of them without it):
  // the others keep the lines they have.
  int32_t LayOutHeaderFooter(PTParagraph chain, const std::unordered_set<const TParagraph*>* again);
  // Keys are compared, never followed.
  std::unordered_map<const TWPSpecialTextProperty*, THeaderFooterPageLayout> headerFooterPageLayouts_;
  // The store's and the text's generations when the page printer last formatted an item: a record
  // made or freed since (an edit of an item's text, say) leaves no layout kept for a page, and
  // while they stay the same the paragraphs a kept layout names are those of its text.
  uint32_t pageLayoutsStoreGeneration_ = 0, pageLayoutsTextGeneration_ = 0;
  uint64_t headerFooterLayouts_ = 0;

  // The first and last cell of par's row. Cells are painted in order, so the row found for the
  // previous cell serves the next one of the same row; walking the row for every cell line made
  // a wide row quadratic.
  struct TRowSpan {
    PTParagraph First = nullptr;
    PTParagraph Last = nullptr;
  };
  TRowSpan RowSpanOf(PTParagraph cell);
  struct TRowSpanMemo {
    uint32_t Generation = 0;
    PTParagraph Cell = nullptr;
    TRowSpan Row;
  };
  TRowSpanMemo rowSpanMemo_;
  // The placed-object lists by paragraph, valid for one store generation.
  std::unordered_map<const TParagraph*, TPlacedList> placedLists_;
  // The body's pictures whose fit depends on the page they stand on (documents whose pages'
  // bodies differ): the page each was last fitted for, and whether it was made smaller for a
  // page it moved to, after which it never grows again (fitted to the larger body it would
  // move on and back). Keys are compared, never followed.
  struct TPictureFit {
    int32_t Page = 0;
    bool Settled = false;
  };
  std::unordered_map<const TTextObj*, TPictureFit> pictureFits_;
  void NotePictureFit(const TTextObj& obj, int32_t page, bool dependsOnPage);
  uint32_t placedListsGeneration_ = 0;
  void BuildPlacedList(PTParagraph par, TPlacedList& list);
  // While pagination breaks a body paragraph again: the page whose markup floats the bands meet.
  int32_t floatPage_ = -1;
  // Builds the lines of fits over the characters of chars, a chain of its own: see line_breaking.cpp.
  struct TLineChars;
  PTLine BuildLineChain(PTParagraph par, const TLineChars& chars, const std::vector<TLineFit>& fits, int32_t firstStart,
                        int32_t restStart, bool firstIsParFirst, int32_t firstAvailable, int32_t restAvailable);
  // Calls visit(entry, paragraph top) for each wrapping entry of the paragraphs whose placed
  // objects may reach a band from lineTop to lineBottom near par: a cell's own, or the
  // body's before and at par.
  template <typename Visit>
  void ForEachPlacedNear(PTParagraph par, bool cellOwn, int64_t lineTop, int64_t lineBottom, Visit visit);

  // One placed object drawn on the canvas, over its background unless it lets the text show.
  void PaintPositionedObject(TTextObj& obj, const TRect& r);
  // One placed object at r (layout units of the canvas): an item for the draw callback, else
  // cut out of the region (drawn first when so asked) or drawn.
  void ShowPlacedObject(TTextObj& obj, const TRect& r, TWPPaintRegion* region);
  void FillWidthTable(TCharWidthTable& table, const TAttr& attr);
  void MarkDoubleByte(PTLine line, int32_t index, int32_t charset);
  // The face each width table was measured for, beside the tables: the font index alone does
  // not say which face it named when a later document reuses the index.
  struct TFaceKey {
    std::string Name;
    int32_t Charset = -1;
  };
  std::vector<TFaceKey> faceKeys_;
  static uint32_t FlagsKey(uint32_t flags) { return flags & ~0x300F7E00u; }

  // Checks the word of characters positions[first..last) of par; true when a misspelled mark changed.
  struct TCharRef {
    PTLine Line;
    int32_t Index;
  };
  bool CheckWord(const std::vector<TCharRef>& chars, size_t first, size_t last, bool cursorWord);
  static std::vector<TCharRef> ParagraphChars(PTParagraph par);

  TCanvas* canvas_ = nullptr;
  // A placed object was painted since the document was cleared: only then can one that no
  // painted line met still be in view, so pages of other documents skip the object list.
  bool placedObjectsPainted_ = false;
  std::vector<TWPPageBackgroundBuffer> pageBuffers_;
  uint32_t pageBufferUseId_ = 0;
};

}  // namespace kelvra
