// RTF pictures and object data: picture groups of every kind become picture objects in the
// text, with their sizes; hexadecimal and binary data arrive complete; native objects and their
// alternate pictures give one object; a shape its one picture; unregistered kinds none.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "model/field_objects.h"
#include "model/object_registry.h"
#include "model/text_objects.h"
#include "platform/exceptions.h"
#include "platform/pictures/bitmap.h"
#include "platform/streams.h"
#include "readers/form_objects.h"
#include "readers/picture_objects.h"
#include "readers/reader_classes.h"
#include "readers/rtf/rtf_corpus.h"
#include "readers/rtf_text_io.h"

namespace kelvra {
namespace {

using namespace std::string_literals;

struct Picture {
  TTextObj* Entry;
  TWPObject* Obj;
};

struct LoadedDoc {
  std::unique_ptr<TWPRTFTextIo> Engine = std::make_unique<TWPRTFTextIo>();
  std::string Text;  // object codes as '#'
  std::vector<Picture> Pictures;
};

LoadedDoc Load(const std::string& rtf) {
  StartReaderUnits();
  LoadedDoc doc;
  doc.Engine->TextLoadFormat = "RTF";
  TMemoryStream stream(rtf);
  doc.Engine->LoadFromStream(stream);
  for (PTParagraph p = doc.Engine->FirstPar; p; p = p->Next) {
    if (p != doc.Engine->FirstPar) doc.Text += '|';
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      for (int32_t i = 0; i < l->Len; ++i) {
        if (l->Text[i] == TextCodeObject && l->Attrs && (l->Attrs[i].Flags & Bit(afsIsObject))) {
          doc.Text += '#';
          TTextObj* e = doc.Engine->Objects->FindObjectById(static_cast<int32_t>(l->Attrs[i].Id));
          doc.Pictures.push_back({e, e ? e->Obj.get() : nullptr});
        } else {
          doc.Text += static_cast<char>(l->Text[i]);
        }
      }
    }
  }
  return doc;
}

std::string Hex(const std::string& bytes, size_t lineLength = 0) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (lineLength && i && i % lineLength == 0) out += "\r\n";
    out += digits[static_cast<uint8_t>(bytes[i]) >> 4];
    out += digits[static_cast<uint8_t>(bytes[i]) & 15];
  }
  return out;
}

std::string Le16(uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A WMF without placeable header: METAHEADER and the end record.
std::string Wmf() { return Le16(1) + Le16(9) + Le16(0x300) + Le32(12) + Le16(0) + Le32(3) + Le16(0) + Le32(3) + Le16(0); }

// A 24-bit device-independent bitmap.
std::string Dib(int32_t w, int32_t h) {
  const int stride = ((w * 24 + 31) / 32) * 4;
  return Le32(40) + Le32(static_cast<uint32_t>(w)) + Le32(static_cast<uint32_t>(h)) + Le16(1) + Le16(24) + Le32(0) +
         Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + std::string(static_cast<size_t>(stride * h), '\x7F');
}

std::string Doc(const std::string& body) { return "{\\rtf1\\ansi " + body + "}"; }

TEST(RtfPictures, GoalSizeAndScale) {
  const std::string data = Hex(Dib(4, 2));
  struct Case {
    const char* keywords;
    int32_t w, h;
  } cases[] = {
      {"\\dibitmap0\\picw4\\pich2\\picwgoal1440\\pichgoal720", 1440, 720},
      {"\\dibitmap0\\picw4\\pich2\\picwgoal1440\\pichgoal720\\picscalex50", 720, 720},
      {"\\dibitmap0\\picw4\\pich2", 60, 30},
      // Without a goal the scale applies to the picture's own size.
      {"\\dibitmap0\\picw4\\pich2\\picscalex200\\picscaley50", 120, 15},
  };
  for (const Case& c : cases) {
    LoadedDoc doc = Load(Doc("a{\\pict" + std::string(c.keywords) + " " + data + "}b"));
    ASSERT_EQ(doc.Text, "a#b") << c.keywords;
    ASSERT_TRUE(doc.Pictures[0].Obj) << c.keywords;
    EXPECT_EQ(doc.Pictures[0].Obj->ClassName(), "TWPOImage");
    EXPECT_EQ(doc.Pictures[0].Entry->Width, c.w) << c.keywords;
    EXPECT_EQ(doc.Pictures[0].Entry->Height, c.h) << c.keywords;
  }
}

TEST(RtfPictures, HexSplitAcrossLinesAndBinaryDataDecodeAlike) {
  StartReaderUnits();
  const std::string dib = Dib(3, 3);
  const std::string plain = Doc("{\\pict\\dibitmap0 " + Hex(dib) + "}");
  const std::string split = Doc("{\\pict\\dibitmap0\r\n" + Hex(dib, 7) + " \r\n}");
  const std::string binary = Doc("{\\pict\\dibitmap0\\bin" + std::to_string(dib.size()) + " " + dib + "}");
  for (const std::string& rtf : {plain, split, binary}) {
    LoadedDoc doc = Load(rtf);
    ASSERT_EQ(doc.Pictures.size(), 1u);
    auto* image = dynamic_cast<TWPOImage*>(doc.Pictures[0].Obj);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetPicture()->Width(), 3);
    EXPECT_EQ(image->GetPicture()->Bitmap().Pixel(1, 1), TColor(0x7F7F7F));
  }
  // Binary data holding braces and backslashes is read as data, and the text goes on after it.
  const std::string tricky = "}{\\\\}}";
  LoadedDoc doc = Load(Doc("{\\pict\\wbmpfile\\bin6 " + tricky + "}after"));
  EXPECT_EQ(doc.Text, "#after");
}

