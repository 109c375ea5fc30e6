#include "layout/rich_text_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/character_attr.h"
#include "model/engine_defaults.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "model/object_registry.h"
#include "model/wp_object.h"
#include "platform/exceptions.h"
#include "platform/file_cache.h"
#include "platform/jpeg_fixtures.h"
#include "platform/streams.h"
#include "platform/win_math.h"
#include "readers/picture_objects.h"
#include "readers/reader_classes.h"
#include "test_support.h"

namespace kelvra {
namespace {

using test::TempDir;

using test::WriteFile;

// A reader that gives up part way through its file, as a reader does on a damaged document.
class TDamagedFileReader : public TWPTextReader {
 public:
  int ReadFromStream(TStream& stream, PTParagraph& first) override {
    TWPTextReader::ReadFromStream(stream, first);
    Status = 5;
    throw EStreamError("damaged");
  }
};

class RichTextHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartReaderUnits();
    ReaderClasses().Register("TDamagedFileReader", [] { return std::make_unique<TDamagedFileReader>(); });
  }
  void SetUp() override {
    ConfigureConverterHost(rich, nullptr);
    rich.Clear();
  }
  void TearDown() override { ReleaseReferencePrinter(); }

  TWPRTFTextInput& engine() { return *rich.GetEngine(); }

  TempDir dir;
  TWPRichText rich;
};

TEST_F(RichTextHostTest, StartUpValuesDoNotFollowTheLocale) {
  EXPECT_EQ(EngineDefaults().DecimalTabChar, '.');
  EXPECT_EQ(EngineDefaults().BulletChar, 108);
  EXPECT_EQ(EngineDefaults().BulletFont, "WingDings");
}

TEST_F(RichTextHostTest, ClearLeavesOneEmptyParagraphInTheDefaultFontOnTheConvertersPage) {
  // A document with page settings of its own, then Clear.
  const std::string file = dir.file("landscape.rtf");
  WriteFile(file, "{\\rtf1{\\fonttbl{\\f0 Courier New;}}\\paperw16000\\paperh9000\\margl500 \\f0\\fs40 Text\\par More\\par}");
  rich.LoadFromFile(file);
  ASSERT_FALSE(engine().IsEmpty());
  rich.Clear();

  ASSERT_NE(engine().FirstPar, nullptr);
  EXPECT_EQ(engine().FirstPar->Next, nullptr);
  EXPECT_TRUE(engine().IsEmpty());
  EXPECT_FALSE(rich.Modified());
  EXPECT_EQ(rich.LastFileName(), "");
  EXPECT_EQ(rich.GetEngine()->WritingFont().Name(), "Arial");
  EXPECT_EQ(engine().CurrentAttr.Size, 11);
  EXPECT_EQ(engine().CurrentAttr.Color, 0);
  EXPECT_EQ(engine().CurrentAttr.Flags, 0u);
  EXPECT_EQ(rich.DefaultFont().Name(), "Arial");
  EXPECT_EQ(rich.DefaultFont().Size(), 11);

  const TTextHeader& h = rich.Header();
  EXPECT_EQ(h.PageWidth(), 12240);
  EXPECT_EQ(h.PageHeight(), 15840);
  EXPECT_EQ(h.LeftMargin(), 1880);
  EXPECT_EQ(h.RightMargin(), 1880);
  EXPECT_EQ(h.TopMargin(), 1440);
  EXPECT_EQ(h.BottomMargin(), 1440);
  EXPECT_EQ(h.MarginHeader(), 720);
  EXPECT_EQ(h.MarginFooter(), 720);
  EXPECT_EQ(h.DefaultTabstop(), 254);
  EXPECT_FALSE(h.Landscape());
  EXPECT_EQ(h.UsedUnit, UnitIn);
  EXPECT_EQ(h.DecimalTabChar, 0);
  EXPECT_EQ(h.LoadOptions, 0u);
}

