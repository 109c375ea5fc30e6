// Header and footer texts read from RTF: into their own chains, with their page ranges, and the
// items' "Data" property.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/header_footers.h"
#include "model/rtf_text.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "readers/reader_classes.h"
#include "model/text_header.h"
#include "readers/rtf_text_io.h"

namespace kelvra {
namespace {

// Joins the texts of a paragraph chain with "|" between paragraphs, appending each line's Len
// bytes of Text as they are; a null first paragraph gives "", which is how the tests see an empty
// body.
std::string ChainText(PTParagraph first) {
  std::string out;
  for (PTParagraph p = first; p; p = p->Next) {
    if (p != first) out += "|";
    for (PTLine l = p->FirstLine; l; l = l->Next) out.append(reinterpret_cast<const char*>(l->Text), l->Len);
  }
  return out;
}

// A header item of a TWPRTFTextIo parses the RTF given to its RtfText into the item's own
// paragraph chain, so "\par" splits it into "Page head" and "second" and the body stays empty.
TEST(HeaderFooterData, ReadsRtfIntoTheItemsChain) {
  // Without this call, as in the bare-store test below that also uses a plain TWPRTFText, nothing
  // is read.
  StartReaderUnits();
  TWPRTFTextIo e;
  TWPSpecialTextProperty* item = e.FindOrAddHeaderFooter(wpraOnAllPages, wpIsHeader);
  item->RtfText().SetAsString("{\\rtf1 Page head\\par second}");
  EXPECT_EQ(ChainText(item->Paragraphs), "Page head|second");
  EXPECT_FALSE(item->IsEmpty());
  // The body is not touched.
  EXPECT_EQ(ChainText(e.FirstPar), "");
  // Writing needs a writer class, which this system does not register.
  EXPECT_THROW(item->RtfText().GetAsString(), EClassNotFound);
  // Clearing the item's RTF text drops its paragraphs, so the same item reports empty again.
  item->SetRtfText(nullptr);
  EXPECT_TRUE(item->IsEmpty());
}

// On a plain TWPRTFText, setting the text leaves Paragraphs null and reading it back gives ""
// rather than throwing as the Io engine does.
TEST(HeaderFooterData, ABareStoreReadsNothing) {
  TWPRTFText e;
  TWPSpecialTextProperty* item = e.FindOrAddHeaderFooter(wpraOnAllPages, wpIsHeader);
  item->RtfText().SetAsString("{\\rtf1 text}");
  EXPECT_EQ(item->Paragraphs, nullptr);
  EXPECT_EQ(item->RtfText().GetAsString(), "");
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

struct HFDoc {
  std::unique_ptr<TWPRTFTextIo> e = std::make_unique<TWPRTFTextIo>();
  std::string Body() const { return ChainText(e->FirstPar); }
  std::string Item(TWPPagePropertyRange r, TWPPagePropertyKind k) const {
    TWPSpecialTextProperty* item = e->FindHeaderFooter(r, k);
    return item ? ChainText(item->Paragraphs) : "<none>";
  }
};

// Setting TextLoadFormat to "RTF" before LoadFromStream makes the stream be read as RTF.
HFDoc LoadHF(const std::string& rtf) {
  StartReaderUnits();
  HFDoc d;
  d.e->TextLoadFormat = "RTF";
  TMemoryStream stream(rtf);
  d.e->LoadFromStream(stream);
  return d;
}

// Each case names the range and kind its text must land in, e.g. "headerf" goes to all pages
// without "titlepg" but to the first page with it, "facingp" sends "headerl" to even and "headerr"
// to odd pages, and "wpspecialhf" sends "footerr" to the last page.
TEST(RtfHeaders, TextGoesIntoItsOwnChainByRange) {
  struct Case {
    const char* what;
    std::string rtf;
    TWPPagePropertyRange range;
    TWPPagePropertyKind kind;
    std::string text;
  };
  const Case cases[] = {
      {"plain header", "{\\rtf1{\\header Head\\par}Body}", wpraOnAllPages, wpIsHeader, "Head"},
      {"footer of two paragraphs", "{\\rtf1{\\footer A\\par B}Body}", wpraOnAllPages, wpIsFooter, "A|B"},
      {"headerf without titlepg is all pages", "{\\rtf1{\\headerf First}Body}", wpraOnAllPages, wpIsHeader, "First"},
      {"headerf with titlepg", "{\\rtf1\\titlepg{\\headerf First}{\\header All}Body}", wpraOnFirstPage, wpIsHeader,
       "First"},
      {"titlepg: the plain header too", "{\\rtf1\\titlepg{\\headerf First}{\\header All}Body}", wpraOnAllPages,
       wpIsHeader, "All"},
      {"facing pages: left is even", "{\\rtf1\\facingp{\\headerl L}{\\headerr R}Body}", wpraOnEvenPages, wpIsHeader,
       "L"},
      {"facing pages: right is odd", "{\\rtf1\\facingp{\\headerl L}{\\headerr R}Body}", wpraOnOddPages, wpIsHeader,
       "R"},
      {"special ranges: right is last", "{\\rtf1\\wpspecialhf{\\footerr Last}Body}", wpraOnLastPage, wpIsFooter,
       "Last"},
      {"special ranges: left is middle", "{\\rtf1\\wpspecialhf{\\footerl Mid}Body}", wpraNotOnFirstAndLastPages,
       wpIsFooter, "Mid"},
      {"second section's header ignored", "{\\rtf1{\\header One}A\\sect{\\header Two}B}", wpraOnAllPages, wpIsHeader,
       "One"},
      {"unclosed header is finished", "{\\rtf1 Body{\\header Open", wpraOnAllPages, wpIsHeader, "Open"},
      // A brace lost before "footer" turns it into a skipped keyword of the header's own group.
      {"header with a stray footer keyword", "{\\rtf1{\\header Head\\par \\footer Foot\\par}Body}",
       wpraOnAllPages, wpIsHeader, "Head"},
  };
  for (const Case& c : cases) {
    const HFDoc d = LoadHF(c.rtf);
    EXPECT_EQ(d.Item(c.range, c.kind), c.text) << c.what;
    // The same text must not also appear in the body, so a header copied into the body fails.
    EXPECT_EQ(d.Body().find(c.text), std::string::npos) << c.what;
  }
}

// "Be" and "fore" join into "Before": the header group in between neither ends the body's
// paragraph nor leaves its "\b" or text behind, and exactly one item is made.
TEST(RtfHeaders, BodyContinuesAfterTheHeaderGroup) {
  const HFDoc d = LoadHF("{\\rtf1 Be{\\header\\b Head\\par}fore\\par after}");
  EXPECT_EQ(d.Body(), "Before|after");
  EXPECT_EQ(d.e->GetHeaderFooterCount(), 1);
}

TEST(RtfHeaders, KeywordBeforeTheFirstBraceIsIgnored) {
  // No group would end such a header: its text is body text, and nothing is left behind (the
  // sanitizer build checks that no paragraph leaks).
  for (const char* rtf : {"\\header x{\\rtf1 body\\par}", "\\footerf x{\\rtf1 body}"}) {
    const HFDoc d = LoadHF(rtf);
    EXPECT_EQ(d.e->GetHeaderFooterCount(), 0) << rtf;
    // "xbody" shows the text after the stray keyword was kept as body text and joined the first
    // body paragraph.
    EXPECT_EQ(d.Body().substr(0, 5), "xbody") << rtf;
  }
}

TEST(RtfHeaders, LoadOptionToIgnoreThem) {
  StartReaderUnits();
  TWPRTFTextIo e;
  // The loIgnoreHeaderFooter bit must be set before loading; the header's "Head" is then dropped
  // entirely rather than moved into the body.
  e.Header->LoadOptions |= Bit(loIgnoreHeaderFooter);
  e.TextLoadFormat = "RTF";
  TMemoryStream stream("{\\rtf1{\\header Head}Body}");
  e.LoadFromStream(stream);
  EXPECT_EQ(e.GetHeaderFooterCount(), 0);
  EXPECT_EQ(ChainText(e.FirstPar), "Body");
}

// A document says on which pages its headers and footers print, when the caller lets it.
TEST(RtfHeaders, PrintSettingFromTheDocument) {
  StartReaderUnits();
  struct Case {
    const char* keyword;
    bool allowed;
    uint8_t mode;
  };
  // With the option on, 0, 2 and 3 are taken and a bare keyword gives 0; with it off, or with 4 or
  // -1, the mode is 1.
  const Case cases[] = {{"\\wpprheadfoot2", true, 2}, {"\\wpprheadfoot0", true, 0}, {"\\wpprheadfoot3", true, 3},
                        {"\\wpprheadfoot2", false, 1}, {"\\wpprheadfoot4", true, 1}, {"\\wpprheadfoot-1", true, 1},
                        {"\\wpprheadfoot", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + (c.allowed ? " allowed" : ""));
    // A fresh engine per case keeps one case's LoadOptions and mode from reaching the next.
    TWPRTFTextIo e;
    if (c.allowed) e.Header->LoadOptions |= Bit(loPrintHeaderFooterParameter);
    e.TextLoadFormat = "RTF";
    TMemoryStream stream(std::string("{\\rtf1") + c.keyword + "{\\header Head}Body}");
    e.LoadFromStream(stream);
    EXPECT_EQ(e.PrintHeaderMode, c.mode);
    EXPECT_EQ(ChainText(e.FirstPar), "Body");
  }
}

}  // namespace
}  // namespace kelvra
