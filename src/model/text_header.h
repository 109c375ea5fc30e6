#pragma once
// The page and document settings of one document: page size and margins in twips with their
// device-unit copies, the font, colour and tab-stop tables, and the load and store options.
// The owning engine listens through OnChange; the header itself never formats or paints.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "model/paper.h"
#include "platform/colors.h"

namespace kelvra {

enum TWPUnit : uint8_t { UnitCm, UnitIn, UnitPt, UnitPix };

// Load options (bit n = member n).
enum TOneLoadOption : uint32_t {
  loIgnoreDefaultTabstop, loIgnorePageSize, loIgnoreHeaderFooter, loDontAddRTFVariables,
  loIgnorePageMargins, loIgnoreOutlineStyles, loIgnoreFonts, loIgnoreFontSize,
  soIgnoreWordwrapInformation, loIgnoreColorTable, loPrintHeaderFooterParameter,
  loApplyParagraphStylesAfterReading, loAddReadParagraphStyles, loDontAddReadParagraphStyleNames,
  loOverwriteParagraphStyleAttr, loDontLockAttrDifferentToStyle, loANSIFormfeedCode, loOnlyListText
};
using TLoadOptions = uint32_t;

enum TOneStoreOption : uint32_t {
  soNoColorTableInRTF, soNoPageFormatInRTF, soHardLineBreaks, soNoNULLChar, soNoNumberCompatibilityText,
  soOnlyNumberCompatibilityText, soSimpleNumberCompatibilityText, soNoOutlineStyleTable,
  soOldStyleOutlineStyleTable, soNoHeaderText, soNoFooterText, soWordwrapInformation,
  soPagebreakInformation, soNewParInTableCell, soNoShadingInformation, soNoStyleTable,
  soAllStylesInCollection, soANSIFormfeedCode, soWordHyperLinkFormat, soNoRTFVariables,
  soDontRenameToBAKFile, soDontDeleteBAKFile, soWriteObjectsAsRTFBinary
};
using TStoreOptions = uint32_t;

enum TOneHTMLStoreOption : uint8_t {
  soOnlyHTMLBody, soNoBasefontTag, soAllFontInformation, soNoSPANBackgroundColor, soOnlyFieldTags,
  soNoEntities
};
using THTMLStoreOptions = uint8_t;

constexpr uint32_t Bit(TOneLoadOption o) { return 1u << static_cast<uint32_t>(o); }
constexpr uint32_t Bit(TOneStoreOption o) { return 1u << static_cast<uint32_t>(o); }
constexpr uint8_t Bit(TOneHTMLStoreOption o) { return static_cast<uint8_t>(1u << static_cast<uint32_t>(o)); }

// The stored page as laid out: Width and Height are swapped against PageWidth/PageHeight in
// landscape. The fields lie together so that the RTF reader and Assign copy them as one block.
struct TPageBlock {
  int32_t Width;
  int32_t Height;
  int32_t Left;
  int32_t Right;
  int32_t Top;
  int32_t Bottom;
  int32_t DefaultTabstop;
  int32_t MarginHeader;
  int32_t MarginFooter;
  bool Landscape;
  bool TitlePage;    // kept for the RTF reader: the first page has its own header and footer
  bool FacingPages;  // kept for the RTF reader: odd and even pages have their own header and footer
  bool MarginMirror;

  // The room between the margins of the page as laid out, in twips: the text's width and the
  // body's height. A block read from a document is not clamped yet: the sums take 64 bits.
  int32_t TextWidth() const { return ClampedSum(int64_t{Width} - Left - Right); }
  int32_t BodyHeight() const { return ClampedSum(int64_t{Height} - Top - Bottom); }

