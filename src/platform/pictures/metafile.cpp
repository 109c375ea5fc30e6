/*
 * Recognises placeable WMF, plain WMF and EMF data by its first bytes, reads the picture's size in
 * hundredths of a millimetre from the header, and keeps the bytes, cut to the length the header
 * declares when that length is plausible. LoadFromBytes is the one way in: it detects the kind,
 * checks the header, sets every field and sends one change notice. The size setters only record a
 * new size and mark it changed. SaveToStream then rebuilds a placeable header from the stored
 * origin and units per inch, while every other save writes the bytes as held.
 */
#include "platform/pictures/metafile.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/pictures/byte_reader.h"
#include "platform/streams.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr size_t kEmfMinHeader = 88;
constexpr size_t kWmfHeaderSize = 18;  // METAHEADER
constexpr int32_t kScreenPixelsPerInch = 96;

// Offsets are from the METAHEADER: the type at 0, the header size in words at 2 (9 words, the 18
// bytes of kWmfHeaderSize) and the version at 4.
bool IsWmfHeader(const pictures::ByteReader& r, size_t at) {
  const uint16_t type = r.U16(at), headerWords = r.U16(at + 2), version = r.U16(at + 4);
  return r.Has(at, kWmfHeaderSize) && (type == 1 || type == 2) && headerWords == 9 &&
         (version == 0x0100 || version == 0x0300);
}

// Sizes are held as non-negative int32 values, and anything past the int32 range is cut to its
// maximum.
int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

// The size in 0.01 mm that the header of a metafile of the given kind gives (0 x 0 for a plain
// WMF); false for a placeable header without units per inch.
bool HeaderMMSize(const pictures::ByteReader& r, TMetafileKind kind, int64_t& mmWidth, int64_t& mmHeight) {
  mmWidth = mmHeight = 0;
  if (kind == TMetafileKind::PlaceableWMF) {
    // The placeable layout, as MakePlaceableHeader writes it, has the box left, top, right and
    // bottom at 6, 8, 10 and 12, and the units per inch at 14. Example: a box 1440 units wide at
    // 1440 per inch gives 1440 * 2540 / 1440 = 2540, one inch.
    const int32_t inch = r.U16(14);
    if (inch == 0) return false;
    mmWidth = MulDiv(std::abs(r.S16(10) - r.S16(6)), 2540, inch);
    mmHeight = MulDiv(std::abs(r.S16(12) - r.S16(8)), 2540, inch);
  } else if (kind == TMetafileKind::EMF) {
    // The EMF frame is read as left, top, right and bottom at 24 to 39. Each difference is taken
    // in 64 bits, so two extreme int32 values cannot overflow.
    mmWidth = static_cast<int64_t>(r.S32(32)) - r.S32(24);
    mmHeight = static_cast<int64_t>(r.S32(36)) - r.S32(28);
  }
  mmWidth = ClampToInt32(std::abs(mmWidth));
  mmHeight = ClampToInt32(std::abs(mmHeight));
  return true;
}

}  // namespace

bool MetafileMMSize(std::string_view head, int32_t& mmWidth, int32_t& mmHeight) {
  const pictures::ByteReader r(head);
  const TMetafileKind kind = DetectMetafileKind(head);
  int64_t w = 0, h = 0;
  // head may be only a prefix. DetectMetafileKind needs just 4 bytes to report a placeable WMF,
  // but HeaderMMSize reads up to offset 15, so the whole 22-byte header must be present.
  if (kind == TMetafileKind::None || (kind == TMetafileKind::PlaceableWMF && !r.Has(0, kPlaceableHeaderSize)) ||
      !HeaderMMSize(r, kind, w, h))
    return false;
  mmWidth = static_cast<int32_t>(w);
  mmHeight = static_cast<int32_t>(h);
  return true;
}

uint16_t PlaceableChecksum(std::string_view header) {
  const pictures::ByteReader r(header);
  uint16_t sum = 0;
  // Ten words cover bytes 0 to 19, everything before the checksum at 20.
  for (size_t i = 0; i < 20; i += 2) sum ^= r.U16(i);
  return sum;
}

