// The engine's operations around the object list: print marks, object preparation and size,
// the display text of references, and the walks that find object codes and matching span tags.
#include <algorithm>
#include <optional>

#include "model/rtf_text.h"
#include "model/text_objects.h"
#include "model/wp_object.h"
#include "platform/text.h"

namespace kelvra {

namespace {

// Caps both the width and the precision of a page-number format, so a document cannot ask for an
// arbitrarily long run of padding; a digit run that passes 64 (as in "%65d") ends the parse.
constexpr int32_t MaxFormatWidth = 64;

// A tag matches only when all three agree: the character code, the object flag in its attribute,
// and the attribute's id.
bool IsObjectTag(const PTLine line, int32_t i, uint8_t code, int32_t id) {
  return line->Text[i] == code && (line->Attrs[i].Flags & Bit(afsIsObject)) &&
         static_cast<int32_t>(line->Attrs[i].Id) == id;
}

bool Walkable(const PTLine line) { return line && line->Text && line->Attrs; }

}  // namespace

// Worked example: "%-4.2x" with 10 gives hex "A", precision makes it "0A", and left alignment pads
// it to "0A  ". "%.3d" with -5 pads the digits to "005" before the sign is added, giving "-005".
std::optional<std::string> FormatPageNumber(std::string_view format, int32_t number) {
  // The format comes from the document. It may hold exactly one integer conversion,
  // %[0:][-][width][.precision]d (or u, x); "%%" is a percent sign. Anything else, and widths
  // beyond a sensible size, leave the number to be written plainly.
  std::string out;
  bool converted = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    // A lone "%" at the end of the format has no conversion to complete, so the whole format is
    // rejected.
    if (++i >= format.size()) return std::nullopt;
    if (format[i] == '%') {
      out += '%';
      continue;
    }
    // Only one number is supplied, so a second conversion makes the format unusable.
    if (converted) return std::nullopt;
    // The "0:" prefix names the only argument and is skipped; "%0:5d" reads as "%5d".
    if (format[i] == '0' && i + 1 < format.size() && format[i + 1] == ':') i += 2;  // argument index 0
    bool left = false;
    if (i < format.size() && format[i] == '-') {
      left = true;
      ++i;
    }
    // False for a width or precision beyond the limit.
    auto readNumber = [&](int32_t& value) {
      value = 0;
      for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
        value = value * 10 + (format[i] - '0');
        if (value > MaxFormatWidth) return false;
      }
      return true;
    };
    int32_t width = 0, precision = -1;
    if (!readNumber(width)) return std::nullopt;
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (!readNumber(precision)) return std::nullopt;
    }
    if (i >= format.size()) return std::nullopt;
    std::string digits;
    const char conversion = AsciiLower(format[i]);
    if (conversion == 'd') {
      digits = IntToStr(number < 0 ? -static_cast<int64_t>(number) : number);
    } else if (conversion == 'u') {
      digits = IntToStr(static_cast<uint32_t>(number));
    } else if (conversion == 'x') {
      static constexpr char Hex[] = "0123456789ABCDEF";
      // The loop condition also tests for empty digits, so it runs at least once and a zero prints
      // as "0".
      for (uint32_t v = static_cast<uint32_t>(number); v || digits.empty(); v >>= 4) digits.insert(digits.begin(), Hex[v & 15]);
    } else {
      return std::nullopt;
    }
    // Zeros from the precision go between the sign and the digits, because the sign is inserted
    // afterwards.
    if (precision > static_cast<int32_t>(digits.size())) digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
    if (conversion == 'd' && number < 0) digits.insert(digits.begin(), '-');
    if (width > static_cast<int32_t>(digits.size())) {
      const std::string pad(static_cast<size_t>(width) - digits.size(), ' ');
      digits = left ? digits + pad : pad + digits;
    }
    out += digits;
    converted = true;
  }
  // A format with no conversion, such as plain "Page", is rejected, so the caller writes the bare
  // number.
  if (!converted) return std::nullopt;
  return out;
}

void TWPRTFText::ResetObjectMarks() {
  for (TWPListItem* i = Objects->FirstItem(); i; i = i->Next)
    if (TWPObject* obj = TWPObjReferenceList::PayloadOf(i).Obj.get()) obj->PrintMark = -1;
}

