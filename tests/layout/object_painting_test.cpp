// Objects placed at their paragraph reach the draw callback after the lines of their page, as
// object items of their own; without a callback they are drawn on the canvas. Drawing one object,
// the background painter and the object window hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "layout/printer_engine.h"
#include "layout/rich_text_host.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "model/wp_object.h"
#include "platform/exceptions.h"
#include "platform/file_cache.h"
#include "platform/handle_table.h"
#include "platform/pictures/bitmap.h"
#include "platform/recording_device.h"
#include "platform/win_math.h"
#include "readers/form_objects.h"
#include "readers/reader_classes.h"
#include "test_support.h"

namespace kelvra {
namespace {

using test::FixturePath;
using test::TempDir;
using test::WriteFile;

// One item as the callback saw it.
struct Seen {
  uint8_t Kind = 0;
  uint8_t Positioned = 0;
  TRect Rect;
  bool NoParagraph = false;  // Paragraph, Line and Attr all nil
  int32_t Options = -1, Y = -1, TextY = -1, FontHeight = -1;
  uint32_t TextColor = 0;
  std::string FontName;
  uint32_t ItemFlags = 0;
  int32_t Tag = 0;
  int32_t BitmapHandle = 0;
  bool BitmapLive = false;  // the bitmap the handle names exists during the call
  void* TextObject = nullptr;
  int32_t ObjectWidth = 0, ObjectHeight = 0;
  int32_t PrintMarkIn = 0;
};

std::vector<Seen>* gSeen = nullptr;

uint8_t Record(TWPRTFText*, TPaintItem& item, TRect& rect, const char*, int32_t, const int32_t*) {
  Seen s;
  s.Kind = item.Kind;
  s.Rect = rect;
  if (item.Kind == pikObject) {
    s.Positioned = item.TabOrPositioned;
    s.NoParagraph = !item.Paragraph && !item.Line && !item.Attr;
    s.Options = item.Options;
    s.Y = item.Y;
    s.TextY = item.TextY;
    s.FontHeight = item.FontHeight;
    s.TextColor = item.TextColor;
    s.FontName = item.FontName;
    s.ItemFlags = item.ItemFlags;
    s.Tag = item.Tag;
    s.BitmapHandle = item.BitmapHandle;
    s.BitmapLive = THandleTable::Find<TBitmap>(item.BitmapHandle, THandleKind::Bitmap) != nullptr;
    s.TextObject = item.TextObject;
    s.ObjectWidth = item.ObjectWidth;
    s.ObjectHeight = item.ObjectHeight;
    s.PrintMarkIn = item.PrintMark;
    item.PrintMark = 41;  // what a receiver keeps for the object
  }
  gSeen->push_back(s);
  return 0;
}

// A 24-bit device-independent bitmap of one colour (blue, green, red bytes), as RTF hex digits.
std::string DibHex(int32_t w, int32_t h) {
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  const int32_t stride = ((w * 24 + 31) / 32) * 4;
  std::string bytes = le(40, 4) + le(static_cast<uint32_t>(w), 4) + le(static_cast<uint32_t>(h), 4) + le(1, 2) +
                      le(24, 2) + std::string(24, '\0');
  for (int32_t y = 0; y < h; ++y) {
    std::string row;
    for (int32_t x = 0; x < w; ++x) row += std::string("\x00\x00\xFF", 3);
    row.resize(static_cast<size_t>(stride), '\0');
    bytes += row;
  }
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

class PositionedObjects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartReaderUnits(); }
  void SetUp() override {
    ConfigureConverterHost(rich, nullptr);
    rich.Clear();
    gSeen = &seen;
  }
  void TearDown() override {
    engine().DrawCallback = nullptr;
    gSeen = nullptr;
    ReleaseReferencePrinter();
  }

  TWPRTFTextInput& engine() { return *rich.GetEngine(); }

  void LoadFile(const std::string& path) {
    rich.LoadFromFile(path);
    rich.ReformatDocument();
  }
  void LoadText(const std::string& rtf) {
    WriteFile(dir.file("doc.rtf"), rtf);
    LoadFile(dir.file("doc.rtf"));
  }

  // Paints the page as the PDF export does; true when the page exists.
  bool Export(int32_t page) {
    seen.clear();
    engine().DrawCallback = &Record;
    const bool painted = rich.PrintParameter().PaintPageToCanvas(nullptr, TRect{0, 0, 816, 1056}, page, pmExport, 100);
    engine().DrawCallback = nullptr;
    return painted;
  }

