// The pictures of the real documents in the corpus: every WMF, EMF and JPEG picture group is
// taken out of the RTF text, loaded and (metafiles) played onto a recording device.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/metafile_player.h"
#include "platform/recording_device.h"
#include "test_support.h"
#include "corpus_pictures.h"

namespace kelvra {
namespace {

using test::CorpusPicture;
using test::PicturesOf;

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
