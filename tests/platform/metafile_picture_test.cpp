#include <gtest/gtest.h>

#include "picture_fixtures.h"
#include "platform/pictures/picture.h"
#include "platform/streams.h"

namespace kelvra {
namespace {

std::string PlaceableWmf(int16_t right, int16_t bottom, uint16_t inch) {
  return MakePlaceableHeader(0, 0, right, bottom, inch) + test::WmfRecords();
}

TEST(Metafile, PlaceableHeaderChecksum) {
  // Box 0, 0, 2540, 1270 at 2540 units per inch, as the RTF reader builds it.
  const std::string h = MakePlaceableHeader(0, 0, 2540, 1270, 2540);
  ASSERT_EQ(h.size(), kPlaceableHeaderSize);
  EXPECT_EQ(PlaceableChecksum(h), 0x53E7);
  EXPECT_EQ(static_cast<uint8_t>(h[20]), 0xE7);
  EXPECT_EQ(static_cast<uint8_t>(h[21]), 0x53);
}

TEST(Metafile, PlaceableWmfSizeInHundredthsOfAMillimetre) {
  TMetafile mf;
  TMemoryStream in(PlaceableWmf(1440, 720, 1440));  // one inch by half an inch
  mf.LoadFromStream(in);
  EXPECT_EQ(mf.Kind(), TMetafileKind::PlaceableWMF);
  EXPECT_FALSE(mf.Enhanced());
  EXPECT_EQ(mf.MMWidth(), 2540);
  EXPECT_EQ(mf.MMHeight(), 1270);
  EXPECT_EQ(mf.Width(), 96);
  EXPECT_EQ(mf.Height(), 48);
  EXPECT_EQ(mf.Inch(), 1440);
  EXPECT_EQ(mf.Records(), test::WmfRecords());
  TMemoryStream out;
  mf.SaveToStream(out);
  EXPECT_EQ(out.Data(), PlaceableWmf(1440, 720, 1440));  // the original bytes
}

TEST(Metafile, EmfRecognisedByContent) {
  TMetafile mf;
  const std::string emf = test::BuildEmf(5080, 2540);
  mf.LoadFromBytes(emf);
  EXPECT_TRUE(mf.Enhanced());
  EXPECT_EQ(mf.Kind(), TMetafileKind::EMF);
  EXPECT_EQ(mf.MMWidth(), 5080);
  EXPECT_EQ(mf.MMHeight(), 2540);
  EXPECT_EQ(mf.Records(), emf);
  // Bytes past the EMF's own size are not part of it.
  mf.LoadFromBytes(emf + "trailing");
  EXPECT_EQ(mf.Data(), emf);
  // A WMF without placeable header has no size of its own.
  mf.LoadFromBytes(test::WmfRecords());
  EXPECT_EQ(mf.Kind(), TMetafileKind::PlainWMF);
  EXPECT_EQ(mf.MMWidth(), 0);
}

TEST(Metafile, SizeChangeRewritesThePlaceableHeader) {
  TMetafile mf;
  mf.LoadFromBytes(PlaceableWmf(1440, 720, 1440));
  int changes = 0;
  mf.OnChange = [&] { ++changes; };
  mf.SetMMWidth(5080);
  mf.SetHeight(96);  // pixels at 96 per inch: one inch
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(mf.MMHeight(), 2540);
  TMemoryStream out;
  mf.SaveToStream(out);
  EXPECT_EQ(out.Data(), PlaceableWmf(2880, 1440, 1440));
}

TEST(Metafile, BrokenContainersAreRejected) {
  const std::string wmf = PlaceableWmf(100, 100, 1440);
  std::string noInch = wmf;
  noInch[14] = noInch[15] = 0;
  std::string emfShortHeader = test::BuildEmf(100, 100);
  emfShortHeader[4] = 40;  // header record smaller than the fixed header
  std::string emfHugeHeader = test::BuildEmf(100, 100);
  emfHugeHeader[7] = 0x7F;
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"unknown data", "not a metafile at all, not even close"},
      {"placeable key only", wmf.substr(0, 4)},
      {"placeable header without records", wmf.substr(0, 22)},
      {"no units per inch", noInch},
      {"EMF cut inside its header", test::BuildEmf(100, 100).substr(0, 60)},
      {"EMF header too small", emfShortHeader},
      {"EMF header past the data", emfHugeHeader},
  };
  for (const auto& [name, bytes] : bad) {
    SCOPED_TRACE(name);
    TMetafile mf;
    mf.LoadFromBytes(test::BuildEmf(10, 10));
    EXPECT_THROW(mf.LoadFromBytes(bytes), EInvalidGraphic);
    EXPECT_TRUE(mf.Empty());
  }
  // A frame with extreme coordinates gives a bounded, non-negative size.
  std::string wide = test::BuildEmf(0, 0);
  for (int i = 0; i < 4; ++i) wide[24 + i] = static_cast<char>(i == 3 ? 0x80 : 0);  // left = INT32_MIN
  TMetafile mf;
  mf.LoadFromBytes(wide);
  EXPECT_EQ(mf.MMWidth(), INT32_MAX);
}

TEST(Picture, HoldsOneGraphicAndReportsChanges) {
  TPicture pic;
  int changes = 0;
  pic.OnChange = [&] { ++changes; };
  EXPECT_TRUE(pic.Empty());
  EXPECT_EQ(pic.Width(), 0);

  TBitmap& bmp = pic.Bitmap();  // made on demand
  EXPECT_TRUE(pic.HasBitmap());
  EXPECT_EQ(changes, 1);
  bmp.SetSize(4, 3);  // the graphic's own change reaches the picture's notice
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(pic.Width(), 4);

  pic.Metafile().LoadFromBytes(test::BuildEmf(2540, 2540));  // replaces the bitmap
  EXPECT_TRUE(pic.HasMetafile());
  EXPECT_FALSE(pic.HasBitmap());
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(pic.Width(), 96);

  TPicture copy;
  copy.Assign(pic);
  ASSERT_TRUE(copy.HasMetafile());
  pic.Metafile().SetMMWidth(100);
  EXPECT_EQ(copy.Metafile().MMWidth(), 2540);  // a copy, not a share

  pic.Clear();
  EXPECT_TRUE(pic.Empty());
  EXPECT_EQ(changes, 6);
}

}  // namespace
}  // namespace kelvra