TEST_F(RichTextHostTest, ConverterConfiguration) {
  EXPECT_EQ(rich.LayoutMode(), wplayFullLayout);
  EXPECT_EQ(engine().LayoutMode, 191u);
  EXPECT_EQ(rich.FormatOptions(), wpfDontBreakTableRows);
  EXPECT_TRUE(rich.WYSIWYG());
  EXPECT_EQ(rich.ScreenResMode(), rmNormal);
  EXPECT_EQ(rich.TextLoadFormat(), "AUTO");
  EXPECT_FALSE(rich.Visible());
  EXPECT_EQ(engine().FullColors, 1);
  EXPECT_TRUE(rich.HiddenTextAttr().Hidden());
  EXPECT_EQ(rich.HyperlinkTextAttr().Underline(), tsTRUE);
  EXPECT_EQ(rich.HyperlinkTextAttr().UnderlineColor(), clBlue);
  EXPECT_EQ(rich.BookmarkTextAttr().UnderlineColor(), clGreen);
  EXPECT_EQ(rich.InsertPointAttr().TextColor(), clRed);

  const TWPPrinterEngine& print = rich.PrintParameter();
  EXPECT_EQ(print.Engine, rich.GetEngine());
  EXPECT_EQ(print.Host, &rich);
  EXPECT_EQ(print.NumberOfCopies, 1);
  EXPECT_FALSE(print.PageMirror);
  EXPECT_EQ(print.PageRange, wprAllPages);
  EXPECT_EQ(print.PageSides, wpsAll);
  EXPECT_EQ(print.PrintHeaderFooter(), wprOnAllPages);
  EXPECT_EQ(print.PrintHeaderFooterOnLastPage, wprHeader | wprFooter);
  EXPECT_EQ(print.PrintOptions(), 0);
  EXPECT_TRUE(print.RespectPhysicalMargins);
}

TEST_F(RichTextHostTest, PaperListKeepsOnlyLockedEntries) {
  TWPPaperDefinitionCollection& papers = rich.PaperDefs();
  papers.Add().Name = "from the printer";
  EXPECT_FALSE(papers.Stored());
  TWPPaperDefinition& own = papers.Add();
  own.Name = "own";
  own.Locked = true;
  EXPECT_TRUE(papers.Stored());
  rich.Loaded();
  ASSERT_EQ(papers.Count(), 1);
  EXPECT_EQ(papers.Items(0)->Name, "own");
}

TEST_F(RichTextHostTest, LayoutModeOutsideTheEnumerationIsNormal) {
  rich.SetLayoutMode(static_cast<TWPLayoutMode>(9));
  EXPECT_EQ(rich.LayoutMode(), wplayNormal);
  EXPECT_EQ(engine().LayoutMode, 0u);
}

TEST_F(RichTextHostTest, UpdateBracketDefersTheReformatToItsOutermostEnd) {
  // The configured host has its window; without one the bracket's end has to make it.
  rich.DestroyWnd();
  ASSERT_FALSE(rich.HandleAllocated());
  engine().FirstPar->Flags |= pfNeedReformat;
  EXPECT_EQ(rich.BeginUpdate(), 1);
  rich.ReformatDocument();
  EXPECT_EQ(rich.BeginUpdate(), 2);
  rich.ReformatDocument();
  EXPECT_EQ(rich.EndUpdate(), 1);
  // Still inside the outer bracket: nothing formatted, no window made.
  EXPECT_FALSE(rich.HandleAllocated());
  EXPECT_TRUE(engine().FirstPar->Flags & pfNeedReformat);
  EXPECT_TRUE(engine().PaintFlags & pfOff);
  EXPECT_EQ(engine().UpdateLockByte, 1);  // the engine's own lock holds its painting back too
  EXPECT_EQ(rich.EndUpdate(), 0);
  EXPECT_EQ(engine().UpdateLockByte, 0);
  EXPECT_TRUE(rich.HandleAllocated());
  EXPECT_FALSE(engine().FirstPar->Flags & pfNeedReformat);
  EXPECT_FALSE(engine().PaintFlags & pfOff);
  EXPECT_EQ(engine().PaintHold, 0);
  EXPECT_EQ(rich.PaintSuspendCount(), 0);
}