TEST(RtfPictures, DataOf4096kPlus2BytesArrivesComplete) {
  StartReaderUnits();
  // A native object whose stream is 4096 * 2 + 2 bytes and ends with the picture's last pixel.
  TWPOImage obj;
  TBitmap& bmp = obj.GetPicture()->Bitmap();
  bmp.SetSize(4, 660);  // rows of 12 bytes: no padding after the last pixel
  bmp.SetPixel(3, 0, clRed);
  std::string bytes;
  for (size_t n = 1; n < 250 && bytes.size() % 4096 != 2; ++n) {
    obj.Extra = std::string(n, 'e');
    TMemoryStream s;
    WriteObjectStream(obj, s);
    bytes = s.Data();
  }
  ASSERT_EQ(bytes.size() % 4096, 2u);
  LoadedDoc doc = Load(Doc("{\\*\\zedozed " + Hex(bytes, 128) + "}"));
  ASSERT_EQ(doc.Pictures.size(), 1u);
  auto* image = dynamic_cast<TWPOImage*>(doc.Pictures[0].Obj);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPicture()->Height(), 660);
  EXPECT_EQ(image->GetPicture()->Bitmap().Pixel(3, 0), clRed);
}

TEST(RtfPictures, NativeObjectThenItsAlternatePictureGiveOneObject) {
  StartReaderUnits();
  TWPOImage obj;
  obj.ObjName = "Image1";
  obj.GetPicture()->Bitmap().SetSize(5, 5);
  TMemoryStream s;
  WriteObjectStream(obj, s);
  const std::string alternate = "{\\pict\\dibitmap0 " + Hex(Dib(2, 2)) + "}";
  LoadedDoc doc = Load(Doc("x{\\*\\zedozed " + Hex(s.Data()) + "}" + alternate + "y"));
  ASSERT_EQ(doc.Text, "x#y");
  EXPECT_EQ(doc.Pictures[0].Obj->ObjName, "Image1");
  // An included picture right after it is its alternative too.
  EXPECT_EQ(Load(Doc("x{\\*\\zedozed " + Hex(s.Data()) + "}{\\field{\\*\\fldinst INCLUDEPICTURE a.bmp}{\\fldrslt }}y")).Text,
            "x#y");
  // The same named object twice: one object, two references.
  LoadedDoc twice = Load(Doc("{\\*\\zedozed " + Hex(s.Data()) + "}{\\*\\zedozed " + Hex(s.Data()) + "}"));
  ASSERT_EQ(twice.Text, "##");
  EXPECT_EQ(twice.Pictures[0].Obj, twice.Pictures[1].Obj);
  // Hostile native data: a bad header, a truncated stream.
  for (const std::string& bad : {Hex("\x11\x0E\xFF\xFF"s), Hex(s.Data().substr(0, 20)), Hex(s.Data().substr(0, 60))}) {
    LoadedDoc d = Load(Doc("a{\\*\\zedozed " + bad + "}b"));
    EXPECT_EQ(d.Text.front(), 'a');
    EXPECT_EQ(d.Text.back(), 'b');
  }
}

