// The page-by-page placement of the body's markup floats.
#include "layout/float_placement.h"

#include <algorithm>
#include <climits>

#include "model/text_objects.h"
#include "platform/win_math.h"

namespace kelvra {

int64_t FreeFloatX(std::vector<TFloatSpan>& taken, int64_t w, int64_t room, uint8_t side) {
  const auto clashes = [w](const TFloatSpan& t, int64_t x) { return t.Left < x + w + kFloatGap && t.Right + kFloatGap > x; };
  if (side == 1 || side == 2) {
    // A left float stands right of every left float beside it and left of every right float
    // beside it (a right float the other way round), so that the text beside it meets it first;
    // a centred float is passed on whichever side leaves room.
    const bool left = side == 1;
    int64_t inner = left ? 0 : room;       // its inner edge may reach no further than this
    int64_t outer = left ? room : 0;
    for (const TFloatSpan& t : taken) {
      if (t.Side == side) {
        if (left) inner = std::max(inner, t.Right + kFloatGap);
        else inner = std::min(inner, t.Left - kFloatGap);
      } else if (t.Side == 1 || t.Side == 2) {
        if (left) outer = std::min(outer, t.Left - kFloatGap);
        else outer = std::max(outer, t.Right + kFloatGap);
      }
    }
    int64_t x = left ? inner : inner - w;
    // Centred floats in the way are passed from the side in, so they are met in that order (a
    // row of side floats alone needs no sorting).
    if (std::any_of(taken.begin(), taken.end(), [](const TFloatSpan& t) { return t.Side != 1 && t.Side != 2; })) {
      std::sort(taken.begin(), taken.end(), [left](const TFloatSpan& a, const TFloatSpan& b) {
        return left ? a.Left < b.Left : a.Right > b.Right;
      });
      for (const TFloatSpan& t : taken)
        if (t.Side != 1 && t.Side != 2 && clashes(t, x)) x = left ? t.Right + kFloatGap : t.Left - kFloatGap - w;
    }
    // The text beside it keeps some room, unless the float is about as wide as the whole room.
    const int64_t text = left ? outer - (x + w) : x - outer;
    if (text < std::min(kFloatTextRoom, room - w)) return -1;
    return left ? (x + w <= room ? x : -1) : (x >= 0 ? x : -1);
  }
  const int64_t x = (room - w) / 2;
  for (const TFloatSpan& t : taken)
    if (clashes(t, x)) return -1;
  return x;
}

void TFloatLayout::Clear() {
  pages_.clear();
  lowest_.clear();
  queue_.clear();
  state_.clear();
  firstOf_.clear();
  firstAdded_ = 0;
  addedTops_.clear();
  log_.clear();
  open_.clear();
  openPage_ = -1;
}

std::vector<TFloatBox>& TFloatLayout::Page(int32_t page) {
  const size_t k = static_cast<size_t>(std::max(page, 0));
  if (k >= pages_.size()) {
    pages_.resize(k + 1);
    lowest_.resize(k + 1);
  }
  return pages_[k];
}

void TFloatLayout::Queue(TTextObj* obj, TFloatSize size, uint8_t side, PTParagraph owner) {
  if (!obj || size.Width <= 0 || size.Height <= 0 || state_.contains(obj)) return;
  state_[obj] = TState{size, side, owner};
  firstOf_.try_emplace(owner, obj);
  queue_.push_back(obj);
}

bool TFloatLayout::FirstWaits(PTParagraph owner) const {
  const auto it = firstOf_.find(owner);
  if (it == firstOf_.end()) return false;
  const auto first = state_.find(it->second);
  return first != state_.end() && first->second.Page < 0;
}

void TFloatLayout::OpenFloats(int32_t page, int64_t from) {
  // The floats that may still stand beside a new one: a new float never stands above the last
  // one placed on its page, so those ending above it are done with for good.
  if (openPage_ != page) {
    open_.clear();
    const std::vector<TFloatBox>& list = Page(page);
    for (size_t i = 0; i < list.size(); ++i) open_.push_back(i);
    openPage_ = page;
  }
  const std::vector<TFloatBox>& list = Page(page);
  std::erase_if(open_, [&](size_t i) { return i >= list.size() || list[i].Bottom <= from; });
}

bool TFloatLayout::PlaceWaiting(const TFloatFrame& frame, int64_t y, int64_t room, int32_t resY, PTParagraph by,
                                int32_t at) {
  std::vector<TFloatSpan> taken;
  while (!queue_.empty()) {
    TTextObj* obj = queue_.front();
    TState& w = state_[obj];
    std::vector<TFloatBox>& list = Page(frame.Page);
    const int64_t h = std::max<int64_t>(1, MulDiv(static_cast<int32_t>(std::min<int64_t>(w.Size.Height, INT_MAX)), resY, 1440));
    const int64_t width = std::min(w.Size.Width, room);
    // Never above the float placed before it on this page.
    int64_t top = list.empty() ? y : std::max(y, list.back().Top);
    OpenFloats(frame.Page, top);
    int64_t x = -1;
    for (size_t moves = 0; moves <= open_.size(); ++moves) {
      taken.clear();
      int64_t below = INT64_MAX;
      for (const size_t i : open_) {
        const TFloatBox& f = list[i];
        if (f.Top >= top + h || f.Bottom <= top) continue;
        taken.push_back({f.Left, f.Right, f.Side});
        below = std::min(below, f.Bottom);
      }
      x = FreeFloatX(taken, width, room, w.Side);
      if (x >= 0 || below == INT64_MAX) break;
      top = below;  // no room beside the floats in its way: below the one that ends first
    }
    if (x < 0 || top + h > frame.BodyBottom) {
      // Nothing stands on the page and its line opens it: the next page holds no more room, so
      // the float stands here, at its own side, as far as the page lets it.
      if (!list.empty() || !frame.OpensPage || y != top) return false;
      taken.clear();
      x = std::max<int64_t>(0, FreeFloatX(taken, width, room, w.Side));
    }
    TFloatBox box;
    box.Obj = obj;
    box.Top = top;
    box.Bottom = top + h;
    box.Left = x;
    box.Right = x + width;
    box.PushesLeft = w.Side == 1;
    box.Side = w.Side;
    box.By = by;
    box.At = at;
    w.Page = frame.Page;
    w.Index = list.size();
    list.push_back(box);
    std::vector<int64_t>& lowest = lowest_[static_cast<size_t>(frame.Page)];
    lowest.push_back(lowest.empty() ? box.Bottom : std::max(lowest.back(), box.Bottom));
    open_.push_back(list.size() - 1);
    log_.push_back(obj);
    queue_.pop_front();
  }
  return true;
}

void TFloatLayout::TakeBack(PTParagraph par, int32_t at) {
  // The floats par's lines placed from at on are the last ones placed: nothing after par's
  // lines has been laid out yet.
  while (!log_.empty()) {
    TTextObj* obj = log_.back();
    TState& s = state_[obj];
    std::vector<TFloatBox>& list = Page(s.Page);
    if (list.empty() || s.Index != list.size() - 1) break;
    const TFloatBox& box = list.back();
    if (box.By != par || box.At < at) break;
    queue_.push_front(obj);
    if (openPage_ == s.Page) openPage_ = -1;
    list.pop_back();
    lowest_[static_cast<size_t>(s.Page)].pop_back();
    s.Page = -1;
    log_.pop_back();
  }
}

std::span<const TFloatBox> TFloatLayout::OnPage(int32_t page) const {
  if (page < 0 || static_cast<size_t>(page) >= pages_.size()) return {};
  return pages_[static_cast<size_t>(page)];
}

std::span<const TFloatBox> TFloatLayout::Near(int32_t page, int64_t top, int64_t bottom) const {
  const std::span<const TFloatBox> list = OnPage(page);
  if (list.empty()) return list;
  // Tops never decrease along the list, nor do the lowest bottoms so far.
  const std::vector<int64_t>& lowest = lowest_[static_cast<size_t>(page)];
  const size_t from = static_cast<size_t>(
      std::partition_point(lowest.begin(), lowest.end(), [top](int64_t b) { return b <= top; }) - lowest.begin());
  const size_t to = static_cast<size_t>(
      std::partition_point(list.begin(), list.end(), [bottom](const TFloatBox& f) { return f.Top < bottom; }) -
      list.begin());
  return from < to ? list.subspan(from, to - from) : std::span<const TFloatBox>{};
}

int64_t TFloatLayout::LowestBottom(int32_t page) const {
  if (page < 0 || static_cast<size_t>(page) >= lowest_.size() || lowest_[static_cast<size_t>(page)].empty())
    return INT64_MIN;
  return lowest_[static_cast<size_t>(page)].back();
}

void TFloatLayout::AddPage(int32_t page, int64_t top) {
  // Added pages follow each other after the text's last page.
  if (addedTops_.empty()) firstAdded_ = page;
  if (page != firstAdded_ + AddedPages()) return;
  addedTops_.push_back(top);
}

bool TFloatLayout::AddedPageTop(int32_t page, int64_t& top) const {
  const int64_t i = int64_t{page} - firstAdded_;
  if (i < 0 || i >= static_cast<int64_t>(addedTops_.size())) return false;
  top = addedTops_[static_cast<size_t>(i)];
  return true;
}

const TFloatBox* TFloatLayout::Placed(const TTextObj* obj) const {
  const auto it = state_.find(obj);
  if (it == state_.end() || it->second.Page < 0) return nullptr;
  const std::vector<TFloatBox>& list = pages_[static_cast<size_t>(it->second.Page)];
  return it->second.Index < list.size() ? &list[it->second.Index] : nullptr;
}

const TFloatBox* TFloatLayout::FirstOwnOn(int32_t page, PTParagraph owner) const {
  // A paragraph's floats are the last ones placed on its page when its first line is broken.
  const TFloatBox* first = nullptr;
  const std::span<const TFloatBox> list = OnPage(page);
  for (auto it = list.rbegin(); it != list.rend() && it->By == owner; ++it) {
    const auto o = state_.find(it->Obj);
    if (o != state_.end() && o->second.Owner == owner) first = &*it;
  }
  return first;
}

}  // namespace kelvra
