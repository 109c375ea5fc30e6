// The character and line primitives through which the engine changes its text: replacing,
// inserting and deleting characters, splitting lines and paragraphs, and the protection test
// that guards them. Every primitive marks what it changes for reformatting.
#include <algorithm>
#include <cstring>

#include "model/attr_kinds.h"
#include "model/rtf_text.h"
#include "model/text_objects.h"

namespace kelvra {

namespace {

// The largest line the 16-bit length and capacity fields hold, with room for the terminator.
constexpr int32_t kMaxLineText = 0xFFF0;

// A nil paragraph counts as no cell, so callers may pass par->Next or par->Prev without a check.
bool IsCell(const TParagraph* par) { return par && (par->Flags & pfTableCell); }

// Counts storage lines, not paragraph ends. A paragraph made only of empty lines has no text.
bool HasText(const TParagraph* par) {
  for (PTLine line = par->FirstLine; line; line = line->Next)
    if (line->Len > 0) return true;
  return false;
}

// Characters carrying this flag stay stored until RemoveDeletedCharsOf compacts their line.
constexpr uint32_t kDeleteBit = Bit(afsDelete);

}  // namespace

// ---- characters and lines ----

int32_t TWPRTFText::ReplaceChars(PTParagraph par, PTLine line, int32_t pos, int32_t count, const char* text,
                                 int32_t length, const TAttr* attr) {
  // The paragraph is marked for reformat before any check, even when nothing ends up changing.
  if (par) par->Flags |= pfNeedReformat;
  // Returns 0 without a line or buffer, or when there is neither anything to remove nor anything
  // to insert.
  if (!line || !line->Text || (count <= 0 && length <= 0)) return 0;
  if (!text || length < 0) length = 0;
  // A position past the end appends: nothing is written outside the line.
  pos = std::clamp<int32_t>(pos, 0, line->Len);
  // Example: Len 10, pos 8, count 5 clamps count to 2.
  count = std::clamp<int32_t>(count, 0, line->Len - pos);
  // New characters take the given attribute, else the attribute of the first replaced character,
  // else a default TAttr. At pos == Len that is the terminator slot's attribute.
  const TAttr entry = attr ? *attr : (line->Attrs ? line->Attrs[pos] : TAttr{});
  // Example: Len 10, pos 2, count 3 leaves after = 5.
  const int32_t after = line->Len - pos - count;  // characters behind the range
  if (length > count) {
    // The +1 keeps room for the terminator. Replacing 3 characters by 5 in a line of 10 needs 13.
    const int32_t needed = line->Len + length - count + 1;
    if (needed > line->Capacity) {
      // Growth adds 5 spare slots. If the line still cannot hold the result, it returns 0 with the
      // text untouched.
      SetLineCapacity(line, line->Len + length - count + 6);
      if (needed > line->Capacity) return 0;
    }
  }
  // A pure deletion that reaches the line end only truncates the line.
  if (length == 0 && count > 0 && after == 0) {
    line->Len = static_cast<uint16_t>(pos);
  } else {
    if (length != count) {
      std::memmove(line->Text + pos + length, line->Text + pos + count, static_cast<size_t>(after));
      // The attributes shift the same way, with one extra entry so the terminator slot's attribute
      // moves along. The text terminator is rewritten below.
      MoveAttrs(line->Attrs, pos + length, line->Attrs, after + 1, pos + count);
    }
    if (length > 0) std::memcpy(line->Text + pos, text, static_cast<size_t>(length));
    if (line->Attrs)
      for (int32_t i = 0; i < length; ++i) line->Attrs[pos + i] = entry;
    // TextGeneration is counted up whenever object characters are written.
    if (length > 0 && (entry.Flags & Bit(afsIsObject))) ++TextGeneration;
    line->Len = static_cast<uint16_t>(line->Len + length - count);
  }
  line->Text[line->Len] = 0;
  // Returns the net length change: replacing 3 by 5 gives 2, and deleting 3 gives -3.
  return length - count;
}

int TWPRTFText::ReplaceLineText(PTParagraph par, PTLine line, const char* text, int32_t count, int32_t pos) {
  // Text is measured with strlen and capped at kMaxLineText. A nil text deletes count characters
  // at pos. Note that count comes before pos here, unlike in ReplaceChars.
  const int32_t length = text ? static_cast<int32_t>(std::min<size_t>(std::strlen(text), kMaxLineText)) : 0;
  return ReplaceChars(par, line, pos, count, text, length, nullptr);
}

bool TWPRTFText::InsertChar(PTParagraph par, PTLine line, const TAttr& attr, uint8_t ch, int32_t pos) {
  if (!par) return false;
  // Without a line, pos is a paragraph offset walked line by line. For lines of 4 and 6
  // characters, pos 7 lands on the second line at 3. An offset equal to a line's length stays at
  // that line's end.
  if (!line) {
    line = par->FirstLine;
    while (line && pos > line->Len && line->Next) {
      pos -= line->Len;
      line = line->Next;
    }
  }
  if (!line || !line->Text) return false;
  pos = std::clamp<int32_t>(pos, 0, line->Len);
  // A protected position refuses the insert before anything changes.
  if (IsProtected(par, line, pos)) return false;
  // Such a cell refuses all input, with a warning beep when a handler is set.
  if (IsCell(par) && par->CellInfo && par->CellInfo->CellSpan >= 240) {
    if (OnWarningBeep) OnWarningBeep(this);
    return false;
  }
  // Grows to Len+10 when fewer than 4 slots are free.
  if (line->Capacity < line->Len + 4) SetLineCapacity(line, line->Len + 10);
  if (line->Len + 2 > line->Capacity) {
    // The line is as long as its 16-bit fields allow: the character opens a line of its own
    // room instead of growing this one.
    if (pos < line->Len) {
      // After the split, pos equals the line's new length, so the character is appended below.
      SplitLineAt(line, pos);
    } else {
      // InsertLine moves line on to a new empty line after it, and the character goes there at
      // position 0.
      InsertLine(line, 10);
      pos = 0;
    }
  }
  if (pos < line->Len) {
    // In overwrite mode (Inserting zero) the character replaces the one at pos and the length
    // stays. At the line end it is always appended.
    if (Inserting) {
      // Moves Len-pos+1 bytes, so the terminator shifts too.
      std::memmove(line->Text + pos + 1, line->Text + pos, static_cast<size_t>(line->Len - pos + 1));
      MoveAttrs(line->Attrs, pos + 1, line->Attrs, line->Len - pos + 1, pos);
      ++line->Len;
    }
  } else {
    ++line->Len;
  }
  line->Text[pos] = ch;
  line->Text[line->Len] = 0;
  if (line->Attrs) line->Attrs[pos] = attr;
  if (attr.Flags & Bit(afsIsObject)) ++TextGeneration;
  // Marks both the line and the paragraph, so layout can find the change.
  line->Flags |= lfChanged;
  par->Flags |= pfNeedReformat;
  return true;
}

void TWPRTFText::InsertString(PTParagraph par, int32_t pos, const TAttr* attr, std::string_view text) {
  if (!par || text.empty()) return;
  // Without an attribute, DefaultAttr is used rather than a neighbour's, unlike ReplaceChars.
  const TAttr entry = attr ? *attr : DefaultAttr;
  PTLine after = nullptr;  // the new lines follow it; nil: they open the paragraph
  // At pos 0 or below, the new lines go before all existing lines. Otherwise the line holding pos
  // is split there, and the new lines go between head and tail.
  if (pos > 0) {
    PTLine line = par->FirstLine;
    while (line && pos > line->Len && line->Next) {
      pos -= line->Len;
      line = line->Next;
    }
    if (!line) return;
    SplitLineAt(line, std::min<int32_t>(pos, line->Len));
    after = line;
  }
  // A text longer than one line may hold goes on into further lines.
  for (size_t from = 0; from < text.size(); from += kMaxLineText) {
    const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size() - from, kMaxLineText));
    PTLine added = after;
    // When after is nil, the new line is linked in front of the first line by hand below.
    InsertLine(added, length);
    if (!after) {
      added->Next = par->FirstLine;
      if (par->FirstLine) par->FirstLine->Prev = added;
      par->FirstLine = added;
    }
    std::memcpy(added->Text, text.data() + from, static_cast<size_t>(length));
    added->Len = static_cast<uint16_t>(length);
    added->Text[length] = 0;
    if (added->Attrs)
      for (int32_t i = 0; i <= length; ++i) added->Attrs[i] = entry;
    after = added;
  }
  if (entry.Flags & Bit(afsIsObject)) ++TextGeneration;
  par->Flags |= pfNeedReformat;
}