// Runs OnPrepareObject once for each object that is not yet prepared. An object the handler asks
// to see again (callAgain) stays unprepared, so the next call visits it again.
void TWPRTFText::PrepareObjects() {
  for (TWPListItem* i = Objects->FirstItem(); i; i = i->Next) {
    TTextObj& entry = TWPObjReferenceList::PayloadOf(i);
    if (!entry.Obj || entry.Obj->Prepared) continue;
    // Held here, so the object outlives an event that replaces or removes it.
    const std::shared_ptr<TWPObject> obj = entry.Obj;
    // During the event the object points at this list entry. Its earlier TextObject is put back
    // afterwards, whatever the handler did.
    TTextObj* previous = obj->TextObject;
    obj->TextObject = &entry;
    bool callAgain = false;
    if (OnPrepareObject) OnPrepareObject(entry.Obj, callAgain);
    if (entry.Obj != obj) Objects->NamesChanged();  // the event replaced or removed the object
    obj->TextObject = previous;
    // Reads entry.Obj again, not obj, so a replacement object gets the prepared flag and a removed
    // one is skipped.
    if (entry.Obj) entry.Obj->Prepared = !callAgain;
  }
}

// Ignores objects that are not in the list. A non-zero Kind only needs a repaint. Kind 0 sits in
// the text, so its size changes line layout and forces a reflow.
void TWPRTFText::SetObjectSize(TTextObj* obj, int32_t width, int32_t height) {
  if (!obj || Objects->FindObjectId(obj) <= 0) return;
  obj->Width = width;
  obj->Height = height;
  if (obj->Kind != 0) {
    RepaintObject(obj->Obj.get());
    RequestRepaint();
    return;
  }
  // The lines holding the object's code are measured again.
  const int32_t id = Objects->CurrentId();
  for (PTParagraph par = FirstPar; par; par = par->Next) {
    bool holds = false;
    for (PTLine line = par->FirstLine; line && !holds; line = line->Next) {
      if (!line->Attrs) continue;
      for (int32_t k = 0; k < line->Len && !holds; ++k)
        holds = (line->Attrs[k].Flags & Bit(afsIsObject)) && static_cast<int32_t>(line->Attrs[k].Id) == id;
    }
    // Only paragraphs whose lines carry an object attribute with this id are flagged; Reformat(1)
    // then lays them out again.
    if (holds) par->Flags |= pfNeedReformat;
  }
  Reformat(1);
}

bool TWPRTFText::ShowReferenceObjects() const { return false; }

// Page references are resolved in this order: OnReferenceGetText if it sets done, then the page of
// the first bookmark code with that name, else "[?]". Bookmarks and other fields show their name
// or format, which OnCodeGetText may rewrite.
void TWPRTFText::GetReferenceText(TTextObj* obj, PTParagraph par, std::string& text, uint8_t code, int32_t pos,
                                  PTLine line) {
  text.clear();
  if (!obj || obj->Kind != TextObjKindField) return;
  if (obj->Type != TextObjTypePageRef) {
    text = obj->Type == TextObjTypeBookmark ? obj->Name : obj->Format;
    if (OnCodeGetText)
      OnCodeGetText(HostComponent, text, obj->Name, obj->Format, code == TextCodeObjectStart,
                    code == TextCodeObjectEnd, obj, par, line, pos);
    return;
  }
  if (ShowReferenceObjects()) {
    text = "<PAGEREF " + obj->Name + ">";
    if (!obj->Format.empty()) text += " " + obj->Format;
    return;
  }
  const std::string format = obj->Format.empty() ? std::string("%d") : obj->Format;
  if (OnReferenceGetText) {
    bool done = false;
    std::string answer;
    OnReferenceGetText(HostComponent, obj->Name, done, answer, obj, obj->Format);
    if (done) {
      text = answer;
      return;
    }
  }
  std::vector<int32_t> bookmarks;
  if (Objects->FindReferences(obj->Name, TextObjTypeBookmark, &bookmarks)) {
    PTParagraph p = nullptr;
    PTLine l = nullptr;
    int32_t index = 0;
    if (FindFirstObjectCode(p, l, bookmarks, index) > 0 && l) {
      // Line pages count from zero. A bookmark on a line with Page 2 with format "Page %d" gives
      // "Page 3"; an unusable format such as "%s" gives just "3".
      const int32_t page = l->Page + 1;
      text = FormatPageNumber(format, page).value_or(IntToStr(page));
      return;
    }
  }
  text = "[?]";
}