// The host's events can be assigned and are called: the change notices and the file name.
TEST_F(RichTextHostTest, HostEventsAreCalled) {
  std::vector<std::string> calls;
  rich.OnChange = [&calls] { calls.push_back("change"); };
  rich.OnChangeModified = [&calls] { calls.push_back("modified"); };
  rich.OnChangeLastFilename = [&calls] { calls.push_back("name"); };
  rich.SetModified(false);
  rich.Changed();          // modified, then the change event
  rich.SetModified(false);
  rich.SetLastFilename("x.rtf");
  EXPECT_EQ(calls, (std::vector<std::string>{"change", "modified", "name"}));
}

// Suspending painting holds back the painter itself: the no-painting byte the host sets is the
// one painting and repaint requests read.
TEST_F(RichTextHostTest, SuspendedPaintingHoldsThePainter) {
  TWPRTFTextPaint& painter = engine();
  TTextObj obj;
  rich.SuspendPainting();
  EXPECT_EQ(painter.NoPainting, 1);
  painter.ObjectWindows = {&obj};
  painter.RequestRepaint();
  EXPECT_EQ(painter.ObjectWindows.size(), 1u);  // no repaint: nothing forgotten
  rich.ResumePainting(false);
  EXPECT_EQ(painter.NoPainting, 0);
  EXPECT_TRUE(painter.ObjectWindows.empty());  // the repaint on resuming
}

TEST_F(RichTextHostTest, UnbalancedEndUpdateDoesNotBreakTheNextBracket) {
  EXPECT_EQ(rich.EndUpdate(), 0);
  engine().FirstPar->Flags |= pfNeedReformat;
  EXPECT_EQ(rich.BeginUpdate(), 1);
  rich.ReformatDocument();
  EXPECT_TRUE(engine().FirstPar->Flags & pfNeedReformat);
  EXPECT_EQ(rich.EndUpdate(), 0);
  EXPECT_FALSE(engine().FirstPar->Flags & pfNeedReformat);
}

TEST_F(RichTextHostTest, LoadSetsTheLastFileName) {
  const std::string file = dir.file("a.txt");
  WriteFile(file, "Hello\r\nWorld\r\n");
  rich.LoadFromFile(file);
  EXPECT_EQ(engine().LoadStatus, 0);
  EXPECT_EQ(rich.LastFileName(), file);
  EXPECT_TRUE(rich.Modified());
  EXPECT_EQ(engine().DocumentFolder, dir.path().string() + "/");
}

TEST_F(RichTextHostTest, MissingFileRaisesAndKeepsTheLastFileName) {
  rich.SetLastFilename("kept.rtf");
  EXPECT_THROW(rich.LoadFromFile(dir.file("missing.rtf")), Exception);
  EXPECT_EQ(rich.LastFileName(), "kept.rtf");
}

TEST_F(RichTextHostTest, DamagedFileGivesStatusFiveAndAnEmptyDocument) {
  const std::string file = dir.file("damaged.dat");
  WriteFile(file, "Some text\r\nthat the reader does not finish\r\n");
  rich.SetLastFilename("kept.rtf");
  rich.SetTextLoadFormat("TDamagedFileReader");
  EXPECT_NO_THROW(rich.LoadFromFile(file));
  EXPECT_EQ(engine().LoadStatus, 5);
  EXPECT_TRUE(engine().IsEmpty());
  EXPECT_EQ(rich.LastFileName(), "kept.rtf");
}