  std::vector<Seen> Placed() const {
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (s.Kind == pikObject && s.Positioned == 1) out.push_back(s);
    return out;
  }

  // The text objects placed at their paragraph.
  std::vector<PTTextObj> PlacedEntries() {
    std::vector<PTTextObj> out;
    engine().Objects->CollectKind(out, 1);
    return out;
  }

  TempDir dir;
  TWPRichText rich;
  std::vector<Seen> seen;
};

TEST_F(PositionedObjects, PictureOfTheSecondPageIsAnItemAfterItsLines) {
  LoadFile(FixturePath("positioned_picture.rtf"));
  ASSERT_EQ(engine().GetPageCount(), 2);
  const std::vector<PTTextObj> entries = PlacedEntries();
  ASSERT_EQ(entries.size(), 1u);
  TTextObj& entry = *entries[0];
  ASSERT_TRUE(entry.Obj);
  EXPECT_EQ(entry.RelX, 2880);
  EXPECT_EQ(entry.RelY, 1440);

  ASSERT_TRUE(Export(0));
  EXPECT_TRUE(Placed().empty());

  ASSERT_TRUE(Export(1));
  const std::vector<Seen> placed = Placed();
  ASSERT_EQ(placed.size(), 1u);
  // After every line of the page: nothing but the footer could follow, and there is none.
  EXPECT_EQ(seen.back().Kind, pikObject);
  EXPECT_EQ(seen.back().Positioned, 1);
  const Seen& item = placed[0];
  // Its paragraph is the first of the page, so it sits RelX right of the left margin and RelY
  // below the top margin (1 inch each: 96 units).
  EXPECT_EQ(item.Rect.Left, 96 + 192);
  EXPECT_EQ(item.Rect.Top, 96 + 96);
  EXPECT_EQ(item.Rect.Width(), 96);
  EXPECT_EQ(item.Rect.Height(), 96);
  EXPECT_TRUE(item.NoParagraph);
  EXPECT_EQ(item.Options, 0);
  EXPECT_EQ(item.Y, 0);
  EXPECT_EQ(item.TextY, 0);
  EXPECT_EQ(item.FontHeight, 0);
  EXPECT_EQ(item.TextColor, 0xFFFFFFu);  // the paper
  EXPECT_EQ(item.FontName, "");
  EXPECT_EQ(item.ItemFlags & (pifObjectData | pifFontName), pifObjectData | pifFontName);
  EXPECT_EQ(item.Tag, PaintItemTagRawData);
  EXPECT_TRUE(item.BitmapLive);
  EXPECT_EQ(item.TextObject, &entry);
  EXPECT_EQ(item.ObjectWidth, MulDiv(entry.Obj->GetNaturalWidth(), 96, 1440));
  EXPECT_EQ(item.ObjectHeight, MulDiv(entry.Obj->GetNaturalHeight(), 96, 1440));
  // After the call: the bitmap made for it is gone, the links are cleared, the mark kept.
  EXPECT_FALSE(THandleTable::Find<TBitmap>(item.BitmapHandle, THandleKind::Bitmap));
  EXPECT_EQ(engine().PaintItem.TextObject, nullptr);
  EXPECT_EQ(engine().PaintItem.Graphic, nullptr);
  EXPECT_EQ(entry.Obj->PrintMark, 41);
  EXPECT_TRUE(entry.Painted);
}

TEST_F(PositionedObjects, FarDownPictureIsPaintedWhateverTheWindowSize) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\margl1440\\margt1440\\fs20 ";
  for (int i = 0; i < 35; ++i) rtf += "Line " + std::to_string(i) + "\\par ";
  rtf += "Anchor {\\pict\\dibitmap0\\picw4\\pich4\\picwgoal720\\pichgoal720\\ppar\\relx0\\rely0 " + DibHex(4, 4) +
         "} here\\par}";
  LoadText(rtf);
  ASSERT_EQ(engine().GetPageCount(), 1);
  for (int32_t window : {10, 2000}) {
    SCOPED_TRACE(window);
    engine().SetWindowHeightPixels(window);
    ASSERT_TRUE(Export(0));
    const std::vector<Seen> placed = Placed();
    ASSERT_EQ(placed.size(), 1u);
    PTParagraph anchor = engine().FirstPar;
    while (anchor && LineText(anchor->FirstLine).substr(0, 6) != "Anchor") anchor = anchor->Next;
    ASSERT_TRUE(anchor);
    // The page's first line is at the top margin; the picture at its paragraph's first line.
    EXPECT_EQ(placed[0].Rect.Top, 96 + anchor->FirstLine->Y - engine().FirstPar->FirstLine->Y);
    EXPECT_GT(placed[0].Rect.Top, 600);
    EXPECT_EQ(placed[0].Rect.Left, 96);
  }
}

