/*
 * Checks the engine's global defaults and helpers: the message texts, which can be overwritten and
 * reset, the twips conversions and the paper size lookup. It also covers start-up and shutdown of
 * the shared EngineDefaults, the character lookup tables, and the registry that creates classes by
 * name. These tests touch process-wide state, so each one that changes it restores it at the end.
 * The texts are reset, the defaults are shut down and the registry is cleared.
 */
#include "model/engine_defaults.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "model/engine_classes.h"
#include "model/engine_texts.h"
#include "model/paper.h"

namespace kelvra {
namespace {

TEST(EngineTexts, GivenTextsExactly) {
  EXPECT_EQ(GetVCLString(meWrongArgumentError), "Text-Reader class not found ");
  EXPECT_EQ(GetVCLString(meWriterClassNotFound), "Text-Writer class not found ");
  EXPECT_EQ(GetVCLString(meReaderClassNotFound), "Wrong Arguments!");
  EXPECT_EQ(GetVCLString(meIOClassError), "Incorrect IO Class :");
  EXPECT_EQ(GetVCLString(meDefaultUnit_INCH_or_CM), "INCH");
  EXPECT_EQ(GetVCLString(meUnitInch), "Inch");
  EXPECT_EQ(GetVCLString(meUnitCm), "Cm");
  EXPECT_EQ(GetVCLString(meDecimalSeperator), "");
  EXPECT_EQ(GetVCLString(meDefaultCharSet), "0");
  EXPECT_EQ(GetVCLString(meFilterRTF), "RTF files (*.rtf)|*.RTF");
  EXPECT_EQ(GetVCLString(meFilterHTML), "HTML files (*.htm,*.html)|*.HTM;*.HTML");
  EXPECT_EQ(GetVCLString(meFilterTXT), "Text files (*.txt)|*.TXT");
  EXPECT_EQ(GetVCLString(meFilter),
            "RTF files (*.rtf)|*.RTF|HTML files (*.htm,*.html)|*.HTM;*.HTML|Text files (*.txt)|*.TXT|All files "
            "(*.*)|*.*");
  EXPECT_EQ(GetVCLString(meObjGraphicFilter), "Graphic Files (*.BMP,*.WMF)|*.BMP;*.WMF");
  EXPECT_EQ(GetVCLString(meObjTextFilter), "Textfiles (*.TXT)|*.TXT");
  EXPECT_EQ(GetVCLString(meReady), "Ready");
  EXPECT_EQ(GetVCLString(meReading), "reading ...");
  EXPECT_EQ(GetVCLString(meWriting), "writing ...");
  EXPECT_EQ(GetVCLString(meFormatA), "formatting ...");
}

TEST(EngineTexts, EveryMemberHasItsNameAndAText) {
  std::set<std::string_view> names;
  // Only the decimal separator has an empty text, and 86 distinct names come out of the loop.
  // Index 86, one past meReportTemplateErr, yields an empty string.
  for (int i = 0; i < kVCLStringCount; ++i) {
    const auto m = static_cast<TWPVCLString>(i);
    names.insert(VCLStringName(m));
    EXPECT_EQ(GetVCLString(m).empty(), m == meDecimalSeperator) << VCLStringName(m);
  }
  EXPECT_EQ(names.size(), 86u);
  EXPECT_EQ(VCLStringName(meReportTemplateErr), "meReportTemplateErr");
  EXPECT_EQ(VCLStringName(meutInsertField), "meutInsertField");
  EXPECT_EQ(static_cast<int>(meReportTemplateErr), 85);
  EXPECT_EQ(GetVCLString(static_cast<TWPVCLString>(86)), "");
}

TEST(EngineTexts, WritableAndRestored) {
  // Overwrites one text; DefaultVCLString still returns the built-in one, and ResetVCLStrings
  // restores it.
  SetVCLString(meReady, "Bereit");
  EXPECT_EQ(GetVCLString(meReady), "Bereit");
  EXPECT_EQ(DefaultVCLString(meReady), "Ready");
  ResetVCLStrings();
  EXPECT_EQ(GetVCLString(meReady), "Ready");
}

TEST(Paper, Conversions) {
  // CmToTwips multiplies by 1440 / 2.54 and rounds. For example, 21 cm is 11905.51 twips, giving
  // 11906.
  EXPECT_EQ(CmToTwips(21), 11906);
  EXPECT_EQ(CmToTwips(29.7), 16838);
  EXPECT_EQ(CmToTwips(29.6), 16781);
  EXPECT_EQ(InchToTwips(8.5), 12240);
  EXPECT_EQ(InchToTwips(0.5 / 1440), 0);   // 0.5 twips: half to even
  EXPECT_EQ(InchToTwips(1.5 / 1440), 2);   // 1.5 twips: half to even
  EXPECT_EQ(InchToTwips(2.5 / 1440), 2);
  EXPECT_EQ(InchToTwips(-2.5 / 1440), -2);
  // Results beyond the int32 range are clamped to INT32_MAX.
  EXPECT_EQ(InchToTwips(1e12), INT32_MAX);  // saturates
  EXPECT_NEAR(TwipsToCm(11906), 21.0, 0.001);
  EXPECT_NEAR(TwipsToCm(566929), 1000.0, 1e-9);
  // Expected width and height of each PaperTable row, in table order.
  const int32_t twips[8][2] = {{11906, 16441}, {12240, 15840}, {12240, 20160}, {10440, 15120},
                               {16838, 23811}, {11906, 16838}, {8391, 11906},  {5953, 8391}};
  for (size_t i = 0; i < PaperTable.size(); ++i) {
    EXPECT_EQ(PaperWidthTwips(PaperTable[i]), twips[i][0]) << PaperTable[i].Name;
    EXPECT_EQ(PaperHeightTwips(PaperTable[i]), twips[i][1]) << PaperTable[i].Name;
  }
}

TEST(Paper, FindPaperSize) {
  struct Case {
    int32_t w, h, code, index;
  };
  // The rules behind the cases: portrait sizes match within 29 twips per side; a height within 10
  // of 29.6 cm counts as 29.7 cm; landscape and the custom row match nothing. A miss returns -1
  // with index 0.
  const Case cases[] = {
      {11906, 16838, 9, 5},     {11906, 16790, 9, 5},  // within 10 of 29.6 cm counts as 29.7
      {12250, 15830, 1, 1},     {12269, 15811, 1, 1},  // within 29 twips
      {12270, 15840, -1, 0},                           // 30 twips off
      {16838, 11906, -1, 0},                           // landscape matches no row
      {12240, 20160, 5, 2},     {10440, 15120, 7, 3},  {16838, 23811, 8, 4},
      {8391, 11906, 11, 6},     {5953, 8391, 70, 7},   {11906, 16441, -1, 0},  // the custom row is never compared
      {INT32_MIN, INT32_MAX, -1, 0},
  };
  for (const Case& c : cases) {
    // Starting at -5 shows that index is written even when no size matches.
    int32_t index = -5;
    EXPECT_EQ(FindPaperSize(c.w, c.h, index), c.code) << c.w << "x" << c.h;
    EXPECT_EQ(index, c.index) << c.w << "x" << c.h;
  }
}

// Start-up fills the defaults once, and a second call keeps the changed BulletFont. Shutdown
// clears Started and the lookup and restores the texts, and a new start-up brings the defaults
// back.
TEST(EngineDefaults, StartupAndShutdown) {
  StartupEngineDefaults();
  TWPEngineDefaults& d = EngineDefaults();
  EXPECT_TRUE(d.Started);
  EXPECT_EQ(d.AutomaticTextColor, clBlack);
  EXPECT_EQ(d.InsertPointMarkerStart, 171);
  EXPECT_EQ(d.InsertPointMarkerEnd, 187);
  EXPECT_EQ(d.MarkerColor, clRed);
  EXPECT_EQ(d.DefaultFontSize, 10);
  EXPECT_EQ(d.FontCacheSize, 50);
  EXPECT_EQ(d.DecimalTabChar, '.');
  EXPECT_EQ(d.BulletChar, 108);
  EXPECT_EQ(d.BulletFont, "WingDings");
  ASSERT_NE(d.PaperSizeLookup, nullptr);
  int32_t index;
  EXPECT_EQ(d.PaperSizeLookup(12240, 15840, index), 1);

  d.BulletFont = "Symbol";
  SetVCLString(meReady, "changed");
  StartupEngineDefaults();  // a second start-up changes nothing
  EXPECT_EQ(d.BulletFont, "Symbol");
  ShutdownEngineDefaults();
  EXPECT_FALSE(d.Started);
  EXPECT_EQ(d.PaperSizeLookup, nullptr);
  EXPECT_EQ(GetVCLString(meReady), "Ready");
  StartupEngineDefaults();
  EXPECT_EQ(d.BulletFont, "WingDings");
  ShutdownEngineDefaults();
}

TEST(EngineDefaults, Tables) {
  EXPECT_EQ(PowersOfTwo[0], 1u);
  EXPECT_EQ(PowersOfTwo[31], 0x80000000u);
  for (int i = 0; i < 256; ++i) {
    // Bytes 0 to 47 and 58 to 64 are delimiters; digits, letters, "[" and bytes above 127 are not.
    const bool expected = i <= 47 || (i >= 58 && i <= 64);
    EXPECT_EQ(IsWordDelimiter[static_cast<size_t>(i)], expected) << i;
  }
  EXPECT_TRUE(IsWordDelimiter[' ']);
  EXPECT_FALSE(IsWordDelimiter['5']);
  EXPECT_FALSE(IsWordDelimiter['[']);
  EXPECT_FALSE(IsWordDelimiter[0xE9]);
  EXPECT_TRUE(HexDigitIs['f']);
  EXPECT_FALSE(HexDigitIs['g']);
  EXPECT_EQ(HexDigitValue['C'], 12);
  // HexDigitValue16 holds the digit's value times 16, so "c" gives 12 × 16 = 192. A non-hex byte
  // gives 0.
  EXPECT_EQ(HexDigitValue16['c'], 192);
  EXPECT_EQ(HexDigitValue['x'], 0);
}

struct TBaseThing {
  virtual ~TBaseThing() = default;
  virtual int Value() const = 0;
};
struct TThingA : TBaseThing {
  explicit TThingA(int v) : v_(v) {}
  int Value() const override { return v_; }
  int v_;
};
struct TThingB : TBaseThing {
  explicit TThingB(int v) : v_(v) {}
  int Value() const override { return -v_; }
  int v_;
};

TEST(EngineClasses, RegisterByNameOnce) {
  auto& reg = EngineClassRegistry<TBaseThing, int>();
  // Clearing first isolates the check from registrations left in the shared registry.
  reg.Clear();
  RegisterEngineClasses<TBaseThing, int>(
      {EngineClassOf<TThingA, TBaseThing, int>("TThingA"), EngineClassOf<TThingB, TBaseThing, int>("TThingB")});
  // A second class under a registered name does not replace the first.
  EXPECT_FALSE(RegisterEngineClass(EngineClassOf<TThingB, TBaseThing, int>("TTHINGA")));
  EXPECT_EQ(reg.Create("tthinga", 3)->Value(), 3);
  EXPECT_EQ(reg.Create("TThingB", 3)->Value(), -3);
  EXPECT_THROW(reg.Create("TThingC", 3), EClassNotFound);
  reg.Clear();
}

}  // namespace
}  // namespace kelvra