std::string MakePlaceableHeader(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch) {
  std::string h;
  pictures::AppendLE16(h, kPlaceableMetafileKey & 0xFFFF);
  pictures::AppendLE16(h, kPlaceableMetafileKey >> 16);
  // This is the reserved handle. Then come the box, the units per inch, two zero words and the
  // checksum of the 20 bytes written so far, 22 bytes in all.
  pictures::AppendLE16(h, 0);
  for (int16_t v : {left, top, right, bottom}) pictures::AppendLE16(h, static_cast<uint16_t>(v));
  pictures::AppendLE16(h, inch);
  pictures::AppendLE16(h, 0);
  pictures::AppendLE16(h, 0);
  pictures::AppendLE16(h, PlaceableChecksum(h));
  return h;
}

TMetafileKind DetectMetafileKind(std::string_view data) {
  const pictures::ByteReader r(data);
  // The order matters: a placeable key wins, then an EMF (first record type 1 with the signature
  // at 40), and only then a bare METAHEADER.
  if (r.Has(0, 4) && r.U32(0) == kPlaceableMetafileKey) return TMetafileKind::PlaceableWMF;
  if (r.Has(0, kEmfMinHeader) && r.U32(0) == 1 && r.U32(40) == kEmfSignature) return TMetafileKind::EMF;
  if (IsWmfHeader(r, 0)) return TMetafileKind::PlainWMF;
  return TMetafileKind::None;
}

// The scale is 96 pixels per 2540 hundredths of a millimetre: 2540 gives 96 pixels, and
// SetWidth(96) gives back 2540. For other values the round trip may not be exact.
int32_t TMetafile::Width() const { return MulDiv(mmWidth_, kScreenPixelsPerInch, 2540); }
int32_t TMetafile::Height() const { return MulDiv(mmHeight_, kScreenPixelsPerInch, 2540); }
void TMetafile::SetWidth(int32_t value) { SetMMWidth(MulDiv(std::max(value, 0), 2540, kScreenPixelsPerInch)); }
void TMetafile::SetHeight(int32_t value) { SetMMHeight(MulDiv(std::max(value, 0), 2540, kScreenPixelsPerInch)); }

void TMetafile::SetMMWidth(int32_t value) {
  value = std::max(value, 0);
  // An unchanged value sends no notice and leaves sizeChanged_ as it is, so a save keeps the
  // original header.
  if (value == mmWidth_) return;
  mmWidth_ = value;
  sizeChanged_ = true;
  Changed();
}

void TMetafile::SetMMHeight(int32_t value) {
  value = std::max(value, 0);
  if (value == mmHeight_) return;
  mmHeight_ = value;
  sizeChanged_ = true;
  Changed();
}

void TMetafile::SetEnhanced(bool value) {
  if (value == enhanced_) return;
  enhanced_ = value;
  Changed();
}

std::string_view TMetafile::Records() const {
  std::string_view all(Data());
  // For a placeable WMF the 22-byte header is dropped. A load keeps such data only when a
  // METAHEADER follows the header.
  return kind_ == TMetafileKind::PlaceableWMF ? all.substr(kPlaceableHeaderSize) : all;
}

void TMetafile::Clear() {
  // When the metafile already holds nothing, no change notice is sent.
  if (Empty() && kind_ == TMetafileKind::None && mmWidth_ == 0 && mmHeight_ == 0) return;
  data_.reset();
  kind_ = TMetafileKind::None;
  enhanced_ = sizeChanged_ = false;
  mmWidth_ = mmHeight_ = inch_ = 0;
  Changed();
}

void TMetafile::LoadFromStream(TStream& stream) { LoadFromBytes(stream.ReadRest()); }