TEST_F(RichTextHostTest, PlainTextFormatsIntoPagesByItsLength) {
  constexpr int kLines = 400;
  std::string text;
  for (int i = 1; i <= kLines; ++i) text += "Line " + std::to_string(i) + "\r\n";
  const std::string file = dir.file("long.txt");
  WriteFile(file, text);
  rich.LoadFromFile(file);
  rich.ReformatDocument();

  int lines = 0;
  PTLine last = nullptr;
  for (PTParagraph par = engine().FirstPar; par; par = par->Next)
    for (PTLine line = par->FirstLine; line; line = line->Next) {
      ++lines;
      last = line;
    }
  ASSERT_GE(lines, kLines);
  ASSERT_NE(last, nullptr);
  const int32_t lineHeight = engine().FirstPar->FirstLine->Height;
  ASSERT_GT(lineHeight, 10);
  // Letter page, 1440-twip top and bottom margins: 9 inches of text at 96 layout units per inch.
  const int32_t perPage = (9 * 96) / lineHeight;
  const int expectedPages = (lines + perPage - 1) / perPage;
  EXPECT_GT(expectedPages, 1);
  EXPECT_EQ(last->Page + 1, expectedPages);
  EXPECT_EQ(engine().PageCount, expectedPages);
  EXPECT_EQ(engine().GetPageCount(), expectedPages);

  // The page printer paints every line exactly once over the pages, and nothing past the last.
  static int painted = 0;
  painted = 0;
  engine().DrawCallback = [](TWPRTFText*, TPaintItem& item, TRect&, const char*, int32_t, const int32_t*) -> uint8_t {
    if (item.Kind == pikLineStart) ++painted;
    return 0;
  };
  const TTextHeader& h = rich.Header();
  const TRect page{0, 0, MulDiv(h.PageWidth(), 96, 1440), MulDiv(h.PageHeight(), 96, 1440)};
  engine().CheckFormatState(0);
  for (int i = 0; i < expectedPages; ++i)
    EXPECT_TRUE(rich.PrintParameter().PaintPageToCanvas(nullptr, page, i, pmExport, 100)) << i;
  EXPECT_EQ(painted, lines);
  EXPECT_FALSE(rich.PrintParameter().PaintPageToCanvas(nullptr, page, expectedPages, pmExport, 100));
  EXPECT_EQ(painted, lines);
  engine().DrawCallback = nullptr;
}

// ---- linked files ----

// The smallest picture file a link is followed to: a BMP of 2 x 1 pixels (62 bytes).
std::string Le(uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

std::string TinyBmp() {
  std::string bmp = std::string("BM>\0\0\0\0\0\0\0\x36\0\0\0", 14);
  bmp += std::string("\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0", 16) + std::string(24, '\0');
  bmp += std::string("\xFF\0\0\0\xFF\0\0\0", 8);
  return bmp;
}

// An object that takes its data from a linked file; records what the host handed to it.
class TTestLinkedObject : public TWPObject, public TWPLinkedObject {
 public:
  explicit TTestLinkedObject(std::string name) : name_(std::move(name)) {}
  std::string StreamName() const override { return name_; }
  bool Loaded() const override { return loaded_; }
  void SetLoaded(bool value) override { loaded_ = value; }
  void LoadPictureData(const std::string& dataType, TStream& data) override {
    if (dataType != "BMP" || data.ReadRest() != TinyBmp()) throw EStreamError("not the picture");
    LoadedFrom = dataType;
  }
  int32_t WidthTW() const override { return width_; }
  int32_t HeightTW() const override { return height_; }
  void SetWidthTW(int32_t value) override { width_ = value; }
  void SetHeightTW(int32_t value) override { height_ = value; }
  int32_t GetNaturalWidth() override { return 2880; }
  int32_t GetNaturalHeight() override { return 1440; }
  TTextObj* LinkedTextObject() const override { return TextObject ? TextObject : &entry_; }
  std::uintmax_t LoadedBytes() override { return LoadedFrom.empty() ? 0 : Holds; }
  void DropLoadedData() override { LoadedFrom.clear(); }

  std::string LoadedFrom;
  std::uintmax_t Holds = 0;  // what a load leaves in memory
  mutable TTextObj entry_;

 private:
  std::string name_;
  bool loaded_ = false;
  int32_t width_ = 0, height_ = 500;
};

TEST(LinkedFiles, FoundInTheDocumentsFolderWithTheObjectsSizeHandedOver) {
  TempDir dir;
  WriteFile(dir.file("pic.bmp"), TinyBmp());
  TTestLinkedObject obj("pic.bmp");
  TFileCache files(TinyBmp().size() + 6);  // the file and, as its header says, its 2 x 1 pixels
  EXPECT_TRUE(LoadLinkedObject(obj, "", dir.path().string() + "/", files));
  EXPECT_TRUE(obj.Loaded());
  EXPECT_EQ(obj.LoadedFrom, "BMP");
  EXPECT_EQ(obj.WidthTW(), 1000);  // not given: what keeps the 2:1 natural aspect beside the given height
  EXPECT_EQ(obj.HeightTW(), 500);  // given: kept
  EXPECT_EQ(obj.entry_.Width, 1000);
  EXPECT_EQ(obj.entry_.Height, 500);

  // The natural size is 2880 x 1440.
  struct Case {
    int32_t width, height, expectedWidth, expectedHeight;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 2880, 1440}, {720, 0, 720, 360}, {0, 2880, 5760, 2880},
                                         {100, 100, 100, 100}}) {
    TTestLinkedObject sized("pic.bmp");
    sized.SetWidthTW(c.width);
    sized.SetHeightTW(c.height);
    EXPECT_TRUE(LoadLinkedObject(sized, "", dir.path().string() + "/", files));
    EXPECT_EQ(sized.WidthTW(), c.expectedWidth) << c.width << " x " << c.height;
    EXPECT_EQ(sized.HeightTW(), c.expectedHeight) << c.width << " x " << c.height;
  }
}