// An object kind whose data never read.
class TUnreadableObj : public TWPObject {
 public:
  std::string ClassName() const override { return "TUnreadableObj"; }
  std::string GetDataFormat() override { return "BAD"; }
  void SaveToStream(TStream& s) override { s.WriteString("data"); }
  void LoadFromStream(TStream&) override { throw Exception("unreadable"); }
};

TEST(RtfPictures, NativeObjectWhoseDataFailIsNotInserted) {
  StartReaderUnits();
  RegisterObjectClass<TUnreadableObj>("TUnreadableObj");
  TUnreadableObj obj;
  TMemoryStream s;
  WriteObjectStream(obj, s);
  LoadedDoc doc = Load(Doc("a{\\*\\zedozed " + Hex(s.Data()) + "}b"));
  EXPECT_EQ(doc.Text, "ab");
  EXPECT_EQ(doc.Engine->Objects->Count(), 0);
}

// An object kind whose reading runs out of memory.
class TMemoryHungryObj : public TWPObject {
 public:
  std::string ClassName() const override { return "TMemoryHungryObj"; }
  std::string GetDataFormat() override { return "HUGE"; }
  void SaveToStream(TStream& s) override { s.WriteString("data"); }
  void LoadFromStream(TStream&) override { throw std::bad_alloc(); }
};

TEST(RtfPictures, NativeObjectOutOfMemoryFailsTheLoad) {
  // The document's fault drops the object; the system's ends the load, as anywhere in the reader.
  StartReaderUnits();
  RegisterObjectClass<TMemoryHungryObj>("TMemoryHungryObj");
  TMemoryHungryObj obj;
  TMemoryStream s;
  WriteObjectStream(obj, s);
  EXPECT_THROW(Load(Doc("a{\\*\\zedozed " + Hex(s.Data()) + "}b")), EOSError);
}

// Form objects arrive as native objects with their properties and data; a control object is
// never shared by its name; a linked text file becomes a memo.
TEST(RtfPictures, NativeFormObjects) {
  StartReaderUnits();
  TWPOCheckBox box;
  box.ObjName = "Agree";
  box.SetText("I agree");
  box.SetChecked(true);
  TMemoryStream boxData;
  WriteObjectStream(box, boxData);
  LoadedDoc doc = Load(Doc("{\\*\\zedozed " + Hex(boxData.Data()) + "}{\\*\\zedozed " + Hex(boxData.Data()) + "}"));
  ASSERT_EQ(doc.Text, "##");
  EXPECT_NE(doc.Pictures[0].Obj, doc.Pictures[1].Obj);
  auto* read = dynamic_cast<TWPOCheckBox*>(doc.Pictures[0].Obj);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->Checked());
  EXPECT_EQ(read->Text(), "I agree");

  TWPOMemo memo;
  memo.Control()->SetLines({"one", "two"});
  TMemoryStream memoData;
  WriteObjectStream(memo, memoData);
  LoadedDoc memoDoc = Load(Doc("a{\\*\\zedozed " + Hex(memoData.Data()) + "}b"));
  ASSERT_EQ(memoDoc.Text, "a#b");
  auto* readMemo = dynamic_cast<TWPOMemo*>(memoDoc.Pictures[0].Obj);
  ASSERT_TRUE(readMemo);
  EXPECT_EQ(readMemo->Control()->Lines(), (std::vector<std::string>{"one", "two"}));

  LoadedDoc linked = Load(Doc("{\\*\\picfile \"notes.txt\"}"));
  ASSERT_EQ(linked.Pictures.size(), 1u);
  EXPECT_EQ(linked.Pictures[0].Obj->ClassName(), "TWPOMemo");
  EXPECT_EQ(linked.Pictures[0].Obj->StreamName, "notes.txt");
}