TEST_F(PositionedObjects, OnlyObjectsOfThePagesLinesAreItems) {
  LoadFile(FixturePath("positioned_picture.rtf"));
  TTextObj& anchored = *PlacedEntries().at(0);
  // An object placed at no line of the text, never painted: no item on any page.
  TTextObj* unseen = engine().Objects->AddObject(std::make_shared<TWPObject>());
  unseen->Kind = 1;
  unseen->Width = unseen->Height = 720;
  for (int32_t page : {0, 1}) {
    ASSERT_TRUE(Export(page));
    for (const Seen& s : Placed()) EXPECT_EQ(s.TextObject, &anchored);
  }
  EXPECT_FALSE(unseen->Painted);
  // Painted before and reaching into the page (as an object of the page before would): still no
  // item, a printed page shows only what its own lines placed.
  unseen->Painted = 1;
  unseen->PaintRect[1] = engine().FirstPar->FirstLine->Y;  // where the first page starts
  unseen->PaintRect[3] = 10;
  engine().SetWindowHeightPixels(100);
  ASSERT_TRUE(Export(0));
  for (const Seen& s : Placed()) EXPECT_EQ(s.TextObject, &anchored);
}

TEST_F(PositionedObjects, WithoutCallbackThePrintedPageDrawsThePicture) {
  LoadFile(FixturePath("positioned_picture.rtf"));
  TRecordingDevice device{HostDeviceSpec()};
  TCanvas canvas{&device};
  ASSERT_TRUE(rich.PrintParameter().PaintPageToCanvas(&canvas, TRect{0, 0, 816, 1056}, 1, pmWholeSheet, 100));
  // The picture is stretched into its place (the 4 x 4 bitmap into an inch square).
  bool found = false;
  for (const std::string& call : device.Calls("StretchBitmap"))
    if (call.find(" of 4,4 ") != std::string::npos) {
      found = true;
      EXPECT_NE(call.find("StretchBitmap 288,192,384,288 "), std::string::npos) << call;
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(PlacedEntries().at(0)->PaintSeen, 1);
}

// ---- Pictures placed relative to the page ----

// A picture placed on the page, goals and offsets in twips from the sheet's top-left corner: a
// 4 x 4 bitmap (a goal of 0 is none).
std::string PagePicture(int64_t x, int64_t y, int64_t width, int64_t height) {
  return "{\\pict\\ppag\\relx" + std::to_string(x) + "\\rely" + std::to_string(y) + "\\picwrap0\\picwgoal" +
         std::to_string(width) + "\\pichgoal" + std::to_string(height) + "\\dibitmap0\\picw4\\pich4 " +
         DibHex(4, 4) + "}";
}

// A letter sheet of 1-inch margins, whose pages the export paints into 816 x 1056 units: the
// header's and footer's text, then the body's paragraphs, pages apart by "\\page".
std::string LetterDocument(const std::string& header, const std::string& footer, const std::string& body) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl1440\\margr1440"
         "\\margt1440\\margb1440\\headery720\\footery720{\\header\\pard " +
         header + "\\par}{\\footer\\pard " + footer + "\\par}" + body + "}";
}

// The page-placed pictures' items of the page as painted: their rectangles, in the order drawn.
std::vector<TRect> PageItemRects(const std::vector<Seen>& seen) {
  std::vector<TRect> rects;
  for (const Seen& s : seen)
    if (s.Kind == pikObject && s.Positioned == 1) rects.push_back(s.Rect);
  return rects;
}