void TWPRTFText::SplitLineAt(PTLine line, int32_t pos) {
  // No split at or past the end, so no empty tail line appears. A negative pos becomes 0 and moves
  // the whole text.
  if (!line || !line->Text || pos >= line->Len) return;
  pos = std::max(pos, 0);
  const int32_t tail = line->Len - pos;
  PTLine rest = line;
  // rest becomes a new line after line, sized for the tail.
  InsertLine(rest, tail);
  std::memcpy(rest->Text, line->Text + pos, static_cast<size_t>(tail));
  rest->Text[tail] = 0;
  rest->Len = static_cast<uint16_t>(tail);
  // Moves tail+1 entries, including the terminator slot's attribute.
  if (rest->Attrs && line->Attrs) MoveAttrs(rest->Attrs, 0, line->Attrs, tail + 1, pos);
  line->Len = static_cast<uint16_t>(pos);
  line->Text[pos] = 0;
  // The cursor keeps its character.
  if (CursorLine == line && CursorPos > pos) {
    CursorLine = rest;
    // Example: a cursor at 7 with a split at 5 goes to position 2 of the new line. A cursor
    // exactly at pos stays at the end of the first line.
    CursorPos -= pos;
  }
}

void TWPRTFText::ClearRange(PTParagraph par, int32_t pos, int32_t count) {
  if (!par || count <= 0 || !par->FirstLine) return;
  PTLine line = par->FirstLine;
  pos = std::max(pos, 0);
  // A pos equal to a line's length stays on that line. The SplitLineAt below then does nothing,
  // and clearing starts at the next line.
  while (pos > line->Len && line->Next) {
    pos -= line->Len;
    line = line->Next;
  }
  PTLine start;
  if (pos == 0) {
    start = line;
  } else {
    SplitLineAt(line, pos);
    start = line->Next;
  }
  for (PTLine l = start; l && count > 0; l = l->Next) {
    // Splitting first means a line is either emptied whole or not touched. Example: pos 3 and
    // count 5 in a line of 10 clear exactly characters 3 to 7.
    if (l->Len > count) SplitLineAt(l, count);
    count -= l->Len;
    // The object ids of the cleared characters are released before the length drops to 0. Emptied
    // lines stay linked.
    Objects->ReleaseLineIds(par, l, 0, l->Len, afsIsObject);
    l->Len = 0;
    if (l->Text) l->Text[0] = 0;
    // A cursor on an emptied line goes to its start.
    if (CursorLine == l) CursorPos = 0;
  }
  par->Flags |= pfNeedReformat;
}

int32_t TWPRTFText::CopyText(PTParagraph par, int32_t pos, char* buffer, int32_t n) {
  // The buffer must hold n+1 bytes, because the terminator is written after up to n characters.
  if (!buffer || n < 0) return 0;
  buffer[0] = 0;
  if (!par) return 0;
  pos = std::max(pos, 0);
  int32_t copied = 0;
  for (PTLine line = par->FirstLine; line && copied < n; line = line->Next) {
    // Offsets count line characters only, with no paragraph end. Example: lines "abc" and "defg",
    // pos 4, n 2 copy "ef".
    if (pos >= line->Len) {
      pos -= line->Len;
      continue;
    }
    const int32_t take = std::min<int32_t>(line->Len - pos, n - copied);
    std::memcpy(buffer + copied, line->Text + pos, static_cast<size_t>(take));
    copied += take;
    pos = 0;
  }
  buffer[copied] = 0;
  return copied;
}