TEST(LinkedFiles, SearchOrderAndLinuxRules) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "doc" / "images");
  std::filesystem::create_directories(dir.path() / "html");
  const std::string doc = dir.path().string() + "/doc/";
  const std::string html = dir.path().string() + "/html";  // no trailing delimiter
  WriteFile(dir.file("doc/images/pic.bmp"), TinyBmp());
  WriteFile(dir.file("doc/both.bmp"), TinyBmp());
  WriteFile(dir.file("html/both.bmp"), TinyBmp());
  ASSERT_EQ(::mkfifo(dir.file("doc/pipe.bmp").c_str(), 0600), 0);
  std::filesystem::create_directories(dir.path() / "doc" / "folder.bmp");
  {
    std::ofstream(dir.file("doc/huge.bmp"));
    std::filesystem::resize_file(dir.file("doc/huge.bmp"), wpMaxLinkedFileSize + 1);  // sparse
  }

  struct Case {
    std::string name, htmlPath, expected;
  };
  const Case cases[] = {
      {"images\\pic.bmp", "", dir.file("doc/images/pic.bmp")},       // written on Windows
      {"images/pic.bmp", "", dir.file("doc/images/pic.bmp")},
      {dir.file("doc\\images\\pic.bmp"), "", dir.file("doc/images/pic.bmp")},  // as named
      {"both.bmp", html, dir.file("html/both.bmp")},                  // the HTML path before the folder
      {"both.bmp", "", dir.file("doc/both.bmp")},
      {"missing.bmp", html, ""},
      {"pipe.bmp", "", ""},    // never a pipe
      {"folder.bmp", "", ""},  // nor a folder
      {"huge.bmp", "", ""},    // nor above the size limit
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FindLinkedFile(c.name, c.htmlPath, doc), c.expected) << c.name;
  EXPECT_FALSE(IsLoadableLinkedFile("/dev/zero"));
}

TEST(LinkedFiles, MissingUnreadableOrOverBudgetFileLeavesTheObjectEmptyWithoutError) {
  TempDir dir;
  const std::string bad = TinyBmp() + "trailing bytes the picture does not have";
  WriteFile(dir.file("bad.bmp"), bad);
  WriteFile(dir.file("big.bmp"), TinyBmp());
  TFileCache files(bad.size() + 6);  // no room for big.bmp after bad.bmp
  for (const std::string name : {"nowhere.bmp", "bad.bmp", "big.bmp"}) {
    TTestLinkedObject obj(name);
    EXPECT_NO_THROW(EXPECT_FALSE(LoadLinkedObject(obj, "", dir.path().string() + "/", files)));
    EXPECT_TRUE(obj.Loaded());
    EXPECT_TRUE(obj.LoadedFrom.empty());
    // The picture left out keeps the box of its natural size beside the given height.
    EXPECT_EQ(obj.WidthTW(), name == "big.bmp" ? 1000 : 0) << name;
  }
  // Only the picture past the budget is one left out; the others are missing.
  EXPECT_EQ(files.PicturesLeftOut(), 1);
  EXPECT_NE(files.LeftOutWarning().find("1 picture was left out"), std::string::npos) << files.LeftOutWarning();
}