TEST_F(PositionedObjects, PagePicturesAreItemsAtTheirSheetPlaceBeforeAnythingElseOfThePage) {
  // At 96 units an inch a twip is 1/15 unit.
  LoadText(LetterDocument(PagePicture(360, 7200, 720, 720) + "HEAD", PagePicture(10800, 15000, 720, 360) + "FOOT",
                          "\\pard " + PagePicture(9360, 360, 1440, 720) + "BODYA anchors a picture.\\par" +
                              "\\pard More text.\\par\\page\\pard Second page.\\par\\pard " +
                              PagePicture(1440, 14760, 2880, 720) + "BODYB anchors another.\\par"));
  ASSERT_EQ(engine().GetPageCount(), 2);
  const TRect header{24, 480, 72, 528}, footer{720, 1000, 768, 1024};
  const std::vector<std::vector<TRect>> expected = {{header, {624, 24, 720, 72}, footer},
                                                    {header, {96, 984, 288, 1032}, footer}};
  std::vector<void*> headerObjects;
  for (int32_t page : {0, 1}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(Export(page));
    EXPECT_EQ(PageItemRects(seen), expected[static_cast<size_t>(page)]);
    // Behind everything: the page's first items, before its header's first line.
    ASSERT_GE(seen.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(seen[i].Kind, pikObject);
      EXPECT_EQ(seen[i].Positioned, 1);
      EXPECT_TRUE(seen[i].NoParagraph);
      EXPECT_TRUE(seen[i].BitmapLive);
    }
    headerObjects.push_back(seen[0].TextObject);
  }
  // The header's picture is one object, printed on every page its header prints on.
  EXPECT_EQ(headerObjects[0], headerObjects[1]);
  EXPECT_EQ(engine().LinkedFiles.LeftOutWarning(), "");
}

TEST_F(PositionedObjects, PagePicturesOfTableCellsAreItemsToo) {
  const std::string row = "\\trowd\\cellx4000\\cellx8000\\pard\\intbl ";
  LoadText(LetterDocument(row + "HCELL1 " + PagePicture(720, 720, 720, 720) + "\\cell\\pard\\intbl HCELL2\\cell\\row\\pard",
                          "", "\\pard First line.\\par" + row + "CELLA\\cell\\pard\\intbl CELLB " +
                                  PagePicture(6000, 6000, 1440, 1440) +
                                  "\\cell\\row\\pard After the table.\\par\\page\\pard Second page.\\par"));
  ASSERT_EQ(engine().GetPageCount(), 2);
  const TRect header{48, 48, 96, 96};
  ASSERT_TRUE(Export(0));
  EXPECT_EQ(PageItemRects(seen), (std::vector<TRect>{header, {400, 400, 496, 496}}));
  ASSERT_TRUE(Export(1));
  EXPECT_EQ(PageItemRects(seen), (std::vector<TRect>{header}));
}

TEST_F(PositionedObjects, PagePictureKeepsItsGivenSizeWhateverTheText) {
  // The bitmap is 4 x 4 pixels: without goals it keeps that size, and a goal that is no length
  // (below 0, past 100 inches) leaves its side to keep the bitmap's aspect.
  struct TCase {
    const char* What;
    int64_t Width, Height;
    int32_t DrawnWidth, DrawnHeight;  // units
  } const cases[] = {
      {"both sides given", 1440, 720, 96, 48},
      {"wider than the text and the sheet", 28800, 720, 1920, 48},
      {"taller than the body", 720, 21600, 48, 1440},
      {"no goals", 0, 0, 4, 4},
      {"a height below 0", 1440, -720, 96, 96},
      {"a width past 100 inches", 2147483647, 720, 48, 48},
  };
  std::string body;
  for (const TCase& c : cases) body += "\\pard " + PagePicture(0, 1440, c.Width, c.Height) + c.What + "\\par";
  LoadText(LetterDocument("", "", body));
  ASSERT_TRUE(Export(0));
  const std::vector<TRect> rects = PageItemRects(seen);
  ASSERT_EQ(rects.size(), std::size(cases));
  for (size_t i = 0; i < rects.size(); ++i) {
    SCOPED_TRACE(cases[i].What);
    EXPECT_EQ(rects[i], (TRect{0, 96, cases[i].DrawnWidth, 96 + cases[i].DrawnHeight}));
  }
  // The text stands as it does without the pictures: at the top margin, one line after another.
  rich.Clear();
  LoadText(LetterDocument("", "", std::regex_replace(body, std::regex("\\{\\\\pict[^}]*\\}"), "")));
  std::vector<int32_t> plain;
  for (PTParagraph p = engine().FirstPar; p; p = p->Next) plain.push_back(p->FirstLine->Y);
  rich.Clear();
  LoadText(LetterDocument("", "", body));
  std::vector<int32_t> placed;
  for (PTParagraph p = engine().FirstPar; p; p = p->Next) placed.push_back(p->FirstLine->Y);
  EXPECT_EQ(placed, plain);
}

