#pragma once
// Windows metafile containers: a placeable WMF or an EMF, told apart by content. The layer keeps
// the original bytes and the picture's size in hundredths of a millimetre; drawing the records
// is the metafile player's work.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pictures/graphic.h"

namespace kelvra {

// The 22-byte placeable header that precedes a WMF's records: magic 0x9AC6CDD7, a reserved
// handle, the bounding box in metafile units, the units per inch, a reserved word and the
// exclusive or of the ten 16-bit words before the checksum.
constexpr uint32_t kPlaceableMetafileKey = 0x9AC6CDD7;
constexpr size_t kPlaceableHeaderSize = 22;
std::string MakePlaceableHeader(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch);
// The checksum of a placeable header: the exclusive or of its first ten 16-bit words.
uint16_t PlaceableChecksum(std::string_view header);

enum class TMetafileKind { None, PlaceableWMF, PlainWMF, EMF };
// What the bytes hold, judged by their first bytes only.
TMetafileKind DetectMetafileKind(std::string_view data);
// The size in 0.01 mm a metafile's header gives (0 x 0 for a WMF without placeable header), as a
// load of the whole metafile would; false when head starts no metafile it could load.
bool MetafileMMSize(std::string_view head, int32_t& mmWidth, int32_t& mmHeight);

class TMetafile final : public TGraphic {
 public:
  bool Empty() const override { return !data_ || data_->empty(); }
  // Pixels at 96 per inch, from the size in hundredths of a millimetre; the setters change
  // that size (a metafile is never cropped, only placed differently).
  int32_t Width() const override;
  int32_t Height() const override;
  void SetWidth(int32_t value) override;
  void SetHeight(int32_t value) override;

  // Size in 0.01 mm: for a placeable WMF its box over its units per inch, for an EMF its frame;
  // 0 for a WMF without placeable header (it carries no size of its own). Never negative.
  int32_t MMWidth() const { return mmWidth_; }
  int32_t MMHeight() const { return mmHeight_; }
  void SetMMWidth(int32_t value);
  void SetMMHeight(int32_t value);

  // True for an EMF. Set from the data on load; a caller may change what the picture reports.
  bool Enhanced() const { return enhanced_; }
  void SetEnhanced(bool value);
  TMetafileKind Kind() const { return kind_; }
  // Metafile units per inch of a placeable WMF (0 otherwise).
  int32_t Inch() const { return inch_; }

  // The bytes as loaded (a placeable WMF with its 22-byte header).
  const std::string& Data() const;
  // The record stream the player reads: a WMF from its METAHEADER on, an EMF whole.
  std::string_view Records() const;

  // Reads a placeable WMF, a WMF without placeable header or an EMF from the stream's position
  // to its end, recognised by content; anything else raises EInvalidGraphic and empties the
  // metafile. An empty stream gives an empty metafile.
  void LoadFromStream(TStream& stream) override;
  void LoadFromBytes(std::string data);
  // Copies share the bytes.
  // Writes the original bytes; a placeable WMF whose size was changed gets its header rebuilt.
  void SaveToStream(TStream& stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;
  void Clear();

 private:
  std::shared_ptr<const std::string> data_;  // shared between copies, never changed
  TMetafileKind kind_ = TMetafileKind::None;
  bool enhanced_ = false;
  bool sizeChanged_ = false;
  int32_t mmWidth_ = 0;
  int32_t mmHeight_ = 0;
  int32_t inch_ = 0;
};

}  // namespace kelvra
