#include "platform/pictures/picture_header.h"

#include <algorithm>
#include <string>

#include "platform/pictures/byte_reader.h"
#include "platform/pictures/graphic.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/metafile.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

constexpr int32_t kScreenPixelsPerInch = 96;

// A raster picture of width x height pixels: its twips, and its pixels when a decoder takes
// that size at all.
TPictureHeader RasterHeader(int64_t width, int64_t height) {
  TPictureHeader header;
  const bool decodable = IsPictureSize(width, height);
  const auto side = [](int64_t pixels) {
    return MulDiv(static_cast<int32_t>(std::min<int64_t>(pixels, kMaxPictureSide)), 1440, kScreenPixelsPerInch);
  };
  header.WidthTW = side(width);
  header.HeightTW = side(height);
  header.HeldBytes = decodable ? static_cast<std::uintmax_t>(width * height * 3) : 0;
  return header;
}

// A JPEG of size bytes with the header info. Data too short for its frame is left out at any
// size. A JPEG object keeps the bytes: one a PDF takes unchanged keeps nothing else, any other
// within the pixel limit holds its pixels beside them; either is decoded once at load (the first
// only checked, without its pixels), which holds the frame's coefficients for a while when the
// data is coded in several scans. A frame past the limit is decoded reduced from its bytes, or
// left out when no reduced decode reaches it.
std::optional<TPictureHeader> JpegHeaderOf(const TJPEGInfo& info, std::uintmax_t size) {
  if (info.Width <= 0 || info.Height <= 0) return std::nullopt;
  TPictureHeader header = RasterHeader(info.Width, info.Height);
  if (JpegTooShortForFrame(info, size)) {
    header.HeldBytes = 0;
    header.LeftOutWhy = TLeftOutReason::JpegData;
    return header;
  }
  if (!JpegFrameTooLarge(info)) {
    header.DataBytes = size;
    if (JpegPassesThrough(info)) header.HeldBytes = 0;
    header.DecodingBytes = JpegCoefficientBytes(info);
    return header;
  }
  header.HeldBytes = 0;
  const TJpegReduction reduction = JpegReduction(info);
  if (reduction.Step == 0) {
    header.LeftOutWhy = TLeftOutReason::JpegFrame;
  } else {
    header.Reduced = true;
    header.DataBytes = size;
    header.DecodingBytes = reduction.DecodingBytes;
  }
  return header;
}

}  // namespace

std::optional<TPictureHeader> DibHeader(std::string_view head) {
  const pictures::ByteReader r(head);
  if (!r.Has(0, 4)) return std::nullopt;
  // The header layouts the bitmap decoder takes, with the same checks of size, depth and
  // compression: what it would refuse has no header here either.
  const uint32_t headerSize = r.U32(0);
  const bool core = headerSize == 12;
  const bool windows = headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
  const bool os2 = !windows && headerSize >= 16 && headerSize <= 64;
  if ((!core && !windows && !os2) || !r.Has(0, headerSize)) return std::nullopt;
  int64_t width, height;
  uint32_t bpp, compression = 0;
  if (core) {
    width = r.U16(4), height = r.U16(6), bpp = r.U16(10);
  } else {
    width = r.S32(4), height = r.S32(8), bpp = r.U16(14);
    if (headerSize >= 20) compression = r.U32(16);
  }
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0) return std::nullopt;
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return std::nullopt;
  const bool fits = compression == 0 || (compression == 1 && bpp == 8) || (compression == 2 && bpp == 4) ||
                    (!os2 && (compression == 3 || compression == 6) && (bpp == 16 || bpp == 32));
  if (!fits) return std::nullopt;
  return RasterHeader(width, height);
}

std::optional<TPictureHeader> BmpFileHeader(std::string_view head) {
  if (head.size() < 14 || head[0] != 'B' || head[1] != 'M') return std::nullopt;
  return DibHeader(head.substr(14));
}

std::optional<TPictureHeader> JpegHeader(std::string_view head, std::uintmax_t size) {
  TJPEGInfo info;
  std::string error;
  if (!ReadJpegInfo(head, info, error)) return std::nullopt;
  return JpegHeaderOf(info, size);
}

std::optional<TPictureHeader> JpegHeader(TStream& data, std::uintmax_t size) {
  TJPEGInfo info;
  std::string error;
  if (!ReadJpegInfo(data, info, error)) return std::nullopt;
  return JpegHeaderOf(info, size);
}

std::optional<TPictureHeader> MetafileHeader(std::string_view head, std::uintmax_t size) {
  int32_t mmWidth = 0, mmHeight = 0;
  if (!MetafileMMSize(head, mmWidth, mmHeight)) return std::nullopt;
  TPictureHeader header;
  header.WidthTW = MulDiv(mmWidth, 1440, 2540);
  header.HeightTW = MulDiv(mmHeight, 1440, 2540);
  header.HeldBytes = size;  // its records, kept as they are
  return header;
}

std::optional<TPictureHeader> PictureHeader(TPictureFileKind kind, std::string_view head, std::uintmax_t size) {
  switch (kind) {
    case TPictureFileKind::Bitmap: return BmpFileHeader(head);
    case TPictureFileKind::Jpeg: return JpegHeader(head, size);
    case TPictureFileKind::Metafile:
    case TPictureFileKind::EnhancedMetafile: return MetafileHeader(head, size);
    case TPictureFileKind::None: break;
  }
  return std::nullopt;
}

}  // namespace kelvra