TEST(RtfPictures, UnregisteredKindsInsertNothing) {
  LoadedDoc png = Load(Doc("a{\\pict\\pngblip\\picw1\\pich1 89504e47}b"));
  EXPECT_EQ(png.Text, "ab");
}

// A shape shows one picture, inline where it is anchored, at the shape's size: its own ("pib"),
// else the first of its result; the result's text stays.
TEST(RtfPictures, ShapesShowTheirPictureOnceAtTheShapesSize) {
  const std::string pict = "{\\pict\\dibitmap0\\picw2\\pich2\\picwgoal300\\pichgoal300 " + Hex(Dib(2, 2)) + "}";
  const std::string place = "\\shpleft100\\shptop50\\shpright2100\\shpbottom1050";
  const struct {
    std::string shape;
    const char* text;
    int32_t width, height;  // of the one picture
  } cases[] = {
      {"{\\*\\shpinst" + place + "{\\sp{\\sn pib}{\\sv " + pict + "}}}", "a#b", 2000, 1000},
      {"{\\*\\shpinst" + place + "{\\sp{\\sn pib}{\\sv " + pict + "}}{\\sp{\\sn fLine}{\\sv 0}}}{\\shprslt " + pict + "text}",
       "a#textb", 2000, 1000},
      {"{\\*\\shpinst" + place + "{\\sp{\\sn shapeType}{\\sv 75}}}{\\shprslt " + pict + pict + "}", "a#b", 2000, 1000},
      // Without a place the picture keeps its own size.
      {"{\\*\\shpinst{\\sp{\\sn pib}{\\sv " + pict + "}}}", "a#b", 300, 300},
      // Pictures of other properties (a fill) are not the shape's picture.
      {"{\\*\\shpinst" + place + "{\\sp{\\sn fillBlip}{\\sv " + pict + "}}}", "ab", 0, 0},
      {"{\\*\\shpinst{\\sp{\\sn x}{\\sv y}}}{\\shprslt text}", "atextb", 0, 0},
  };
  for (const auto& c : cases) {
    LoadedDoc doc = Load(Doc("a{\\shp" + c.shape + "}b"));
    EXPECT_EQ(doc.Text, c.text) << c.shape;
    ASSERT_EQ(doc.Pictures.size(), c.width ? 1u : 0u) << c.shape;
    if (!c.width) continue;
    EXPECT_EQ(doc.Pictures[0].Entry->Width, c.width) << c.shape;
    EXPECT_EQ(doc.Pictures[0].Entry->Height, c.height) << c.shape;
    EXPECT_EQ(doc.Pictures[0].Entry->Kind, 0) << c.shape;
  }
  // Two shapes: the second shows its result's picture although the first showed its own.
  LoadedDoc two = Load(Doc("{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv " + pict + "}}}{\\shprslt " + pict +
                           "}}{\\shp{\\*\\shpinst{\\sp{\\sn x}{\\sv y}}}{\\shprslt " + pict + "}}"));
  EXPECT_EQ(two.Text, "##");
}

TEST(RtfPictures, PngWithWmfFallbackGivesOnePicture) {
  // A shape picture in a destination that is skipped, and its metafile alternative.
  const std::string rtf = Doc("{\\*\\shppict{\\pict\\pngblip\\picw1\\pich1\\picwgoal300\\pichgoal300 89504e470d0a}}"
                              "{\\nonshppict{\\pict\\wmetafile8\\picw2540\\pich2540\\picwgoal1440\\pichgoal1440 " +
                              Hex(Wmf()) + "}}");
  LoadedDoc doc = Load(rtf);
  ASSERT_EQ(doc.Pictures.size(), 1u);
  auto* image = dynamic_cast<TWPOImage*>(doc.Pictures[0].Obj);
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->GetPicture()->HasMetafile());
  EXPECT_EQ(doc.Pictures[0].Entry->Width, 1440);
}

TEST(RtfPictures, LinkedPictureFile) {
  LoadedDoc doc = Load(Doc("{\\*\\picfile \"C:\\\\pics\\\\logo.bmp\"\\picwgoal720\\pichgoal360}"));
  ASSERT_EQ(doc.Pictures.size(), 1u);
  EXPECT_EQ(doc.Pictures[0].Obj->StreamName, "C:\\pics\\logo.bmp");
  EXPECT_EQ(doc.Pictures[0].Entry->Width, 720);
  EXPECT_FALSE(doc.Pictures[0].Obj->DataLoaded);
  LoadedDoc unknown = Load(Doc("a{\\*\\picfile \"x.gif\"}b"));
  EXPECT_EQ(unknown.Text, "ab");
}