// Scans forward from par/line/index, and the character at index itself is tested, so a caller who
// wants the next code must advance index first. With par null the scan starts at FirstPar. On a
// hit, par, line and index are moved to it and the id is returned. Otherwise 0 is returned and the
// arguments are left alone.
int32_t TWPRTFText::FindNextObjectCode(PTParagraph& par, PTLine& line, const std::vector<int32_t>& ids,
                                       int32_t& index) {
  PTParagraph p = par ? par : FirstPar;
  PTLine l = par ? line : nullptr;
  int32_t i = index;
  if (p && !l) {
    l = p->FirstLine;
    i = 0;
  }
  i = std::max(i, 0);
  while (p) {
    while (l) {
      if (Walkable(l)) {
        for (; i < l->Len; ++i) {
          const uint8_t c = l->Text[i];
          if ((c != TextCodeObject && c != TextCodeObjectStart) || !(l->Attrs[i].Flags & Bit(afsIsObject))) continue;
          const int32_t id = static_cast<int32_t>(l->Attrs[i].Id);
          if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
            par = p;
            line = l;
            index = i;
            return id;
          }
        }
      }
      l = l->Next;
      i = 0;
    }
    p = p->Next;
    l = p ? p->FirstLine : nullptr;
    i = 0;
  }
  return 0;
}

// Records, for each id, only its first code in document order. try_emplace keeps the earliest
// spot, and Order numbers spots across the whole text.
void TWPRTFText::BuildObjectCodeMemo() {
  TObjectCodeMemo& memo = objectCodeMemo_;
  memo.Spots.clear();
  int64_t order = 0;
  for (PTParagraph p = FirstPar; p; p = p->Next) {
    int32_t offset = 0;
    // Offset counts characters from the paragraph's start across its lines. With lines of length
    // 10 and 8, index 3 of the second line is stored as 13.
    for (PTLine l = p->FirstLine; l; offset += l->Len, l = l->Next) {
      if (!Walkable(l)) continue;
      for (int32_t i = 0; i < l->Len; ++i) {
        const uint8_t c = l->Text[i];
        if ((c != TextCodeObject && c != TextCodeObjectStart) || !(l->Attrs[i].Flags & Bit(afsIsObject))) continue;
        memo.Spots.try_emplace(static_cast<int32_t>(l->Attrs[i].Id), TCodeSpot{p, offset + i, order++});
      }
    }
  }
  memo.Valid = true;
  memo.Generation = TextGeneration;
  memo.First = FirstPar;
}

int32_t TWPRTFText::FindFirstObjectCode(PTParagraph& par, PTLine& line, const std::vector<int32_t>& ids,
                                        int32_t& index) {
  TObjectCodeMemo& memo = objectCodeMemo_;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The memo is rebuilt when it was invalidated, when the text generation moved on, or when the
    // chain now starts at another paragraph.
    if (!memo.Valid || memo.Generation != TextGeneration || memo.First != FirstPar) BuildObjectCodeMemo();
    const TCodeSpot* first = nullptr;
    int32_t firstId = 0;
    for (int32_t id : ids) {
      const auto it = memo.Spots.find(id);
      // Among the requested ids, the one whose first code has the lowest Order wins.
      if (it != memo.Spots.end() && (!first || it->second.Order < first->Order)) {
        first = &it->second;
        firstId = id;
      }
    }
    if (!first) return 0;
    // Edits that keep every paragraph may still have moved or removed the code: the memo is
    // trusted only where the text still holds it.
    int32_t k = first->Offset;
    PTLine l = first->Par->FirstLine;
    // Turns the paragraph offset back into line and index. Offset 13 with lines of 10 and 8 skips
    // the first line and gives index 3 of the second.
    while (l && k >= l->Len) {
      k -= l->Len;
      l = l->Next;
    }
    if (Walkable(l) && (l->Text[k] == TextCodeObject || l->Text[k] == TextCodeObjectStart) &&
        (l->Attrs[k].Flags & Bit(afsIsObject)) && static_cast<int32_t>(l->Attrs[k].Id) == firstId) {
      par = first->Par;
      line = l;
      index = k;
      return firstId;
    }
    // A stale spot invalidates the memo. The second attempt rebuilds it from the current text, and
    // a second failure falls back to the full walk below.
    memo.Valid = false;
  }
  // The text changed in a way the memo cannot follow: the walk answers.
  par = nullptr;
  line = nullptr;
  index = 0;
  return FindNextObjectCode(par, line, ids, index);
}

