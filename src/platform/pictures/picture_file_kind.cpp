#include "platform/pictures/picture_file_kind.h"

#include "platform/pictures/byte_reader.h"
#include "platform/pictures/metafile.h"

namespace kelvra {
namespace {

using pictures::ByteReader;

bool IsBmp(const ByteReader& r, std::uintmax_t fileSize) {
  if (!r.Has(0, 14 + 12) || r.U8(0) != 'B' || r.U8(1) != 'M') return false;
  const uint32_t headerSize = r.U32(14);
  const bool core = headerSize == 12;
  const bool windows = headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
  const bool os2 = !windows && headerSize >= 16 && headerSize <= 64;
  if ((!core && !windows && !os2) || !r.Has(14, headerSize)) return false;
  int64_t width, height;
  uint32_t planes, bpp, compression = 0;
  if (core) {
    width = r.U16(18), height = r.U16(20), planes = r.U16(22), bpp = r.U16(24);
  } else {
    width = r.S32(18), height = r.S32(22), planes = r.U16(26), bpp = r.U16(28);
    if (headerSize >= 20) compression = r.U32(30);
  }
  if (planes != 1 || width <= 0 || height == 0 || height == INT32_MIN) return false;
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  switch (compression) {
    case 0: break;
    case 1: if (bpp != 8) return false; break;
    case 2: if (bpp != 4) return false; break;
    case 3:
    case 6: if (os2 || (bpp != 16 && bpp != 32)) return false; break;
    default: return false;
  }
  // Where the pixels start: after the headers and inside the file (0 leaves it to the decoder).
  const uint32_t offBits = r.U32(10);
  return offBits == 0 || (offBits >= 14 + headerSize && offBits < fileSize);
}

bool IsJpeg(const ByteReader& r, std::uintmax_t fileSize) {
  if (r.U8(0) != 0xFF || r.U8(1) != 0xD8) return false;
  size_t at = 2;
  // The marker segments up to the frame header: each must be one a JPEG carries there, with a
  // length inside the file.
  while (r.Has(at, 2)) {
    if (r.U8(at) != 0xFF) return false;
    while (r.Has(at + 1, 1) && r.U8(at + 1) == 0xFF) ++at;  // fill bytes
    if (!r.Has(at, 4)) break;
    const uint8_t marker = r.U8(at + 1);
    const size_t length = static_cast<size_t>(r.U8(at + 2)) << 8 | r.U8(at + 3);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    const bool table = marker == 0xC4 || marker == 0xCC || marker == 0xDB || marker == 0xDD;
    const bool other = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || (marker >= 0xF0 && marker <= 0xFD);
    if ((!frame && !table && !other) || length < 2 || at + 2 + length > fileSize) return false;
    if (frame) {
      // Precision, height, width, components and three bytes for each component.
      if (!r.Has(at + 4, 6)) return false;
      const uint8_t precision = r.U8(at + 4), components = r.U8(at + 9);
      const uint32_t width = static_cast<uint32_t>(r.U8(at + 7)) << 8 | r.U8(at + 8);
      return (precision == 8 || precision == 12 || precision == 16) && width > 0 && components >= 1 &&
             components <= 4 && length == 8 + 3 * size_t{components};
    }
    at += 2 + length;
  }
  // The head ended inside long application segments that were all well formed.
  return r.Size() < fileSize && at > 2;
}

// The records from at on: each with a size (sizeOf, in bytes; 0 for a malformed one) that fits
// in the file, up to the end record or the end of the head.
template <class SizeOf, class IsEnd>
bool RecordsFit(const ByteReader& r, size_t at, std::uintmax_t fileSize, size_t headerBytes, SizeOf sizeOf,
                IsEnd isEnd) {
  while (r.Has(at, headerBytes)) {
    const std::uintmax_t size = sizeOf(r, at);
    if (size < headerBytes || at + size > fileSize) return false;
    if (isEnd(r, at)) return true;
    at += static_cast<size_t>(size);
  }
  // The head ended before the end record: true only when the file goes on past it.
  return r.Size() < fileSize;
}

bool IsWmf(const ByteReader& r, std::uintmax_t fileSize) {
  size_t at = 0;
  if (r.U32(0) == kPlaceableMetafileKey) {
    if (!r.Has(0, kPlaceableHeaderSize) || r.U16(14) == 0) return false;  // units per inch
    at = kPlaceableHeaderSize;
  }
  // METAHEADER: type, header size in words, version, file size in words, objects, largest
  // record, and a parameter count that is always 0.
  if (!r.Has(at, 18)) return false;
  const uint16_t type = r.U16(at), words = r.U16(at + 2), version = r.U16(at + 4);
  if ((type != 1 && type != 2) || words != 9 || (version != 0x0100 && version != 0x0300) || r.U16(at + 16) != 0)
    return false;
  return RecordsFit(
      r, at + 18, fileSize, 6, [](const ByteReader& b, size_t i) { return std::uintmax_t{b.U32(i)} * 2; },
      [](const ByteReader& b, size_t i) { return b.U32(i) == 3 && b.U16(i + 4) == 0; });
}

bool IsEmf(const ByteReader& r, std::uintmax_t fileSize) {
  constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
  if (!r.Has(0, 88) || r.U32(0) != 1 || r.U32(40) != kEmfSignature) return false;
  const uint32_t headerSize = r.U32(4), total = r.U32(48);
  if (headerSize < 88 || headerSize % 4 != 0 || headerSize > fileSize || total < headerSize || r.U32(52) == 0)
    return false;
  return RecordsFit(
      r, 0, fileSize, 8,
      [](const ByteReader& b, size_t i) { return b.U32(i + 4) % 4 == 0 ? std::uintmax_t{b.U32(i + 4)} : 0; },
      [](const ByteReader& b, size_t i) { return b.U32(i) == 14; });
}

}  // namespace

TPictureFileKind PictureFileKind(std::string_view head, std::uintmax_t fileSize) {
  const ByteReader r(head.substr(0, kPictureHeadSize));
  if (fileSize < head.size()) fileSize = head.size();
  if (IsBmp(r, fileSize)) return TPictureFileKind::Bitmap;
  if (IsJpeg(r, fileSize)) return TPictureFileKind::Jpeg;
  if (IsWmf(r, fileSize)) return TPictureFileKind::Metafile;
  if (IsEmf(r, fileSize)) return TPictureFileKind::EnhancedMetafile;
  return TPictureFileKind::None;
}

std::string_view PictureFileDataType(TPictureFileKind kind) {
  switch (kind) {
    case TPictureFileKind::Bitmap: return "BMP";
    case TPictureFileKind::Jpeg: return "JPG";
    case TPictureFileKind::Metafile: return "WMF";
    case TPictureFileKind::EnhancedMetafile: return "EMF";
    case TPictureFileKind::None: break;
  }
  return {};
}

}  // namespace kelvra
