#pragma once
// The memory one document's pictures may take: files read once and kept for everyone who asks
// for them again, and pictures decoded once and shared by every object that shows the same data,
// all within one budget of bytes. A document that names one large file many times, or holds many
// large pictures, then costs one read and one decode of each and never more memory than the
// budget; the pictures that did not fit are counted, so that the user can be told.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace kelvra {

class TGraphic;

// Why a picture of the document was left out (or, for a stopped playback, drawn in part); each
// reason is counted apart and has its own words in the warning.
enum class TLeftOutReason {
  Budget,            // it did not fit in the memory the document's pictures may take
  HeaderFooterRoom,  // the lines of its header or footer fill the room the item may take
  JpegData,          // its JPEG data is too short to hold the frame its header claims
  PlaybackStopped,   // its metafile passed a playback limit and was drawn only in part
  JpegFrame,         // its JPEG frame is past the decoding limits and no reduced decode reached it
  OffSheet,          // it is placed relative to the page, wholly off the sheet
  Count              // not a reason: how many there are
};
constexpr size_t kLeftOutReasons = static_cast<size_t>(TLeftOutReason::Count);

class TFileCache {
 public:
  explicit TFileCache(std::uintmax_t budget) : budget_(budget) {}

  // The bytes of the regular file at path (symbolic links and relative parts resolved), read on
  // the first request for that file. nullptr when it cannot be read, is not a regular file, or
  // would take the bytes read past the budget; later requests for it get the same answer.
  std::shared_ptr<const std::string> Read(const std::string& path);
  // True when the file at path was read already: its bytes are held and counted.
  bool HasRead(const std::string& path) const;
  // Counts bytes made from the files (a decoded picture, which can be many times its file)
  // against the same budget. False, counting nothing, when they do not fit in what is left.
  bool Charge(std::uintmax_t bytes);
  // True when bytes more fit in what is left of the budget.
  bool Fits(std::uintmax_t bytes) const { return bytes <= budget_ - used_; }
  // A picture decoded from the file at path for objects of one kind, kept so that later links to
  // the file share its data instead of decoding it again.
  struct TDecoded {
    std::shared_ptr<const TGraphic> Graphic;
    std::string DataType;  // the format the objects record with it
    std::shared_ptr<const std::string> Bytes;  // data an object keeps beside its picture (JPEG)
    int32_t WidthTW = 0, HeightTW = 0;  // the size the load gave its object
    bool LeftOut = false;  // the picture was left out: the objects stay empty
    TLeftOutReason LeftOutWhy = TLeftOutReason::Budget;  // left out: why, counted again for each use
    int32_t NaturalWidthTW = 0, NaturalHeightTW = 0;  // left out: the size its header gives
  };
  // The picture kept for path and kind; nullptr (in Graphic) when none.
  TDecoded Decoded(const std::string& path, const std::string& kind) const;
  void KeepDecoded(const std::string& path, const std::string& kind, TDecoded decoded);
  // Counts a picture left out (by default: because it did not fit in the budget).
  void LeaveOut(TLeftOutReason why = TLeftOutReason::Budget) { ++leftOut_[static_cast<size_t>(why)]; }
  int PicturesLeftOut(TLeftOutReason why = TLeftOutReason::Budget) const {
    return leftOut_[static_cast<size_t>(why)];
  }
  // How many lines of headers and footers the page printer cuts because they pass the room their
  // item may take, each cut line of an item once (the last layout's count).
  void SetHeaderFooterLinesCut(int count) { headerFooterLinesCut_ = count; }
  int HeaderFooterLinesCut() const { return headerFooterLinesCut_; }
  // What the user is told when pictures were left out; empty when none was.
  std::string LeftOutWarning() const;
  // Forgets every file and picture and restores the whole budget.
  void Clear();
  // The bytes read and charged so far.
  std::uintmax_t BytesRead() const { return used_; }
  std::uintmax_t Budget() const { return budget_; }

 private:
  std::uintmax_t budget_;
  std::uintmax_t used_ = 0;
  std::array<int, kLeftOutReasons> leftOut_{};  // by TLeftOutReason
  int headerFooterLinesCut_ = 0;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> files_;  // by resolved path
  std::unordered_map<std::string, TDecoded> decoded_;  // by path and kind
};

}  // namespace kelvra
