// The embedded-object base and the object stream: exact bytes, linked objects, hostile headers
// and property blocks, page-wide objects, bitmaps of chosen sizes, and a fuzz run of the reader.
#include "model/wp_object.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/object_registry.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/pictures/bitmap.h"
#include "platform/streams.h"
#include "test_support.h"

namespace kelvra {
namespace {

using namespace std::string_literals;

// A small object kind with a property of its own and some data.
class TTestObj : public TWPObject {
 public:
  std::string ClassName() const override { return "TTestObj"; }
  std::string GetDataFormat() override { return "TSTX"; }  // only three characters travel
  void SaveToStream(TStream& s) override { s.WriteString(Payload); }
  void LoadFromStream(TStream& s) override { Payload = s.ReadRest(); }
  void GetPublishedProperties(TPublishedProperties& list) override {
    TWPObject::GetPublishedProperties(list);
    list.push_back({"Caption", [this] { return TPropValue::String(Caption); },
                    [this](const TPropValue& v) {
                      if (!v.IsText()) return false;
                      Caption = v.Text;
                      return true;
                    },
                    [this] { return !Caption.empty(); }});
  }
  void Draw() override {
    PaintCanvas->Brush.Color = clRed;
    PaintCanvas->FillRect(PaintRect);
  }
  int32_t GetNaturalWidth() override { return NaturalWidth; }
  int32_t GetNaturalHeight() override { return NaturalHeight; }
  void Loaded() override { LoadedAfter.push_back(DataLoaded); }
  std::string Payload;
  std::string Caption;
  int32_t NaturalWidth = 1001, NaturalHeight = 721;
  std::vector<bool> LoadedAfter;  // the data-loaded flag at each Loaded notification
};

class ObjectStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartObjectUnit();
    RegisterObjectClass<TTestObj>("TTestObj");
  }
};

std::string Le16(int v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }

std::string Written(TWPObject& obj) {
  TMemoryStream s;
  WriteObjectStream(obj, s);
  return s.Data();
}

TEST_F(ObjectStreamTest, RoundTripWithExactLeadingBytes) {
  TTestObj obj;
  obj.ObjName = "Pic1";
  obj.ObjTag = 70000;
  obj.SetWidthTW(2000);
  obj.SetHeightTW(-300);
  obj.Caption = "hello";
  obj.Extra = std::string(300, 'x');  // a long string
  obj.Payload = std::string("\0data\xff", 6);
  const std::string bytes = Written(obj);

  const std::string header = "\x11\x0E" + Le16(9) + std::string("TTestObj\0", 9);
  ASSERT_EQ(bytes.substr(0, header.size()), header);
  EXPECT_EQ(bytes.substr(header.size(), 4), "TPF0");
  EXPECT_EQ(bytes.substr(header.size() + 4, 9), "\x08TTestObj");
  // The data type's first three characters and a NUL, then the data.
  const size_t data = bytes.size() - obj.Payload.size();
  EXPECT_EQ(bytes.substr(data - 4, 4), std::string("TST\0", 4));
  EXPECT_EQ(bytes.substr(data), obj.Payload);
  EXPECT_TRUE(obj.DataWritten);

  TMemoryStream in(bytes);
  TObjectStreamInfo info;
  std::shared_ptr<TWPObject> made = CreateObjectFromStream(nullptr, in, &info);
  ASSERT_TRUE(made);
  EXPECT_EQ(info.ObjName, "Pic1");
  EXPECT_EQ(info.ObjTag, 70000);
  EXPECT_EQ(info.Width, 2000);
  EXPECT_EQ(info.Height, -300);
  ReadObjectStream(*made, &in);
  auto& copy = dynamic_cast<TTestObj&>(*made);
  EXPECT_EQ(copy.Caption, "hello");
  EXPECT_EQ(copy.Extra, obj.Extra);
  EXPECT_EQ(copy.Payload, obj.Payload);
  EXPECT_EQ(copy.DataType, "TST");
  EXPECT_TRUE(copy.DataLoaded);
  EXPECT_EQ(copy.LoadedAfter, std::vector<bool>{true});  // notified once, after the data
}

TEST_F(ObjectStreamTest, LinkedObjectWritesNoDataAndStaysUnloaded) {
  TTestObj obj;
  obj.StreamName = "pictures/logo.bmp";
  obj.Payload = "never written";
  const std::string bytes = Written(obj);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
  EXPECT_FALSE(obj.DataWritten);

  TTestObj back;
  TMemoryStream in(bytes);
  ReadObjectStream(back, &in);
  EXPECT_EQ(back.StreamName, "pictures/logo.bmp");
  EXPECT_FALSE(back.DataLoaded);
  EXPECT_EQ(back.LoadedAfter, std::vector<bool>{false});

  // A load event supplies the data, once, with the stream name.
  TTestObj withEvent;
  int calls = 0;
  withEvent.OnLoadStream = [&](TWPObject*, const std::string& name, TWPOCurrState state, bool& done) {
    ++calls;
    EXPECT_EQ(name, "pictures/logo.bmp");
    EXPECT_EQ(state, wobLoading);
    done = true;
  };
  ReadObjectStream(withEvent, &in);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(withEvent.DataLoaded);
  EXPECT_EQ(withEvent.LoadedAfter, std::vector<bool>{true});  // after the load event
}

