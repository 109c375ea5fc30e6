// Embedded pictures count against the document's picture budget: the same data embedded again
// shares the pixels decoded the first time, and pictures past the budget are left out, counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/text_objects.h"
#include "platform/jpeg_fixtures.h"
#include "platform/streams.h"
#include "readers/picture_objects.h"
#include "readers/reader_classes.h"
#include "readers/rtf_text_io.h"

namespace kelvra {
namespace {

std::string Le(uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

// An RTF picture group of a 24-bit DIB of 100 x 100 pixels of one grey (30,000 bytes decoded).
std::string Picture(char grey) {
  std::string dib = Le(40, 4) + Le(100, 4) + Le(100, 4) + Le(1, 2) + Le(24, 2) + std::string(24, '\0');
  dib.append(300 * 100, grey);
  std::string hex;
  for (const char c : dib) {
    static const char* digits = "0123456789abcdef";
    hex += digits[static_cast<uint8_t>(c) >> 4];
    hex += digits[static_cast<uint8_t>(c) & 15];
  }
  return "{\\pict\\dibitmap0\\picw100\\pich100 " + hex + "}";
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += digits[static_cast<uint8_t>(c) >> 4];
    hex += digits[static_cast<uint8_t>(c) & 15];
  }
  return hex;
}

std::vector<TWPOImage*> PicturesOf(TWPRTFTextIo& engine) {
  std::vector<TWPOImage*> out;
  for (TWPListItem* i = engine.Objects->FirstItem(); i; i = i->Next)
    if (auto* image = dynamic_cast<TWPOImage*>(TWPObjReferenceList::PayloadOf(i).Obj.get())) out.push_back(image);
  return out;
}

// Loads into engine, its picture memory holding budget bytes, an RTF document that embeds jpeg;
// the picture, nullptr unless there is one JPEG picture.
TWPOJpgImage* LoadEmbeddedJpeg(TWPRTFTextIo& engine, std::uintmax_t budget, const std::string& jpeg) {
  engine.LinkedFiles = TFileCache(budget);
  engine.TextLoadFormat = "RTF";
  TMemoryStream stream("{\\rtf1\\ansi A{\\pict\\jpegblip " + Hex(jpeg) + "} B\\par}");
  engine.LoadFromStream(stream);
  const std::vector<TWPOImage*> pictures = PicturesOf(engine);
  return pictures.size() == 1 ? dynamic_cast<TWPOJpgImage*>(pictures[0]) : nullptr;
}

TEST(EmbeddedPictureBudget, SameDataSharesItsPixelsAndPicturesPastTheBudgetAreLeftOut) {
  StartReaderUnits();
  TWPRTFTextIo engine;
  engine.LinkedFiles = TFileCache(70'000);  // two distinct pictures of 30,000 bytes
  engine.TextLoadFormat = "RTF";
  TMemoryStream stream("{\\rtf1\\ansi A" + Picture('\x10') + Picture('\x10') + Picture('\x20') + Picture('\x30') +
                       Picture('\x10') + Picture('\x30') + " B\\par}");
  engine.LoadFromStream(stream);
  const std::vector<TWPOImage*> pictures = PicturesOf(engine);
  ASSERT_EQ(pictures.size(), 6u);
  auto pixels = [](TWPOImage* image) {
    const auto* bitmap = dynamic_cast<const TBitmap*>(image->GetPicture()->Graphic());
    return bitmap ? bitmap->Bits().data() : nullptr;
  };
  ASSERT_NE(pixels(pictures[0]), nullptr);
  EXPECT_EQ(pixels(pictures[1]), pixels(pictures[0]));  // one decode, charged once
  EXPECT_EQ(pixels(pictures[4]), pixels(pictures[0]));
  ASSERT_NE(pixels(pictures[2]), nullptr);
  EXPECT_NE(pixels(pictures[2]), pixels(pictures[0]));
  // The third distinct picture does not fit: it and its repetition are left out at their size.
  for (TWPOImage* left : {pictures[3], pictures[5]}) {
    EXPECT_TRUE(left->GetPicture()->Empty());
    EXPECT_EQ(left->WidthTW(), pictures[0]->WidthTW());
  }
  EXPECT_EQ(engine.LinkedFiles.BytesRead(), 60'000u);
  EXPECT_EQ(engine.LinkedFiles.PicturesLeftOut(), 2);
  EXPECT_EQ(engine.LinkedFiles.LeftOutWarning().rfind("2 pictures were left out: ", 0), 0u);

  // The next load starts with the whole budget.
  engine.Clear();
  TMemoryStream again("{\\rtf1\\ansi " + Picture('\x30') + "\\par}");
  engine.LoadFromStream(again);
  EXPECT_EQ(engine.LinkedFiles.PicturesLeftOut(), 0);
  EXPECT_EQ(engine.LinkedFiles.LeftOutWarning(), "");
  ASSERT_EQ(PicturesOf(engine).size(), 1u);
  EXPECT_FALSE(PicturesOf(engine)[0]->GetPicture()->Empty());
}

// A picture is charged what its header says it will hold before it is decoded: pictures that
// cannot fit are left out undecoded, counted, at the size their headers give. The pictures here
// could not be decoded at all (their pixels are cut off), so only a refusal from the header
// counts them as left out.
TEST(EmbeddedPictureBudget, PicturesThatCannotFitAreLeftOutFromTheirHeaders) {
  StartReaderUnits();
  // 24-bit DIBs of 4000 x 3000 pixels (36 MB decoded) with a few bytes of pixels.
  const std::string dib = Le(40, 4) + Le(4000, 4) + Le(3000, 4) + Le(1, 2) + Le(24, 2) + std::string(24, '\0') + "pixels";
  const struct {
    const char* group;
    int32_t width, height;  // twips
  } cases[] = {
      {"{\\pict\\dibitmap0 ", 60000, 45000},                         // the header's size
      {"{\\pict\\dibitmap0\\picwgoal1440\\pichgoal720 ", 1440, 720},  // the group's
  };
  for (const auto& c : cases) {
    TWPRTFTextIo engine;
    engine.LinkedFiles = TFileCache(1'000'000);
    engine.TextLoadFormat = "RTF";
    const std::string group = c.group + Hex(dib) + "}";
    TMemoryStream stream("{\\rtf1\\ansi A" + group + group + " B\\par}");
    engine.LoadFromStream(stream);
    const std::vector<TWPOImage*> pictures = PicturesOf(engine);
    ASSERT_EQ(pictures.size(), 2u) << c.group;
    for (TWPOImage* left : pictures) {
      EXPECT_TRUE(left->GetPicture()->Empty());
      EXPECT_EQ(left->WidthTW(), c.width) << c.group;
      EXPECT_EQ(left->HeightTW(), c.height) << c.group;
      EXPECT_EQ(left->GetNaturalWidth(), 60000) << c.group;
    }
    EXPECT_EQ(engine.LinkedFiles.PicturesLeftOut(), 2) << c.group;
    EXPECT_EQ(engine.LinkedFiles.BytesRead(), 0u) << c.group;
  }
}

// A JPEG whose frame is past the decoding limit and whose data is too short to hold it is left out
// at its size, counted with its own reason, each time the document embeds it; a whole JPEG past
// the limit keeps the bytes of its copy decoded at half its sides for the PDF, at its own size.
TEST(EmbeddedPictureBudget, JpegDataTooShortForItsFrameIsLeftOut) {
  StartReaderUnits();
  const std::string small = test::EncodeJpeg(16, 16, 3, JCS_RGB, JCS_YCbCr, std::string(16 * 16 * 3, '\x80'));
  const std::string claims = test::WithFrameSize(small, 56000, 56000, "one");
  const std::string other = test::WithFrameSize(small, 56000, 56000, "other");
  const std::string whole = test::EncodeFlatGrayJpegTwoBitsABlock(7100, 7100);
  const auto group = [](const std::string& goal, const std::string& jpeg) {
    return "{\\pict\\jpegblip" + goal + " " + Hex(jpeg) + "}";
  };
  TWPRTFTextIo engine;
  engine.LinkedFiles = TFileCache(64'000'000);
  engine.TextLoadFormat = "RTF";
  TMemoryStream stream("{\\rtf1\\ansi A" + group("\\picwgoal2000\\pichgoal1000", claims) + group("", claims) +
                       group("", other) + group("", whole) + " B\\par}");
  engine.LoadFromStream(stream);
  const std::vector<TWPOImage*> pictures = PicturesOf(engine);
  ASSERT_EQ(pictures.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(pictures[i]->GetPicture()->Empty());
    EXPECT_EQ(pictures[i]->GetNaturalWidth(), 56000 * 15);  // the header's, at 96 pixels an inch
  }
  EXPECT_EQ(pictures[0]->WidthTW(), 2000);
  EXPECT_EQ(pictures[0]->HeightTW(), 1000);
  EXPECT_EQ(pictures[1]->WidthTW(), pictures[0]->GetNaturalWidth());
  const auto* jpeg = dynamic_cast<const TWPOJpgImage*>(pictures[3]);
  ASSERT_NE(jpeg, nullptr);
  EXPECT_FALSE(pictures[3]->GetPicture()->Empty());
  EXPECT_EQ(pictures[3]->GetNaturalWidth(), 7100 * 15);
  TJPEGInfo info;
  std::string error;
  ASSERT_TRUE(ReadJpegInfo(jpeg->JPEGData(), info, error)) << error;
  EXPECT_EQ(info.Width, 3550);
  EXPECT_EQ(info.Height, 3550);
  EXPECT_EQ(engine.LinkedFiles.PicturesLeftOut(TLeftOutReason::JpegData), 3);
  EXPECT_EQ(engine.LinkedFiles.PicturesLeftOut(TLeftOutReason::Budget), 0);
  EXPECT_EQ(engine.LinkedFiles.LeftOutWarning().rfind("3 pictures were left out: their JPEG data is too short", 0), 0u)
      << engine.LinkedFiles.LeftOutWarning();
}

// An embedded JPEG within the pixel limit is counted before it loads with what its decoding holds
// at once beside its data: the frame's coefficients for data in several scans, checked or decoded,
// and the pixels of data the PDF cannot take as it is (arithmetic-coded). It then keeps its data
// (and those pixels); a byte less of budget leaves it out, counted, before it is decoded. Huffman-
// coded data under a bit a block is left out with its own reason.
TEST(EmbeddedPictureBudget, JpegsWithinTheLimitCountTheirDecodingBeforeTheyLoad) {
  StartReaderUnits();
  const std::string baseline = test::FlatJpeg(1000, 800, 3, false);
  const std::string progressive = test::FlatJpeg(1000, 800, 3, true);
  const std::string arithmetic = test::EncodeFlatGrayJpegArithmetic(1000, 800, 0x80, true);
  const std::uintmax_t coefficients = 3 * 125 * 100 * 128, greyCoefficients = 125 * 100 * 128;
  const std::uintmax_t pixels = 1000 * 800 * 3;
  const struct {
    const char* name;
    std::string jpeg;
    std::uintmax_t budget;
    std::uintmax_t keeps;  // drawn: what the picture holds after; 0: left out
    TLeftOutReason why;
  } cases[] = {
      {"baseline", baseline, baseline.size(), baseline.size(), {}},
      {"baseline, a byte short", baseline, baseline.size() - 1, 0, TLeftOutReason::Budget},
      {"progressive", progressive, progressive.size() + coefficients, progressive.size(), {}},
      {"progressive, a byte short", progressive, progressive.size() + coefficients - 1, 0, TLeftOutReason::Budget},
      {"arithmetic progressive", arithmetic, arithmetic.size() + pixels + greyCoefficients,
       arithmetic.size() + pixels, {}},
      {"arithmetic progressive, a byte short", arithmetic, arithmetic.size() + pixels + greyCoefficients - 1, 0,
       TLeftOutReason::Budget},
      {"too short for its frame", test::WithFrameSize(test::EncodeFlatGrayJpeg(16, 16, 0x80), 7000, 7000), 512'000'000,
       0, TLeftOutReason::JpegData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TWPRTFTextIo engine;
    TWPOJpgImage* jpeg = LoadEmbeddedJpeg(engine, c.budget, c.jpeg);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->GetPicture()->Empty(), c.keeps == 0);
    TJPEGInfo info;
    std::string error;
    ASSERT_TRUE(ReadJpegInfo(c.jpeg, info, error)) << error;
    EXPECT_EQ(jpeg->GetNaturalWidth(), info.Width * 15);  // the frame's, drawn or left out
    EXPECT_EQ(engine.LinkedFiles.BytesRead(), c.keeps);
    if (c.keeps > 0) {
      EXPECT_EQ(engine.LinkedFiles.LeftOutWarning(), "");
      EXPECT_TRUE(jpeg->JPEGData() == c.jpeg);  // the bytes as they are, for the PDF
    } else {
      EXPECT_TRUE(jpeg->JPEGData().empty());
      EXPECT_EQ(engine.LinkedFiles.PicturesLeftOut(c.why), 1);
    }
  }
}

// An embedded JPEG whose frame is past the pixel limit is decoded reduced when its data and the
// reduced pixels fit in what is left of the budget, and charged the new JPEG's bytes after; the
// data as read is not kept. One that cannot fit, that no reduced decode reaches or that fails to
// decode reduced is left out at its size and counted with its reason, never emptied unsaid.
TEST(EmbeddedPictureBudget, JpegFramesPastTheLimitAreReducedOrCounted) {
  StartReaderUnits();
  const std::string photo = test::EncodeFlatGrayJpegTwoBitsABlock(8000, 7000);  // 4000 x 3500 reduced
  const std::uintmax_t decoding = photo.size() + 4000 * 3500;  // its data and its reduced grey pixels
  // A frame as large in 64 scans, more than a reduced decode of it may read.
  const std::string manyScans = test::EncodeFlatGrayJpegInScans(8000, 7000, 0x80);
  const struct {
    const char* name;
    std::string jpeg;
    std::uintmax_t budget;
    bool drawn;
    TLeftOutReason why;  // when not drawn
  } cases[] = {
      {"reduced", photo, decoding, true, {}},
      {"a byte short of its decoding", photo, decoding - 1, false, TLeftOutReason::Budget},
      {"too many scans", manyScans, 512'000'000, false, TLeftOutReason::JpegFrame},
      {"a side the decoder refuses", test::PaddedFrameJpeg(65535, 30000, 8, false), 512'000'000, false,
       TLeftOutReason::JpegFrame},
      {"a header behind long segments", test::PaddedFrameJpeg(20000, 20000, -1, true), 512'000'000, false,
       TLeftOutReason::JpegData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TWPRTFTextIo engine;
    TWPOJpgImage* jpeg = LoadEmbeddedJpeg(engine, c.budget, c.jpeg);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->GetPicture()->Empty(), !c.drawn);
    TJPEGInfo info;
    std::string error;
    ASSERT_TRUE(ReadJpegInfo(c.jpeg, info, error)) << error;
    EXPECT_EQ(jpeg->GetNaturalWidth(), info.Width * 15);  // the frame's, reduced or left out
    if (c.drawn) {
      EXPECT_EQ(engine.LinkedFiles.LeftOutWarning(), "");
      EXPECT_EQ(engine.LinkedFiles.BytesRead(), jpeg->JPEGData().size());  // the new JPEG's bytes only
      ASSERT_TRUE(ReadJpegInfo(jpeg->JPEGData(), info, error)) << error;
      EXPECT_EQ(info.Width, 4000);
      EXPECT_EQ(info.Height, 3500);
    } else {
      EXPECT_TRUE(jpeg->JPEGData().empty());
      EXPECT_EQ(engine.LinkedFiles.PicturesLeftOut(c.why), 1);
      EXPECT_EQ(engine.LinkedFiles.LeftOutWarning().rfind("1 picture was left out: ", 0), 0u);
      EXPECT_EQ(engine.LinkedFiles.BytesRead(), 0u);
    }
  }
}

}  // namespace
}  // namespace kelvra