TEST_F(PositionedObjects, PagePictureWhollyOffTheSheetIsLeftOutAndCountedOnce) {
  // Pictures of half an inch (48 units) in the header, so that every page prints them.
  struct TCase {
    const char* What;
    int64_t X, Y;
    bool Drawn;
    TRect At;
  } const cases[] = {
      {"wholly right", 12240, 2000, false, {}},
      {"wholly left", -720, 2000, false, {}},
      {"wholly above", 2000, -720, false, {}},
      {"wholly below", 2000, 15840, false, {}},
      {"partly right", 11880, 4000, true, {792, 267, 840, 315}},
      {"partly left", -360, 4000, true, {-24, 267, 24, 315}},
      {"partly above", 2000, -360, true, {133, -24, 181, 24}},
      {"partly below", 2000, 15480, true, {133, 1032, 181, 1080}},
  };
  std::string header;
  for (const TCase& c : cases) header += PagePicture(c.X, c.Y, 720, 720) + c.What + "\\par\\pard ";
  LoadText(LetterDocument(header, "", "\\pard First page.\\par\\page\\pard Second page.\\par"));
  ASSERT_EQ(engine().GetPageCount(), 2);
  std::vector<TRect> drawn;
  for (const TCase& c : cases)
    if (c.Drawn) drawn.push_back(c.At);
  for (int32_t page : {0, 1, 0}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(Export(page));
    EXPECT_EQ(PageItemRects(seen), drawn);
  }
  EXPECT_EQ(engine().LinkedFiles.PicturesLeftOut(TLeftOutReason::OffSheet), 4);
  EXPECT_EQ(engine().LinkedFiles.LeftOutWarning(), "4 pictures were left out: they are placed wholly off the sheet");

  // One covering the whole sheet is drawn whole.
  rich.Clear();
  LoadText(LetterDocument("", "", "\\pard " + PagePicture(0, 0, 12240, 15840) + "Over the sheet.\\par"));
  ASSERT_TRUE(Export(0));
  EXPECT_EQ(PageItemRects(seen), (std::vector<TRect>{{0, 0, 816, 1056}}));
  EXPECT_EQ(engine().LinkedFiles.LeftOutWarning(), "");
}

TEST_F(PositionedObjects, PagePicturesOfHostileOffsetsAndGoalsAreBoundedOrLeftOut) {
  const int64_t offsets[] = {-2147483648LL, -1, 6000, 2147483647};
  const int64_t goals[] = {-2147483648LL, 0, 11000, 2147483647};
  std::vector<std::string> pictures;
  for (const int64_t x : offsets)
    for (const int64_t y : offsets)
      for (const int64_t w : goals) {
        pictures.push_back(PagePicture(x, y, w, 720));
        pictures.push_back(PagePicture(x, y, 720, w));
      }
  // Every picture is drawn, within 100 inches of the sheet and partly on it, on every page that
  // prints it, or left out and counted once: in the body, and in a header over several pages.
  for (const bool inHeader : {false, true}) {
    SCOPED_TRACE(inHeader ? "header" : "body");
    std::string header, body;
    for (const std::string& picture : pictures) {
      if (inHeader) header += picture;
      else body += "\\pard " + picture + "Word\\par";
    }
    if (inHeader) body = "\\pard First.\\par\\page\\pard Second.\\par\\page\\pard Third.\\par";
    rich.Clear();
    LoadText(LetterDocument(header + "HEAD", "", body));
    const int32_t pages = engine().GetPageCount();
    if (inHeader) {
      ASSERT_EQ(pages, 3);
    }
    size_t drawn = 0;
    for (int32_t page = 0; page < pages; ++page) {
      ASSERT_TRUE(Export(page));
      for (const TRect& r : PageItemRects(seen)) {
        EXPECT_GT(r.Right, 0);
        EXPECT_GT(r.Bottom, 0);
        EXPECT_LT(r.Left, 816);
        EXPECT_LT(r.Top, 1056);
        EXPECT_GE(r.Left, -9600);
        EXPECT_GE(r.Top, -9600);
        EXPECT_LE(r.Width(), 9600);
        EXPECT_LE(r.Height(), 9600);
      }
      drawn += PageItemRects(seen).size();
    }
    const auto leftOut = static_cast<size_t>(engine().LinkedFiles.PicturesLeftOut(TLeftOutReason::OffSheet));
    EXPECT_GT(leftOut, 0u);
    EXPECT_GT(drawn, 0u);
    EXPECT_EQ(drawn, (pictures.size() - leftOut) * (inHeader ? static_cast<size_t>(pages) : 1));
  }
}