// ---- protection ----

bool TWPRTFText::IsProtected(PTParagraph par, PTLine line, int32_t pos) {
  // A set handler decides alone. None of the rules below apply, and DoProtectedText is not called.
  if (OnIsProtected) {
    bool isProtected = false;
    OnIsProtected(this, par, line, pos, isProtected);
    return isProtected;
  }
  // ProtectionOverride switches every check off.
  if (!par || !line || ProtectionOverride) return false;
  const bool lastLine = !line->Next;
  const bool atParEnd = lastLine && pos >= line->Len;
  // The very end of the text is editable unless ppNoEditAfterProtection is set without
  // ppAllowEditAtTextEnd.
  if (atParEnd && !par->Next &&
      !((ProtectedProp & ppNoEditAfterProtection) && !(ProtectedProp & ppAllowEditAtTextEnd)))
    return false;
  // With ppInsertBetweenProtectedPar, every paragraph end accepts input.
  if (atParEnd && (ProtectedProp & ppInsertBetweenProtectedPar)) return false;
  // These refuse the whole paragraph at any position: protected paragraphs under ppParProtected
  // unless suspended, hidden ones unless HiddenParsEditable, and outline-hidden ones always.
  if (((par->Flags & pfProtected) && (ProtectedProp & ppParProtected) && !ProtectionSuspended) ||
      ((par->Flags & pfHidden) && !HiddenParsEditable) || (par->Flags & pfOutlineHidden)) {
    int32_t ignored = 0;
    DoProtectedText(par, line, true, ignored);
    return true;
  }
  // Character checks need attributes. Suspended protection lets every character pass.
  if (!line->Attrs || ProtectionSuspended) return false;

  // Each flag counts only with its ProtectedProp bit; insert points count only when not inserting.
  // Objects are protected whenever wpObjectDeletion is missing from EditOptions, whatever
  // ProtectedProp holds.
  auto protectedChar = [this](const TAttr& a) {
    const uint32_t f = a.Flags;
    return ((f & Bit(afsProtected)) && (ProtectedProp & ppProtected)) ||
           ((f & Bit(afsIsInsertpoint)) && (ProtectedProp & ppIsInsertpoint) && !Inserting) ||
           ((f & Bit(afsAutomatic)) && (ProtectedProp & ppAutomatic)) ||
           ((f & Bit(afsHidden)) && (ProtectedProp & ppHidden)) ||
           ((f & Bit(afsIsObject)) && !(EditOptions & wpObjectDeletion));
  };
  // The character at the position; at the end of a line, the first one of the next line or paragraph.
  PTParagraph atPar = par;
  PTLine atLine = line;
  int32_t at = pos;
  // Example: pos 5 in a line of 5 checks position 0 of the next line. Past the last paragraph,
  // atLine becomes nil and no character is checked.
  while (atLine && at >= atLine->Len) {
    if (atLine->Next) {
      atLine = atLine->Next;
    } else {
      atPar = atPar->Next;
      atLine = atPar ? atPar->FirstLine : nullptr;
    }
    at = 0;
  }
  if (atLine && atLine->Attrs && at < atLine->Len && protectedChar(atLine->Attrs[at])) {
    DoProtectedText(atPar, atLine, false, at);
    return true;
  }
  if (Inserting) {
    // Inserting also touches the character before the position.
    PTLine before = line;
    int32_t b = pos - 1;
    if (b < 0) {
      before = line->Prev;
      b = before ? before->Len - 1 : -1;
    }
    // Only one line back is examined, never the previous paragraph. An empty previous line leaves
    // b at -1, and nothing is checked.
    b = std::min<int32_t>(b, before ? before->Len - 1 : -1);
    if (before && before->Attrs && b >= 0 && protectedChar(before->Attrs[b])) {
      DoProtectedText(par, before, false, b);
      return true;
    }
  }
  return false;
}

// ---- deleting ----

namespace {

// Absolute offsets: each character once, each paragraph end once.
int32_t OffsetOf(PTParagraph first, PTParagraph par, PTLine line, int32_t pos) {
  // Example: for paragraphs "ab" and "cde", position 1 in the second gives 2 + 1 + 1 = 4. A line
  // not in par yields par's end, and an unknown par yields the total.
  int32_t offset = 0;
  for (PTParagraph p = first; p; p = p->Next) {
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      if (p == par && l == line) return offset + std::clamp<int32_t>(pos, 0, l->Len);
      offset += l->Len;
    }
    if (p == par) return offset;
    ++offset;
  }
  return offset;
}

}  // namespace

