// Table rows, fields, insert points, bookmarks, footnotes and the document information read from
// RTF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/extra_data.h"
#include "model/id_lists.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/streams.h"
#include "readers/reader_classes.h"
#include "readers/rtf/rtf_corpus.h"
#include "readers/rtf/rtf_reader.h"
#include "readers/rtf_text_io.h"
#include "model/field_objects.h"

namespace kelvra {
namespace {

// Owns a fully loaded reader and walks its paragraph and line lists, which is how every test here
// reads the result back.
struct Doc {
  std::unique_ptr<TWPRTFTextIo> e = std::make_unique<TWPRTFTextIo>();
  std::vector<PTParagraph> Pars() const {
    std::vector<PTParagraph> out;
    for (PTParagraph p = e->FirstPar; p; p = p->Next) out.push_back(p);
    return out;
  }
  static std::string Text(PTParagraph p) {
    std::string out;
    // A paragraph's text is spread over its lines; appending each line's Len bytes rebuilds it.
    for (PTLine l = p->FirstLine; l; l = l->Next) out.append(reinterpret_cast<const char*>(l->Text), l->Len);
    return out;
  }
  static std::vector<TAttr> Attrs(PTParagraph p) {
    std::vector<TAttr> out;
    for (PTLine l = p->FirstLine; l; l = l->Next)
      if (l->Attrs) out.insert(out.end(), l->Attrs, l->Attrs + l->Len);
    return out;
  }
  std::string Joined() const {
    std::string out;
    // Only the first paragraph goes without a separator: if it is empty, out stays empty, and the
    // second paragraph still gets a leading '|' because it is not FirstPar.
    for (PTParagraph p : Pars()) out += (out.empty() && p == e->FirstPar ? "" : "|") + Text(p);
    return out;
  }
};

Doc LoadDoc(const std::string& rtf) {
  // Reader units are started before every load, and the format is set to RTF so the stream is not
  // guessed.
  StartReaderUnits();
  Doc d;
  d.e->FullColors = 1;
  d.e->TextLoadFormat = "RTF";
  TMemoryStream stream(rtf);
  d.e->LoadFromStream(stream);
  return d;
}

// Three cells ending at 1000, 2000 and 3000, each with one letter; the final \pard leaves the
// table so the next text is a plain paragraph.
const std::string kRow3 = "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell c\\cell\\row\\pard ";

TEST(RtfRows, ThreeEqualCells) {
  const Doc d = LoadDoc("{\\rtf1 " + kRow3 + "after}");
  const auto pars = d.Pars();
  ASSERT_GE(pars.size(), 4u);
  const uint8_t widths[] = {85, 85, 85};
  // Equal boundaries give equal widths, and each left is the sum of the widths before it: 0, 85,
  // 170.
  const uint8_t lefts[] = {0, 85, 170};
  for (int i = 0; i < 3; ++i) {
    PTParagraph p = pars[static_cast<size_t>(i)];
    EXPECT_EQ(Doc::Text(p), std::string(1, static_cast<char>('a' + i)));
    ASSERT_NE(p->CellInfo, nullptr) << i;
    EXPECT_EQ(p->CellInfo->CellWidth, widths[i]) << i;
    EXPECT_EQ(p->CellInfo->CellLeft, lefts[i]) << i;
    EXPECT_TRUE(p->Flags & pfTableCell) << i;
    EXPECT_EQ((p->Flags & pfCellNotFirst) != 0, i > 0) << i;
    EXPECT_EQ((p->Flags & pfCellHasNext) != 0, i < 2) << i;
    EXPECT_NE(p->CellInfo->TableId, 0u);
  }
  EXPECT_FALSE(pars[3]->Flags & pfTableCell);
  EXPECT_EQ(Doc::Text(pars[3]), "after");
  // The row's table: left position 0, the right gap is the rest of the text width.
  TWPTable* table = d.e->Tables->GetTable(static_cast<int32_t>(pars[0]->CellInfo->TableId));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Number1, 0);
  // Text width is page width minus both margins; the row spans 3000, so the gap to its right is
  // everything left of that width.
  const int32_t textWidth = d.e->Header->PageBlock.Width - d.e->Header->PageBlock.Left - d.e->Header->PageBlock.Right;
  EXPECT_EQ(table->Number2, textWidth - 3000);
}

TEST(RtfRows, PageBreaksAndRightIndentsInARow) {
  // A page break in the second cell, with text before it or not, starts the row on a new page
  // and splits no cell; a cell keeps a right indent that a group around its text set.
  for (const char* second : {"b\\page c", "\\page bc"}) {
    const Doc d = LoadDoc(std::string("{\\rtf1 x\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell ") + second +
                          "\\cell\\row\\pard after}");
    const auto pars = d.Pars();
    ASSERT_EQ(pars.size(), 4u) << second;
    EXPECT_EQ(Doc::Text(pars[1]), "a") << second;
    EXPECT_TRUE(pars[1]->Flags & pfPageBreakBefore) << second;
    EXPECT_EQ(Doc::Text(pars[2]), "bc") << second;
    EXPECT_FALSE(pars[2]->Flags & pfPageBreakBefore) << second;
  }
  const Doc d = LoadDoc("{\\rtf1\\trowd\\cellx3000\\pard\\intbl{\\ri300 a}\\cell\\row\\pard after}");
  // The \ri300 sits in a group that closes before \cell, yet the cell's paragraph keeps it.
  EXPECT_EQ(d.Pars()[0]->IndentRight, 300);
}

TEST(RtfRows, EdgeCasesOfTheRowDefinition) {
  // A merged cell's text continues in the cell before it.
  {
    // \clmrg marks the second cell merged, so "b" joins "a" in the first cell.
    const Doc d = LoadDoc("{\\rtf1\\trowd\\cellx1000\\clmrg\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell c\\cell\\row}");
    const auto pars = d.Pars();
    ASSERT_GE(pars.size(), 2u);
    EXPECT_EQ(Doc::Text(pars[0]), "ab");
    // The first cell takes the merged cell's width too: 85 + 85 = 170.
    EXPECT_EQ(pars[0]->CellInfo->CellWidth, 170);
    EXPECT_EQ(Doc::Text(pars[1]), "c");
  }
  // par inside a cell is a line break.
  {
    // Inside a cell, \par gives '\n' in the same paragraph instead of a new one.
    const Doc d = LoadDoc("{\\rtf1\\trowd\\cellx1000\\pard\\intbl a\\par b\\cell\\row}");
    EXPECT_EQ(Doc::Text(d.Pars()[0]), "a\nb");
  }
  // Boundaries that span nothing: every cell 1 wide, no division by zero.
  {
    // Both boundaries are 0, so the row spans nothing; each cell still gets width 1.
    const Doc d = LoadDoc("{\\rtf1\\trowd\\cellx0\\cellx0\\pard\\intbl a\\cell b\\cell\\row}");
    const auto pars = d.Pars();
    ASSERT_GE(pars.size(), 2u);
    EXPECT_EQ(pars[0]->CellInfo->CellWidth, 1);
    EXPECT_EQ(pars[1]->CellInfo->CellWidth, 1);
  }
  // Word's negative row left and a centred row.
  {
    const Doc d = LoadDoc("{\\rtf1\\paperw12240\\margl1000\\margr1240\\trowd\\trleft-108\\trqc\\cellx2000\\pard\\intbl "
                          "a\\cell\\row}");
    const auto pars = d.Pars();
    TWPTable* table = d.e->Tables->GetTable(static_cast<int32_t>(pars[0]->CellInfo->TableId));
    ASSERT_NE(table, nullptr);
    // Paper 12240 minus margins 1000 and 1240 leaves a text width of 10000. The free space is
    // 10000 - 2000 + 108 = 8108, and centring splits it 4054 and 4054. That puts the left at -108
    // + 4054 = 3946.
    const int32_t free = 10000 - 2000 + 108;
    EXPECT_EQ(table->Number1, -108 + free / 2);
    EXPECT_EQ(table->Number2, free / 2);
  }
  // A row definition repeated after the row's first cell keeps the cells in one row and table.
  {
    const std::string def = "\\trowd\\cellx1000\\cellx2000";
    const Doc d = LoadDoc("{\\rtf1" + def + "\\pard\\intbl a\\cell" + def + "\\pard\\intbl b\\cell\\row}");
    const auto pars = d.Pars();
    ASSERT_GE(pars.size(), 2u);
    // Positions are relative to the row's span: with two equal cells the second starts at 128,
    // where three equal cells put it at 85.
    EXPECT_EQ(pars[1]->CellInfo->CellLeft, 128);
    EXPECT_TRUE(pars[1]->Flags & pfCellNotFirst);
    EXPECT_EQ(pars[0]->CellInfo->TableId, pars[1]->CellInfo->TableId);
  }
  // More boundaries than a row holds are ignored.
  {
    std::string rtf = "{\\rtf1\\trowd";
    // 400 boundaries, 10 apart; the extra ones are dropped and the one cell's text still comes
    // through.
    for (int i = 1; i <= 400; ++i) rtf += "\\cellx" + std::to_string(i * 10);
    rtf += "\\pard\\intbl a\\cell\\row}";
    const Doc d = LoadDoc(rtf);
    EXPECT_EQ(Doc::Text(d.Pars()[0]), "a");
  }
}

TEST(RtfRows, CellShadingAndVerticalAlignment) {
  const Doc d = LoadDoc("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\trowd\\clcbpat1\\clvertalc\\clbrdrt\\brdrs"
                        "\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row}");
  const auto pars = d.Pars();
  ASSERT_GE(pars.size(), 2u);
  // Cell properties written before the first \cellx apply to that cell only. The first cell gets
  // the colour, full shading, vertical centring and top border, and the second has none of them.
  EXPECT_NE(pars[0]->Color, 0);
  EXPECT_EQ(pars[0]->Shading, 100);
  EXPECT_TRUE(pars[0]->Flags & pfCellVCenter);
  EXPECT_TRUE(pars[0]->BrdLines & brdTop);
  EXPECT_EQ(pars[1]->Color, 0);
  EXPECT_FALSE(pars[1]->BrdLines & brdTop);
}

TEST(RtfFields, HyperlinkResultThenHiddenTarget) {
  const Doc d =
      LoadDoc("{\\rtf1 x{\\field{\\*\\fldinst HYPERLINK \"http://a.b/\"\"q\"}{\\fldrslt link}}y}");
  const PTParagraph p = d.e->FirstPar;
  const std::string text = Doc::Text(p);
  ASSERT_EQ(text, "xlinkhttp://a.b/\"qy");
  const auto attrs = Doc::Attrs(p);
  // Indices 1 to 4 are the visible result "link".
  for (size_t i = 1; i < 5; ++i) EXPECT_TRUE(attrs[i].Flags & Bit(afsHyperLink)) << i;
  // The bound i + 1 < size stops before the final "y", which the last check tests separately.
  for (size_t i = 5; i + 1 < text.size(); ++i) {
    EXPECT_TRUE(attrs[i].Flags & Bit(afsHidden)) << i;
    EXPECT_FALSE(attrs[i].Flags & Bit(afsHyperLink)) << i;
  }
  EXPECT_FALSE(attrs.back().Flags & (Bit(afsHidden) | Bit(afsHyperLink)));
}

TEST(RtfFields, MergeFieldResultIsAnInsertPoint) {
  // In the RTF the switch reads \* MERGEFORMAT; the field name "Name" becomes an insert point and
  // its result text is kept.
  const Doc d = LoadDoc("{\\rtf1 {\\field{\\*\\fldinst MERGEFIELD Name \\\\* MERGEFORMAT}{\\fldrslt Hello}}}");
  const auto attrs = Doc::Attrs(d.e->FirstPar);
  ASSERT_EQ(Doc::Text(d.e->FirstPar), "Hello");
  const int32_t id = d.e->InsertPoints->FindName("Name");
  ASSERT_NE(id, 0);
  // Only the first character carries the insert-point flag; all five share its id, and the rest
  // are marked automatic.
  EXPECT_TRUE(attrs[0].Flags & Bit(afsIsInsertpoint));
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(attrs[i].Id, static_cast<uint32_t>(id)) << i;
  for (size_t i = 1; i < 5; ++i) EXPECT_TRUE(attrs[i].Flags & Bit(afsAutomatic)) << i;
}

TEST(RtfFields, DroppedAndKeptResults) {
  const struct {
    const char* what;
    std::string rtf;
    std::string text;
  } cases[] = {
      {"TOC result kept", "{\\rtf1 a{\\field{\\*\\fldinst TOC \\\\o}{\\fldrslt toc}}b}", "atocb"},
      {"edited TOC result kept once", "{\\rtf1 a{\\field\\fldedit{\\*\\fldinst TOC \\\\o}{\\fldrslt toc}}b}", "atocb"},
      {"REF result kept", "{\\rtf1 a{\\field{\\*\\fldinst REF mark}{\\fldrslt ref}}b}", "arefb"},
      {"document property", "{\\rtf1 a{\\field{\\*\\fldinst AUTHOR \\\\* MERGEFORMAT}{\\fldrslt Cynthia}}b}", "aCynthiab"},
      {"sequence number", "{\\rtf1 a{\\field{\\*\\fldinst SEQ Table \\\\* ARABIC}{\\fldrslt 3}}b}", "a3b"},
      {"unknown name", "{\\rtf1 a{\\field{\\*\\fldinst FROBNICATE}{\\fldrslt r}}b}", "arb"},
      {"private keeps nothing", "{\\rtf1 a{\\field{\\*\\fldinst PRIVATE x}{\\fldrslt r}}b}", "ab"},
      {"symbol", "{\\rtf1 a{\\field{\\*\\fldinst SYMBOL 65 \\\\f \"Symbol\" \\\\s 12}{\\fldrslt x}}b}", "aAb"},
      {"instruction without a word", "{\\rtf1 a{\\field{\\*\\fldinst   }{\\fldrslt r}}b}", "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(Doc::Text(LoadDoc(c.rtf).e->FirstPar), c.text) << c.what;
}

TEST(RtfFields, ComputedFieldsStayFieldObjects) {
  // The lower-case "page" is listed too. For each name the cached "99" is replaced by one object
  // code, so "a", the code and "b" make three characters.
  for (const char* name : {"PAGE", "NEXTPAGE", "PRIORPAGE", "NUMPAGES", "DATE", "TIME", "PARNUM", "page"}) {
    const Doc d = LoadDoc(std::string("{\\rtf1 a{\\field{\\*\\fldinst ") + name + "}{\\fldrslt 99}}b}");
    const std::string text = Doc::Text(d.e->FirstPar);
    ASSERT_EQ(text.size(), 3u) << name;
    EXPECT_EQ(text[1], static_cast<char>(TextCodeObject)) << name;
  }
}

// The hidden hyperlink targets of a paragraph, in order.
std::vector<std::string> LinkTargets(PTParagraph p) {
  std::vector<std::string> out;
  const std::string text = Doc::Text(p);
  const auto attrs = Doc::Attrs(p);
  std::string current;
  // Collects each run of hidden characters; a visible character closes the run, and a run reaching
  // the paragraph end is flushed after the loop.
  for (size_t i = 0; i < text.size(); ++i) {
    if (attrs[i].Flags & Bit(afsHidden)) {
      current.push_back(text[i]);
    } else if (!current.empty()) {
      out.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

TEST(RtfFields, HyperlinkTargets) {
  const struct {
    const char* what;
    std::string instruction;
    std::string target;
  } cases[] = {
      {"address", R"(HYPERLINK "http://a.b/")", "http://a.b/"},
      {"place in this document", R"(HYPERLINK \\l "_Toc1")", "#_Toc1"},
      {"address and place", R"(HYPERLINK "http://a.b/x.htm" \\l "part")", "http://a.b/x.htm#part"},
      {"tooltip is not the address", R"(HYPERLINK \\o "tip" "http://c.d/")", "http://c.d/"},
      {"tooltip after the address", R"(HYPERLINK "http://c.d/" \\o "tip")", "http://c.d/"},
      {"reference with h links to its bookmark", R"(REF _Ref12 \\h)", "#_Ref12"},
  };
  for (const auto& c : cases) {
    const Doc d = LoadDoc("{\\rtf1 x{\\field{\\*\\fldinst " + c.instruction + "}{\\fldrslt link}}y}");
    EXPECT_EQ(LinkTargets(d.e->FirstPar), std::vector<std::string>{c.target}) << c.what;
    EXPECT_TRUE(Doc::Attrs(d.e->FirstPar)[1].Flags & Bit(afsHyperLink)) << c.what;
  }
}

TEST(RtfFields, TableOfContentsKeepsItsEntriesLinksAndPages) {
  // Word's table of contents: one paragraph per entry, each a link to its heading's bookmark
  // with a page reference inside.
  const std::string entry =
      R"({\field{\*\fldinst HYPERLINK \\l "_Toc%"}{\fldrslt Heading %\tab{\field{\*\fldinst PAGEREF _Toc% \\h}{\fldrslt 1}}}}\par )";
  std::string toc;
  for (char n : {'1', '2'}) {
    std::string e = entry;
    // find restarts from the front after each replacement, so every '%' is replaced.
    for (size_t at; (at = e.find('%')) != std::string::npos;) e[at] = n;
    toc += e;
  }
  const Doc d = LoadDoc(R"({\rtf1 {\field{\*\fldinst TOC \\o "1-3" \\h}{\fldrslt )" + toc + R"(}}After\par})");
  const std::vector<PTParagraph> pars = d.Pars();
  ASSERT_GE(pars.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    const std::string text = Doc::Text(pars[static_cast<size_t>(i)]);
    const std::string number(1, static_cast<char>('1' + i));
    // The first 10 characters are "Heading", a blank, the digit and the tab.
    EXPECT_EQ(text.substr(0, 10), "Heading " + number + "\t") << i;
    EXPECT_EQ(LinkTargets(pars[static_cast<size_t>(i)]), std::vector<std::string>{"#_Toc" + number}) << i;
    EXPECT_NE(text.find(static_cast<char>(TextCodeObject)), std::string::npos) << i;  // the page reference
  }
  EXPECT_EQ(Doc::Text(pars[2]), "After");
}

TEST(RtfFields, IncludedPictureIsALinkedPicture) {
  // The name is escaped twice: the C++ literal gives C:\\\\pics in the RTF, RTF unescaping leaves
  // C:\\pics in the instruction, and the quoted argument leaves C:\pics.
  const Doc d = LoadDoc("{\\rtf1 a{\\field{\\*\\fldinst INCLUDEPICTURE \"C:\\\\\\\\pics\\\\\\\\logo.bmp\" \\\\* MERGEFORMAT}"
                        "{\\fldrslt }}b}");
  const std::string text = Doc::Text(d.e->FirstPar);
  ASSERT_EQ(text.size(), 3u);
  const auto attrs = Doc::Attrs(d.e->FirstPar);
  TTextObj* obj = d.e->Objects->FindObjectById(static_cast<int32_t>(attrs[1].Id));
  ASSERT_TRUE(obj && obj->Obj);
  EXPECT_EQ(obj->Obj->StreamName, "C:\\pics\\logo.bmp");
  // A linked picture is ordinary content, not automatic field text.
  EXPECT_FALSE(attrs[1].Flags & Bit(afsAutomatic));
  // IMPORT does the same; a name with no object class inserts nothing.
  EXPECT_EQ(Doc::Text(LoadDoc("{\\rtf1 a{\\field{\\*\\fldinst IMPORT x.bmp}{\\fldrslt }}b}").e->FirstPar).size(), 3u);
  // x.bmp gives the same three characters as INCLUDEPICTURE; x.gif inserts nothing, leaving "ab".
  EXPECT_EQ(Doc::Text(LoadDoc("{\\rtf1 a{\\field{\\*\\fldinst IMPORT x.gif}{\\fldrslt }}b}").e->FirstPar), "ab");
  // The picture stored in the result stands for the file: one picture, the stored one, also when
  // the writer marked the field edited.
  const std::string stored = "{\\pict\\wbmpfile\\picwgoal100\\pichgoal100 424d}";
  for (const char* edited : {"", "\\fldedit"}) {
    const Doc r = LoadDoc(std::string("{\\rtf1 a{\\field") + edited + "{\\*\\fldinst INCLUDEPICTURE \"x.jpg\"}{\\fldrslt " +
                          stored + "}}b}");
    const std::string rt = Doc::Text(r.e->FirstPar);
    ASSERT_EQ(rt.size(), 3u) << edited;
    TTextObj* shown = r.e->Objects->FindObjectById(static_cast<int32_t>(Doc::Attrs(r.e->FirstPar)[1].Id));
    ASSERT_TRUE(shown && shown->Obj) << edited;
    // The one object is the stored picture, not a link: its StreamName is empty both with and
    // without \fldedit.
    EXPECT_EQ(shown->Obj->StreamName, "") << edited;
  }
}

TEST(RtfFields, PictureInAFieldResultAtAnInsertPointIsAutomaticText) {
  const std::string bmp = "{\\pict\\wbmpfile\\picwgoal100\\pichgoal100 424d}";
  // \inspnt3 opens an insert point before the field; the picture in the result is marked automatic
  // and an object, but the insert-point flag stays off it.
  const Doc d = LoadDoc("{\\rtf1 \\inspnt3 {\\field{\\*\\fldinst MERGEFIELD Pic}{\\fldrslt " + bmp + "}}}");
  const std::string text = Doc::Text(d.e->FirstPar);
  const auto attrs = Doc::Attrs(d.e->FirstPar);
  const size_t at = text.find(static_cast<char>(TextCodeObject));
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(attrs[at].Flags & Bit(afsAutomatic));
  EXPECT_FALSE(attrs[at].Flags & Bit(afsIsInsertpoint));
  EXPECT_TRUE(attrs[at].Flags & Bit(afsIsObject));
}

TEST(RtfFields, PageReferenceIsAnObjectCode) {
  const Doc d = LoadDoc("{\\rtf1 a{\\field{\\*\\fldinst PAGEREF _Toc1 \\\\h}{\\fldrslt 3}}b}");
  const auto attrs = Doc::Attrs(d.e->FirstPar);
  ASSERT_EQ(attrs.size(), 3u);
  EXPECT_EQ(Doc::Text(d.e->FirstPar)[1], static_cast<char>(TextCodeObject));
  TTextObj* obj = d.e->Objects->FindObjectById(static_cast<int32_t>(attrs[1].Id));
  ASSERT_NE(obj, nullptr);
  // The object keeps the bookmark name from the instruction, and the cached page "3" becomes one
  // object code.
  EXPECT_EQ(obj->Kind, 3);
  EXPECT_EQ(obj->Type, TextObjTypePageRef);
  EXPECT_EQ(obj->Name, "_Toc1");
}

TEST(RtfFields, OtherFieldsBecomeFieldObjects) {
  const Doc d = LoadDoc("{\\rtf1 p{\\field{\\*\\fldinst PAGE \\\\* MERGEFORMAT}{\\fldrslt 7}}q}");
  const std::string text = Doc::Text(d.e->FirstPar);
  // The cached page number is dropped; the field object computes its own.
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[1], static_cast<char>(TextCodeObject));
  const auto attrs = Doc::Attrs(d.e->FirstPar);
  TTextObj* obj = d.e->Objects->FindObjectById(static_cast<int32_t>(attrs[1].Id));
  ASSERT_NE(obj, nullptr);
  auto* field = dynamic_cast<TWPObjectField*>(obj->Obj.get());
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->FieldName, "PAGE");
}

TEST(RtfFields, LinkedPictureNames) {
  const struct {
    std::string rest;
    std::string name;
  } cases[] = {
      {" \"C:\\\\pics\\\\a b.png\" ", "C:\\pics\\a b.png"},
      {" \\d \"x.jpg\"", "x.jpg"},
      {"  plain.bmp more", "plain.bmp"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LinkedPictureName(c.rest), c.name) << c.rest;
}

TEST(RtfBookmarks, TwoOfTheSameNameShareOneReference) {
  // Start, end and a second start of "bm" give start code, x, end code, y, start code, z. All
  // three codes share one id.
  const Doc d = LoadDoc("{\\rtf1 {\\*\\bkmkstart bm}x{\\*\\bkmkend bm}y{\\*\\bkmkstart bm}z}");
  const auto attrs = Doc::Attrs(d.e->FirstPar);
  const std::string text = Doc::Text(d.e->FirstPar);
  ASSERT_EQ(text.size(), 6u);
  EXPECT_EQ(text[0], static_cast<char>(TextCodeObjectStart));
  EXPECT_EQ(text[2], static_cast<char>(TextCodeObjectEnd));
  EXPECT_EQ(attrs[0].Id, attrs[2].Id);
  EXPECT_EQ(attrs[0].Id, attrs[4].Id);
}

TEST(RtfFootnotes, MarkTextAndNumber) {
  // The "*" before the footnote group becomes the mark at index 4. In the note, the leading mark
  // and blank, the tab and the par leave "Notetextmore", and \wpfnnr7 sets its number.
  const Doc d = LoadDoc("{\\rtf1 word*{\\footnote\\pard\\s3 * Note\\tab text\\par more\\wpfnnr7}after}");
  EXPECT_EQ(Doc::Text(d.e->FirstPar), "word*after");
  const auto attrs = Doc::Attrs(d.e->FirstPar);
  ASSERT_TRUE(attrs[4].Flags & Bit(afsIsFootnote));
  TWPFootnote* note = d.e->Footnotes->GetData(static_cast<int32_t>(attrs[4].Id));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->Flag, '*');
  EXPECT_EQ(note->Text, "Notetextmore");
  EXPECT_EQ(note->Number, 7);
  // Without text before it the mark is "?".
  const Doc empty = LoadDoc("{\\rtf1 {\\footnote x}}");
  // A footnote with no text before it is still recorded.
  ASSERT_EQ(empty.e->Footnotes->Count(), 1);
}

TEST(RtfFootnotes, ReferenceMarkIsTheFootnoteNumber) {
  // Word and pandoc write the mark as "\chftn", in the text and again in the note.
  const Doc d = LoadDoc("{\\rtf1 here{\\super\\chftn}{\\footnote{\\super\\chftn} One.} and there{\\super\\chftn}"
                        "{\\*\\footnote\\chftn\\~Two.} end}");
  EXPECT_EQ(Doc::Text(d.e->FirstPar), "here1 and there2 end");
  const auto attrs = Doc::Attrs(d.e->FirstPar);
  ASSERT_TRUE(attrs[4].Flags & Bit(afsIsFootnote));
  TWPFootnote* one = d.e->Footnotes->GetData(static_cast<int32_t>(attrs[4].Id));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->Flag, '1');
  EXPECT_EQ(one->Text, "One.");
  EXPECT_FALSE(attrs[3].Flags & Bit(afsIsFootnote));  // the "e" of "here" stays text
  ASSERT_TRUE(attrs[15].Flags & Bit(afsIsFootnote));
  EXPECT_EQ(d.e->Footnotes->GetData(static_cast<int32_t>(attrs[15].Id))->Text, "Two.");
}

TEST(RtfInfo, ItemsBecomeNamedData) {
  // Info items are stored under Title and Author. The \*\company item keeps its keyword as its
  // name, and the user property is stored under its \propname.
  const Doc d = LoadDoc("{\\rtf1{\\info{\\title  The Title}{\\author Me}{\\*\\company Acme}}"
                        "{\\*\\userprops{\\propname Count}\\proptype3{\\staticval 42}}Body}");
  const TWPRTFExtraDataCollection& data = *d.e->ExtraData;
  const struct {
    const char* name;
    const char* value;
  } expected[] = {{"Title", "The Title"}, {"Author", "Me"}, {"company", "Acme"}, {"Count", "42"}};
  for (const auto& x : expected) {
    TWPRTFExtraDataItem* item = data.FindItem(x.name, TWPRTFExtraDataCollection::kTextMode);
    ASSERT_NE(item, nullptr) << x.name;
    EXPECT_EQ(item->Text, x.value) << x.name;
  }
  // The \proptype3 property is stored as a number, not as plain text.
  EXPECT_EQ(data.FindItem("Count", TWPRTFExtraDataCollection::kTextMode)->SubType, wpxNumber);
  EXPECT_EQ(Doc::Text(d.e->FirstPar), "Body");
}

TEST(RtfInsertPoints, TagsAndAutomaticText) {
  // \inspnt5 inserts a '%' marker tied to an insert point named TAG5; \inspnt0 inserts nothing, so
  // c is plain text.
  const Doc d = LoadDoc("{\\rtf1 a\\inspnt5 b\\inspnt0 c}");
  const auto attrs = Doc::Attrs(d.e->FirstPar);
  ASSERT_EQ(Doc::Text(d.e->FirstPar), "a%bc");
  const int32_t id = d.e->InsertPoints->FindName("TAG5");
  ASSERT_NE(id, 0);
  EXPECT_TRUE(attrs[1].Flags & Bit(afsIsInsertpoint));
  EXPECT_EQ(attrs[1].Id, static_cast<uint32_t>(id));
  EXPECT_FALSE(attrs[3].Flags & Bit(afsIsInsertpoint));
}

// Every file that writes table rows gives table cells, each of some width, whose text is text
// the reference conversion shows too.
TEST(RtfRows, CorpusTablesComeThrough) {
  const auto files = test::RtfCorpusFiles();
  // Without corpus files the test is skipped, not failed.
  if (files.empty()) GTEST_SKIP() << "no RTF corpus beside the checkout";
  int withTables = 0;
  for (const auto& file : files) {
    StartReaderUnits();
    TWPRTFTextIo e;
    e.FullColors = 1;
    e.LoadFromFile(file.string());
    int cells = 0;
    std::string cellText;
    for (PTParagraph p = e.FirstPar; p; p = p->Next)
      if ((p->Flags & pfTableCell) && p->CellInfo) {
        ++cells;
        EXPECT_GE(p->CellInfo->CellWidth, 1) << file;
        // Cell lines are joined with blanks so the words of adjacent cells stay apart.
        for (PTLine l = p->FirstLine; l; l = l->Next) (cellText += LineText(l)) += ' ';
      }
    if (cells > 0) ++withTables;
    const std::string source = test::ReadFile(file.string());
    // Only a file whose source has both \cell and \row must yield cells; others only count toward
    // withTables.
    if (source.find("\\cell") == std::string::npos || source.find("\\row") == std::string::npos) continue;
    EXPECT_GT(cells, 0) << file;
    // The cells' longer plain words, most of which the reference shows.
    const std::filesystem::path reference =
        file.parent_path().parent_path() / "reference-text" / "rtf" / file.filename().replace_extension(".txt");
    if (!std::filesystem::exists(reference)) continue;
    const std::string shown = test::ReadFile(reference.string());
    int words = 0, found = 0;
    std::istringstream in(cellText);
    for (std::string w; in >> w;) {
      // Only words of six or more letters count. c > 0 rejects bytes above 127, which a signed
      // char makes negative.
      if (w.size() < 6 || !std::all_of(w.begin(), w.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) && c > 0; }))
        continue;
      ++words;
      found += shown.find(w) != std::string::npos;
    }
    // Checked only with five or more words: 10 words need 7 found, since 10 * 7 / 10 = 7.
    if (words >= 5) {
      EXPECT_GE(found, words * 7 / 10) << file << ": " << found << " of " << words;
    }
  }
  // At least 20 files must give table cells.
  EXPECT_GE(withTables, 20);
}

}  // namespace
}  // namespace kelvra
