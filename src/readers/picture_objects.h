#pragma once
// Picture objects: TWPOImage holds a bitmap or a Windows metafile; TWPOJpgImage keeps the JPEG
// bytes exactly as read, so the PDF can embed them unchanged, and their pixels only when the PDF
// cannot take the bytes as they are. A JPEG frame past the pixel limit keeps the bytes of its copy
// decoded reduced instead, at the frame's size: no PDF is handed a frame past the limit.
//
// Pictures embedded in a document count against its picture budget (the engine's LinkedFiles):
// identical data is decoded once and its pixels shared by every object that shows it; a picture
// whose header says it does not fit in what is left is left out before it is decoded (its object
// stays empty at the size its header gives) and counted, as is a JPEG frame past the pixel limit
// whose data is too short for it or that no reduced decode reaches.
#include <cstdint>
#include <string>

#include "model/field_objects.h"
#include "platform/file_cache.h"
#include "platform/pictures/picture.h"

namespace kelvra {

// What an RTF picture group said about its data (the reader's picture state).
struct TRTFPictureState {
  int32_t GoalWidth = 0, GoalHeight = 0;  // twips
  int32_t Width = 0, Height = 0;          // pixels for bitmaps, the extent for metafiles
  int32_t ScaleX = 0, ScaleY = 0;         // percent, 0 when not given
  std::string FileName;                   // a linked picture
  uint8_t Kind = 0;  // 0 WMF, 1 EMF, 2 DIB, 3 DDB, 4 bitmap file, 5 PNG, 6 JPEG
  int32_t BitsPerPixel = 0, Planes = 0, WidthBytes = 0;
  int32_t MappingMode = 0;
  uint8_t PositionMode = 0;
  int32_t RelX = 0, RelY = 0;
  uint8_t Wrap = 0;
  bool NativeObject = false;
};

// A reader that hands picture objects its picture state (the RTF reader).
class TRTFPictureSource {
 public:
  virtual ~TRTFPictureSource() = default;
  virtual const TRTFPictureState& PictureState() const = 0;
};

class TWPOImage : public TWPOImageObject {
 public:
  std::string ClassName() const override { return "TWPOImage"; }
  TPicture* GetPicture() override { return &picture_; }
  void SetPicture(const TPicture* picture) override;
  void AssignImage(const TWPOImage& source) { picture_.Assign(source.picture_); }

  int32_t GetNaturalWidth() override;
  int32_t GetNaturalHeight() override;
  void Draw() override;
  void ControlShown() override {}
  void ControlHidden() override {}
  // Reads the picture state of the reader that made the object (nothing for another reader).
  void ReadRTFPictureData(TStream* stream) override;
  // Builds the picture from the data of an RTF picture group; no failure leaves it.
  void ReadRTFPicture(TStream& stream, const TRTFPictureState& state);
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  std::string GetFileFilter() override;
  std::string GetDataFormat() override;
  void GetPublishedProperties(TPublishedProperties& list) override;

  // What a load left in the object, for other objects that show the same data to share instead
  // of decoding it again (a bitmap's pixels and a metafile's or JPEG's bytes are shared, not
  // copied), and the taking of such a share. Sizes are the caller's.
  virtual TFileCache::TDecoded SharedPicture() const;
  virtual void TakeSharedPicture(const TFileCache::TDecoded& shared);
  // The bytes the object's picture holds in memory: pixels, metafile records, JPEG data.
  virtual std::uintmax_t HeldBytes() const;
  // Empties the picture and what the object keeps beside it (the load did not fit in the
  // document's picture budget).
  virtual void DropPicture();
  // Counts the picture in the document's warning as drawn in part (its metafile's playback
  // stopped at a limit): once for the object, however often and wherever it is drawn.
  void PlaybackStopped();

  std::string URL;
  TColor TransparentColor = clNone;
  bool PaintedFromBitmap = false;  // the last Draw painted a bitmap

 protected:
  TPicture picture_;

 private:
  void DecodeRTFPicture(TStream& stream, const TRTFPictureState& state);
  // The size a decode gives the object, for a picture left out undecoded: the size its header
  // gave stands in for the picture's.
  void TakeRTFPictureSize(const TRTFPictureState& state);

  bool playbackStopped_ = false;
};

class TWPOJpgImage : public TWPOImage {
 public:
  TWPOJpgImage();
  std::string ClassName() const override { return "TWPOJpgImage"; }
  std::string GetDataFormat() override;
  std::shared_ptr<const TBitmap> GetBitmap(const char*& data, int64_t& size) override;
  // JPG or JPEG data: kept as it is and decoded (EInvalidGraphic for data that cannot be
  // decoded; the object is then empty). A frame past the pixel limit is decoded reduced and
  // JPEGData becomes the reduced copy's bytes (EInvalidGraphic when it cannot be). Any other type
  // empties JPEGData.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  TFileCache::TDecoded SharedPicture() const override;
  void TakeSharedPicture(const TFileCache::TDecoded& shared) override;
  std::uintmax_t HeldBytes() const override;
  void DropPicture() override;

  // The JPEG data as read (or of the reduced copy of a frame past the pixel limit); objects
  // showing one linked file share it.
  std::string_view JPEGData() const { return jpegData_ ? std::string_view(*jpegData_) : std::string_view(); }
  bool HasJPEG = false;

 private:
  std::shared_ptr<const std::string> jpegData_;
};

// Starts the object units in their order: the form objects (TWPOImage among them, by name and
// for ".BMP", ".WMF", ".EMF"; TWPOMemo for ".TXT"), then TWPOJpgImage (by name and for ".JPG",
// ".JPEG"); later calls do nothing.
void StartPictureObjectUnits();

}  // namespace kelvra