bool TWPRTFText::DeleteChar(PTParagraph par, PTLine line, int32_t pos) {
  if (!par || !line || !line->Text) return false;
  pos = std::clamp<int32_t>(pos, 0, line->Len);
  {
    // The check runs as if overwriting. The character before pos is not examined, and insert
    // points count as protected. Inserting is restored before returning.
    const uint8_t inserting = Inserting;
    Inserting = 0;
    const bool isProtected = IsProtected(par, line, pos);
    Inserting = inserting;
    if (isProtected) return false;
  }
  // An empty paragraph between two others goes as a whole.
  if (!HasText(par) && par->Prev && par->Next && !IsCell(par)) {
    // Cells and the first and last paragraphs are excluded. The cursor moves to the start of next,
    // which also takes over the freed paragraph's index.
    PTParagraph next = par->Next;
    ReplaceParagraphRefs(par, next);
    PTParagraph gone = par;
    FreeParagraph(gone);
    for (PTParagraph p = next; p; p = p->Next) p->Index = p->Prev ? p->Prev->Index + 1 : 0;
    next->Flags |= pfNeedReformat;
    return true;
  }
  if (pos < line->Len) {
    // Outside range deletion, the second byte is removed here and the first below, so one call
    // removes both. DeleteRange deletes each byte by its own call.
    if (line->Attrs && (line->Attrs[pos].Flags & Bit(afsDBCSOne)) && !DeletingRange && pos + 1 < line->Len) {
      // The second byte of a double-byte character goes with the first.
      std::memmove(line->Text + pos + 1, line->Text + pos + 2, static_cast<size_t>(line->Len - pos - 1));
      MoveAttrs(line->Attrs, pos + 1, line->Attrs, line->Len - pos - 1, pos + 2);
      --line->Len;
    }
    if (line->Attrs && (line->Attrs[pos].Flags & Bit(afsIsObject))) {
      const uint8_t code = line->Text[pos];
      const int32_t id = static_cast<int32_t>(line->Attrs[pos].Id);
      // PaintSeen is reset before the object is released or its tag handled.
      if (PTTextObj obj = Objects->FindObjectById(id)) obj->PaintSeen = 0;
      if (code == TextCodeObject) {
        Objects->Release(id);
        line->Attrs[pos].Flags &= ~Bit(afsIsObject);
      } else if (code == TextCodeObjectStart || code == TextCodeObjectEnd) {
        // The matching tag is marked deleted. If it lies in another paragraph, that paragraph is
        // compacted now; in this paragraph it stays marked.
        PTParagraph other = MarkMatchingTagDeleted(code == TextCodeObjectStart, par, id, pos, line);
        if (other && other != par) RemoveDeletedCharsOf(other);
      }
    }
    // Moves Len-pos bytes, which reach the old terminator.
    std::memmove(line->Text + pos, line->Text + pos + 1, static_cast<size_t>(line->Len - pos));
    MoveAttrs(line->Attrs, pos, line->Attrs, line->Len - pos, pos + 1);
    --line->Len;
    line->Text[line->Len] = 0;
  } else if (PTLine next = line->Next) {
    // The following storage line joins this one.
    const int32_t needed = line->Len + next->Len + 1;
    if (needed > line->Capacity) SetLineCapacity(line, needed + 4);
    // A join needs the whole next line plus a terminator. Growth adds 4 spare slots.
    if (needed > line->Capacity) return DeleteChar(par, next, 0);  // too long to join: delete its first character
    std::memcpy(line->Text + line->Len, next->Text, static_cast<size_t>(next->Len));
    if (line->Attrs && next->Attrs) MoveAttrs(line->Attrs, line->Len, next->Attrs, next->Len + 1, 0);
    const int32_t oldLen = line->Len;
    line->Len = static_cast<uint16_t>(line->Len + next->Len);
    line->Text[line->Len] = 0;
    // References into next shift by the old length: a cursor at 2 in next becomes 7 in line.
    ReplaceLineRefs(next, line, oldLen);
    RemoveLine(par, next);
  } else if (!IsCell(par) && par->Next) {
    // The paragraph end: the next paragraph's lines follow this one's.
    PTParagraph next = par->Next;
    // Since pos equals the line length here, atStart holds only for a paragraph whose single line
    // is empty. It then takes all of next's formatting, indents included. Joining into a cell
    // takes everything except the indents.
    const bool atStart = line == par->FirstLine && pos == 0;
    line->Next = next->FirstLine;
    if (next->FirstLine) next->FirstLine->Prev = line;
    next->FirstLine = nullptr;
    if (IsCell(next) || atStart) {
      std::swap(par->CellInfo, next->CellInfo);
      par->Number = next->Number;
      par->StyleId = next->StyleId;
      par->Align = next->Align;
      par->Flags = next->Flags;
      par->Shading = next->Shading;
      par->Color = next->Color;
      std::memcpy(par->Tabs, next->Tabs, sizeof(par->Tabs));
      par->SpaceBefore = next->SpaceBefore;
      par->SpaceAfter = next->SpaceAfter;
      par->SpaceBetween = next->SpaceBetween;
      if (atStart) {
        par->IndentFirst = next->IndentFirst;
        par->IndentLeft = next->IndentLeft;
        par->IndentRight = next->IndentRight;
      }
    }
    // par keeps its own attachments and takes next's only when it has none.
    if (!par->Attachments) {
      par->Attachments = next->Attachments;
      next->Attachments = nullptr;
    }
    par->Next = next->Next;
    if (next->Next) next->Next->Prev = par;
    ReplaceParagraphRefs(next, par);
    FreeParagraphRecord(next);
    // Indexes after the join are renumbered, one higher than their predecessor.
    for (PTParagraph p = par->Next; p; p = p->Next) p->Index = p->Prev->Index + 1;
  } else {
    // At the end of the last paragraph or of a cell there is nothing to join, and it returns
    // false.
    return false;
  }
  par->Flags |= pfNeedReformat;
  return true;
}

void TWPRTFText::ReplaceParagraphRefs(PTParagraph gone, PTParagraph replacement) {
  // The cursor moves to the replacement's start. A selection touching the gone paragraph is
  // cleared entirely, not moved.
  PTLine first = replacement ? replacement->FirstLine : nullptr;
  if (CursorPar == gone) {
    CursorPar = replacement;
    CursorLine = first;
    CursorPos = 0;
  }
  if (SelStartPar == gone || SelEndPar == gone) {
    SelStartPar = SelEndPar = nullptr;
    SelStartLine = SelEndLine = nullptr;
    SelStartPos = SelEndPos = 0;
  }
  if (NewEmptyPar == gone) NewEmptyPar = nullptr;
  // LastCellInfo is dropped when it points to the gone paragraph's cell info.
  if (gone && LastCellInfo && LastCellInfo == gone->CellInfo) LastCellInfo = nullptr;
}

