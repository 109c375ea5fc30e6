// Picture objects: reading RTF picture data, loading and saving by data type, drawing.
#include "readers/picture_objects.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "model/engine_texts.h"
#include "model/object_registry.h"
#include "platform/pictures/metafile_player.h"
#include "platform/pictures/picture_header.h"
#include "readers/form_objects.h"
#include "readers/rtf_text_io.h"
#include "readers/text_reader.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "platform/win_math.h"

namespace kelvra {

namespace {

constexpr int32_t ScreenPPI = 96;

int32_t PixelsToTwips(int32_t pixels) { return MulDiv(pixels, 1440, ScreenPPI); }

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return v;
}
void PutLe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}
void PutLe16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}

// The extent of a metafile picture in twips, by the mapping mode its group named.
int32_t MetafileExtentToTwips(int32_t extent, int32_t mode) {
  switch (mode) {
    case 6: return extent;                         // twips already
    case 7:
    case 8: return MulDiv(extent, 144, 254);       // hundredths of a millimetre
    case 1: return MulDiv(extent, 1440, ScreenPPI);  // pixels
    case 2: return MulDiv(extent, 1440, 254);      // tenths of a millimetre
    case 3: return MulDiv(extent, 144, 254);       // hundredths of a millimetre
    case 4: return MulDiv(extent, 1440, 100);      // hundredths of an inch
    case 5: return MulDiv(extent, 1440, 1000);     // thousandths of an inch
    default: return MulDiv(extent, ScreenPPI, 96);  // taken as twips
  }
}

// The picture budget of the document the object belongs to, or nullptr.
TFileCache* PictureBudgetOf(TWPRTFText* engine) {
  auto* io = dynamic_cast<TWPRTFTextIo*>(engine);
  return io ? &io->LinkedFiles : nullptr;
}

// What tells one embedded picture from another: the group's values that shape the decode and
// the data, by its SHA-256 digest, so that two different pictures never share one decode.
std::string EmbeddedPictureKey(std::string_view data, const TRTFPictureState& state) {
  std::string key = "embedded";
  for (const int64_t v : {int64_t{state.Kind}, int64_t{state.Width}, int64_t{state.Height}, int64_t{state.Planes},
                          int64_t{state.BitsPerPixel}, int64_t{state.MappingMode}, static_cast<int64_t>(data.size())})
    key += ' ' + std::to_string(v);
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, data.size(), reinterpret_cast<const uint8_t*>(data.data()));
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof digest, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  key += ' ';
  for (const uint8_t b : digest) {
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  return key;
}