void TMetafile::LoadFromBytes(std::string data) {
  if (data.empty()) {
    Clear();
    return;
  }
  const pictures::ByteReader r(data);
  const TMetafileKind kind = DetectMetafileKind(data);
  int64_t mmWidth = 0, mmHeight = 0, inch = 0;
  size_t length = data.size();
  // fail empties the metafile and throws, so nothing after a failed check runs, and the None case
  // of the switch is never reached.
  auto fail = [&](const char* why) {
    Clear();
    throw EInvalidGraphic(std::string("Invalid metafile: ") + why);
  };
  if (kind == TMetafileKind::None) fail("unknown format");
  switch (kind) {
    case TMetafileKind::None:
    case TMetafileKind::PlaceableWMF:
    case TMetafileKind::PlainWMF: {
      const size_t at = kind == TMetafileKind::PlaceableWMF ? kPlaceableHeaderSize : 0;
      if (!IsWmfHeader(r, at)) fail("no metafile header");
      if (kind == TMetafileKind::PlaceableWMF) {
        inch = r.U16(14);
        if (!HeaderMMSize(r, kind, mmWidth, mmHeight)) fail("placeable header without units per inch");
      }
      // The header's total size (in 16-bit words) bounds the records when it is plausible;
      // a size past the data present is not trusted, the data is.
      const uint64_t declared = static_cast<uint64_t>(r.U32(at + 6)) * 2;
      // Example: 100 words declared at offset 22 keep 22 + 200 bytes. A size below the header's,
      // or one past the data, leaves the whole data.
      if (declared >= kWmfHeaderSize && declared <= data.size() - at) length = at + static_cast<size_t>(declared);
      break;
    }
    case TMetafileKind::EMF: {
      const uint32_t headerSize = r.U32(4);
      // The header must fit in the data, which keeps the frame and size fields read below inside
      // it.
      if (headerSize < kEmfMinHeader || headerSize > data.size()) fail("EMF header size out of range");
      const uint64_t declared = r.U32(48);
      if (declared < headerSize) fail("EMF size smaller than its header");
      // Trailing bytes past the declared size are cut, while a declared size past the data keeps
      // all of it.
      if (declared < data.size()) length = static_cast<size_t>(declared);
      // The result is not checked, since HeaderMMSize always returns true for an EMF.
      HeaderMMSize(r, kind, mmWidth, mmHeight);
      break;
    }
  }
  // data is cut before it is shared, because the shared bytes are never changed afterwards.
  data.resize(length);
  data_ = std::make_shared<const std::string>(std::move(data));
  kind_ = kind;
  enhanced_ = kind == TMetafileKind::EMF;
  sizeChanged_ = false;
  mmWidth_ = ClampToInt32(std::abs(mmWidth));
  mmHeight_ = ClampToInt32(std::abs(mmHeight));
  inch_ = static_cast<int32_t>(inch);
  Changed();
}

void TMetafile::SaveToStream(TStream& stream) const {
  // Only a placeable WMF can carry a new size. Any other kind writes its bytes unchanged, even
  // when its size was set.
  if (kind_ == TMetafileKind::PlaceableWMF && sizeChanged_) {
    const pictures::ByteReader r(Data());
    const int16_t left = r.S16(6), top = r.S16(8);
    auto side = [&](int16_t origin, int32_t mm) {
      // Example: left 0 and 5080 hundredths of a millimetre at 1440 units per inch give right
      // 2880. Results past the int16 range are clamped.
      const int64_t units = MulDiv(mm, inch_, 2540);
      return static_cast<int16_t>(std::clamp<int64_t>(origin + units, -32768, 32767));
    };
    stream.WriteString(MakePlaceableHeader(left, top, side(left, mmWidth_), side(top, mmHeight_),
                                           static_cast<uint16_t>(inch_)));
    // The rebuilt header replaces the original 22 bytes and is followed by the records from the
    // METAHEADER on.
    stream.WriteString(Records());
    return;
  }
  stream.WriteString(Data());
}

const std::string& TMetafile::Data() const {
  // A metafile without data returns a reference to this empty string, which lives as long as the
  // program.
  static const std::string none;
  return data_ ? *data_ : none;
}

std::unique_ptr<TGraphic> TMetafile::Clone() const {
  auto copy = std::make_unique<TMetafile>();
  // The bytes are shared, not copied.
  copy->data_ = data_;
  copy->kind_ = kind_;
  copy->enhanced_ = enhanced_;
  copy->sizeChanged_ = sizeChanged_;
  copy->mmWidth_ = mmWidth_;
  copy->mmHeight_ = mmHeight_;
  copy->inch_ = inch_;
  return copy;
}

}  // namespace kelvra