// shift is where gone's text starts inside replacement, added to every position that pointed into
// gone.
void TWPRTFText::ReplaceLineRefs(PTLine gone, PTLine replacement, int32_t shift) {
  if (CursorLine == gone) {
    CursorLine = replacement;
    CursorPos += shift;
  }
  if (SelStartLine == gone) {
    SelStartLine = replacement;
    SelStartPos += shift;
  }
  if (SelEndLine == gone) {
    SelEndLine = replacement;
    SelEndPos += shift;
  }
}

void TWPRTFText::DeleteRange(PTParagraph fromPar, PTLine fromLine, int32_t fromPos, PTParagraph toPar, PTLine toLine,
                             int32_t toPos) {
  // A nil start means the start of the document, and a nil end means its end.
  if (!FirstPar) return;
  // The cursor is kept as an absolute offset and reapplied afterwards, because the lines and
  // paragraphs it pointed into may be freed.
  const int32_t cursorOffset = GetCursorOffset();
  if (!fromPar) {
    fromPar = FirstPar;
    fromLine = FirstPar->FirstLine;
    fromPos = 0;
  }
  if (!toPar) {
    toPar = LastParagraph(FirstPar);
    toLine = LastLine(toPar);
    toPos = toLine ? toLine->Len : 0;
  }
  if (!fromLine) fromLine = fromPar->FirstLine;
  if (!toLine) toLine = toPar->FirstLine;
  if (!fromLine || !toLine) return;
  fromPos = std::clamp<int32_t>(fromPos, 0, fromLine->Len);
  toPos = std::clamp<int32_t>(toPos, 0, toLine->Len);
  // A range given backwards is the same range.
  if (OffsetOf(FirstPar, fromPar, fromLine, fromPos) > OffsetOf(FirstPar, toPar, toLine, toPos)) {
    std::swap(fromPar, toPar);
    std::swap(fromLine, toLine);
    std::swap(fromPos, toPos);
  }
  // DeletingRange makes DeleteChar take double-byte halves separately. It is reset on an exception
  // too.
  DeletingRange = 1;
  try {
    if (fromLine == toLine) {
      // Each call deletes at fromPos, and the following characters shift into place; the loop runs
      // toPos-fromPos times.
      for (int32_t i = fromPos; i < toPos; ++i) DeleteChar(fromPar, fromLine, fromPos);
    } else {
      if (fromPar != toPar) {
        for (PTParagraph p = fromPar->Next; p && p != toPar;) {
          // Paragraphs strictly between the ends release their objects and references before they
          // are freed.
          ReleaseLineObjects(p->FirstLine);
          ReplaceParagraphRefs(p, fromPar);
          FreeParagraph(p);  // moves p on
        }
        PTLine last = LastLine(fromPar);
        // toPar's lines follow fromPar's, and its record is freed. The boundary lines then lie in
        // one paragraph.
        last->Next = toPar->FirstLine;
        if (toPar->FirstLine) toPar->FirstLine->Prev = last;
        toPar->FirstLine = nullptr;
        fromPar->Next = toPar->Next;
        if (toPar->Next) toPar->Next->Prev = fromPar;
        ReplaceParagraphRefs(toPar, fromPar);
        FreeParagraphRecord(toPar);
        for (PTParagraph p = fromPar->Next; p; p = p->Next) p->Index = p->Prev->Index + 1;
      }
      Objects->ReleaseLineIds(fromPar, fromLine, fromPos, fromLine->Len, afsIsObject);
      // The text after fromPos is dropped from fromLine, with its object ids released first.
      fromLine->Len = static_cast<uint16_t>(fromPos);
      fromLine->Text[fromPos] = 0;
      // Lines between the ends are emptied but stay linked.
      for (PTLine l = fromLine->Next; l && l != toLine; l = l->Next) {
        Objects->ReleaseLineIds(fromPar, l, 0, l->Len, afsIsObject);
        l->Len = 0;
        if (l->Text) l->Text[0] = 0;
      }
      // The first toPos characters of toLine go one at a time at position 0.
      for (int32_t i = 0; i < toPos; ++i) DeleteChar(fromPar, toLine, 0);
      fromPar->Flags |= pfNeedReformat;
    }
  } catch (...) {
    DeletingRange = 0;
    throw;
  }
  DeletingRange = 0;
  Busy = 0;
  SetCursorOffset(cursorOffset);
  if (CursorPar) CursorPar->Flags |= pfNeedReformat;
}

void TWPRTFText::RemoveDeletedChars() {
  // Only paragraphs flagged pfHasDeleted are scanned.
  for (PTParagraph par = FirstPar; par; par = par->Next)
    if (par->Flags & pfHasDeleted) RemoveDeletedCharsOf(par);
}

void TWPRTFText::RemoveDeletedCharsOf(PTParagraph par) {
  if (!par) return;
  // The flag is cleared first. The first pass only looks for a marked character.
  par->Flags &= ~pfHasDeleted;
  bool any = false;
  for (PTLine line = par->FirstLine; line && !any; line = line->Next) {
    if (!line->Attrs) continue;
    for (int32_t i = 0; i < line->Len; ++i)
      if (line->Attrs[i].Flags & kDeleteBit) {
        any = true;
        break;
      }
  }
  // With nothing marked, it returns before SaveUndo unless UndoSuppressed is set.
  if (!any && !UndoSuppressed) return;
  SaveUndo(par, 2, UndoGroupKind);
  bool removed = false;
  for (PTLine line = par->FirstLine; line; line = line->Next) {
    if (!line->Attrs) continue;
    // Compacts in place, with kept as the write index: "aXbY" with X and Y marked becomes "ab".
    int32_t kept = 0;
    for (int32_t i = 0; i < line->Len; ++i) {
      const TAttr& a = line->Attrs[i];
      if (a.Flags & kDeleteBit) {
        // A marked single object character releases its object.
        if (line->Text[i] == TextCodeObject && (a.Flags & Bit(afsIsObject))) Objects->Release(static_cast<int32_t>(a.Id));
        // The cursor moves back once for each removed character before it: at 3 in "aXbc" with X
        // removed, it goes to 2.
        if (CursorLine == line && CursorPos > kept) --CursorPos;
        continue;
      }
      line->Text[kept] = line->Text[i];
      line->Attrs[kept] = a;
      ++kept;
    }
    if (kept != line->Len) {
      // The terminator slot's attribute moves to the new end.
      line->Attrs[kept] = line->Attrs[line->Len];
      line->Len = static_cast<uint16_t>(kept);
      line->Text[kept] = 0;
      removed = true;
    }
  }
  if (removed) par->Flags |= pfNeedReformat;
}