// The header of an RTF picture's data: what the picture will hold once decoded and, where the
// data gives it, its natural size; nothing when the data's header cannot tell (a decode then
// finds out). A JPEG's frame header is looked for past any segments before it: the data is in
// memory already.
std::optional<TPictureHeader> RTFPictureHeader(std::string_view data, const TRTFPictureState& state) {
  const std::string_view head = data.substr(0, kPictureHeadSize);
  const auto bytes = static_cast<std::uintmax_t>(data.size());
  switch (state.Kind) {
    case 0: {  // the records as they are, of the group's size
      TPictureHeader header;
      header.WidthTW = PixelsToTwips(state.Width);
      header.HeightTW = PixelsToTwips(state.Height);
      header.HeldBytes = bytes;
      return header;
    }
    case 1: return MetafileHeader(head, bytes);
    case 2: return DibHeader(head);
    case 3: {  // raw bits of the group's size
      const int32_t bpp = state.BitsPerPixel;
      if (state.Planes != 1 || state.Width <= 0 || state.Height <= 0 ||
          (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        return std::nullopt;
      TPictureHeader header;
      header.WidthTW = PixelsToTwips(state.Width);
      header.HeightTW = PixelsToTwips(state.Height);
      if (IsPictureSize(state.Width, state.Height))
        header.HeldBytes = static_cast<std::uintmax_t>(int64_t{state.Width} * state.Height * 3);
      return header;
    }
    case 4: {  // a bitmap file, cropped or padded to the group's size when it gives one
      std::optional<TPictureHeader> header = BmpFileHeader(head);
      if (header && header->HeldBytes > 0 && state.Width > 0 && state.Height > 0 && IsPictureSize(state.Width, state.Height))
        header->HeldBytes = static_cast<std::uintmax_t>(int64_t{state.Width} * state.Height * 3);
      return header;
    }
    case 6: return JpegHeader(data, bytes);
    default: return std::nullopt;
  }
}

}  // namespace

// ---------------------------------------------------------------- TWPOImage

void TWPOImage::SetPicture(const TPicture* picture) {
  if (picture) picture_.Assign(*picture);
  else picture_.Clear();
}

int32_t TWPOImage::GetNaturalWidth() {
  if (picture_.HasMetafile() && picture_.Metafile().MMWidth() != 0)
    return std::max(0, MulDiv(picture_.Metafile().MMWidth(), 1440, 2540));
  return TWPOImageObject::GetNaturalWidth();
}

int32_t TWPOImage::GetNaturalHeight() {
  if (picture_.HasMetafile() && picture_.Metafile().MMHeight() != 0)
    return std::max(0, MulDiv(picture_.Metafile().MMHeight(), 1440, 2540));
  return TWPOImageObject::GetNaturalHeight();
}

void TWPOImage::Draw() {
  if (!PaintCanvas || picture_.Empty()) return;
  TCanvas& canvas = *PaintCanvas;
  if (picture_.HasBitmap()) {
    TBitmap& bitmap = picture_.Bitmap();
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    PaintedFromBitmap = true;
    TDeviceContext* dc = canvas.Handle();
    const bool printer = dc && (dc->GetDeviceCaps(TECHNOLOGY) == DT_RASPRINTER || dc->GetDeviceCaps(TECHNOLOGY) == 0);
    if (Transparent && !printer) {
      TransparentColor = bitmap.Pixel(bitmap.Width() - 1, bitmap.Height() - 1);
      bitmap.Transparent = true;
      bitmap.TransparentColor = TransparentColor;
    } else if (!Transparent) {
      canvas.Brush.Color = clWhite;
      canvas.Brush.Style = TBrushStyle::bsSolid;
      canvas.FillRect(PaintRect);
    }
    canvas.StretchDraw(PaintRect, ToDeviceBitmap(bitmap));
    return;
  }
  PaintedFromBitmap = false;
  if (picture_.HasMetafile()) {
    if (TDeviceContext* dc = canvas.Handle()) {
      const int saved = dc->SaveDC();
      dc->SetTextAlign(TA_LEFT);
      if (PlayMetafile(*dc, picture_.Metafile(), PaintRect).Stopped) PlaybackStopped();
      dc->RestoreDC(saved);
    }
  }
}

void TWPOImage::PlaybackStopped() {
  if (playbackStopped_) return;
  playbackStopped_ = true;
  if (TFileCache* budget = PictureBudgetOf(Engine)) budget->LeaveOut(TLeftOutReason::PlaybackStopped);
}

void TWPOImage::ReadRTFPictureData(TStream* stream) {
  const auto* source = dynamic_cast<const TRTFPictureSource*>(Reader);
  if (!stream || !source) return;
  ReadRTFPicture(*stream, source->PictureState());
}

void TWPOImage::ReadRTFPicture(TStream& stream, const TRTFPictureState& given) {
  TRTFPictureState state = given;
  if (state.ScaleX != 0) state.GoalWidth = MulDiv(state.GoalWidth, state.ScaleX, 100);
  if (state.ScaleY != 0) state.GoalHeight = MulDiv(state.GoalHeight, state.ScaleY, 100);
  if (!state.FileName.empty()) {
    // Linked: the host's object loader reads the file after the load.
    StreamName = state.FileName;
    SetWidthTW(state.GoalWidth);
    SetHeightTW(state.GoalHeight);
    return;
  }
  TFileCache* budget = PictureBudgetOf(Engine);
  std::string key;
  std::optional<TPictureHeader> header;
  if (budget) {
    // The group's data, read once for its digest and its header; not held while it decodes.
    stream.SetPosition(0);
    const std::string data = stream.ReadRest();
    stream.SetPosition(0);
    // Identical data the document embedded before shares that picture (or its leaving out).
    key = EmbeddedPictureKey(data, state);
    if (const TFileCache::TDecoded shared = budget->Decoded(key, ClassName()); shared.Graphic || shared.LeftOut) {
      TakeSharedPicture(shared);
      if (shared.LeftOut) {
        if (shared.NaturalWidthTW > 0 || shared.NaturalHeightTW > 0)
          SetHeaderSize(shared.NaturalWidthTW, shared.NaturalHeightTW);
        budget->LeaveOut(shared.LeftOutWhy);
      }
      SetWidthTW(shared.WidthTW);
      SetHeightTW(shared.HeightTW);
      return;
    }
    // What the picture will hold is charged before it is decoded: one that cannot fit, or whose
    // data cannot hold it, is left out at the size its header gives, without the cost of decoding
    // it.
    header = RTFPictureHeader(data, state);
  }
  const auto keepLeftOut = [&](TLeftOutReason why) {
    budget->LeaveOut(why);
    TFileCache::TDecoded leftOut;
    leftOut.LeftOut = true;
    leftOut.LeftOutWhy = why;
    if (header) {
      SetHeaderSize(header->WidthTW, header->HeightTW);
      leftOut.NaturalWidthTW = header->WidthTW;
      leftOut.NaturalHeightTW = header->HeightTW;
    }
    return leftOut;
  };
  // The data is held while the picture decodes, and after it when the picture keeps it.
  const auto leftOutWhy = [&]() -> std::optional<TLeftOutReason> {
    if (!header) return std::nullopt;
    if (header->LeftOutWhy) return header->LeftOutWhy;
    if (!budget->Fits(header->DataBytes + header->BytesBesideData())) return TLeftOutReason::Budget;
    return std::nullopt;
  }();
  TFileCache::TDecoded decoded;
  if (leftOutWhy) {
    decoded = keepLeftOut(*leftOutWhy);
    TakeRTFPictureSize(state);
  } else {
    DecodeRTFPicture(stream, state);
    if (!budget) return;
    if (picture_.Empty()) {
      // A frame past the pixel limit that no reduced decode reached is left out, not lost unsaid.
      if (!header || !header->Reduced) return;
      decoded = keepLeftOut(TLeftOutReason::JpegFrame);
      TakeRTFPictureSize(state);
    } else {
      decoded = SharedPicture();
      if (!budget->Charge(HeldBytes())) {
        DropPicture();
        decoded = keepLeftOut(TLeftOutReason::Budget);
      }
    }
  }
  decoded.WidthTW = WidthTW();
  decoded.HeightTW = HeightTW();
  budget->KeepDecoded(key, ClassName(), std::move(decoded));
}

void TWPOImage::TakeRTFPictureSize(const TRTFPictureState& state) {
  switch (state.Kind) {
    case 3: return;  // the caller's
    case 0:
      SetWidthTW(MetafileExtentToTwips(state.Width, state.MappingMode));
      SetHeightTW(MetafileExtentToTwips(state.Height, state.MappingMode));
      return;
    case 4:
      SetWidthTW(state.Width > 0 ? PixelsToTwips(state.Width) : GetNaturalWidth());
      SetHeightTW(state.Height > 0 ? PixelsToTwips(state.Height) : GetNaturalHeight());
      return;
    default:
      SetWidthTW(GetNaturalWidth());
      SetHeightTW(GetNaturalHeight());
      return;
  }
}

void TWPOImage::DecodeRTFPicture(TStream& stream, const TRTFPictureState& state) {
  const int32_t width = state.Width, height = state.Height;
  try {
    switch (state.Kind) {
      case 3: {  // device-dependent bitmap: the size is the caller's
        stream.SetPosition(0);
        const std::string bits = stream.ReadRest();
        try {
          picture_.Bitmap().LoadFromDDB(width, height, state.Planes, state.BitsPerPixel, bits);
        } catch (const Exception&) {
        }
        break;
      }
      case 2: {  // device-independent bitmap: info header, colour table, pixels
        stream.SetPosition(0);
        std::string dib = stream.ReadRest();
        if (dib.size() >= 40) {
          // The header's sizes are the document's: kept within what a picture may have, so
          // the arithmetic below cannot overflow (the decoder refuses such sizes anyway).
          const int64_t w = std::clamp<int64_t>(static_cast<int32_t>(Le32(dib, 4)), -(1 << 20), 1 << 20);
          const int64_t h = std::clamp<int64_t>(static_cast<int32_t>(Le32(dib, 8)), -(1 << 20), 1 << 20);
          const int64_t bpp = static_cast<uint16_t>(static_cast<uint8_t>(dib[14]) | static_cast<uint8_t>(dib[15]) << 8);
          const int64_t stride = ((std::abs(w) * bpp + 31) / 32) * 4;
          const int64_t imageSize = stride * (h < 0 ? -h : h);
          PutLe32(dib, 20, static_cast<uint32_t>(imageSize));
          stream.SetPosition(20);
          stream.WriteBuffer(dib.data() + 20, 4);
          const int64_t entries = bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
          const int64_t dibSize = 40 + 4 * entries + imageSize;
          std::string file(14, '\0');
          PutLe16(file, 0, 19778);
          PutLe32(file, 2, static_cast<uint32_t>(14 + dibSize));
          PutLe32(file, 10, static_cast<uint32_t>(14 + 40 + 4 * entries));
          file += dib.substr(0, static_cast<size_t>(std::clamp<int64_t>(dibSize, 0, int64_t(dib.size()))));
          try {
            TMemoryStream bmp(std::move(file));
            picture_.Bitmap().LoadFromStream(bmp);
            SetWidthTW(PixelsToTwips(picture_.Width()));
            SetHeightTW(PixelsToTwips(picture_.Height()));
          } catch (const Exception&) {
          }
        }
        stream.SetPosition(0);
        break;
      }
      case 0: {  // Windows metafile: the reader left 22 bytes for the placeable header
        stream.SetPosition(0);
        if (stream.Size() >= static_cast<int64_t>(kPlaceableHeaderSize)) {
          const std::string header =
              MakePlaceableHeader(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height), 2540);
          stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
        }
        try {
          stream.SetPosition(0);
          TMetafile& mf = picture_.Metafile();
          mf.LoadFromStream(stream);
          mf.SetWidth(width);
          mf.SetHeight(height);
        } catch (const Exception&) {
        }
        SetWidthTW(MetafileExtentToTwips(width, state.MappingMode));
        SetHeightTW(MetafileExtentToTwips(height, state.MappingMode));
        break;
      }
      case 4: {  // a bitmap file
        stream.SetPosition(0);
        try {
          picture_.Bitmap().LoadFromStream(stream);
          // The group's size, when it gives one, crops or pads the picture.
          if (width > 0 && height > 0) picture_.Bitmap().SetSize(width, height);
        } catch (const Exception&) {
        }
        SetWidthTW(PixelsToTwips(width > 0 ? width : picture_.Width()));
        SetHeightTW(PixelsToTwips(height > 0 ? height : picture_.Height()));
        break;
      }
      default: {  // enhanced metafile, PNG, JPEG: by the data type
        try {
          stream.SetPosition(0);
          LoadFromStream(stream);
          SetWidthTW(GetNaturalWidth());
          SetHeightTW(GetNaturalHeight());
        } catch (const Exception&) {
          SetWidthTW(PixelsToTwips(width));
          SetHeightTW(PixelsToTwips(height));
        }
        break;
      }
    }
  } catch (...) {
    // No failure of a picture reaches the reader: the picture stays empty at its size.
  }
}