TEST_F(PositionedObjects, WithoutCallbackThePrintedPageDrawsPagePicturesBeforeItsText) {
  LoadText(LetterDocument("HEAD", "", "\\pard Some text " + PagePicture(1440, 720, 1440, 1440) + "here.\\par"));
  TRecordingDevice device{HostDeviceSpec()};
  TCanvas canvas{&device};
  ASSERT_TRUE(rich.PrintParameter().PaintPageToCanvas(&canvas, TRect{0, 0, 816, 1056}, 0, pmWholeSheet, 100));
  // The 4 x 4 bitmap stretched into its inch square at (1, 0.5) inch, before any text.
  const auto picture = std::find_if(device.Log.begin(), device.Log.end(), [](const std::string& call) {
    return call.rfind("StretchBitmap", 0) == 0 && call.find(" of 4,4 ") != std::string::npos;
  });
  ASSERT_NE(picture, device.Log.end());
  EXPECT_NE(picture->find("StretchBitmap 96,48,192,144 "), std::string::npos) << *picture;
  const auto text = std::find_if(device.Log.begin(), device.Log.end(),
                                 [](const std::string& call) { return call.rfind("ExtTextOut", 0) == 0; });
  ASSERT_NE(text, device.Log.end());
  EXPECT_LT(picture, text);
}

// ---- DrawObject, PaintBackground and the window hooks on a bare engine ----

class TThrowingObject : public TWPObject {
 public:
  void Draw() override { throw Exception("broken picture"); }
};

class TCountingObject : public TWPObject {
 public:
  void Draw() override {
    ++Draws;
    DrawnAt = PaintRect;
  }
  int Draws = 0;
  TRect DrawnAt;
};

class ObjectDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ReferencePrinter().DC.reset();
    engine.PaintFlags = pfOff;
    engine.SetCanvas(&canvas);
    engine.CheckFormatState(0);
    engine.PaintFlags = 0;
    device.Clear();
  }
  TRecordingDevice device{HostDeviceSpec()};
  TCanvas canvas{&device};
  TWPRTFTextPaint engine;
};

TEST_F(ObjectDrawing, MissingObjectIsACrossOnScreenAndNothingInPrint) {
  TTextObj* entry = engine.Objects->AddObject(nullptr);
  const TRect r{10, 20, 50, 40};
  engine.DrawObject(&canvas, r, r, 40, 20, entry);
  EXPECT_EQ(device.Count("Polyline"), 1u);
  EXPECT_EQ(device.Count("LineTo"), 2u);  // both diagonals
  EXPECT_EQ(device.Count("ExtTextOut"), 0u);
  // With a format text: the text and a frame open on the left.
  entry->Format = "chart";
  device.Clear();
  engine.DrawObject(&canvas, r, r, 40, 20, entry);
  EXPECT_EQ(device.Count("Polyline"), 1u);
  EXPECT_EQ(device.Count("LineTo"), 0u);
  EXPECT_EQ(device.Count("ExtTextOut"), 1u);

  engine.PaintFlags = pfPrinting;
  device.Clear();
  engine.DrawObject(&canvas, r, r, 40, 20, entry);
  EXPECT_TRUE(device.Log.empty());
}

