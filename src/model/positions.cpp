// Walks over the paragraph chain: line positions, the cursor as one absolute offset, paragraphs
// by index, the word at a position, the page count and the marking of paragraphs that hold
// certain attributes.
#include <algorithm>

#include "model/engine_defaults.h"
#include "model/page_starts.h"
#include "model/rtf_text.h"

namespace kelvra {

int32_t TWPRTFText::GetLinePosition(PTLine firstLine, PTLine line) {
  int32_t n = 0;
  for (PTLine l = firstLine; l; l = l->Next) {
    ++n;
    if (l == line) return n;
  }
  return n;
}

int32_t TWPRTFText::GetParagraphLength(PTParagraph par) {
  if (!par) return 0;
  int32_t n = 0;
  for (PTLine l = par->FirstLine; l; l = l->Next) n += l->Len;
  return n;
}

int32_t TWPRTFText::GetCursorOffset() const {
  int32_t offset = 0;
  PTParagraph par = FirstPar;
  for (; par && par != CursorPar; par = par->Next) offset += GetParagraphLength(par) + 1;
  if (!par) return offset;
  for (PTLine l = par->FirstLine; l; l = l->Next) {
    if (l == CursorLine) return offset + CursorPos;
    offset += l->Len;
  }
  return offset;
}

void TWPRTFText::SetCursorOffset(int32_t n) {
  PTParagraph par = FirstPar;
  if (!par || !par->FirstLine) return;
  PTLine line = par->FirstLine;
  while (line->Len < n) {
    if (!line->Next && !par->Next) break;
    n -= line->Len;
    if (line->Next) {
      line = line->Next;
    } else {
      par = par->Next;
      line = par->FirstLine;
      --n;  // the paragraph end
      if (!line) break;
    }
  }
  if (!line) {
    // A paragraph without lines cannot hold the cursor: take the end of the one before.
    par = par->Prev;
    line = LastLine(par);
    n = line ? line->Len : 0;
  }
  CursorPar = par;
  CursorLine = line;
  CursorPos = std::clamp<int32_t>(n, 0, line ? line->Len : 0);
  // A position at a line end inside a paragraph belongs to the next line.
  if (line && CursorPos >= line->Len && line->Next) {
    CursorLine = line->Next;
    CursorPos = 0;
  }
}

int32_t TWPRTFText::GetParagraphCount() const {
  if (!FirstPar || (!FirstPar->Next && (!FirstPar->FirstLine || FirstPar->FirstLine->Len == 0))) return 0;
  int32_t n = 0;
  for (PTParagraph p = FirstPar; p; p = p->Next) ++n;
  return n;
}

int32_t TWPRTFText::GetPageCount() const {
  if (!FirstPar || (!FirstPar->Next && (!FirstPar->FirstLine || FirstPar->FirstLine->Len == 0))) return 0;
  int32_t pages = 1;
  TPageStartScanner scanner;
  for (PTParagraph p = FirstPar; p; p = p->Next) {
    scanner.Enter(p);
    if (!scanner.Head()) continue;
    for (PTLine l = p->FirstLine; l; l = l->Next)
      if (scanner.IsPageStart(l)) ++pages;
  }
  return pages;
}

bool TWPRTFText::IsLastPage(int32_t pageIndex) {
  if (!LastPageKnown) {
    LastPageIndex = GetPageCount() - 1;
    LastPageKnown = 1;
  }
  return pageIndex == LastPageIndex;
}

PTParagraph TWPRTFText::GetParagraphByIndex(int32_t index) const {
  if (index < 0) return nullptr;
  PTParagraph p = FirstPar;
  for (; p && index > 0; --index) p = p->Next;
  return p;
}

int32_t TWPRTFText::GetParagraphTextByIndex(int32_t index, std::string& buffer, int32_t size) const {
  buffer.clear();
  PTParagraph par = GetParagraphByIndex(index);
  if (!par) return 0;
  const size_t room = size > 2 ? static_cast<size_t>(size - 2) : 0;
  for (PTLine l = par->FirstLine; l && buffer.size() < room; l = l->Next) {
    const std::string_view text = LineText(l);
    buffer.append(text.substr(0, room - buffer.size()));
  }
  return static_cast<int32_t>(buffer.size());
}

void TWPRTFText::GetWordAt(PTLine firstLine, int32_t offset, std::string& word) const {
  word.clear();
  PTLine line = firstLine;
  while (line && offset >= line->Len) {
    offset -= line->Len;
    line = line->Next;
  }
  if (!line || offset < 0) return;
  auto isWordChar = [](uint8_t c) { return c > 32 && !IsWordDelimiter[c]; };
  size_t pos = static_cast<size_t>(offset);
  bool inWord = false;
  for (; line; line = line->Next, pos = 0) {
    const std::string_view text = LineText(line);
    for (; pos < text.size(); ++pos) {
      const uint8_t c = static_cast<uint8_t>(text[pos]);
      if (isWordChar(c)) {
        inWord = true;
        word.push_back(static_cast<char>(c));
      } else if (inWord) {
        return;
      }
    }
  }
}

bool TWPRTFText::MarkParagraphsWithAttr(uint32_t mask) {
  if (MemoryFormat() == fmPlainText || Busy) return false;
  // The mask bits are the character-style bits they look for.
  constexpr uint32_t kLooked = Bit(afsIsInsertpoint) | Bit(afsAutomatic) | Bit(afsHyperLink) | Bit(afsHidden);
  const uint32_t plain = mask & kLooked;
  const bool objects = (mask & Bit(afsIsObject)) != 0;
  bool any = false;
  Busy = 1;
  for (PTParagraph p = FirstPar; p; p = p->Next) {
    bool hit = false;
    for (PTLine l = p->FirstLine; l && !hit; l = l->Next) {
      if (!l->Attrs) continue;
      for (int32_t i = 0; i < l->Len && !hit; ++i) {
        const TAttr& a = l->Attrs[i];
        hit = (a.Flags & plain) ||
              (objects && (a.Flags & Bit(afsIsObject)) && (ObjectFilter == 0 || a.Id == ObjectFilter));
      }
    }
    if (hit) {
      p->Flags |= pfNeedReformat;
      any = true;
    }
  }
  Busy = 0;
  return any;
}

}  // namespace kelvra