TFileCache::TDecoded TWPOImage::SharedPicture() const {
  if (picture_.Empty()) return {};
  TFileCache::TDecoded shared;
  shared.Graphic = picture_.Graphic()->Clone();
  shared.DataType = DataType;
  return shared;
}

void TWPOImage::TakeSharedPicture(const TFileCache::TDecoded& shared) {
  if (!shared.DataType.empty()) DataType = shared.DataType;
  picture_.SetGraphic(shared.Graphic.get());
}

std::uintmax_t TWPOImage::HeldBytes() const {
  const TGraphic* graphic = picture_.Graphic();
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(graphic)) return bitmap->Bits().size();
  if (const auto* metafile = dynamic_cast<const TMetafile*>(graphic)) return metafile->Data().size();
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(graphic)) return jpeg->Data().size() + jpeg->Bitmap().Bits().size();
  return 0;
}

void TWPOImage::DropPicture() { picture_.Clear(); }

void TWPOImage::LoadFromStream(TStream& stream) {
  try {
    if (SameText(DataType, "BMP")) {
      picture_.Bitmap().LoadFromStream(stream);
    } else if (SameText(DataType, "WMF") || SameText(DataType, "EMF")) {
      picture_.Metafile().LoadFromStream(stream);
    }
  } catch (const Exception&) {
    // The picture stays empty.
  }
}