TEST_F(ObjectDrawing, ObjectDrawsIntoItsRectangleCutToTheSize) {
  auto object = std::make_shared<TCountingObject>();
  TTextObj* entry = engine.Objects->AddObject(object);
  engine.DrawObject(&canvas, TRect{0, 0, 100, 100}, TRect{10, 20, 90, 80}, 30, 40, entry);
  EXPECT_EQ(object->Draws, 1);
  EXPECT_EQ(object->DrawnAt, (TRect{10, 20, 40, 60}));
  EXPECT_EQ(entry->PaintSeen, 1);
  EXPECT_TRUE(entry->Painted);
  EXPECT_EQ(object->TextObject, nullptr);  // the link is the draw's only
  EXPECT_EQ(engine.Canvas(), &canvas);
  // Ignoring graphics in print draws nothing.
  engine.PaintFlags = pfPrinting;
  engine.PrintOptions = wpIgnoreGraphics;
  engine.DrawObject(&canvas, TRect{0, 0, 100, 100}, TRect{10, 20, 90, 80}, 30, 40, entry);
  EXPECT_EQ(object->Draws, 1);
}

TEST_F(ObjectDrawing, FailingObjectIsDetachedAndFreed) {
  TRecordingDevice other{HostDeviceSpec()};
  TCanvas otherCanvas{&other};
  std::weak_ptr<TWPObject> alone;
  TTextObj* entry = nullptr;
  {
    auto object = std::make_shared<TThrowingObject>();
    alone = object;
    entry = engine.Objects->AddObject(object);
  }
  EXPECT_NO_THROW(engine.DrawObject(&otherCanvas, TRect{0, 0, 20, 20}, TRect{0, 0, 20, 20}, 20, 20, entry));
  EXPECT_EQ(entry->Obj, nullptr);
  EXPECT_TRUE(alone.expired());                // not leaked
  EXPECT_EQ(engine.Canvas(), &canvas);         // the engine's own canvas is back

  // An object two entries share leaves only the entry that failed to draw it.
  auto shared = std::make_shared<TThrowingObject>();
  TTextObj* first = engine.Objects->AddObject(shared);
  TTextObj* second = engine.Objects->AddObject(shared);
  std::weak_ptr<TWPObject> watch = shared;
  shared.reset();
  engine.DrawObject(&canvas, TRect{0, 0, 20, 20}, TRect{0, 0, 20, 20}, 20, 20, first);
  EXPECT_EQ(first->Obj, nullptr);
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(second->Obj.get(), watch.lock().get());
  EXPECT_EQ(watch.lock()->TextObject, nullptr);
}

TEST_F(ObjectDrawing, BackgroundPainter) {
  const TRect r{4, 0, 24, 10};
  // The export's paint flags: nothing drawn, and the caller is told it was done.
  engine.PaintFlags = 0x1010982;
  EXPECT_TRUE(engine.PaintBackground(&canvas, r, 0, 0, nullptr, nullptr));
  EXPECT_TRUE(device.Log.empty());
  engine.PaintFlags = pfNoBackgroundPaint;
  EXPECT_TRUE(engine.PaintBackground(&canvas, r, 0, 0, nullptr, nullptr));
  EXPECT_TRUE(device.Log.empty());

  // No background picture, or no background painter: not painted.
  engine.PaintFlags = 0;
  EXPECT_FALSE(engine.PaintBackground(&canvas, r, 0, 0, nullptr, nullptr));
  engine.BackgroundImage.Width = engine.BackgroundImage.Height = 8;
  engine.BackgroundImage.Pixels.assign(64, 0x00FF00);
  EXPECT_FALSE(engine.PaintBackground(&canvas, r, 0, 0, nullptr, nullptr));
  EXPECT_TRUE(device.Log.empty());

  // Tiled from the origin: columns 4..8, 8..16, 16..24; rows 0..8, 8..10.
  engine.Transparent = 1;
  EXPECT_TRUE(engine.PaintBackground(&canvas, r, 0, 0, nullptr, nullptr));
  const std::vector<std::string> tiles = device.Calls("StretchBitmap");
  ASSERT_EQ(tiles.size(), 6u);
  EXPECT_NE(tiles[0].find("4,0,8,8 from 4,0,8,8 "), std::string::npos) << tiles[0];
  EXPECT_NE(tiles[1].find("8,0,16,8 from 0,0,8,8 "), std::string::npos) << tiles[1];
  EXPECT_NE(tiles[5].find("16,8,24,10 from 0,0,8,2 "), std::string::npos) << tiles[5];
  // The offsets shift where the tiles start.
  device.Clear();
  EXPECT_TRUE(engine.PaintBackground(&canvas, TRect{0, 0, 4, 4}, 3, 5, nullptr, nullptr));
  const std::vector<std::string> shifted = device.Calls("StretchBitmap");
  ASSERT_EQ(shifted.size(), 2u);
  EXPECT_NE(shifted[0].find("0,0,4,3 from 3,5,7,8 "), std::string::npos) << shifted[0];
  EXPECT_NE(shifted[1].find("0,3,4,4 from 3,0,7,1 "), std::string::npos) << shifted[1];
}

