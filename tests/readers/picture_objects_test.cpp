// Picture objects: RTF picture data of every kind, natural sizes, JPEG bytes kept unchanged,
// loading by data type, the object stream, and hostile picture data.
#include "readers/picture_objects.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "model/object_registry.h"
#include "platform/jpeg_fixtures.h"
#include "platform/pictures/metafile.h"
#include "platform/streams.h"
#include "test_support.h"

namespace kelvra {
namespace {

// Writes the low 16 bits low byte first; Le32 puts the low half before the high half, so
// Le32(0x300) gives 00 03 00 00.
std::string Le16(uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A WMF with room for the placeable header the object writes: METAHEADER and the end record.
std::string WmfData() {
  // The 22 zero bytes leave room for the placeable header, which the test below finds written into
  // this same buffer. The METAHEADER sizes count 16-bit words: a 9-word header plus the 3-word end
  // record give the total of 12.
  return std::string(22, '\0') + Le16(1) + Le16(9) + Le16(0x300) + Le32(12) + Le16(0) + Le32(3) + Le16(0) +
         Le32(3) + Le16(0);
}

// A device-independent bitmap: info header, colour table, rows of zero bytes.
std::string Dib(int32_t w, int32_t h, uint16_t bpp) {
  // Colour-table entries for the palette depths; 24-bit and other depths get none.
  const int entries = bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
  // Rows round up to whole 4-byte units, e.g. 100 px at 24 bpp is 2400 bits, (2400+31)/32 = 75,
  // times 4 = 300 bytes; 3 px at 4 bpp gives 4 bytes.
  const int stride = ((w * bpp + 31) / 32) * 4;
  // A 40-byte info header with one plane; the six trailing zero fields leave compression and image
  // size unset, so the reader must work out the size itself.
  std::string d = Le32(40) + Le32(static_cast<uint32_t>(w)) + Le32(static_cast<uint32_t>(h)) + Le16(1) + Le16(bpp) +
                  Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0);
  // First palette entry black, every other entry white.
  for (int i = 0; i < entries; ++i) d += Le32(i == 0 ? 0 : 0xFFFFFF);
  d += std::string(static_cast<size_t>(stride * h), '\0');
  return d;
}

// An enhanced metafile whose frame is 2540 x 2540 hundredths of a millimetre.
std::string Emf() {
  // The frame of 2540 hundredths of a millimetre is one inch, which the EMF test expects as 1440
  // twips; the declared total of 88 + 20 bytes and 2 records covers this header plus the end
  // record appended below.
  std::string h = Le32(1) + Le32(88) + Le32(0) + Le32(0) + Le32(95) + Le32(95) +  // bounds
                  Le32(0) + Le32(0) + Le32(2540) + Le32(2540) +                    // frame
                  Le32(0x464D4520) + Le32(0x10000) + Le32(88 + 20) + Le32(2) + Le16(1) + Le16(0) + Le32(0) +
                  Le32(0) + Le32(0) + Le32(1920) + Le32(1080) + Le32(508) + Le32(286);
  return h + Le32(14) + Le32(20) + Le32(0) + Le32(16) + Le32(20);
}

// A 4 x 2 RGB image whose 24 sample bytes are 4 * 2 * 3 channels of mid grey.
std::string Jpeg() { return test::EncodeJpeg(4, 2, 3, JCS_RGB, JCS_YCbCr, std::string(24, '\x80')); }

// Builds a picture state holding only kind, size and mapping mode; every other field keeps its
// default.
TRTFPictureState State(uint8_t kind, int32_t w, int32_t h, int32_t mode = 0) {
  TRTFPictureState s;
  s.Kind = kind;
  s.Width = w;
  s.Height = h;
  s.MappingMode = mode;
  return s;
}

TEST(PictureObjects, MetafileSizeByMappingModeAndPlaceableChecksum) {
  struct Case {
    int32_t mode, w, h, tw, th;
  } cases[] = {{8, 2540, 1270, 1440, 720}, {6, 2540, 1270, 2540, 1270}, {1, 96, 48, 1440, 720}};
  for (const Case& c : cases) {
    TWPOImage obj;
    obj.DataType = "WMF";
    TMemoryStream data(WmfData());
    obj.ReadRTFPicture(data, State(0, c.w, c.h, c.mode));
    EXPECT_EQ(obj.WidthTW(), c.tw) << c.mode;
    EXPECT_EQ(obj.HeightTW(), c.th) << c.mode;
    // ReadRTFPicture fills the 22 reserved bytes of the caller's stream, so the placeable header
    // can be checked here.
    const std::string& bytes = data.Data();
    EXPECT_EQ(bytes.substr(0, 4), Le32(kPlaceableMetafileKey));
    // The two bytes at offset 14 hold 2540 in every mode; the checksum at offset 20 is compared
    // only for mode 8.
    EXPECT_EQ(bytes.substr(14, 2), Le16(2540));
    if (c.mode == 8) {
      EXPECT_EQ(bytes.substr(20, 2), Le16(0x53E7));
    }
    EXPECT_TRUE(obj.GetPicture()->HasMetafile());
    EXPECT_EQ(obj.GetDataFormat(), "WMF");
  }
  // Fewer than 22 bytes: no header, no picture, still the size.
  TWPOImage obj;
  // Ten bytes cannot hold the 22-byte placeable header, so no picture loads, yet the size still
  // comes from the state: 2540 hundredths of a millimetre give 1440 twips.
  TMemoryStream tiny(std::string(10, '\0'));
  obj.ReadRTFPicture(tiny, State(0, 2540, 1270, 8));
  EXPECT_EQ(obj.WidthTW(), 1440);
  EXPECT_TRUE(obj.GetPicture()->Empty());
}

TEST(PictureObjects, DeviceIndependentBitmapsGetAFileHeader) {
  struct Case {
    uint16_t bpp;
    int32_t w, h, tw, th;
  } cases[] = {{24, 100, 50, 1500, 750}, {1, 16, 8, 240, 120}, {8, 10, 10, 150, 150}, {4, 3, 3, 45, 45}};
  for (const Case& c : cases) {
    TWPOImage obj;
    obj.DataType = "BMP";
    TMemoryStream data(Dib(c.w, c.h, c.bpp));
    obj.ReadRTFPicture(data, State(2, 0, 0));
    EXPECT_EQ(obj.WidthTW(), c.tw) << c.bpp;
    EXPECT_EQ(obj.HeightTW(), c.th) << c.bpp;
    const int stride = ((c.w * c.bpp + 31) / 32) * 4;
    // Offset 20 of the info header is the image-size field, left zero by Dib and expected to be
    // filled with stride times height, e.g. 300 * 50 = 15000 for the 24-bit case.
    EXPECT_EQ(data.Data().substr(20, 4), Le32(static_cast<uint32_t>(stride * c.h))) << c.bpp;
    EXPECT_EQ(obj.GetPicture()->Width(), c.w);
  }
  // Hostile headers: huge sizes, truncated data, nonsense depths. The object stays empty.
  for (const std::string& bad : {Dib(100, 50, 24).substr(0, 60), Le32(40) + Le32(0x7FFFFFFF) + Le32(0x7FFFFFFF) +
                                                                      Le16(1) + Le16(32) + std::string(24, '\0'),
                                 std::string("short"), Le32(40) + Le32(5) + Le32(0x80000000) + Le16(1) + Le16(77) +
                                                           std::string(24, '\0')}) {
    TWPOImage obj;
    TMemoryStream data(bad);
    // Only the absence of an exception is checked here.
    ASSERT_NO_THROW(obj.ReadRTFPicture(data, State(2, 0, 0)));
  }
}

TEST(PictureObjects, JpegBytesStayUnchanged) {
  StartPictureObjectUnits();
  const std::string jpeg = Jpeg();
  TWPOJpgImage obj;
  obj.DataType = "JPG";
  TMemoryStream data(jpeg);
  obj.ReadRTFPicture(data, State(6, 0, 0));
  EXPECT_EQ(obj.JPEGData(), jpeg);
  EXPECT_TRUE(obj.HasJPEG);
  EXPECT_EQ(obj.GetDataFormat(), "JPG");
  // Four pixels at 15 twips each give 60.
  EXPECT_EQ(obj.WidthTW(), 60);
  const char* raw = nullptr;
  int64_t size = 0;
  // The PDF takes the bytes as they are: the pixels, which only showed that the data decodes,
  // are not kept.
  EXPECT_FALSE(obj.GetBitmap(raw, size));
  ASSERT_TRUE(raw);
  EXPECT_EQ(std::string(raw, static_cast<size_t>(size)), jpeg);
  TMemoryStream saved;
  obj.SaveToStream(saved);
  EXPECT_EQ(saved.Data(), jpeg);

  // A corrupt JPEG: an empty object at the fallback size, and no bytes for the PDF.
  TWPOJpgImage broken;
  broken.DataType = "JPG";
  // The first 30 bytes of a real JPEG followed by filler, so decoding fails after the start.
  TMemoryStream bad(jpeg.substr(0, 30) + std::string(40, '\x55'));
  broken.ReadRTFPicture(bad, State(6, 100, 50));
  // With no decodable picture, the size comes from the state, 100 x 50 at 15 twips each.
  EXPECT_EQ(broken.WidthTW(), 1500);
  EXPECT_EQ(broken.HeightTW(), 750);
  EXPECT_TRUE(broken.GetPicture()->Empty());
  EXPECT_TRUE(broken.JPEGData().empty());
  EXPECT_FALSE(broken.GetBitmap(raw, size));

  // A ".BMP" loaded into the JPEG class empties its JPEG data.
  test::TempDir dir;
  TWPOImage bmpSource;
  bmpSource.GetPicture()->Bitmap().SetSize(3, 2);
  bmpSource.DataType = "BMP";
  bmpSource.SaveToFile(dir.file("p.BMP"));
  // Loading a bitmap file into the object that held the JPEG must drop both the JPEG bytes and the
  // flag.
  obj.LoadFromFile(dir.file("p.BMP"));
  EXPECT_TRUE(obj.JPEGData().empty());
  EXPECT_FALSE(obj.HasJPEG);
  EXPECT_EQ(obj.GetDataFormat(), "BMP");
  EXPECT_EQ(obj.GetPicture()->Width(), 3);
}

// A JPEG above the decoding limit stays in the document at its size, as the bytes of its copy
// decoded at half its sides (3550 x 3550) for the PDF, no bitmap: no PDF is handed its frame.
TEST(PictureObjects, JpegTooLargeToDecodeKeepsItsSizeAndAReducedCopy) {
  StartPictureObjectUnits();
  // 7100 pixels per side exceeds the decoding limit; the expected copy is half of it per side,
  // 3550.
  const std::string big = test::EncodeFlatGrayJpeg(7100, 7100, 0x80);
  test::TempDir dir;
  test::WriteFile(dir.file("big.jpg"), big);
  TWPOJpgImage obj;
  obj.LoadFromFile(dir.file("big.jpg"));
  EXPECT_TRUE(obj.HasJPEG);
  EXPECT_EQ(obj.GetDataFormat(), "JPG");
  EXPECT_FALSE(obj.GetPicture()->Empty());
  // The natural size still reflects the full 7100 pixels at 15 twips each, not the reduced copy.
  EXPECT_EQ(obj.GetNaturalWidth(), 7100 * 15);
  EXPECT_EQ(obj.GetNaturalHeight(), 7100 * 15);
  obj.SetWidthTW(1440);
  obj.SetHeightTW(1440);
  const char* raw = nullptr;
  int64_t size = 0;
  EXPECT_FALSE(obj.GetBitmap(raw, size));
  ASSERT_NE(raw, nullptr);
  // The bytes handed out are those of JPEGData, which holds the reduced copy checked below.
  EXPECT_EQ(std::string_view(raw, static_cast<size_t>(size)), obj.JPEGData());
  TJPEGInfo info;
  std::string error;
  ASSERT_TRUE(ReadJpegInfo(obj.JPEGData(), info, error)) << error;
  EXPECT_EQ(info.Width, 3550);
  EXPECT_EQ(info.Height, 3550);
  EXPECT_TRUE(JpegPassesThrough(info));
}

TEST(PictureObjects, EnhancedMetafileNaturalSize) {
  TWPOImage obj;
  obj.DataType = "EMF";
  TMemoryStream data(Emf());
  obj.ReadRTFPicture(data, State(1, 0, 0));
  EXPECT_EQ(obj.GetDataFormat(), "EMF");
  // The one-inch frame of Emf() comes out as 1440 twips.
  EXPECT_EQ(obj.GetNaturalWidth(), 1440);
  EXPECT_EQ(obj.WidthTW(), 1440);
  EXPECT_EQ(obj.HeightTW(), 1440);
}

TEST(PictureObjects, LinkedPictureScaledGoal) {
  TWPOImage obj;
  // Kind 4 with a file name and an empty stream is a linked picture: only the name and the scaled
  // goal size are taken.
  TRTFPictureState s = State(4, 0, 0);
  s.FileName = "logo.bmp";
  s.GoalWidth = 2000;
  s.GoalHeight = 1000;
  s.ScaleX = 50;
  TMemoryStream data;
  obj.ReadRTFPicture(data, s);
  EXPECT_EQ(obj.StreamName, "logo.bmp");
  // A goal width of 2000 at ScaleX 50 gives 1000; the height keeps its goal of 1000.
  EXPECT_EQ(obj.WidthTW(), 1000);
  EXPECT_EQ(obj.HeightTW(), 1000);
}

TEST(PictureObjects, ObjectStreamLeadingBytesAndRoundTrip) {
  StartPictureObjectUnits();
  TWPOImage obj;
  obj.GetPicture()->Bitmap().SetSize(4, 3);
  obj.GetPicture()->Bitmap().SetPixel(1, 1, clRed);
  TMemoryStream s;
  WriteObjectStream(obj, s);
  const std::string& bytes = s.Data();
  // The stream opens with four fixed bytes and then the class name with its terminating zero.
  ASSERT_EQ(bytes.substr(0, 14), std::string("\x11\x0E\x0A\x00TWPOImage\0", 14));
  // The data format name with its zero is followed by a bitmap file that starts with "BM".
  const size_t bm = bytes.rfind(std::string("BMP\0BM", 6));
  ASSERT_NE(bm, std::string::npos);
  // CreateObjectFromStream rebuilds the object from this stream and ReadObjectStream then fills
  // it, so pixel data must survive the round trip.
  std::shared_ptr<TWPObject> back = CreateObjectFromStream(nullptr, s);
  ASSERT_TRUE(back);
  ReadObjectStream(*back, &s);
  auto& image = dynamic_cast<TWPOImage&>(*back);
  EXPECT_EQ(image.GetPicture()->Width(), 4);
  EXPECT_EQ(image.GetPicture()->Bitmap().Pixel(1, 1), clRed);
}

TEST(PictureObjects, RegistrationByNameAndExtension) {
  StartPictureObjectUnits();
  // Lookup accepts extensions with or without the dot and in either case.
  for (const char* ext : {".BMP", "wmf", ".emf"}) EXPECT_EQ(GetObjectClassForExtension(ext), "TWPOImage") << ext;
  for (const char* ext : {".JPG", "jpeg"}) EXPECT_EQ(GetObjectClassForExtension(ext), "TWPOJpgImage") << ext;
  // An unregistered extension maps to the empty string.
  EXPECT_EQ(GetObjectClassForExtension(".PNG"), "");
  EXPECT_TRUE(CreateObjectByClassName("TWPOImage"));
  EXPECT_TRUE(CreateObjectByClassName("TWPOJpgImage"));
}

TEST(PictureObjects, FuzzedPictureDataNeitherCrashesNorThrows) {
  // Each seed pairs by index with a data type and a picture kind.
  const std::string seeds[] = {WmfData(), Dib(8, 4, 24), Dib(8, 4, 1), Emf(), Jpeg()};
  const char* types[] = {"WMF", "BMP", "BMP", "EMF", "JPG"};
  const uint8_t kinds[] = {0, 2, 4, 1, 6};
  // A fixed seed makes all 3000 rounds repeat exactly from run to run.
  std::mt19937 rng(99);
  for (int round = 0; round < 3000; ++round) {
    const size_t k = rng() % 5;
    std::string bytes = seeds[k];
    for (int e = 0; e < 4; ++e) {
      const size_t at = rng() % bytes.size();
      // Cutting keeps bytes up to and including position at, so the string is never empty and the
      // next modulo never divides by zero.
      if (rng() % 3 == 0) bytes.resize(at + 1);
      else bytes[at] = static_cast<char>(rng());
    }
    TWPOJpgImage obj;
    obj.DataType = types[k];
    TMemoryStream data(bytes);
    const int32_t huge = static_cast<int32_t>(rng());
    // Half the time the kind matches the seed, otherwise it is any of 0 to 7; sides may be
    // negative or huge and the mapping mode runs from 0 to 9.
    ASSERT_NO_THROW(obj.ReadRTFPicture(data, State(rng() % 2 ? kinds[k] : static_cast<uint8_t>(rng() % 8), huge, huge,
                                                   static_cast<int32_t>(rng() % 10))));
    const char* raw;
    int64_t size;
    // GetBitmap must also not throw, whatever state a failed read left the object in.
    ASSERT_NO_THROW(obj.GetBitmap(raw, size));
  }
}

}  // namespace
}  // namespace kelvra