void TWPOImage::SaveToStream(TStream& stream) {
  if (SameText(DataType, "BMP")) {
    if (picture_.HasBitmap()) picture_.Graphic()->SaveToStream(stream);
  } else if (SameText(DataType, "WMF") || SameText(DataType, "EMF")) {
    if (picture_.HasMetafile()) picture_.Graphic()->SaveToStream(stream);
  }
}

std::string TWPOImage::GetFileFilter() { return GetVCLString(meObjGraphicFilter); }

std::string TWPOImage::GetDataFormat() {
  if (picture_.HasBitmap()) return "BMP";
  if (picture_.HasMetafile()) return picture_.Metafile().Enhanced() ? "EMF" : "WMF";
  return {};
}

void TWPOImage::GetPublishedProperties(TPublishedProperties& list) {
  TWPOImageObject::GetPublishedProperties(list);
  auto text = [&list](const char* name, std::string& field) {
    list.push_back({name, [&field] { return TPropValue::String(field); },
                    [&field](const TPropValue& v) {
                      if (!v.IsText()) return false;
                      field = v.Text;
                      return true;
                    },
                    [&field] { return !field.empty(); }});
  };
  text("FileName", FileName);
  text("URL", URL);
  list.push_back({"Transparent", [this] { return TPropValue::Boolean(Transparent); },
                  [this](const TPropValue& v) {
                    if (!v.IsBoolean()) return false;
                    Transparent = v.AsBoolean();
                    return true;
                  },
                  [this] { return Transparent; }});
  list.push_back({"TransparentColor", [this] { return TPropValue::Integer(static_cast<int32_t>(TransparentColor)); },
                  [this](const TPropValue& v) {
                    if (!v.IsInteger()) return false;
                    TransparentColor = static_cast<TColor>(v.Int);
                    return true;
                  },
                  {}});
}