// A link reaches only pictures, told by their header whatever the name says; a text file (or
// anything else the user may read) counts as missing.
TEST(LinkedFiles, OnlyPicturesAreFollowed) {
  TempDir dir;
  WriteFile(dir.file("secret.txt"), "the text of a file nobody gave the document\r\n");
  WriteFile(dir.file("secret.bmp"), "BMW the same text behind a picture's name\r\n");
  TFileCache files(1000);
  for (const char* name : {"secret.txt", "secret.bmp"}) {
    TTestLinkedObject obj(name);
    EXPECT_FALSE(LoadLinkedObject(obj, "", dir.path().string() + "/", files)) << name;
    EXPECT_TRUE(obj.LoadedFrom.empty()) << name;
  }
  EXPECT_EQ(files.BytesRead(), 0u);  // told from their first bytes, never read whole
}

// What each link of an object that cannot share decodes counts against the budget with the
// file's bytes: a file linked again and again is read once, and the links past the budget are
// left out.
TEST(LinkedFiles, EveryDecodeOfAnObjectThatCannotShareCountsAgainstTheBudget) {
  TempDir dir;
  WriteFile(dir.file("pic.bmp"), TinyBmp());
  TFileCache files(TinyBmp().size() + 3 * 100);
  int loaded = 0;
  for (int i = 0; i < 5; ++i) {
    TTestLinkedObject obj("pic.bmp");
    obj.Holds = 100;
    const bool ok = LoadLinkedObject(obj, "", dir.path().string() + "/", files);
    EXPECT_EQ(ok, !obj.LoadedFrom.empty()) << i;  // a refused load leaves nothing behind
    loaded += ok ? 1 : 0;
  }
  EXPECT_EQ(loaded, 3);
  EXPECT_EQ(files.BytesRead(), TinyBmp().size() + 300u);
  EXPECT_EQ(files.PicturesLeftOut(), 2);
}

// A picture that cannot fit is told from its header: it is left out without its file being read
// or decoded, and its object keeps the natural size the header gives, link after link. A picture
// whose header cannot be read from the file's first bytes counts as missing.
TEST(LinkedFiles, PicturesPastTheBudgetAreLeftOutFromTheirHeadersAtTheirSize) {
  StartReaderUnits();
  TempDir dir;
  const std::string header = std::string("BM", 2) + Le(54 + 9000 * 3000, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) +
                             Le(3000, 4) + Le(3000, 4) + Le(1, 2) + Le(24, 2) + std::string(24, '\0');
  for (const char* name : {"big0.bmp", "big1.bmp"}) {
    WriteFile(dir.file(name), header);
    std::filesystem::resize_file(dir.file(name), 54 + 9000 * 3000);  // 27 MB, sparse
  }
  // A JPEG whose frame header lies past the first bytes behind long application segments.
  std::string late = "\xFF\xD8";
  for (int i = 0; i < 5; ++i) late += "\xFF\xE1\xFF\xFF" + std::string(65533, 'x');
  WriteFile(dir.file("late.jpg"), late + std::string("\xFF\xD9", 2));

  const std::optional<TPictureHeader> size = PictureHeaderSize(dir.file("big0.bmp"));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->WidthTW, 45000);
  EXPECT_EQ(size->HeightTW, 45000);
  EXPECT_EQ(size->HeldBytes, 27'000'000u);
  EXPECT_FALSE(PictureHeaderSize(dir.file("late.jpg")));

  TFileCache files(40'000'000);  // no room for the file and its pixels
  TWPObjectLink link;
  const struct {
    const char* name;
    int32_t width, height;  // 0: none given
    int32_t expectedWidth, expectedHeight;
    int leftOut;
  } cases[] = {
      {"big0.bmp", 0, 0, 45000, 45000, 1},
      {"big0.bmp", 0, 3000, 3000, 3000, 2},  // the natural aspect beside the given height
      {"big1.bmp", 0, 0, 45000, 45000, 3},
      {"late.jpg", 0, 0, 0, 0, 3},            // missing: no header, no size, not left out
  };
  for (const auto& c : cases) {
    std::shared_ptr<TWPObject> obj = CreateObjectByClassName("TWPOImage");
    obj->StreamName = c.name;
    obj->SetWidthTW(c.width);
    obj->SetHeightTW(c.height);
    EXPECT_FALSE(LoadLinkedObject(obj, link, "", dir.path().string() + "/", files)) << c.name;
    EXPECT_EQ(obj->WidthTW(), c.expectedWidth) << c.name;
    EXPECT_EQ(obj->HeightTW(), c.expectedHeight) << c.name;
    EXPECT_EQ(files.PicturesLeftOut(), c.leftOut) << c.name;
  }
  EXPECT_EQ(files.BytesRead(), 0u);  // no file read whole
}

