#pragma once
// Markup floats of the body (an HTML picture aligned left, right or centre) placed page by page.
// Pagination lays the body out from the top of each page; as it breaks the lines of a paragraph
// it asks this store to place the floats that wait, beside the floats already standing on that
// page when there is room, else below them, never above a float placed before them and never
// past the page's body. A float that finds no room waits for a later line, on the next page if
// need be. The same boxes then give the bands of the lines beside them and the places the page
// printer paints them at, so a line is broken against the band it is painted in.
#include <cstdint>
#include <deque>
#include <span>
#include <unordered_map>
#include <vector>

#include "model/records.h"

namespace kelvra {

struct TTextObj;

// A float's box, fitted to the text width and the body: twips.
struct TFloatSize {
  int64_t Width = 0, Height = 0;
};

// One placed float.
struct TFloatBox {
  TTextObj* Obj = nullptr;
  int64_t Top = 0, Bottom = 0;  // layout units, in the strip of all pages
  int64_t Left = 0, Right = 0;  // twips from the text area's left
  bool PushesLeft = false;      // a left float pushes the text from the left; others limit its right
  uint8_t Side = 0;             // 1 left, 2 right, 3 centred
  PTParagraph By = nullptr;     // the paragraph whose lines placed it
  int32_t At = 0;               // the character of that paragraph before whose line it was placed
};

// Where the lines being broken stand: the page, and the y (layout units, in the strip) its body
// ends at; opensPage when the first line of the break is the first thing on the page.
struct TFloatFrame {
  int32_t Page = 0;
  int64_t BodyBottom = 0;
  bool OpensPage = false;
};

class TFloatLayout {
 public:
  // A new pagination: nothing placed, nothing waiting.
  void Clear();
  // Floats of par wait in this order behind the ones waiting already; a float queued or placed
  // already in this pagination is not queued again.
  void Queue(TTextObj* obj, TFloatSize size, uint8_t side, PTParagraph owner);
  bool Waiting() const { return !queue_.empty(); }
  // The waiting floats that blank answers true for stand on no page: at the text's end a float
  // with nothing to draw gets no page of its own.
  template <typename Blank>
  void LetGoWaiting(Blank blank) {
    std::erase_if(queue_, [&](const TTextObj* obj) { return blank(*obj); });
  }
  // Places the waiting floats, in order, for a line of par starting at character at whose top is
  // y, within a text width of room twips: false when one of them has no room on the page (it and
  // the ones behind it keep waiting). resY converts heights.
  bool PlaceWaiting(const TFloatFrame& frame, int64_t y, int64_t room, int32_t resY, PTParagraph by, int32_t at);
  // True when owner's first float waits, and with it all of owner's floats.
  bool FirstWaits(PTParagraph owner) const;
  // Takes back the floats par's lines placed from character at on (all of them on the page last
  // placed on): they wait again, in front, in their order, for par's lines to place them anew.
  // Each costs what placing it did.
  void TakeBack(PTParagraph par, int32_t at);
  // A page added after the text's last one for floats still waiting when the text ended, its
  // body starting at y top (layout units, in the strip): the floats placed on it stand on a page
  // that holds no line.
  void AddPage(int32_t page, int64_t top);
  // The pages added for floats.
  int32_t AddedPages() const { return static_cast<int32_t>(addedTops_.size()); }
  // The top of an added page's body; false for a page of the text's lines.
  bool AddedPageTop(int32_t page, int64_t& top) const;
  // The floats standing on a page, in the order they were placed (tops never decrease).
  std::span<const TFloatBox> OnPage(int32_t page) const;
  // The run of a page's floats that holds every one reaching into the band from y top to y
  // bottom (layout units): none before it ends below top, none after it starts above bottom.
  std::span<const TFloatBox> Near(int32_t page, int64_t top, int64_t bottom) const;
  // The lowest bottom of the floats on a page (layout units); INT64_MIN without any.
  int64_t LowestBottom(int32_t page) const;
  // The box of a placed float, nullptr when it is not placed (or no float of this store).
  const TFloatBox* Placed(const TTextObj* obj) const;
  // The first float of owner's own that its lines placed on a page, nullptr when none is.
  const TFloatBox* FirstOwnOn(int32_t page, PTParagraph owner) const;
  // True when obj is a float this pagination queued or placed: the page printer paints it by its
  // page, not by its paragraph.
  bool Owns(const TTextObj* obj) const { return state_.contains(obj); }

 private:
  // What the store knows of a float it queued: its box, its side, the paragraph it belongs to
  // and where it stands.
  struct TState {
    TFloatSize Size;
    uint8_t Side = 0;
    PTParagraph Owner = nullptr;
    int32_t Page = -1;  // -1 while it waits
    size_t Index = 0;   // its place in the page's list
  };
  std::vector<TFloatBox>& Page(int32_t page);
  // Narrows open_ to the floats of page that end below from.
  void OpenFloats(int32_t page, int64_t from);

  std::vector<std::vector<TFloatBox>> pages_;
  // By page, for each float of its list: the lowest bottom of it and the floats before it, so
  // that taking back the last float leaves the page's lowest bottom at hand.
  std::vector<std::vector<int64_t>> lowest_;
  std::deque<TTextObj*> queue_;  // the waiting floats, in order
  std::unordered_map<const TTextObj*, TState> state_;
  std::unordered_map<const TParagraph*, const TTextObj*> firstOf_;  // each owner's first float
  int32_t firstAdded_ = 0;             // the first page added for floats
  std::vector<int64_t> addedTops_;     // the tops of the added pages' bodies, from that page on
  std::vector<TTextObj*> log_;  // the placed floats in the order they were placed
  // The floats of one page that may still stand beside a new one (indexes into its list).
  std::vector<size_t> open_;
  int32_t openPage_ = -1;
};

// Twips between floats standing side by side, so that rounding never lets two of them overlap.
constexpr int64_t kFloatGap = 20;
// The room a left or right float leaves beside it for the text that goes with it (twips): a float
// that would leave less goes lower, so that its paragraph's first words stand beside it.
constexpr int64_t kFloatTextRoom = 720;

// Where a float of width w stands on its side (1 left, 2 right, else centred) of a room of that
// width clear of the floats standing beside it (twips): a left float right of the left floats
// and left of the right ones, a right float the other way round, leaving the text kFloatTextRoom
// between them (less only for a float nearly as wide as the room); the middle for a centred one
// when it is free; -1 when there is no such place.
struct TFloatSpan {
  int64_t Left = 0, Right = 0;
  uint8_t Side = 0;
};
int64_t FreeFloatX(std::vector<TFloatSpan>& taken, int64_t w, int64_t room, uint8_t side);

}  // namespace kelvra