// ---- paragraphs ----

bool TWPRTFText::SplitParagraph(PTParagraph par, PTLine line, int32_t pos) {
  if (!par || !line || !line->Text) return false;
  // Protection is checked before pos is clamped.
  if (IsProtected(par, line, pos)) return false;
  pos = std::clamp<int32_t>(pos, 0, line->Len);
  if (line->Attrs)
    for (int32_t i = 0; i <= pos && i < line->Capacity; ++i) line->Attrs[i].Flags &= ~Bit(afsWasChecked);
  par->Flags |= pfNeedReformat;
  const bool atEnd = !line->Next && pos >= line->Len;
  // Enter at the end of a bordered paragraph outside a bordered run gives an unbordered one.
  NoBorderCopy = atEnd && (!par->Next || !(par->Next->BrdLines & brdOn));
  const int32_t tail = line->Len - pos;
  PTParagraph added = par;
  // added becomes the new paragraph after par. Its first line has room for the tail plus 30.
  InsertParagraph(added, tail + 30);
  // After a split at the end, the new paragraph loses pfProtected when the paragraph following it
  // has attachments.
  if (atEnd && added->Next && added->Next->Attachments) added->Flags &= ~pfProtected;
  added->Flags |= pfNeedReformat;
  PTLine first = added->FirstLine;
  std::memcpy(first->Text, line->Text + pos, static_cast<size_t>(tail));
  first->Text[tail] = 0;
  first->Len = static_cast<uint16_t>(tail);
  // Moves tail+1 attributes, including the terminator slot's.
  if (first->Attrs && line->Attrs) MoveAttrs(first->Attrs, 0, line->Attrs, tail + 1, pos);
  line->Len = static_cast<uint16_t>(pos);
  line->Text[pos] = 0;
  // The original's later storage lines move behind the new first line. A cursor on them changes
  // paragraph but keeps its line.
  if (PTLine rest = line->Next) {
    first->Next = rest;
    rest->Prev = first;
    line->Next = nullptr;
    for (PTLine l = rest; l; l = l->Next)
      if (CursorLine == l) CursorPar = added;
  }
  // Example: a split at 4 moves a cursor at 6 to position 2 of the new first line.
  if (CursorLine == line && CursorPos > pos) {
    CursorPar = added;
    CursorLine = first;
    CursorPos -= pos;
  }
  return true;
}

namespace {

// Splits line at pos and detaches what follows: the returned chain (possibly nil) holds the
// characters after pos and the line's former successors.
PTLine DetachTail(TWPRTFText& engine, PTLine line, int32_t pos) {
  // At or past the end there is no split, and the tail is just the line's former successors.
  if (pos < line->Len) engine.SplitLineAt(line, pos);
  PTLine tail = line->Next;
  line->Next = nullptr;
  if (tail) tail->Prev = nullptr;
  return tail;
}

void AppendLines(TParagraph& par, PTLine chain) {
  if (!chain) return;
  // A paragraph without lines takes the chain as its first line.
  PTLine last = TWPRTFText::LastLine(&par);
  if (last) {
    last->Next = chain;
    chain->Prev = last;
  } else {
    par.FirstLine = chain;
    chain->Prev = nullptr;
  }
}

void CopyLayoutProps(TParagraph& dest, const TParagraph& source) {
  // Copies indents, spacing, colour, shading and tabs, but not alignment, style or flags.
  dest.IndentFirst = source.IndentFirst;
  dest.IndentLeft = source.IndentLeft;
  dest.IndentRight = source.IndentRight;
  dest.SpaceBefore = source.SpaceBefore;
  dest.SpaceAfter = source.SpaceAfter;
  dest.SpaceBetween = source.SpaceBetween;
  dest.Color = source.Color;
  dest.Shading = source.Shading;
  std::memcpy(dest.Tabs, source.Tabs, sizeof(dest.Tabs));
}

}  // namespace

