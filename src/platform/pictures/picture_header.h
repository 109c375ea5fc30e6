#pragma once
// What a picture's header tells before its data is decoded: its natural size and the memory the
// picture takes once loaded. A document's picture budget charges that memory up front, so that a
// picture that cannot fit is refused without the cost of decoding it, and a picture left out
// still keeps the place its size asks for. Only the first bytes of the data are read.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/pictures/picture_file_kind.h"

namespace kelvra {

struct TPictureHeader {
  // The natural size in twips: pixels at 96 per inch, a metafile by its own size (0 x 0 for a
  // metafile that gives none).
  int32_t WidthTW = 0, HeightTW = 0;
  // What the loaded picture holds: a bitmap's pixels (3 bytes each), a metafile's bytes, a JPEG
  // that a PDF takes unchanged by its bytes (one decoded as well adds its pixels); 0 for a
  // picture beyond the decoding limits, which is never decoded.
  std::uintmax_t HeldBytes = 0;
  // The data is too short to hold the picture its header gives (JpegTooShortForFrame): the
  // picture is left out, neither decoded nor carried into a PDF.
  bool TooShortForFrame = false;
};

// A BMP file: its file header and the DIB header after it.
std::optional<TPictureHeader> BmpFileHeader(std::string_view head);
// A device-independent bitmap without file header.
std::optional<TPictureHeader> DibHeader(std::string_view head);
// A JPEG of size bytes, from its markers up to the frame header.
std::optional<TPictureHeader> JpegHeader(std::string_view head, std::uintmax_t size);
// A WMF (placeable or plain) or an EMF of size bytes.
std::optional<TPictureHeader> MetafileHeader(std::string_view head, std::uintmax_t size);
// The header of a file of the given kind that starts with head and holds size bytes; nothing
// when the head does not reach the fields its size and memory are read from.
std::optional<TPictureHeader> PictureHeader(TPictureFileKind kind, std::string_view head, std::uintmax_t size);

}  // namespace kelvra