// A linked JPEG whose frame is past the decoding limit and whose data cannot hold it is left out
// from its header, without its file being read whole: its object keeps the size the header
// gives, and each link counts with its own reason. A whole JPEG past the limit loads as the bytes
// of its copy decoded at half its sides, at its own size.
TEST(LinkedFiles, JpegDataTooShortForItsFrameIsLeftOutAtItsSize) {
  StartReaderUnits();
  TempDir dir;
  const std::string small = test::EncodeJpeg(16, 16, 3, JCS_RGB, JCS_YCbCr, std::string(16 * 16 * 3, '\x80'));
  WriteFile(dir.file("claims.jpg"), test::WithFrameSize(small, 56000, 56000));
  const std::string whole = test::EncodeFlatGrayJpegTwoBitsABlock(7100, 7100);
  WriteFile(dir.file("whole.jpg"), whole);
  TFileCache files(64'000'000);
  TWPObjectLink link;
  const struct {
    const char* name;
    int32_t width, height;  // 0: none given
    int32_t expectedWidth, expectedHeight;
    bool loaded;
  } cases[] = {
      {"claims.jpg", 0, 0, 56000 * 15, 56000 * 15, false},
      {"claims.jpg", 1500, 0, 1500, 1500, false},  // the natural aspect beside the given width
      {"whole.jpg", 0, 0, 7100 * 15, 7100 * 15, true},
  };
  for (const auto& c : cases) {
    std::shared_ptr<TWPObject> obj = CreateObjectByClassName("TWPOImage");
    obj->StreamName = c.name;
    obj->SetWidthTW(c.width);
    obj->SetHeightTW(c.height);
    EXPECT_EQ(LoadLinkedObject(obj, link, "", dir.path().string() + "/", files), c.loaded) << c.name;
    EXPECT_EQ(obj->WidthTW(), c.expectedWidth) << c.name;
    EXPECT_EQ(obj->HeightTW(), c.expectedHeight) << c.name;
    const auto* jpeg = dynamic_cast<const TWPOJpgImage*>(obj.get());
    ASSERT_NE(jpeg, nullptr) << c.name;
    EXPECT_EQ(jpeg->JPEGData().empty(), !c.loaded) << c.name;
    if (c.loaded) {
      TJPEGInfo info;
      std::string error;
      ASSERT_TRUE(ReadJpegInfo(jpeg->JPEGData(), info, error)) << error;
      EXPECT_EQ(info.Width, 3550);
    }
  }
  EXPECT_EQ(files.PicturesLeftOut(TLeftOutReason::JpegData), 2);
  EXPECT_EQ(files.PicturesLeftOut(TLeftOutReason::Budget), 0);
  EXPECT_FALSE(files.HasRead(dir.file("claims.jpg")));  // told from its first bytes, never read whole
  EXPECT_TRUE(files.HasRead(dir.file("whole.jpg")));
}