bool TWPRTFText::InsertParagraphs(PTParagraph& par, PTLine& line, PTParagraph chain, int32_t& pos) {
  // par, line and pos are in-out and end up after the inserted text. The return is true only for
  // the plain-paragraph path.
  if (!chain) return false;
  // Without a target paragraph, the chain replaces the whole document.
  if (!par) {
    FreeParagraphChain(FirstPar);
    FirstPar = chain;
    chain->Prev = nullptr;
    par = chain;
    line = chain->FirstLine;
    pos = 0;
    CursorPar = par;
    CursorLine = line;
    CursorPos = 0;
    RenumberParagraphs();
    return true;
  }
  if (!line || !line->Text) line = par->FirstLine;
  if (!line) {
    // The chain is freed even when nothing could be inserted.
    FreeParagraphChain(chain);
    return false;
  }

  if (IsCell(par) && IsCell(chain)) {
    // Cells into cells: the rows are merged cell by cell.
    PTParagraph docRow = [p = par]() mutable {
      while (p->Prev && (p->Flags & pfCellNotFirst) && IsCell(p->Prev)) p = p->Prev;
      return p;
    }();
    PTParagraph srcRow = chain;
    // Works row by row and stops when either side runs out of cells. Extra source cells of a row
    // are skipped, and extra document cells keep their content.
    while (IsCell(docRow) && IsCell(srcRow)) {
      PTParagraph d = docRow, s = srcRow;
      for (;;) {
        SaveUndo(d, 2, UndoGroupKind);
        // The swap gives the document cell the source lines. The chain receives the old lines and
        // frees them with itself below.
        std::swap(d->FirstLine, s->FirstLine);
        std::memcpy(d->Tabs, s->Tabs, sizeof(d->Tabs));
        d->IndentLeft = s->IndentLeft;
        d->IndentRight = s->IndentRight;
        d->IndentFirst = s->IndentFirst;
        d->StyleId = s->StyleId;
        d->Color = s->Color;
        d->Shading = s->Shading;
        d->Flags |= pfNeedReformat;
        // Names and comments are swapped only when the source cell has one.
        if (s->CellInfo && (!s->CellInfo->CellName.empty() || !s->CellInfo->CellComment.empty())) {
          TCellInfo& di = GetCellInfo(d);
          std::swap(di.CellName, s->CellInfo->CellName);
          std::swap(di.CellComment, s->CellInfo->CellComment);
          di.CellFrame = s->CellInfo->CellFrame;
        }
        const bool dMore = (d->Flags & pfCellHasNext) && IsCell(d->Next);
        const bool sMore = (s->Flags & pfCellHasNext) && IsCell(s->Next);
        if (!dMore || !sMore) break;
        d = d->Next;
        s = s->Next;
      }
      // On to the next row on both sides.
      while ((d->Flags & pfCellHasNext) && IsCell(d->Next)) d = d->Next;
      while ((s->Flags & pfCellHasNext) && IsCell(s->Next)) s = s->Next;
      docRow = d->Next;
      srcRow = s->Next;
    }
    // The cursor may have stood in a line that went to the chain.
    for (PTParagraph q = chain; q; q = q->Next)
      for (PTLine l = q->FirstLine; l; l = l->Next)
        if (l == line || l == CursorLine) {
          // A line that moved to the chain must not stay referenced, so line, pos and the cursor
          // fall back to par's start.
          line = par->FirstLine;
          pos = 0;
          if (CursorLine == l) CursorLine = par->FirstLine, CursorPos = 0;
        }
    for (PTParagraph q = chain; q; q = q->Next) ReleaseLineObjects(q->FirstLine);
    FreeParagraphChain(chain);
    // The merge returns false even though content was replaced.
    return false;
  }

  if (!IsCell(par)) {
    // A split happens only when par has text or is not last; an empty last paragraph takes the
    // table directly.
    if (IsCell(chain) && (HasText(par) || par->Next)) {
      // A table starts a paragraph of its own.
      if (SplitParagraph(par, line, pos) && par->Next) {
        par = par->Next;
        line = par->FirstLine;
        pos = 0;
      }
    }
    pos = std::clamp<int32_t>(pos, 0, line->Len);
    // A copy of par's properties is taken before par may be overwritten, so the trailing text can
    // get its old layout back.
    const TParagraph original = *par;
    const bool atDocumentEnd = !par->Next && !line->Next && pos >= line->Len;
    PTLine tail = DetachTail(*this, line, pos);
    PTLine inserted = chain->FirstLine;
    chain->FirstLine = nullptr;
    // The lines of the chain's first paragraph continue par's line directly.
    if (inserted) {
      line->Next = inserted;
      inserted->Prev = line;
    }
    bool replaced = false;
    // Inserting at the very start gives par all properties of the chain's first paragraph. It
    // keeps its own lines, links, Index, UniqueId and page break flag.
    if (pos == 0 && line == par->FirstLine) {
      TParagraph& q = *chain;
      PTLine ownFirst = par->FirstLine;
      PTParagraph next = par->Next, prev = par->Prev;
      const int32_t index = par->Index;
      const uint32_t uniqueId = par->UniqueId;
      const uint32_t pageBreak = par->Flags & pfPageBreakBefore;
      if (LastCellInfo == par->CellInfo) LastCellInfo = nullptr;
      delete par->CellInfo;
      // The paragraph keeps its own attachments; it takes the chain's only when it has none.
      // Those it does not take stay with the chain's record, which frees them.
      TWPObject* const ownAttachments = par->Attachments;
      *par = q;
      // The copied cell info now belongs to par alone, so the chain record no longer refers to it.
      q.CellInfo = nullptr;
      if (ownAttachments) par->Attachments = ownAttachments;
      else q.Attachments = nullptr;
      par->FirstLine = ownFirst;
      par->Next = next;
      par->Prev = prev;
      par->Index = index;
      par->UniqueId = uniqueId;
      par->Flags = (par->Flags & ~pfPageBreakBefore) | pageBreak;
      replaced = true;
    }
    PTParagraph last = par;
    if (PTParagraph second = chain->Next) {
      PTParagraph v = LastParagraph(second);
      chain->Next = nullptr;
      second->Prev = par;
      v->Next = par->Next;
      if (par->Next) par->Next->Prev = v;
      par->Next = second;
      // The tail joins v, so v takes par's original layout when par was replaced, unless at the
      // document end.
      if (replaced && !atDocumentEnd && !IsCell(v)) CopyLayoutProps(*v, original);
      last = v;
    }
    if (tail) {
      if (IsCell(last)) {
        // Text after the cursor does not go into the table's last cell: it keeps a paragraph
        // of its own behind the table, with the formatting it had.
        PTParagraph after = last;
        // The line InsertParagraph creates is discarded, so the tail becomes the paragraph's only
        // text.
        InsertParagraph(after, 0);
        PTLine empty = after->FirstLine;
        after->FirstLine = nullptr;
        FreeLineBuffers(empty);
        delete empty;
        CopyLayoutProps(*after, original);
        after->Align = original.Align;
        after->StyleId = original.StyleId;
        AppendLines(*after, tail);
        last = after;
      } else {
        AppendLines(*last, tail);
      }
    }
    // Only the chain's first record remains to free; its lines and later paragraphs are now linked
    // into the document.
    FreeParagraphRecord(chain);
    // With a tail, the position is its start, just after the inserted text. Otherwise it is the
    // end of the last paragraph.
    if (tail) {
      line = tail;
      pos = 0;
    } else {
      line = LastLine(last);
      pos = line ? line->Len : 0;
    }
    // Marks par through last, including any paragraph made for the tail.
    for (PTParagraph p = par; p; p = p->Next) {
      p->Flags |= pfNeedReformat;
      if (p == last) break;
    }
    par = last;
    CursorPar = par;
    CursorLine = line;
    CursorPos = pos;
    RenumberParagraphs();
    return true;
  }

  // Plain paragraphs into a cell: they join the cell, separated by line breaks.
  pos = std::clamp<int32_t>(pos, 0, line->Len);
  // An empty cell takes the first inserted paragraph's layout.
  if (pos == 0 && !HasText(par)) CopyLayoutProps(*par, *chain);
  PTLine tail = DetachTail(*this, line, pos);
  PTLine last = line;
  for (PTParagraph q = chain; q; q = q->Next) {
    // A line break separates paragraphs only when both sides have text: "a", "", "b" gives "a", a
    // break, then "b".
    if (q != chain && HasText(q) && last->Len > 0) {
      if (last->Len + 2 > last->Capacity) SetLineCapacity(last, last->Len + 8);
      // If the line cannot grow, last moves to a new line, which takes the break.
      if (last->Len + 2 > last->Capacity) InsertLine(last, 4);
      // The break takes the attribute of the character before it, or CurrentAttr on an empty line.
      const TAttr before = last->Attrs && last->Len > 0 ? last->Attrs[last->Len - 1] : CurrentAttr;
      last->Text[last->Len] = TextCodeLineBreak;
      if (last->Attrs) last->Attrs[last->Len] = before;
      ++last->Len;
      last->Text[last->Len] = 0;
    }
    if (PTLine lines = q->FirstLine) {
      q->FirstLine = nullptr;
      last->Next = lines;
      lines->Prev = last;
      while (last->Next) last = last->Next;
    }
  }
  if (tail) {
    last->Next = tail;
    tail->Prev = last;
    line = tail;
    pos = 0;
  } else {
    line = last;
    pos = last->Len;
  }
  FreeParagraphChain(chain);
  par->Flags |= pfNeedReformat;
  CursorPar = par;
  CursorLine = line;
  CursorPos = pos;
  // Returns false, as the cell merge does, even though text was inserted.
  return false;
}