// Finds the partner of the tag at par/line/index with the same id, counting nested tags of that
// id. Forward, starting on S with S, E, E following: the second S raises depth to 1, the first E
// lowers it to 0, and the second E is returned. On success par, line and index are moved to the
// partner.
PTAttr TWPRTFText::FindMatchingTag(bool forward, PTParagraph& par, int32_t id, int32_t& index, PTLine& line) {
  PTParagraph p = par;
  PTLine l = line;
  int32_t i = index;
  auto found = [&](PTLine at, int32_t k) {
    par = p;
    line = at;
    index = k;
    return &at->Attrs[k];
  };
  if (forward) {
    if (!p) {
      p = FirstPar;
      l = nullptr;
    }
    if (p && !l) {
      l = p->FirstLine;
      i = 0;
    }
    const PTLine startLine = l;
    const int32_t start = i;
    i = std::max(i, 0);
    int32_t depth = 0;
    while (p) {
      while (l) {
        if (Walkable(l)) {
          for (; i < l->Len; ++i) {
            if (IsObjectTag(l, i, TextCodeObjectStart, id)) {
              // The start tag the search begins on is not counted, so its own end tag is found at
              // depth 0.
              if (!(l == startLine && i == start)) ++depth;
            } else if (IsObjectTag(l, i, TextCodeObjectEnd, id)) {
              if (depth <= 0) return found(l, i);
              --depth;
            }
          }
        }
        l = l->Next;
        i = 0;
      }
      p = p->Next;
      l = p ? p->FirstLine : nullptr;
      i = 0;
    }
    return nullptr;
  }
  // Backward; positions past a line's end are taken as its last character.
  if (!p) {
    p = LastParagraph(FirstPar);
    l = nullptr;
  }
  if (p && !l) {
    l = LastLine(p);
    i = INT32_MAX;
  }
  // When the search does not begin on an end tag, depth stays at -1 and the first start tag of the
  // id is returned.
  int32_t depth = -1;  // the starting end tag brings it to 0
  while (p) {
    while (l) {
      if (Walkable(l)) {
        // INT32_MAX, used when entering a line, is clamped here to its last character.
        for (i = std::min(i, static_cast<int32_t>(l->Len) - 1); i >= 0; --i) {
          if (IsObjectTag(l, i, TextCodeObjectEnd, id)) {
            ++depth;
          } else if (IsObjectTag(l, i, TextCodeObjectStart, id)) {
            if (depth <= 0) return found(l, i);
            --depth;
          }
        }
      }
      l = l->Prev;
      i = INT32_MAX;
    }
    p = p->Prev;
    l = p ? LastLine(p) : nullptr;
    i = INT32_MAX;
  }
  return nullptr;
}

// Only flags the partner tag for deletion and marks its paragraph for reformatting. Returns that
// paragraph, or nullptr when no partner exists, in which case nothing is changed.
PTParagraph TWPRTFText::MarkMatchingTagDeleted(bool forward, PTParagraph par, int32_t id, int32_t index, PTLine line) {
  PTAttr tag = FindMatchingTag(forward, par, id, index, line);
  if (!tag) return nullptr;
  tag->Flags |= Bit(afsDelete);
  par->Flags |= pfHasDeleted | pfNeedReformat;
  DeletePending = 1;
  return par;
}

}  // namespace kelvra
