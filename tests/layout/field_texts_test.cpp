// Field objects painted per page: the page printer's page-number override reaches the field
// texts, so a page shows its own number and the document's page count.
#include "layout/field_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/printer_engine.h"
#include "model/field_objects.h"
#include "model/hand_paged.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/recording_device.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

std::vector<std::string>* gTexts = nullptr;

uint8_t Record(TWPRTFText*, TPaintItem& item, TRect&, const char* text, int32_t count, const int32_t*) {
  if (item.Kind == pikTextRun && text && count > 0) gTexts->push_back(std::string(text, static_cast<size_t>(count)));
  return 0;
}

class FieldPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReferencePrinter().DC.reset();
    InstallFieldTextHook();
    engine.PaintFlags = pfOff;
    engine.SetCanvas(&canvas);
    engine.CheckFormatState(0);
    engine.DrawCallback = &Record;
    BindObjectPaintHooks(engine);
    gTexts = &texts;
    printer.Engine = &engine;
    test::HandPaged d(engine);
    for (uint16_t page = 0; page < 3; ++page) {
      PTParagraph par = d.Par({{"Page \x01 of \x01", page}}, page ? uint32_t{pfPageBreakBefore} : 0u);
      PTLine line = par->FirstLine;
      for (int32_t i : {5, 10}) {
        auto field = std::make_shared<TWPObjectField>();
        field->FieldName = i == 5 ? "PAGE" : "NUMPAGES";
        TTextObj* entry = engine.Objects->AddObject(field);
        line->Attrs[i].Flags |= Bit(afsIsObject);
        line->Attrs[i].Id = static_cast<uint32_t>(engine.Objects->CurrentId());
        (void)entry;
      }
      for (int32_t i = 0; i < line->Len; ++i) {
        line->Attrs[i].Width = 8;
        line->Attrs[i].Height = 20;
        line->Attrs[i].Ascent = 16;
        line->Attrs[i].Size = 10;
      }
    }
    engine.PageCount = 3;
  }
  void TearDown() override { gTexts = nullptr; }

  std::string PageText(int32_t page) {
    texts.clear();
    EXPECT_TRUE(printer.PaintPageToCanvas(nullptr, TRect{0, 0, 816, 1056}, page, pmExport, 100));
    std::string joined;
    for (const std::string& t : texts) joined += t;
    return joined;
  }

  TRecordingDevice host{HostDeviceSpec()};
  TCanvas canvas{&host};
  TWPRTFTextPaint engine;
  TWPPrinterEngine printer;
  std::vector<std::string> texts;
};

TEST_F(FieldPaintTest, EachPageShowsItsNumberAndTheCount) {
  EXPECT_EQ(PageText(0), "Page 1 of 3");
  EXPECT_EQ(PageText(1), "Page 2 of 3");
  EXPECT_EQ(PageText(2), "Page 3 of 3");
}

TEST_F(FieldPaintTest, MeasuringUsesTheWidestPageNumber) {
  engine.PageCount = 12;
  PTLine line = engine.FirstPar->FirstLine;
  TTextObj* page = engine.Objects->FindObjectById(static_cast<int32_t>(line->Attrs[5].Id));
  TAttr attr = line->Attrs[5];
  int32_t width = 0, height = 20, ascent = 16;
  MeasureEmbeddedObject(engine, *page, attr, engine.FirstPar, line, 5, width, height, ascent);
  EXPECT_EQ(width, engine.MeasureText(&attr, "99"));
  EXPECT_TRUE(engine.FirstPar->Flags & pfHasMeasuredField);
}

// Formatting reserves the widest page number; the painted line measures its fields again with
// the texts it shows, so the line is as wide as what it prints. A field without bounds of its
// own is a line of its font, whatever size its object stream stored.
TEST_F(FieldPaintTest, PaintedLinesMeasureTheirFieldsAgain) {
  engine.PageCount = 12;
  PTParagraph par = engine.FirstPar;
  PTLine line = par->FirstLine;
  for (int32_t i : {5, 10}) {
    TTextObj* obj = engine.Objects->FindObjectById(static_cast<int32_t>(line->Attrs[i].Id));
    obj->Obj->SetHeightTW(720);
    int32_t width = 0, height = MulDiv(720, 96, 1440), ascent = height;
    MeasureEmbeddedObject(engine, *obj, line->Attrs[i], par, line, i, width, height, ascent);
    line->Attrs[i].Width = static_cast<uint16_t>(width);
    engine.SelectFontMetrics(&line->Attrs[i]);
    EXPECT_EQ(height, engine.CurrentWidthTable->LineHeight);
    EXPECT_EQ(ascent, engine.CurrentWidthTable->Ascent);
  }
  TAttr attr = line->Attrs[5];
  EXPECT_EQ(line->Attrs[5].Width, engine.MeasureText(&attr, "99"));
  EXPECT_EQ(PageText(0), "Page 1 of 12");
  EXPECT_EQ(line->Attrs[5].Width, engine.MeasureText(&attr, "1"));
  EXPECT_EQ(line->Attrs[10].Width, engine.MeasureText(&attr, "12"));
  EXPECT_TRUE(par->Flags & pfHasMeasuredField);
}

