// Border spacing per side and a cell paragraph's own shading, as the RTF reader stores them.
#include <gtest/gtest.h>

#include <string>

#include "model/records.h"
#include "rtf_load.h"

namespace kelvra {
namespace {

PTParagraph ParStarting(const TWPRTFText& engine, const std::string& text) {
  for (PTParagraph p = engine.FirstPar; p; p = p->Next)
    if (p->FirstLine && LineText(p->FirstLine).rfind(text, 0) == 0) return p;
  return nullptr;
}

TEST(RtfBorders, EachSideKeepsItsOwnSpacingInPoints) {
  struct Case {
    const char* Body;  // the paragraph holding "X"
    uint8_t Spaces[4];  // left, top, right, bottom
  };
  const Case cases[] = {
      {R"(\brdrt\brdrs\brsp20 \brdrl\brdrs\brsp80 \brdrb\brdrs\brsp20 \brdrr\brdrs\brsp80 X)", {4, 1, 4, 1}},
      {R"(\box\brdrs\brsp100 X)", {5, 5, 5, 5}},
      {R"(\brdrb\brdrs\brsp60 X)", {0, 0, 0, 3}},
      {R"(\brdrb\brdrs\brsp-40 X)", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Body);
    auto e = LoadRtf(std::string(R"({\rtf1\pard )") + c.Body + R"(\par\pard plain\par})");
    PTParagraph p = ParStarting(*e, "X");
    ASSERT_TRUE(p);
    for (int side = 0; side < 4; ++side) EXPECT_EQ(p->BorderSpaces[side], c.Spaces[side]) << side;
    PTParagraph plain = ParStarting(*e, "plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->BrdLines, 0);
    for (uint8_t s : plain->BorderSpaces) EXPECT_EQ(s, 0);
  }
}

// "cbpat" in a cell's text shades the cell's paragraph; "clcbpat" of the row definition shades
// the cell, as "cbpat" there does.
TEST(RtfBorders, CellParagraphShadingIsTheParagraphsOwn) {
  auto e = LoadRtf(R"({\rtf1{\colortbl;\red0\green0\blue0;\red51\green51\blue102;})"
                   R"(\trowd\cellx3000\cellx6000\pard\intbl\cbpat2 PARA\cell\pard\intbl plain\cell\row)"
                   R"(\trowd\clcbpat2\cellx3000\cbpat2\cellx6000\pard\intbl CELL\cell\pard\intbl DEF\cell\row)"
                   R"(\pard after\par})");
  PTParagraph para = ParStarting(*e, "PARA");
  ASSERT_TRUE(para && para->CellInfo);
  EXPECT_NE(para->CellInfo->ParColor, 0);
  EXPECT_EQ(para->CellInfo->ParShading, 100);
  EXPECT_EQ(para->Color, 0);  // the cell is not shaded
  PTParagraph plain = ParStarting(*e, "plain");
  ASSERT_TRUE(plain && plain->CellInfo);
  EXPECT_EQ(plain->CellInfo->ParColor, 0);  // "pard" ended the shading
  for (const char* text : {"CELL", "DEF"}) {
    PTParagraph cell = ParStarting(*e, text);
    ASSERT_TRUE(cell && cell->CellInfo) << text;
    EXPECT_NE(cell->Color, 0) << text;
    EXPECT_EQ(cell->CellInfo->ParColor, 0) << text;
  }
  EXPECT_EQ(ParStarting(*e, "after")->Color, 0);
}

// What a cell's paragraph sets for itself stays with it: shading and borders given before
// "intbl" as after it, and values set inside a group whose "par" came before the group closed.
TEST(RtfBorders, ACellParagraphKeepsWhatItSetsItself) {
  const struct {
    const char* Name;
    const char* Row;  // the cells of a row of two: the first holds "X"
    bool ParShaded;
    int Align;
    bool BottomBorder;
  } cases[] = {
      {"shading after intbl", R"(\pard\intbl\cbpat2 X\cell\pard\intbl Y\cell)", true, 0, false},
      {"pattern colour before intbl", R"(\pard\cbpat2\intbl X\cell\pard\intbl Y\cell)", true, 0, false},
      {"shading and colour before intbl", R"(\pard\shading10000\cfpat2\intbl X\cell\pard\intbl Y\cell)", true, 0,
       false},
      {"a paragraph before the row keeps its shading to itself", R"(\pard\intbl X\cell\pard\intbl Y\cell)", false, 0,
       false},
      {"alignment inside a group ended by par", R"({{\pard\intbl\qr X\par}\cell}{{\pard\intbl\qc Y\par}\cell})",
       false, 2, false},
      {"alignment changed after par in the same group", R"(\pard\intbl\qr X\par\qc\cell\pard\intbl Y\cell)", false, 1,
       false},
      {"a border before intbl", R"(\pard\brdrb\brdrs\intbl X\cell\pard\intbl Y\cell)", false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto e = LoadRtf(std::string(R"({\rtf1{\colortbl;\red0\green0\blue0;\red51\green51\blue102;})"
                                 R"(\pard\cbpat2 before\par\trowd\cellx3000\cellx6000)") +
                     c.Row + R"(\row\pard after\par})");
    PTParagraph x = ParStarting(*e, "X");
    PTParagraph y = ParStarting(*e, "Y");
    ASSERT_TRUE(x && x->CellInfo && y && y->CellInfo);
    EXPECT_EQ(x->CellInfo->ParColor != 0, c.ParShaded);
    if (c.ParShaded) {
      EXPECT_EQ(x->CellInfo->ParShading, 100);
    }
    EXPECT_EQ(y->CellInfo->ParColor, 0);
    EXPECT_EQ(x->Align, c.Align);
    EXPECT_EQ((x->BrdLines & brdBottom) != 0, c.BottomBorder);
    EXPECT_EQ(y->BrdLines, 0);
    EXPECT_EQ(ParStarting(*e, "after")->Color, 0);
  }
}

}  // namespace
}  // namespace kelvra