TEST_F(ObjectStreamTest, BadHeadersGiveNoObject) {
  TTestObj obj;
  const std::string good = Written(obj);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"wrong signature", "\x12\x0E" + good.substr(2)},
      {"name length 100", good.substr(0, 2) + Le16(100) + std::string(100, 'A') + good.substr(13)},
      {"name length 65535", good.substr(0, 2) + Le16(65535) + good.substr(4)},
      {"name past the end", good.substr(0, 2) + Le16(50) + "TTestObj"},
      {"empty", ""},
      {"one byte", "\x11"},
      {"unknown class", good.substr(0, 2) + Le16(9) + std::string("TNoSuch1\0", 9) + good.substr(13)},
  };
  for (const Case& c : cases) {
    TMemoryStream in(c.bytes);
    EXPECT_FALSE(CreateObjectFromStream(nullptr, in)) << c.what;
  }
  // An unknown class raised the first time (swallowed above) and is now on the failed list.
  EXPECT_EQ(CreateObjectByClassName("TNoSuch1"), nullptr);
}

// An object stream for TTestObj whose property block is given.
std::string WithBlock(const std::string& block, const std::string& tail = std::string("TST\0payload", 11)) {
  return "\x11\x0E" + Le16(9) + std::string("TTestObj\0", 9) + block + tail;
}
std::string Short(const std::string& s) { return char(s.size()) + s; }

TEST_F(ObjectStreamTest, UnknownPropertiesAreSkippedAndShortBlocksKeepWhatWasRead) {
  // Properties of every kind the format has, known and unknown, a child component, then data.
  const std::string block = "TPF0"s + Short("TTestObj"s) + Short("Obj1"s) +          //
                            Short("Bogus"s) + "\x04\x01\x02\x03\x04"s +              // int32
                            Short("ObjName"s) + "\x06"s + Short("Named"s) +           // string
                            Short("Weird"s) + "\x0B"s + Short("a"s) + Short("b"s) + "\0"s +  // set
                            Short("Listy"s) + "\x01\x02\x05\x06"s + Short("x"s) + "\0"s +   // list
                            Short("Blob"s) + "\x0A"s + "\x03\0\0\0abc"s +                  // binary
                            Short("Wide"s) + "\x12"s + "\x02\0\0\0a\0b\0"s +               // wide string
                            Short("Float"s) + "\x05"s + std::string(10, '\0') +           // extended
                            Short("Coll"s) + "\x0E"s + "\x01"s + Short("P"s) + "\x02\x07"s + "\0"s + "\0"s +
                            Short("ObjTag"s) + "\x02\xFE"s +                         // int8 -2
                            Short("HeightTW"s) + "\x06"s + Short("text"s) +           // wrong kind
                            "\0"s +                                                 // end of properties
                            Short("TChild"s) + Short("c"s) + Short("Tag"s) + "\x02\x05"s + "\0"s + "\0"s +  // a child
                            "\0"s;                                                  // end of children
  const std::string full = WithBlock(block);
  {
    TTestObj obj;
    TMemoryStream in(full);
    ReadObjectStream(obj, &in);
    EXPECT_EQ(obj.Name, "Obj1");
    EXPECT_EQ(obj.ObjName, "Named");
    EXPECT_EQ(obj.ObjTag, -2);
    EXPECT_EQ(obj.HeightTW(), 720);  // the value of the wrong kind was skipped
    EXPECT_EQ(obj.DataType, "TST");
    EXPECT_EQ(obj.Payload, "payload");
  }
  // Every cut of the block: no crash, no throw, and what came before the cut is kept.
  const size_t objNameEnd = full.find("Named") + 5;
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    TTestObj obj;
    TMemoryStream in(full.substr(0, cut));
    ASSERT_NO_THROW(ReadObjectStream(obj, &in)) << cut;
    if (cut >= objNameEnd) {
      EXPECT_EQ(obj.ObjName, "Named") << cut;
    }
  }
  // A length that claims more than there is.
  TTestObj obj;
  TMemoryStream in(WithBlock("TPF0" + Short("TTestObj") + Short("") + Short("Extra") + "\x0C\xFF\xFF\xFF\x7F" + "abc"));
  ReadObjectStream(obj, &in);
  EXPECT_EQ(obj.Extra, "");
}

