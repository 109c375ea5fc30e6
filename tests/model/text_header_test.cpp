#include "model/text_header.h"

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "platform/win_math.h"

namespace kelvra {
namespace {

TEST(TextHeader, ConstructionValues) {
  TTextHeader h;
  EXPECT_EQ(h.DefaultPageWidth, 12240);
  EXPECT_EQ(h.DefaultPageHeight, 15840);
  EXPECT_EQ(h.DefaultTopMargin, 1440);
  EXPECT_EQ(h.DefaultBottomMargin, 1440);
  EXPECT_EQ(h.DefaultLeftMargin, 1880);
  EXPECT_EQ(h.DefaultRightMargin, 1880);
  EXPECT_EQ(h.DefaultMarginHeader, 720);
  EXPECT_EQ(h.DefaultMarginFooter, 720);
  EXPECT_FALSE(h.DefaultLandscape);
  EXPECT_TRUE(h.RoundTabs);
  EXPECT_EQ(h.RoundTabsDivForInch, 90);
  EXPECT_EQ(h.RoundTabsDivForCm, 144);
  EXPECT_EQ(h.UsedUnit, UnitCm);
  EXPECT_TRUE(h.PrintHeaderFooterInPageMargins);
  EXPECT_EQ(h.PageGap, 282);
  EXPECT_EQ(h.LoadOptions, Bit(loAddReadParagraphStyles) | Bit(loOverwriteParagraphStyleAttr));
  EXPECT_EQ(h.StoreOptions,
            Bit(soAllStylesInCollection) | Bit(soWordHyperLinkFormat) | Bit(soWriteObjectsAsRTFBinary));
  EXPECT_EQ(h.HTMLStoreOptions, 0);
  EXPECT_EQ(h.DecimalTabChar, 0);
  EXPECT_EQ(h.DefaultPageSize(), wp_Custom);
  EXPECT_EQ(h.PageSize(), wp_Custom);
  EXPECT_EQ(h.ResX, 0);
  EXPECT_EQ(h.ResY, 0);
  // Reset's page: the defaults, with header and footer distances raised to the minimum of 254
  // only when smaller.
  EXPECT_EQ(h.PageWidth(), 12240);
  EXPECT_EQ(h.PageHeight(), 15840);
  EXPECT_EQ(h.LeftMargin(), 1880);
  EXPECT_EQ(h.RightMargin(), 1880);
  EXPECT_EQ(h.TopMargin(), 1440);
  EXPECT_EQ(h.BottomMargin(), 1440);
  EXPECT_EQ(h.MarginHeader(), 720);
  EXPECT_EQ(h.MarginFooter(), 720);
  EXPECT_EQ(h.DefaultTabstop(), 720);
  EXPECT_FALSE(h.Landscape());
  EXPECT_EQ(h.DefaultTabKind, 0);
  // Device values are 0 until the layout sets the resolution.
  EXPECT_EQ(h.DevPageWidth, 0);
  EXPECT_EQ(h.TextAreaWidth, 0);
  // Base colours, each used; the rest free.
  EXPECT_TRUE(h.ColorTable[1].Used);
  EXPECT_EQ(h.ColorTable[1].Red, 255);
  EXPECT_EQ(h.ColorTable[3].Blue, 255);
  EXPECT_EQ(h.ColorTable[12].Green, 255);
  EXPECT_TRUE(h.ColorTable[15].Used);
  EXPECT_FALSE(h.ColorTable[16].Used);
  for (int i = 0; i < kTabTableSize; ++i) EXPECT_EQ(h.TabOrder[static_cast<size_t>(i)], i);
}

TEST(TextHeader, LandscapeSwapsStoredSizeOnly) {
  TTextHeader h;
  int changes = 0;
  h.OnChange = [&](int32_t code) {
    EXPECT_EQ(code, 1);
    ++changes;
  };
  h.SetLandscape(true);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(h.Landscape());
  EXPECT_EQ(h.PageBlock.Width, 15840);
  EXPECT_EQ(h.PageBlock.Height, 12240);
  EXPECT_EQ(h.PageWidth(), 12240);  // the paper width: the stored height in landscape
  EXPECT_EQ(h.PageHeight(), 15840);
  h.SetLandscape(true);  // no change, no notification
  EXPECT_EQ(changes, 1);
  h.SetPageWidth(11000);  // writes the stored height in landscape
  EXPECT_EQ(h.PageBlock.Height, 11000);
  EXPECT_EQ(h.PageWidth(), 11000);
  EXPECT_EQ(changes, 2);
}

TEST(TextHeader, ResetKeepsLandscapeAndAppliesDefaultLandscape) {
  TTextHeader h;
  h.SetLandscape(true);
  h.Reset();  // Landscape is not touched, but the stored size is the default portrait block
  EXPECT_TRUE(h.Landscape());
  EXPECT_EQ(h.PageBlock.Width, 12240);
  EXPECT_EQ(h.PageWidth(), 15840);

  TTextHeader d;
  d.DefaultLandscape = true;
  d.Reset();
  EXPECT_TRUE(d.Landscape());
  EXPECT_EQ(d.PageBlock.Width, 15840);
  EXPECT_EQ(d.PageBlock.Height, 12240);
  EXPECT_EQ(d.PageWidth(), 12240);
}

// Reset gives the next document the header's own document values, not the last document's; the
// tab entries stay (the engine's Clear empties them).
TEST(TextHeader, ResetInstallsTheDefaultDocumentValues) {
  TTextHeader h;
  h.ResX = 96;
  h.AddTabStop(1440, tkLeft);
  h.SetDefaultTabstop(2880);
  h.PageBlock.TitlePage = h.PageBlock.FacingPages = true;
  h.SetMarginMirror(true);
  h.Reset();
  EXPECT_EQ(h.DefaultTabstop(), 720);
  EXPECT_EQ(h.DevDefaultTabstop, 48);
  EXPECT_FALSE(h.PageBlock.TitlePage);
  EXPECT_FALSE(h.PageBlock.FacingPages);
  EXPECT_FALSE(h.MarginMirror());
  EXPECT_EQ(h.TabStopTable[0].Position, 1440);

  h.DefaultDefaultTabstop = 254;
  h.DefaultMarginMirror = true;
  h.Reset();
  EXPECT_EQ(h.DefaultTabstop(), 254);
  EXPECT_TRUE(h.MarginMirror());
  h.DefaultDefaultTabstop = 0;  // no tab stop: the 720 of a fresh header
  h.Reset();
  EXPECT_EQ(h.DefaultTabstop(), 720);
}

TEST(TextHeader, PaperSizes) {
  TTextHeader h;
  h.SetDefaultPageSize(wp_DinA4);
  EXPECT_EQ(h.DefaultPageWidth, 11906);
  EXPECT_EQ(h.DefaultPageHeight, 16838);
  EXPECT_EQ(h.DefaultPageSize(), wp_DinA4);
  int changes = 0;
  h.OnChange = [&](int32_t) { ++changes; };
  h.SetPageSize(wp_Letter);
  EXPECT_EQ(h.PageWidth(), 12240);
  EXPECT_EQ(h.PageHeight(), 15840);
  EXPECT_EQ(h.PageSize(), wp_Letter);
  EXPECT_EQ(h.DefaultPageSize(), wp_Custom);
  EXPECT_EQ(changes, 2);
}

TEST(TextHeader, DeviceValuesSwapResolutionInLandscape) {
  TTextHeader h;
  h.ResX = 96;
  h.ResY = 192;
  h.UpdateTabDeviceValues();
  h.UpdateDeviceValues();
  EXPECT_EQ(h.DevPageWidth, 816);    // 12240 * 96 / 1440
  EXPECT_EQ(h.DevPageHeight, 2112);  // 15840 * 192 / 1440
  EXPECT_EQ(h.DevLeftMargin, 125);   // 1880 * 96 / 1440 = 125.33
  EXPECT_EQ(h.TextAreaWidth, 816 - 125 - 125);
  EXPECT_EQ(h.DevDefaultTabstop, 48);
  h.SetLandscape(true);
  EXPECT_EQ(h.DevPageWidth, MulDiv(15840, 192, 1440));
  EXPECT_EQ(h.DevPageHeight, MulDiv(12240, 96, 1440));
}

TEST(TextHeader, UpdateLockHoldsNotificationsUntilEnd) {
  TTextHeader h;
  int changes = 0;
  h.OnChange = [&](int32_t) { ++changes; };
  h.BeginUpdate();
  h.BeginUpdate();  // a flag, not a counter
  h.SetLeftMargin(1000);
  h.SetRightMargin(1000);
  EXPECT_EQ(changes, 0);
  h.EndUpdate();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(h.UpdateLocked());
}

TEST(TextHeader, HeaderFooterDistanceRaisedOnChange) {
  TTextHeader h;
  h.SetMarginHeader(100);
  EXPECT_EQ(h.MarginHeader(), 100);
  h.Changed();
  EXPECT_EQ(h.MarginHeader(), 254);
}

TEST(TextHeader, FontIndexCharsetRules) {
  TTextHeader h;
  EXPECT_EQ(h.GetFontIndex("Arial", 0), 0);
  EXPECT_EQ(h.GetFontIndex("Symbol", 0), 1);
  EXPECT_EQ(h.FontCharsets[1], 2);
  EXPECT_EQ(h.GetFontIndex("symbol", 0), 2);  // 0 differs from 2: a second entry, again charset 2
  EXPECT_EQ(h.FontCharsets[2], 2);
  EXPECT_EQ(h.GetFontIndex("symbol", 2), 1);
  EXPECT_EQ(h.GetFontIndexAnyCharset("SYMBOL"), 1);
  EXPECT_EQ(h.GetFontIndex("Wingdings", 0), 3);
  EXPECT_EQ(h.FontCharsets[3], 2);
  EXPECT_EQ(h.GetFontIndex("WEBDINGS", 238), 4);
  EXPECT_EQ(h.FontCharsets[4], 2);
  EXPECT_EQ(h.GetFontIndex("Courier New", 238), 5);
  EXPECT_EQ(h.GetFontIndex("courier new", 0), 6);  // charset differs
  EXPECT_EQ(h.GetFontIndex("Tahoma", -1), 7);
  EXPECT_EQ(h.FontCharsets[7], -1);
  // An entry of any charset reads as Western text: it serves Western requests only, and text of
  // another charset gets an entry of its own rather than borrowing it.
  EXPECT_EQ(h.GetFontIndex("tahoma", 0), 7);
  EXPECT_EQ(h.GetFontIndex("tahoma", 1), 7);
  EXPECT_EQ(h.GetFontIndex("tahoma", 161), 8);
  EXPECT_EQ(h.FontCharsets[8], 161);

  h.Reset();  // entry 0 survives
  EXPECT_EQ(h.FontTable[0], "Arial");
  EXPECT_TRUE(h.FontTable[1].empty());
  h.ClearFontTable();
  EXPECT_TRUE(h.FontTable[0].empty());
  EXPECT_EQ(h.FontCharsets[0], -1);
}

TEST(TextHeader, FontTableFullGivesFirstFont) {
  TTextHeader h;
  for (int i = 0; i < 255; ++i) ASSERT_EQ(h.GetFontIndex("F" + std::to_string(i), 0), i);
  EXPECT_EQ(h.GetFontIndex("Another", 0), 0);
  EXPECT_TRUE(h.FontTable[255].empty());
}

struct ColorCase {
  const char* what;
  TColor color;
  bool full;
  bool found;
  int32_t index;
};

TEST(TextHeader, ColorLookups) {
  const std::vector<ColorCase> cases = {
      {"black is the automatic colour", clBlack, true, true, 0},
      {"no colour is the automatic colour, not white", clNone, true, true, 0},
      {"no colour in the base range", clNone, false, true, 0},
      {"exact base colour", clRed, true, true, 1},
      {"white", clWhite, true, true, 12},
      {"near red (distance 25)", RGB(250, 0, 0), true, true, 1},
      {"near red in the base range", RGB(250, 0, 0), false, true, 1},
      {"system colour resolves to its RGB", clWindow, true, true, 12},
      {"new colour goes to entry 17", RGB(100, 50, 200), true, true, 17},
      {"base range all used: the nearest (purple)", RGB(100, 50, 200), false, true, 6},
  };
  for (const ColorCase& c : cases) {
    TTextHeader h;
    int32_t index = 99;
    EXPECT_EQ(h.FindColorIndex(c.color, c.full, index), c.found) << c.what;
    EXPECT_EQ(index, c.index) << c.what;
  }
  TTextHeader h;
  EXPECT_EQ(h.GetColorIndex(RGB(100, 50, 200)), 17);
  EXPECT_EQ(h.ColorTable[17].Red, 100);
  EXPECT_EQ(h.ColorTable[17].Green, 50);
  EXPECT_EQ(h.ColorTable[17].Blue, 200);
  EXPECT_EQ(h.GetColorIndex(RGB(100, 50, 200)), 17);  // found again
  EXPECT_EQ(h.GetColorIndex(RGB(101, 50, 200)), 17);  // within distance 256
  EXPECT_EQ(h.GetColorIndex(RGB(10, 200, 100)), 18);
  EXPECT_EQ(h.GetColorIndex(clNone), 0);

  // Not allowed to add: the nearest entry, and the table stays as it was.
  int32_t index = 0;
  EXPECT_FALSE(h.FindColorIndex(RGB(200, 100, 0), true, index, false));
  EXPECT_GE(index, 0);
  EXPECT_FALSE(h.ColorTable[19].Used);
  EXPECT_TRUE(h.FindColorIndex(RGB(100, 50, 200), true, index, false));
  EXPECT_EQ(index, 17);
}

TEST(TextHeader, ColorTableFullStopsAtEntry254) {
  TTextHeader h;
  int32_t last = 0;
  // Colours far apart from each other and from the base colours.
  for (int i = 0; i < 300 && last >= 0; ++i) {
    int32_t index;
    const TColor c = RGB(static_cast<uint8_t>(20 + (i % 12) * 19), static_cast<uint8_t>(30 + (i / 12 % 12) * 17),
                         static_cast<uint8_t>(40 + (i / 144) * 80));
    if (!h.FindColorIndex(c, true, index)) break;
    last = std::max(last, index);
  }
  EXPECT_EQ(last, 254);
  EXPECT_FALSE(h.ColorTable[255].Used);
  int32_t index;
  EXPECT_FALSE(h.FindColorIndex(RGB(1, 255, 128), true, index));
  EXPECT_GE(index, 0);  // the nearest entry
  EXPECT_EQ(h.GetColorIndex(RGB(1, 255, 128)), 0);
}

TEST(TextHeader, TabRoundingOnTheInchGrid) {
  TTextHeader h;
  h.UsedUnit = UnitIn;
  h.ResX = 96;
  const int32_t textWidth = 12240 - 1880 - 1880;  // 8480
  const std::vector<std::pair<int32_t, int32_t>> cases = {
      {1, 0},    {4, 0},    {5, 90},   {89, 90},   {90, 90},           {134, 90},
      {135, 180}, {720, 720}, {1000, 990}, {textWidth - 40, textWidth}, {textWidth - 80, 8370}, {textWidth + 50, textWidth},
  };
  for (auto [in, out] : cases) EXPECT_EQ(h.RoundTab(in), out) << in;
  h.UsedUnit = UnitCm;  // the 144 grid
  EXPECT_EQ(h.RoundTab(1000), 1008);
  h.RoundTabs = false;
  EXPECT_EQ(h.RoundTab(1000), 1000);
  h.RoundTabs = true;
  h.ResX = 0;  // no resolution yet: no rounding
  EXPECT_EQ(h.RoundTab(1000), 1000);
}

// The text's width and the body's height are the sheet's as laid out (the stored block), and
// tab stops snap to that width, whatever the paper before orientation: A4 with 2 cm margins.
TEST(TextHeader, TextAreaAndTabSnapReadTheSheetAsLaidOut) {
  struct Case {
    const char* what;
    int32_t width, height;  // the stored block
    bool landscape;
    int32_t textWidth, bodyHeight;
    int32_t snapped;  // RoundTab (14500): onto the landscape text width, or on the grid
    int32_t nearPaper;  // RoundTab (9600): onto the portrait text width, or on the grid
  };
  const Case cases[] = {
      {"portrait", 11906, 16838, false, 9638, 14570, 14490, 9638},
      {"landscape paper", 16838, 11906, true, 14570, 9638, 14570, 9630},
      {"portrait paper with the landscape flag", 11906, 16838, true, 9638, 14570, 14490, 9638},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTextHeader h;
    h.UsedUnit = UnitIn;
    h.ResX = h.ResY = 96;
    h.PageBlock.Width = c.width;
    h.PageBlock.Height = c.height;
    h.PageBlock.Landscape = c.landscape;
    h.PageBlock.Left = h.PageBlock.Right = h.PageBlock.Top = h.PageBlock.Bottom = 1134;
    EXPECT_EQ(h.PageBlock.TextWidth(), c.textWidth);
    EXPECT_EQ(h.PageBlock.BodyHeight(), c.bodyHeight);
    EXPECT_EQ(h.RoundTab(14500), c.snapped);
    EXPECT_EQ(h.RoundTab(9600), c.nearPaper);
    h.UpdateTabDeviceValues();
    EXPECT_EQ(h.TextAreaWidth, MulDiv(c.textWidth, 96, 1440));
    EXPECT_EQ(h.TextAreaHeight, MulDiv(c.bodyHeight, 96, 1440));
  }
  // Sums past 32 bits clamp.
  TPageBlock huge{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, 0, false, false, false, false};
  EXPECT_EQ(huge.TextWidth(), INT32_MAX);
  EXPECT_EQ(huge.BodyHeight(), INT32_MIN);
}

TEST(TextHeader, TabStops) {
  TTextHeader h;
  h.UsedUnit = UnitIn;
  h.ResX = 96;
  EXPECT_EQ(h.AddTabStop(0, tkLeft), -1);
  EXPECT_EQ(h.AddTabStop(-50, tkLeft), -1);
  // Rounds to 0: no tab stop, and no free entry taken or matched.
  EXPECT_EQ(h.AddTabStop(3, tkLeft), -1);
  EXPECT_EQ(h.TabStopTable[0].Position, 0);
  EXPECT_EQ(h.RunningTabSet, 0u);

  const int32_t a = h.BeginTabSet(1440, tkRight);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(h.TabStopTable[0].DevPosition, 96);
  EXPECT_EQ(h.TabStopTable[0].Kind, tkRight);
  EXPECT_EQ(h.AddTabStop(1440, tkRight), a);  // the same position twice: the same entry
  EXPECT_EQ(h.AddTabStop(1439, tkRight), a);  // snaps onto the grid, finds the entry
  EXPECT_EQ(h.AddTabStop(720, tkAny), 1);     // kind 4: the default kind
  EXPECT_EQ(h.TabStopTable[1].Kind, 0);
  EXPECT_EQ(h.RunningTabSet, 0b11u);
  EXPECT_EQ(h.TabOrder[0], 1);  // 720 sorts before 1440
  EXPECT_EQ(h.TabOrder[1], 0);
  EXPECT_EQ(h.TabOrder[2], 2);

  int32_t pos = 1440;
  EXPECT_EQ(h.FindTab(pos, tkAny), 0);
  pos = 1400;
  EXPECT_EQ(h.FindTab(pos, tkRight), 0);
  EXPECT_EQ(pos, 1440);  // the caller receives the rounded position
  pos = 1400;
  EXPECT_EQ(h.FindTab(pos, tkLeft), -1);  // other kind

  h.NoTabRounding = true;
  EXPECT_EQ(h.AddTabStop(1401, tkLeft), 2);
  EXPECT_EQ(h.TabStopTable[2].Position, 1401);
  EXPECT_FALSE(h.NoTabRounding);  // cleared on every return

  EXPECT_EQ(h.BeginTabSet(0, 0), -1);  // starts a new set
  EXPECT_EQ(h.RunningTabSet, 0u);

  h.ClearTabs();
  EXPECT_EQ(h.TabStopTable[0].Position, 0);
  int32_t zero = 0;
  EXPECT_EQ(h.FindTab(zero, tkAny), -1);  // free entries never match
}

TEST(TextHeader, TabTableOverflow) {
  TTextHeader h;
  h.RoundTabs = false;
  for (int i = 0; i < kTabTableSize; ++i) ASSERT_EQ(h.AddTabStop(100 + i, tkLeft), i);
  EXPECT_EQ(h.AddTabStop(5000, tkLeft), -1);  // full, no handler
  int calls = 0;
  h.OnTabOverflow = [&] {
    ++calls;
    h.TabStopTable[10].Position = 0;
  };
  h.RunningTabSet = 0;
  EXPECT_EQ(h.AddTabStop(5000, tkLeft), 10);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(h.TabOrder[63], 10);  // the largest position sorts last
  h.OnTabOverflow = [&] { ++calls; };
  EXPECT_EQ(h.AddTabStop(6000, tkLeft), -1);  // the handler freed nothing
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(h.RunningTabSet, uint64_t{1} << 10);
}

TEST(TextHeader, AssignCopiesDocumentSettings) {
  TTextHeader src;
  src.GetFontIndex("Times New Roman", 0);
  src.GetFontIndex("Symbol", 0);
  src.GetColorIndex(RGB(1, 2, 200));
  src.ResX = 96;
  src.AddTabStop(1440, tkCenter);
  src.SetLandscape(true);
  src.SetMarginMirror(true);
  src.PageBlock.TitlePage = true;
  src.DefaultLeftMargin = 1000;
  src.DefaultDefaultTabstop = 360;
  src.DefaultMarginMirror = true;
  src.LoadOptions = 0;
  src.RoundTabsDivForInch = 45;
  src.PageGap = 10;

  TTextHeader dst;
  dst.GetFontIndex("Arial", 0);
  dst.ResX = 192;
  int changes = 0;
  dst.OnChange = [&](int32_t) { ++changes; };
  dst.Assign(src);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(dst.FontTable[0], "Times New Roman");
  EXPECT_EQ(dst.FontTable[1], "Symbol");
  EXPECT_EQ(dst.FontCharsets[1], 2);
  EXPECT_TRUE(dst.ColorTable[17].Used);
  EXPECT_EQ(dst.TabStopTable[0].Position, 1440);
  EXPECT_EQ(dst.TabStopTable[0].Kind, tkCenter);
  EXPECT_TRUE(dst.Landscape());
  EXPECT_TRUE(dst.MarginMirror());
  EXPECT_TRUE(dst.PageBlock.TitlePage);
  EXPECT_EQ(dst.PageWidth(), 12240);
  EXPECT_EQ(dst.DefaultLeftMargin, 1000);
  EXPECT_EQ(dst.DefaultDefaultTabstop, 360);
  EXPECT_TRUE(dst.DefaultMarginMirror);
  EXPECT_EQ(dst.LoadOptions, 0u);
  EXPECT_EQ(dst.DevDefaultTabstop, 96);  // recomputed at this header's resolution
  // Not copied: rounding grid, resolution, page gap.
  EXPECT_EQ(dst.RoundTabsDivForInch, 90);
  EXPECT_EQ(dst.ResX, 192);
  EXPECT_EQ(dst.PageGap, 282);
}

TEST(TextHeader, HugeValuesDoNotOverflow) {
  // Sums and roundings of document values far outside a page are worked out in 64 bits and
  // clamped, never wrapped.
  TTextHeader h;
  h.ResX = 96;
  h.ResY = 96;
  h.UsedUnit = UnitIn;
  h.SetLeftMargin(INT32_MIN);
  h.SetRightMargin(INT32_MIN);
  h.SetPageWidth(INT32_MAX);
  EXPECT_EQ(h.DevPageWidth, 143165576);   // MulDiv(INT32_MAX, 96, 1440)
  EXPECT_EQ(h.DevLeftMargin, -143165577);  // halves round away from zero
  EXPECT_EQ(h.TextAreaWidth, 143165576 + 2 * 143165577);
  // INT32_MAX + 45 rounded down to the grid of 90 lies inside the 32-bit range, within a grid
  // step of the text width, which is clamped to INT32_MAX: the stop snaps onto that.
  EXPECT_EQ(h.RoundTab(INT32_MAX), INT32_MAX);
  EXPECT_EQ(h.RoundTab(INT32_MAX - 200), 2147483430);
  EXPECT_EQ(h.AddTabStop(INT32_MAX, tkLeft), 0);
  EXPECT_EQ(h.TabStopTable[0].Position, INT32_MAX);
  EXPECT_EQ(h.TabStopTable[0].DevPosition, 143165576);
  h.UpdateTabDeviceValues();
  EXPECT_EQ(h.TextAreaWidth, 143165576);  // the twips width clamped to INT32_MAX first
  EXPECT_EQ(h.TabStopTable[0].DevPosition, 143165576);
  h.SetLeftMargin(INT32_MAX);
  h.SetRightMargin(INT32_MAX);
  h.SetPageWidth(INT32_MIN);
  EXPECT_EQ(h.TextAreaWidth, -143165577 - 2 * 143165576);
  h.UpdateTabDeviceValues();
  EXPECT_EQ(h.TextAreaWidth, -143165577);  // clamped to INT32_MIN
}

// Page geometry from a document: sides within half an inch and 22 inches; margins and header
// and footer distances 0 or more, each pair reduced in proportion to leave half an inch.
TEST(TextHeader, ClampedPageGeometry) {
  struct Case {
    const char* what;
    TPageBlock in;
    TPageBlock out;
  };
  const TPageBlock letter{12240, 15840, 1880, 1880, 1440, 1440, 720, 720, 720, false, false, false, false};
  auto with = [&](auto change) {
    TPageBlock b = letter;
    change(b);
    return b;
  };
  const Case cases[] = {
      {"an ordinary page stays", letter, letter},
      {"sides", with([](TPageBlock& b) { b.Width = -2147483647; b.Height = INT32_MAX; }),
       with([](TPageBlock& b) { b.Width = 720; b.Height = 31680; b.Left = 0; b.Right = 0; })},
      {"negative margins", with([](TPageBlock& b) { b.Top = -1000000; b.Bottom = INT32_MIN; b.Right = -2147483647; }),
       with([](TPageBlock& b) { b.Top = 0; b.Bottom = 0; b.Right = 0; })},
      {"margins too wide, in proportion", with([](TPageBlock& b) { b.Left = 30000; b.Right = 10000; }),
       with([](TPageBlock& b) { b.Left = 8640; b.Right = 2880; })},
      {"huge margins do not overflow", with([](TPageBlock& b) { b.Top = INT32_MAX; b.Bottom = INT32_MAX; }),
       with([](TPageBlock& b) { b.Top = 7560; b.Bottom = 7560; })},
      {"header and footer distances", with([](TPageBlock& b) { b.MarginHeader = -5; b.MarginFooter = 99999; }),
       with([](TPageBlock& b) { b.MarginHeader = 0; b.MarginFooter = 15120; })},
  };
  for (const Case& c : cases) {
    const TPageBlock got = ClampedPageGeometry(c.in);
    EXPECT_EQ(std::memcmp(&got, &c.out, sizeof got), 0)
        << c.what << ": " << got.Width << "x" << got.Height << " L" << got.Left << " R" << got.Right << " T" << got.Top
        << " B" << got.Bottom << " H" << got.MarginHeader << " F" << got.MarginFooter;
  }
}

}  // namespace
}  // namespace kelvra