 private:
  static int32_t ClampedSum(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  }
};
static_assert(std::is_trivially_copyable_v<TPageBlock>, "the page block is copied as one block");

// Page geometry a document may ask for. Beyond these, layout has nothing sensible to do: pages
// would repeat their text, lose it, or overflow the arithmetic of device units.
constexpr int32_t kMinPageSide = 720;      // half an inch
constexpr int32_t kMaxPageSide = 31680;    // 22 inches
constexpr int32_t kMinTextAreaSide = 720;  // text area left between the margins, each way

// A page block read from a document, made safe for layout: page sides kept within
// kMinPageSide..kMaxPageSide, margins and header and footer distances made 0 or more, each
// pair reduced in proportion where it would leave less than kMinTextAreaSide of the page.
TPageBlock ClampedPageGeometry(TPageBlock page);

struct ColorTableEntry {
  uint8_t Red;
  uint8_t Green;
  uint8_t Blue;
  bool Used;
};

// Tab kinds: 0 left, 1 right, 2 centre, 3 decimal; 4 asks for "any kind" (FindTab) or "the
// default kind" (AddTabStop).
enum : uint8_t { tkLeft = 0, tkRight = 1, tkCenter = 2, tkDecimal = 3, tkAny = 4 };

struct TTabStopEntry {
  int32_t Position;     // twips; 0 marks a free entry
  int32_t DevPosition;  // device units
  uint8_t Kind;
};

constexpr int kFontTableSize = 256;    // entries 0..254 are used
constexpr int kColorTableSize = 256;
constexpr int kTabTableSize = 64;
constexpr int32_t kMinHeaderFooterMargin = 254;

class TTextHeader {
 public:
  TTextHeader();
  ~TTextHeader();
  TTextHeader(const TTextHeader&) = delete;
  TTextHeader& operator=(const TTextHeader&) = delete;

  // --- Published values without a setter of their own ---
  int32_t DefaultPageWidth = 12240;
  int32_t DefaultPageHeight = 15840;
  int32_t DefaultTopMargin = 1440;
  int32_t DefaultBottomMargin = 1440;
  int32_t DefaultRightMargin = 1880;
  int32_t DefaultLeftMargin = 1880;
  bool DefaultLandscape = false;
  int32_t DefaultMarginHeader = 720;
  int32_t DefaultMarginFooter = 720;
  // The default tab stop and margin mirroring Reset gives the next document (a tab stop of 0 or
  // less gives 720); a title page and facing pages always start off. Without them a document
  // would pass its own to the next one converted.
  int32_t DefaultDefaultTabstop = 720;
  bool DefaultMarginMirror = false;
  bool RoundTabs = true;
  int32_t RoundTabsDivForInch = 90;
  int32_t RoundTabsDivForCm = 144;
  TWPUnit UsedUnit = UnitCm;
  TStoreOptions StoreOptions =
      Bit(soAllStylesInCollection) | Bit(soWordHyperLinkFormat) | Bit(soWriteObjectsAsRTFBinary);
  THTMLStoreOptions HTMLStoreOptions = 0;
  TLoadOptions LoadOptions = Bit(loAddReadParagraphStyles) | Bit(loOverwriteParagraphStyleAttr);
  char DecimalTabChar = 0;  // 0: the engine-wide decimal-tab character
  bool PrintHeaderFooterInPageMargins = true;

  // --- Events ---
  // Called with 1 after every change that is not held back by the update lock.
  std::function<void(int32_t)> OnChange;
  // Called when all tab-table entries are in use; the engine frees entries no paragraph uses.
  std::function<void()> OnTabOverflow;

  // --- Resolutions and device values (written by the layout) ---
  int32_t ZoomedResX = 0;  // pixels per inch at the current zoom
  int32_t ZoomedResY = 0;
  int32_t ResX = 0;        // layout units per inch; every twips value converts with these
  int32_t ResY = 0;
  int32_t PageGap = 282;   // twips between pages in the page views
  int32_t FontResY = 0;
  int32_t TextAreaWidth = 0;   // device units
  int32_t TextAreaHeight = 0;
  int32_t DevDefaultTabstop = 0;
  int32_t DevPageWidth = 0;
  int32_t DevPageHeight = 0;
  int32_t DevLeftMargin = 0;
  int32_t DevRightMargin = 0;
  int32_t DevTopMargin = 0;
  int32_t DevBottomMargin = 0;
  int32_t DevMarginHeader = 0;
  int32_t DevMarginFooter = 0;

  // True while every line keeps one attribute entry per character (rich-text memory format).
  bool RichMemory = false;