// ---- style differences ----

namespace {

// The kind bits of the style-difference operations are those of the character-attribute kinds.
constexpr uint8_t kKindBold = Bit(cakBold), kKindItalic = Bit(cakItalic), kKindUnderline = Bit(cakUnderline),
                  kKindFont = Bit(cakFont), kKindSize = Bit(cakSize), kKindColor = Bit(cakFontColor),
                  kKindBGColor = Bit(cakFontBGColor);

}  // namespace

void TWPRTFText::MarkDifferentAttrs(const TAttr& reference, uint8_t kinds, PTParagraph par) {
  if (!par) return;
  for (PTLine line = par->FirstLine; line; line = line->Next) {
    if (!line->Attrs) continue;
    for (int32_t i = 0; i < line->Len; ++i) {
      // Differences outside kinds are ignored. Each remaining kind bit k sets flag
      // afsParStyleBold+k, which is never cleared here.
      const uint8_t differs = CharDifferenceMask(line->Attrs[i], reference) & kinds;
      for (int k = 0; k < kCharAttrKindCount; ++k)
        if (differs & (1u << k)) line->Attrs[i].Flags |= 1u << (afsParStyleBold + k);
    }
  }
}

uint8_t TWPRTFText::GetDifferentAttrKinds(int32_t defaultFont, int32_t defaultSize, PTParagraph par, TAttr& attr) {
  attr = TAttr{};
  if (!par) return 0;
  const TAttr* first = nullptr;
  for (PTLine line = par->FirstLine; line && !first; line = line->Next)
    if (line->Attrs && line->Len > 0) first = &line->Attrs[0];
  // The reference is the first character's attribute, or EndAttr for a paragraph without text.
  // Only bold, italic and underline survive in its flags.
  attr = first ? *first : par->EndAttr;
  attr.Flags &= Bit(afsBold) | Bit(afsItalic) | Bit(afsUnderline);
  uint8_t kinds = 0;
  if (attr.Flags & Bit(afsBold)) kinds |= kKindBold;
  if (attr.Flags & Bit(afsItalic)) kinds |= kKindItalic;
  if (attr.Flags & Bit(afsUnderline)) kinds |= kKindUnderline;
  if (attr.Font != defaultFont) kinds |= kKindFont;
  if (attr.Size != defaultSize) kinds |= kKindSize;
  // Colours count as differing when they are not 0, and font and size when they differ from the
  // given defaults.
  if (attr.Color != 0) kinds |= kKindColor;
  if (attr.BGColor != 0) kinds |= kKindBGColor;
  // A paragraph without text is judged by EndAttr alone.
  if (!first) return kinds;
  for (PTLine line = par->FirstLine; line && kinds; line = line->Next) {
    if (!line->Attrs) continue;
    // Any kind in which some character differs from the reference is dropped. A paragraph that is
    // bold throughout keeps bold, but one plain character removes it. The scan stops once kinds is
    // 0.
    for (int32_t i = 0; i < line->Len; ++i) kinds &= static_cast<uint8_t>(~CharDifferenceMask(line->Attrs[i], attr));
  }
  return kinds;
}

}  // namespace kelvra