// A paragraph-number field shows the number of the paragraph it is painted in.
TEST_F(FieldPaintTest, ParagraphNumberFieldsCountTheParagraphs) {
  int32_t n = 0;
  for (PTParagraph p = engine.FirstPar; p; p = p->Next) {
    p->Index = n++;
    PTLine line = p->FirstLine;
    auto* field = dynamic_cast<TWPObjectField*>(
        engine.Objects->FindObjectById(static_cast<int32_t>(line->Attrs[10].Id))->Obj.get());
    field->FieldName = "PARNUM";
  }
  EXPECT_EQ(PageText(0), "Page 1 of 1");
  EXPECT_EQ(PageText(1), "Page 2 of 2");
  EXPECT_EQ(PageText(2), "Page 3 of 3");
}

// Header and footer texts are formatted for each printed page under the page printer's numbering:
// their page fields measure as the page's own number then, and as the widest number otherwise.
TEST_F(FieldPaintTest, HeaderFooterFieldsMeasureThePagePrinted) {
  engine.PageCount = 12;
  engine.HeaderFooterFormatting = 1;
  PTLine line = engine.FirstPar->FirstLine;
  struct Case {
    int32_t index;  // 5 PAGE, 10 NUMPAGES
    bool override;
    const char* text;
  };
  for (const Case& c : {Case{5, false, "99"}, Case{5, true, "7"}, Case{10, false, "12"}, Case{10, true, "11"}}) {
    SCOPED_TRACE(std::string(c.text) + (c.override ? " printed" : " formatted"));
    engine.PageNumberOverride = {static_cast<uint8_t>(c.override), 7, 11};
    TTextObj* obj = engine.Objects->FindObjectById(static_cast<int32_t>(line->Attrs[c.index].Id));
    TAttr attr = line->Attrs[c.index];
    int32_t width = 0, height = 20, ascent = 16;
    MeasureEmbeddedObject(engine, *obj, attr, engine.FirstPar, line, c.index, width, height, ascent);
    EXPECT_EQ(width, engine.MeasureText(&attr, c.text));
  }
}

// A page-wide object (the rule) spans the text area on pages, whatever the size of the host's
// window, which shows no page; only text wrapped to the window takes the window's width.
TEST(PageWideObject, SpansTheTextAreaOnPagesAndTheWindowWhenWrapped) {
  ReferencePrinter().DC.reset();
  TRecordingDevice host{HostDeviceSpec()};
  TCanvas canvas{&host};
  TWPRTFTextPaint engine;
  engine.PaintFlags = pfOff;
  engine.SetCanvas(&canvas);
  engine.CheckFormatState(0);
  TTextObj entry;
  entry.Obj = std::make_shared<TWPOHorzLine>();
  TAttr attr{};
  attr.Size = 10;
  const TTextHeader& h = *engine.Header;
  const int32_t textArea = MulDiv(h.PageWidth() - h.LeftMargin() - h.RightMargin() - 10, h.ResX, 1440);
  auto measured = [&] {
    int32_t width = 0, height = 0, ascent = 0;
    MeasureEmbeddedObject(engine, entry, attr, nullptr, nullptr, 0, width, height, ascent);
    return width;
  };
  for (int32_t window : {100, 2000}) {
    SCOPED_TRACE(window);
    engine.SetWindowWidthPixels(window);
    EXPECT_EQ(measured(), textArea);
  }
  engine.WordWrap = 1;
  EXPECT_EQ(measured(), engine.WindowWidth);
  EXPECT_EQ(engine.WindowWidth, 2000);
}

}  // namespace
}  // namespace kelvra