// ---------------------------------------------------------------- TWPOJpgImage

TWPOJpgImage::TWPOJpgImage() {
  DataType = "JPG";
  HTMLExtension = ".JPG";
}

std::string TWPOJpgImage::GetDataFormat() { return HasJPEG ? "JPG" : TWPOImage::GetDataFormat(); }

std::shared_ptr<const TBitmap> TWPOJpgImage::GetBitmap(const char*& data, int64_t& size) {
  std::shared_ptr<const TBitmap> bitmap = TWPOImage::GetBitmap(data, size);
  if (!JPEGData().empty()) {
    data = JPEGData().data();
    size = static_cast<int64_t>(JPEGData().size());
  }
  return bitmap;
}

void TWPOJpgImage::LoadFromStream(TStream& stream) {
  if (!SameText(DataType, "JPG") && !SameText(DataType, "JPEG")) {
    jpegData_.reset();
    HasJPEG = false;
    TWPOImage::LoadFromStream(stream);
    return;
  }
  HasJPEG = true;
  jpegData_ = stream.ReadRestShared();
  std::string error;
  TJPEGInfo info;
  const bool read = ReadJpegInfo(*jpegData_, info, error);
  const bool passesThrough = read && JpegPassesThrough(info);
  // Bytes that do not decode must not reach the PDF as a picture: the object is empty.
  const auto drop = [&] {
    jpegData_.reset();
    HasJPEG = false;
    picture_.Clear();
  };
  // Data the PDF takes unchanged keeps only its bytes, checked without decoding its pixels: a photo
  // then holds its compressed size, not ten times that in pixels (the thumbnail decodes the bytes
  // again where it needs them). A frame past the pixel limit keeps the bytes of its reduced copy
  // instead, which the PDF takes in its place: the data as read is not kept.
  if (read && (passesThrough || JpegFrameTooLarge(info))) {
    try {
      auto jpeg = std::make_unique<TJPEGImage>();
      jpeg->LoadFromShared(jpegData_, true);
      jpegData_ = jpeg->SharedData();
      picture_.SetGraphic(std::move(jpeg));
    } catch (...) {
      drop();
      throw;
    }
    return;
  }
  // Any other data (arithmetic-coded) is drawn from its pixels, decoded here.
  const bool tooShort = read && JpegTooShortForFrame(info, jpegData_->size());
  if (tooShort) error = "JPEG data is too short for its frame";
  if (tooShort || !DecodeJpeg(*jpegData_, picture_.Bitmap(), error)) {
    drop();
    throw EInvalidGraphic("JPEG error: " + error);
  }
}

