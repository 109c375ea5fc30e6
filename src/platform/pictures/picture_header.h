#pragma once
// What a picture's header tells before its data is decoded: its natural size and the memory the
// picture takes once loaded. A document's picture budget charges that memory up front, so that a
// picture that cannot fit is refused without the cost of decoding it, and a picture left out
// still keeps the place its size asks for. Only the first bytes of the data are read (a JPEG's
// segments are skipped up to its frame header).
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/file_cache.h"
#include "platform/pictures/picture_file_kind.h"

namespace kelvra {

class TStream;

struct TPictureHeader {
  // The natural size in twips: pixels at 96 per inch, a metafile by its own size (0 x 0 for a
  // metafile that gives none).
  int32_t WidthTW = 0, HeightTW = 0;
  // What the loaded picture holds of its own beside the data it is read from: a bitmap's pixels
  // (3 bytes each), a metafile's records (copied from the data), a JPEG's pixels where a PDF
  // cannot take its bytes; 0 for a picture that holds only its data or is never decoded.
  std::uintmax_t HeldBytes = 0;
  // The data's own bytes where the picture keeps them (a JPEG a PDF takes unchanged) or decodes
  // them reduced (they are held while it does). A linked picture's are its file's, which count
  // once, as the file read.
  std::uintmax_t DataBytes = 0;
  // What decoding the picture takes for a while besides (the pixels of a reduced copy, and the
  // coefficients of a JPEG frame in several scans, whether it is decoded or only checked): counted
  // before the decode, not after it.
  std::uintmax_t DecodingBytes = 0;
  // A JPEG frame past the pixel limit, decoded reduced into new JPEG data (whose bytes count once
  // they are made): one that then fails to decode is left out (TLeftOutReason::JpegFrame).
  bool Reduced = false;
  // Why the picture is left out before it is decoded, where its header tells: data too short for
  // its frame, a frame no reduced decode reaches. Nothing for a picture that may be loaded.
  std::optional<TLeftOutReason> LeftOutWhy;

  // What loading the picture takes from the budget beside its data's bytes (which count where they
  // are held: as the embedded data, or as the linked file read).
  std::uintmax_t BytesBesideData() const { return HeldBytes + DecodingBytes; }
};

// A BMP file: its file header and the DIB header after it.
std::optional<TPictureHeader> BmpFileHeader(std::string_view head);
// A device-independent bitmap without file header.
std::optional<TPictureHeader> DibHeader(std::string_view head);
// A JPEG of size bytes, from its markers up to its first scan.
std::optional<TPictureHeader> JpegHeader(std::string_view head, std::uintmax_t size);
// The same read from a stream's position, its segments skipped by seeking: a header that lies
// past a file's first bytes, behind long segments.
std::optional<TPictureHeader> JpegHeader(TStream& data, std::uintmax_t size);
// A WMF (placeable or plain) or an EMF of size bytes.
std::optional<TPictureHeader> MetafileHeader(std::string_view head, std::uintmax_t size);
// The header of a file of the given kind that starts with head and holds size bytes; nothing
// when the head does not reach the fields its size and memory are read from.
std::optional<TPictureHeader> PictureHeader(TPictureFileKind kind, std::string_view head, std::uintmax_t size);

}  // namespace kelvra
