// The pictures of the real documents in the corpus: every WMF, EMF and JPEG picture group is
// taken out of the RTF text, loaded and (metafiles) played onto a recording device.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/metafile_player.h"
#include "platform/recording_device.h"
#include "test_support.h"

namespace kelvra {
namespace {

struct CorpusPicture {
  std::string kind;  // "wmetafile", "emfblip", "jpegblip", ...
  int32_t picw = 0, pich = 0;
  std::string data;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A small reader of \pict groups: keywords of the group itself, hexadecimal data at its own
// level; nested groups (\*\blipuid and the like) are skipped. Pictures with \bin data are left out.
std::vector<CorpusPicture> PicturesOf(const std::string& rtf) {
  std::vector<CorpusPicture> out;
  size_t at = 0;
  while ((at = rtf.find("{\\pict", at)) != std::string::npos) {
    CorpusPicture pic;
    int depth = 0, high = -1;
    bool binary = false;
    size_t i = at;
    for (; i < rtf.size(); ++i) {
      const char c = rtf[i];
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (--depth == 0) break;
      } else if (c == '\\' && depth == 1) {
        size_t j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        const std::string word = rtf.substr(i + 1, j - i - 1);
        size_t k = j;
        if (k < rtf.size() && rtf[k] == '-') ++k;
        while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
        const int32_t value = k > j ? std::atoi(rtf.substr(j, k - j).c_str()) : 0;
        if (word == "wmetafile" || word == "emfblip" || word == "jpegblip" || word == "pngblip" ||
            word == "dibitmap" || word == "wbitmap")
          pic.kind = word;
        if (word == "picw") pic.picw = value;
        if (word == "pich") pic.pich = value;
        if (word == "bin") binary = true;
        i = (k < rtf.size() && rtf[k] == ' ') ? k : k - 1;
      } else if (depth == 1) {
        const int v = HexValue(c);
        if (v < 0) continue;
        if (high < 0) {
          high = v;
        } else {
          pic.data.push_back(static_cast<char>(high * 16 + v));
          high = -1;
        }
      }
    }
    if (!binary) out.push_back(std::move(pic));
    at = i;
  }
  return out;
}

TEST(CorpusPictures, MetafilesPlayAndJpegsDecode) {
  if (!test::CorpusAvailable()) GTEST_SKIP() << "corpus not present";
  int metafiles = 0, jpegs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(test::CorpusPath("rtf"))) {
    const std::string rtf = test::ReadFile(entry.path().string());
    for (const CorpusPicture& pic : PicturesOf(rtf)) {
      SCOPED_TRACE(entry.path().filename().string() + " " + pic.kind);
      if (pic.kind == "jpegblip") {
        TBitmap bmp;
        std::string error;
        EXPECT_TRUE(DecodeJpeg(pic.data, bmp, error)) << error;
        EXPECT_FALSE(bmp.Empty());
        ++jpegs;
        continue;
      }
      if (pic.kind != "wmetafile" && pic.kind != "emfblip") continue;
      // The RTF reader puts a placeable header in front of a WMF; the size here is only
      // the box the records are mapped from.
      const std::string bytes =
          pic.kind == "wmetafile"
              ? MakePlaceableHeader(0, 0, static_cast<int16_t>(std::clamp(pic.picw, 1, 32767)),
                                    static_cast<int16_t>(std::clamp(pic.pich, 1, 32767)), 2540) + pic.data
              : pic.data;
      TMetafile mf;
      try {
        mf.LoadFromBytes(bytes);
      } catch (const EInvalidGraphic&) {
        // Clipboard RTF of one word processor labels JPEG data as a metafile; such data is
        // refused, and nothing else may be.
        EXPECT_EQ(pic.data.substr(0, 2), "\xFF\xD8");
        continue;
      }
      TDeviceSpec spec;
      TRecordingDevice dc(spec);
      EXPECT_TRUE(PlayMetafile(dc, mf, TRect{0, 0, 400, 300}));
      const size_t drawn = dc.Count("Polygon") + dc.Count("Polyline") + dc.Count("LineTo") + dc.Count("Rectangle") +
                           dc.Count("Ellipse") + dc.Count("ExtTextOut") + dc.Count("StretchBitmap") +
                           dc.Count("FillRect") + dc.Count("RoundRect");
      EXPECT_GT(drawn, 0u);
      EXPECT_EQ(dc.SaveDC(), 1);
      ++metafiles;
    }
  }
  EXPECT_GT(metafiles, 10);
  EXPECT_GT(jpegs, 10);
}

}  // namespace
}  // namespace kelvra