  // --- Tables ---
  std::array<std::string, kFontTableSize> FontTable{};  // empty name = free entry
  std::array<int32_t, kFontTableSize> FontCharsets{};   // -1 = any character set
  std::array<ColorTableEntry, kColorTableSize> ColorTable{};
  std::array<TTabStopEntry, kTabTableSize> TabStopTable{};
  std::array<int32_t, kTabTableSize> TabOrder{};  // entry indexes sorted by position, free ones last
  uint64_t RunningTabSet = 0;  // bit i = tab entry i, collected while a paragraph's tabs are read
  uint8_t DefaultTabKind = 0;
  bool NoTabRounding = false;  // FindTab does not round; AddTabStop clears it

  TPageBlock PageBlock{};

  // --- Page properties ---
  // The paper's size before orientation. The sheet as laid out, its text width and its body
  // height are the page block's: layout reads those.
  int32_t PageWidth() const { return PageBlock.Landscape ? PageBlock.Height : PageBlock.Width; }
  int32_t PageHeight() const { return PageBlock.Landscape ? PageBlock.Width : PageBlock.Height; }
  void SetPageWidth(int32_t value);
  void SetPageHeight(int32_t value);
  int32_t LeftMargin() const { return PageBlock.Left; }
  int32_t RightMargin() const { return PageBlock.Right; }
  int32_t TopMargin() const { return PageBlock.Top; }
  int32_t BottomMargin() const { return PageBlock.Bottom; }
  void SetLeftMargin(int32_t value);
  void SetRightMargin(int32_t value);
  void SetTopMargin(int32_t value);
  void SetBottomMargin(int32_t value);
  int32_t MarginHeader() const { return PageBlock.MarginHeader; }
  int32_t MarginFooter() const { return PageBlock.MarginFooter; }
  void SetMarginHeader(int32_t value) { PageBlock.MarginHeader = value; }
  void SetMarginFooter(int32_t value) { PageBlock.MarginFooter = value; }
  bool MarginMirror() const { return PageBlock.MarginMirror; }
  void SetMarginMirror(bool value);
  bool Landscape() const { return PageBlock.Landscape; }
  void SetLandscape(bool value);
  int32_t DefaultTabstop() const { return PageBlock.DefaultTabstop; }
  void SetDefaultTabstop(int32_t value);
  TWPPageSettings DefaultPageSize() const { return defaultPageSize_; }
  void SetDefaultPageSize(TWPPageSettings value);
  TWPPageSettings PageSize() const { return pageSize_; }
  void SetPageSize(TWPPageSettings value);

  // --- Life ---
  // Re-installs the default page and document values and empties the font (but entry 0) and
  // colour tables. The tab entries stay (ClearTabs empties them).
  void Reset();
  void Assign(const TTextHeader& source);
  void SwapOrientation();
  // Empties every font-table entry, entry 0 included (the engine's Clear).
  void ClearFontTable();

  // --- Change notification ---
  void BeginUpdate() { updateLocked_ = true; }
  void EndUpdate();
  bool UpdateLocked() const { return updateLocked_; }
  void Changed();

  void UpdateDeviceValues();
  void UpdateTabDeviceValues();

  // --- Fonts ---
  int32_t GetFontIndex(std::string_view name, int32_t charset);
  int32_t GetFontIndexAnyCharset(std::string_view name) { return GetFontIndex(name, -1); }

  // --- Colours ---
  // Looks up (or adds) a colour. full selects the 256-colour range (entries 16.. for new colours)
  // over the 16 base colours. The no-colour value and black give entry 0. With allowAdd false
  // (a document read that ignores colour tables) a colour not in the table is not added: the
  // result is false and index holds the nearest entry.
  bool FindColorIndex(TColor color, bool full, int32_t& index, bool allowAdd = true);
  int32_t GetColorIndex(TColor color);

  // --- Tab stops ---
  int32_t RoundTab(int32_t position) const;
  int32_t FindTab(int32_t& position, uint8_t kind);
  int32_t AddTabStop(int32_t position, uint8_t kind);
  int32_t BeginTabSet(int32_t position, uint8_t kind);
  void SortTabStops();
  void ClearTabs();

 private:
  int32_t FreeTabEntry() const;
  int32_t TwipsToDev(int32_t twips, int32_t res) const;

  TWPPageSettings defaultPageSize_ = wp_Custom;
  TWPPageSettings pageSize_ = wp_Custom;
  bool updateLocked_ = false;
};

}  // namespace kelvra