TEST(LinkedFiles, HostLoadsEachFileOncePerLoadFromTheLoadedDocumentsFolder) {
  StartReaderUnits();
  TempDir dir;
  WriteFile(dir.file("doc.txt"), "text\r\n");
  WriteFile(dir.file("pic.bmp"), TinyBmp());
  TWPRichText host;
  host.LoadFromFile(dir.file("doc.txt"));
  EXPECT_EQ(host.HTMLFilePath(), "");
  TWPRTFTextInput& engine = *host.GetEngine();
  auto obj = std::make_shared<TTestLinkedObject>("pic.bmp");
  TTextObj* entry = engine.Objects->AddObject(obj);
  // Two more links to the same file, one spelt another way.
  auto second = std::make_shared<TTestLinkedObject>("./pic.bmp");
  auto third = std::make_shared<TTestLinkedObject>("pic.bmp");
  engine.Objects->AddObject(second);
  engine.Objects->AddObject(third);
  engine.PrepareObjects();
  EXPECT_EQ(host.LastObject.lock(), third);
  EXPECT_EQ(obj->LoadedFrom, "BMP");
  EXPECT_EQ(obj->WidthTW(), 1000);  // the natural 2:1 aspect beside the given height
  EXPECT_EQ(entry->Width, 1000);
  EXPECT_EQ(entry->Height, 500);
  EXPECT_EQ(second->WidthTW(), 1000);
  EXPECT_EQ(third->WidthTW(), 1000);
  EXPECT_EQ(engine.LinkedFiles.BytesRead(), TinyBmp().size());  // one read of the file

  // The next load reads the file afresh; Clear forgets it.
  host.LoadFromFile(dir.file("doc.txt"));
  EXPECT_EQ(engine.LinkedFiles.BytesRead(), 0u);
  auto again = std::make_shared<TTestLinkedObject>("pic.bmp");
  engine.Objects->AddObject(again);
  engine.PrepareObjects();
  EXPECT_EQ(again->LoadedFrom, "BMP");
  EXPECT_EQ(engine.LinkedFiles.BytesRead(), TinyBmp().size());
  host.Clear();
  EXPECT_TRUE(host.LastObject.expired());
  EXPECT_EQ(engine.LinkedFiles.BytesRead(), 0u);
}

// ---- TWPFont ----

TEST(WPFont, BoundFontWritesTheEnginesWritingAttribute) {
  TWPRichText rich;
  TWPFont& font = rich.GetEngine()->WritingFont();
  font.SetName("Times New Roman");
  font.SetSize(14);
  font.SetStyle(Bit(afsBold) | Bit(afsUnderline));
  const TAttr& attr = rich.GetEngine()->CurrentAttr;
  EXPECT_EQ(rich.Header().FontTable[attr.Font], "Times New Roman");
  EXPECT_EQ(attr.Size, 14);
  EXPECT_EQ(attr.Flags, Bit(afsBold) | Bit(afsUnderline));
  EXPECT_EQ(font.Name(), "Times New Roman");
  font.SetSize(0);  // not a size: the engine keeps 14
  EXPECT_EQ(attr.Size, 14);

  TWPFont unbound;
  EXPECT_EQ(unbound.Name(), "Arial");
  EXPECT_EQ(unbound.Size(), 11);
  EXPECT_EQ(unbound.Color(), clNone);
  unbound.Assign(font);
  EXPECT_EQ(unbound.Name(), "Times New Roman");
  EXPECT_EQ(unbound.Size(), 14);
}

TEST(WPFont, PlatformFontStyleBits) {
  TFont platform;
  platform.Name = "Courier New";
  platform.SetSize(9);
  platform.Style = fsItalic | fsStrikeOut;
  TWPFont font;
  font.AssignFont(platform);
  EXPECT_EQ(font.Style(), Bit(afsItalic) | Bit(afsStrikeOut));
  EXPECT_EQ(font.BKColor(), clNone);
  TFont back;
  font.AssignToFont(back);
  EXPECT_EQ(back.Name, "Courier New");
  EXPECT_EQ(back.Size(), 9);
  EXPECT_EQ(back.Style, fsItalic | fsStrikeOut);
}

}  // namespace
}  // namespace kelvra