TEST_F(ObjectDrawing, WindowHooksNeedCanvasAndObject) {
  auto object = std::make_shared<TCountingObject>();
  TTextObj* entry = engine.Objects->AddObject(object);
  entry->PaintRect[0] = 10;
  entry->PaintRect[1] = 200;
  entry->PaintRect[2] = 30;
  entry->PaintRect[3] = 40;
  engine.PaintOriginX = 5;
  engine.PaintOriginY = 7;
  engine.VertScrollOffset = 150;
  EXPECT_TRUE(engine.PlaceObjectWindow(entry));
  EXPECT_EQ(object->ScreenRect, (TRect{15, 57, 45, 97}));
  EXPECT_EQ(object->PaintCanvas, &canvas);
  EXPECT_FALSE(engine.PlaceObjectWindow(nullptr));
  EXPECT_FALSE(engine.PlaceObjectWindow(engine.Objects->AddObject(nullptr)));

  engine.SetWindowWidthPixels(100);
  engine.SetWindowHeightPixels(100);
  EXPECT_TRUE(engine.GetObjectScreenRect(entry));
  engine.VertScrollOffset = 0;
  EXPECT_FALSE(engine.GetObjectScreenRect(entry));  // below the window

  TWPRTFTextPaint bare;  // no canvas
  TTextObj* elsewhere = bare.Objects->AddObject(std::make_shared<TCountingObject>());
  EXPECT_FALSE(bare.PlaceObjectWindow(elsewhere));
  EXPECT_FALSE(bare.GetObjectScreenRect(elsewhere));
}

TEST_F(ObjectDrawing, FormControlsDrawInPrintAndShowOnScreen) {
  auto edit = std::make_shared<TWPOEdit>();
  edit->SetText("abc");
  TTextObj* entry = engine.Objects->AddObject(edit);
  engine.HostComponent = this;
  const TRect r{10, 20, 131, 41};
  engine.PaintFlags = pfPrinting;
  engine.DrawObject(&canvas, r, r, r.Width(), r.Height(), entry);
  EXPECT_FALSE(edit->Control()->Visible);  // a printed page shows no control
  EXPECT_GT(device.Count("ExtTextOut"), 0u);
  // On screen the control is shown over the object instead.
  engine.PaintFlags = 0;
  device.Clear();
  engine.DrawObject(&canvas, r, r, r.Width(), r.Height(), entry);
  EXPECT_TRUE(edit->Control()->Visible);
  EXPECT_EQ(edit->Control()->Left, 10);
  EXPECT_EQ(edit->Control()->Top, 20);
  EXPECT_EQ(device.Count("ExtTextOut"), 0u);

  // After scrolling, shown controls follow their text; hidden ones stay hidden.
  auto hidden = std::make_shared<TWPOEdit>();
  TTextObj* other = engine.Objects->AddObject(hidden);
  hidden->Engine = &engine;
  engine.VertScrollOffset = 5;
  engine.ObjectsPainted = true;
  engine.UpdateObjectControls();
  EXPECT_FALSE(engine.ObjectsPainted);
  EXPECT_EQ(edit->Control()->Top, 15);
  EXPECT_FALSE(hidden->Control()->Visible);
  EXPECT_EQ(edit->TextObject, nullptr);
  EXPECT_EQ(other->Painted, 0);
  engine.HostComponent = nullptr;
}

TEST_F(PositionedObjects, HostPlacesLinkedObjectsSoTheyPaint) {
  auto object = std::make_shared<TCountingObject>();
  TTextObj* entry = engine().Objects->AddObject(object);
  object->Engine = &engine();
  object->TextObject = entry;
  EXPECT_TRUE(object->PlaceWindow());
  object->TextObject = nullptr;  // not linked: nothing to place
  EXPECT_FALSE(object->PlaceWindow());
}

}  // namespace
}  // namespace kelvra