TFileCache::TDecoded TWPOJpgImage::SharedPicture() const {
  TFileCache::TDecoded shared = TWPOImage::SharedPicture();
  if (shared.Graphic && HasJPEG) shared.Bytes = jpegData_;
  return shared;
}

void TWPOJpgImage::TakeSharedPicture(const TFileCache::TDecoded& shared) {
  TWPOImage::TakeSharedPicture(shared);
  jpegData_ = shared.Bytes;
  HasJPEG = jpegData_ != nullptr;
}

std::uintmax_t TWPOJpgImage::HeldBytes() const {
  // A JPEG picture counts the bytes it shares with the object already.
  return TWPOImage::HeldBytes() + (picture_.HasJPEG() ? 0 : JPEGData().size());
}

void TWPOJpgImage::DropPicture() {
  TWPOImage::DropPicture();
  jpegData_.reset();
  HasJPEG = false;
}

void TWPOJpgImage::SaveToStream(TStream& stream) {
  if (SameText(DataType, "JPG") || SameText(DataType, "JPEG")) {
    stream.WriteString(JPEGData());
  } else {
    TWPOImage::SaveToStream(stream);
  }
}

// ---------------------------------------------------------------- registration

void StartPictureObjectUnits() {
  static bool started = false;
  if (started) return;
  started = true;
  // The picture class starts with the form objects that share its unit; JPEG pictures after.
  StartFormObjectUnit();
  RegisterObjectClass<TWPOJpgImage>("TWPOJpgImage");
  for (const char* ext : {".JPG", ".JPEG"}) RegisterObjectExtension("TWPOJpgImage", ext);
}

}  // namespace kelvra
