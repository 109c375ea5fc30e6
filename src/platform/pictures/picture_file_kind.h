#pragma once
// What kind of picture a file holds, told by a complete check of its header: the fields every
// file of that kind carries must all make sense, so that a text (or any other file) that merely
// starts with the same two or three bytes is no picture. Only the file's first bytes are needed.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvra {

enum class TPictureFileKind { None, Bitmap, Jpeg, Metafile, EnhancedMetafile };

// How many of a file's first bytes PictureFileKind looks at, at most.
constexpr size_t kPictureHeadSize = 256 * 1024;

// The kind of picture whose file starts with head (at most kPictureHeadSize bytes of a file of
// fileSize bytes): a BMP file (file and DIB header fields), a JPEG (its markers up to the frame
// header), a WMF (placeable or plain header and its first records) or an EMF (header record and
// signature, then its first records); None for anything else.
TPictureFileKind PictureFileKind(std::string_view head, std::uintmax_t fileSize);

// The data type picture objects record for the kind ("BMP", "JPG", "WMF", "EMF"; empty for None).
std::string_view PictureFileDataType(TPictureFileKind kind);

}  // namespace kelvra