TEST(RtfPictures, HostileSizesNeitherCrashNorAllocateWithoutBound) {
  const std::string dib = Hex(Dib(2, 2));
  for (const char* keywords : {"\\dibitmap0\\picw2147483647\\pich2147483647", "\\wbitmap0\\picw100000\\pich100000\\wbmbitspixel32\\wbmplanes1",
                               "\\wmetafile8\\picw-5\\pich99999999", "\\wbmpfile\\picw-1\\pich-1", "\\emfblip\\picw999999999\\pich7",
                               "\\picwgoal-2147483647\\pichgoal2147483647\\picscalex2147483647"}) {
    LoadedDoc doc = Load(Doc("{\\pict" + std::string(keywords) + " " + dib + "}"));
    EXPECT_LE(doc.Pictures.size(), 1u) << keywords;
  }
}

TEST(RtfPictures, CorpusPicturesBecomeObjects) {
  const std::filesystem::path dir = test::RtfCorpusDir();
  if (dir.empty()) GTEST_SKIP() << "no corpus";
  // Documents with JPEG, metafile and bitmap pictures; a PNG picture inserts none; ten bytes of
  // "\\bin" data give an empty picture. Shape pictures ("\\*\\shppict") are read: the images
  // example shows its nine JPEG pictures of the body (its PNG pictures have no alternative), and
  // Word's duplicated image its two JPEG pictures, not their metafile alternatives, which hold
  // JPEG data under a metafile header.
  struct Case {
    const char* name;
    size_t pictures, drawn;
  } cases[] = {{"rtfjs-simplepict.rtf", 3, 3},          {"tika-testRTFRegularImages.rtf", 2, 2},
               {"pandoc-writer.rtf", 2, 2},             {"tika-testBinControlWord.rtf", 1, 0},
               {"ckeditor-lo6-Simple_image.rtf", 0, 0}, {"rtfpipe-phprtflite-images.rtf", 9, 9},
               {"ckeditor-word365-DuplicatedImage.rtf", 2, 2}};
  for (const Case& c : cases) {
    const std::filesystem::path file = dir / c.name;
    if (!std::filesystem::exists(file)) continue;
    LoadedDoc doc = Load(test::ReadFile(file.string()));
    size_t drawn = 0;
    for (const Picture& p : doc.Pictures) {
      auto* image = dynamic_cast<TWPOImage*>(p.Obj);
      if (image && !image->GetPicture()->Empty()) ++drawn;
    }
    EXPECT_EQ(doc.Pictures.size(), c.pictures) << c.name;
    EXPECT_EQ(drawn, c.drawn) << c.name;
  }
}

TEST(RtfPictures, PageBackgroundGoesToTheEngineOnlyWhenItKeepsOne) {
  StartReaderUnits();
  // A bitmap file: the file header in front of the device-independent bitmap.
  const std::string dib = Dib(2, 2);
  const std::string bmp = "BM" + Le32(static_cast<uint32_t>(14 + dib.size())) + Le32(0) + Le32(54) + dib;
  const std::string rtf = Doc("a{\\*\\wpbackbmp " + Hex(bmp) + "}b");
  for (const bool keeps : {false, true}) {
    TWPRTFTextIo engine;
    engine.BackgroundLoadFromFile = keeps ? 1 : 0;
    engine.TextLoadFormat = "RTF";
    TMemoryStream stream(rtf);
    engine.LoadFromStream(stream);
    EXPECT_EQ(LineText(engine.FirstPar->FirstLine), "ab");  // nothing goes into the text
    EXPECT_EQ(engine.HasBackground, keeps ? 1 : 0);
    ASSERT_NE(engine.Background, nullptr);
    EXPECT_EQ(engine.Background->Width(), keeps ? 2 : 0);
    EXPECT_EQ(engine.Background->Height(), keeps ? 2 : 0);
  }
}

}  // namespace
}  // namespace kelvra