// The text width of the sheet as laid out: a landscape sheet's is its long side's less the margins.
TEST_F(ObjectStreamTest, PageWideObjectTakesTheTextWidth) {
  const struct {
    const char* what;
    int32_t paperWidth, paperHeight;
    bool landscape;
    int32_t sheetWidth;
  } cases[] = {
      {"portrait", 12240, 15840, false, 12240},
      {"landscape", 12240, 15840, true, 15840},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TWPRTFText engine;
    engine.Header->SetPageWidth(c.paperWidth);
    engine.Header->SetPageHeight(c.paperHeight);
    engine.Header->SetLandscape(c.landscape);
    engine.Header->SetLeftMargin(1000);
    engine.Header->SetRightMargin(1240);
    TTestObj obj;
    obj.UsePageWidth = true;
    obj.SetWidthTW(5000);
    EXPECT_EQ(obj.WidthTW(), 1440);  // no engine: the stored width, the setter ignored
    obj.Engine = &engine;
    EXPECT_EQ(obj.WidthTW(), c.sheetWidth - 1000 - 1240 - 10);
  }
}

TEST_F(ObjectStreamTest, NewObjectTakesNaturalSizeOnFirstLoad) {
  TTestObj obj;
  EXPECT_EQ(obj.WidthTW(), 1440);
  EXPECT_EQ(obj.HeightTW(), 720);
  EXPECT_FALSE(obj.SizeSet);
  test::TempDir dir;
  const std::string name = dir.file("logo.jpeg");
  test::WriteFile(name, "abc");
  obj.LoadFromFile(name);
  EXPECT_EQ(obj.Payload, "abc");
  EXPECT_EQ(obj.DataType, "jpeg");
  EXPECT_EQ(obj.WidthTW(), 1001);
  EXPECT_EQ(obj.HeightTW(), 721);
  EXPECT_TRUE(obj.SizeSet);
  // Only the first load takes the natural size: a later one keeps the size the object has.
  obj.NaturalWidth = 3000;
  obj.NaturalHeight = 2000;
  obj.LoadFromFile(name);
  EXPECT_EQ(obj.WidthTW(), 1001);
  EXPECT_EQ(obj.HeightTW(), 721);
  // A size given by a caller stays.
  TTestObj sized;
  sized.SetWidthTW(50);
  sized.LoadFromFile(name);
  EXPECT_EQ(sized.WidthTW(), 50);
  EXPECT_EQ(sized.HeightTW(), 720);
}

TEST_F(ObjectStreamTest, BitmapsFollowTheSizeRule) {
  struct Case {
    int32_t w, h;
    bool made;
  } cases[] = {{1440, 720, true}, {0, 720, false}, {1440, -5, false}, {-100, -100, false},
               {2'000'000'000, 2'000'000'000, true}, {1440 * 100000, 15, true}};
  for (const Case& c : cases) {
    TTestObj obj;
    obj.SetWidthTW(c.w);
    obj.SetHeightTW(c.h);
    const char* data = reinterpret_cast<const char*>(1);
    int64_t size = 5;
    std::shared_ptr<const TBitmap> bmp = obj.GetBitmap(data, size);
    EXPECT_EQ(bmp != nullptr, c.made) << c.w << "x" << c.h;
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    if (!bmp) continue;
    EXPECT_LE(int64_t{bmp->Width()} * bmp->Height(), ObjectBitmapMaxPixels);
    EXPECT_GT(bmp->Width(), 0);
    EXPECT_EQ(bmp->Pixel(0, 0), clRed);  // PaintTo drew the object into the bitmap
  }
  TTestObj obj;
  const char* data;
  int64_t size;
  EXPECT_EQ(obj.GetBitmap(data, size)->Width(), 96);
}

TEST_F(ObjectStreamTest, CreateCopyTakesPropertiesAndData) {
  TTestObj obj;
  obj.Caption = "c";
  obj.Payload = "p";
  obj.FileName = "f.tst";
  obj.SetWidthTW(333);
  std::shared_ptr<TWPObject> copy = obj.CreateCopy();
  ASSERT_TRUE(copy);
  auto& c = dynamic_cast<TTestObj&>(*copy);
  EXPECT_EQ(c.Caption, "c");
  EXPECT_EQ(c.Payload, "p");
  EXPECT_EQ(c.FileName, "f.tst");
  EXPECT_EQ(c.WidthTW(), 333);
}

TEST_F(ObjectStreamTest, FuzzedStreamsNeitherCrashNorThrow) {
  TTestObj obj;
  obj.ObjName = "fuzz";
  obj.Caption = "caption";
  obj.StreamName = "";
  obj.Payload = "some data";
  const std::string seed = Written(obj);
  std::mt19937 rng(12345);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes = seed;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      const size_t at = rng() % bytes.size();
      switch (rng() % 4) {
        case 0: bytes[at] = static_cast<char>(rng()); break;
        case 1: bytes.erase(at, 1 + rng() % 8); break;
        case 2: bytes.insert(at, 1, static_cast<char>(rng())); break;
        default: bytes.resize(at); break;
      }
      if (bytes.empty()) bytes = "\x11";
    }
    TMemoryStream in(bytes);
    std::shared_ptr<TWPObject> made;
    ASSERT_NO_THROW(made = CreateObjectFromStream(nullptr, in));
    if (made) {
      ASSERT_NO_THROW(ReadObjectStream(*made, &in));
    }
  }
}

}  // namespace
}  // namespace kelvra
