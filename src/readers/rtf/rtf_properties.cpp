// The RTF reader's character, paragraph and page keywords: the current attribute, the paragraph
// template (what the next paragraph receives), the current paragraph and the page settings copy.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "model/attr_kinds.h"
#include "model/rtf_text.h"
#include "platform/code_pages.h"
#include "platform/scoped_value.h"
#include "readers/code_page_chars.h"
#include "readers/rtf/rtf_reader.h"

namespace kelvra {

namespace {

// RTF sizes are half points; the attribute holds whole points in a byte.
constexpr int32_t kMaxHalfPoints = 510;

// Border keyword values of the keyword table.
enum : int32_t {
  kBorderBox = 0, kBorderTop = 1, kBorderLeft = 2, kBorderBottom = 3, kBorderRight = 4,
  kBorderDouble = 5, kBorderDotted = 6, kBorderTableLine = 9, kBorderHair = 10, kBorderNone = 11,
};
enum : int { kSideLeft = 0, kSideTop = 1, kSideRight = 2, kSideBottom = 3 };
constexpr uint16_t kAllSides = brdTop | brdBottom | brdLeft | brdRight;

}  // namespace

bool TWPRtfReader::ChangesCurrentParagraph() const {
  if (!CurrentPar || FInStylesheet || FInNumberingDefinition) return false;
  switch (FState) {
    case rdsText:
    case rdsHeader:
    case rdsFooter:
    case rdsShapeResult:
    case rdsFieldResult:
    case rdsFieldInstruction:
      return true;
    default:
      return false;
  }
}

uint8_t TWPRtfReader::ApplyProperty(std::string_view word, int32_t id, int32_t parameter) {
  if (FState == rdsSkip) return rrContinue;
  if (ApplyPictureProperty(id, parameter)) return rrContinue;
  if (ApplyCellParagraphShading(word, parameter)) return rrContinue;
  if (ApplyStructureProperty(id, parameter)) return rrContinue;
  if (ApplyTableProperty(id, parameter)) return rrContinue;
  if (ApplyParagraphProperty(id, parameter)) return rrContinue;
  if (ApplyListProperty(id, parameter)) return rrContinue;
  if (id == rprFs && FState == rdsListLevel) {
    FNumDef.Size = std::clamp(parameter, int32_t{0}, kMaxHalfPoints) / 2;
    return rrContinue;
  }
  if (id == rprU) return InsertUnicodeChar(parameter);

  // The character keywords the end mark of an empty paragraph follows as well.
  TWPCharAttrKinds kind = 0;
  switch (id) {
    case rprB:
      kind = Bit(cakBold);
      break;
    case rprI:
      kind = Bit(cakItalic);
      break;
    case rprUl:
      kind = Bit(cakUnderline);
      break;
    case rprFs:
      if (Header->LoadOptions & Bit(loIgnoreFontSize)) return rrContinue;
      // Beyond 255 points the byte would wrap round to a tiny size.
      parameter = std::clamp(parameter, int32_t{0}, kMaxHalfPoints);
      kind = Bit(cakSize);
      break;
    default:
      break;
  }
  // A section break ends the paragraph and starts a page, unless the next section's break kind
  // says it runs on (below).
  const bool sectionBreak = id == rprPage && word == "sect";
  const bool hadPageBreak = CurrentPar && (CurrentPar->Flags & pfPageBreakBefore);
  const PTParagraph beforeBreak = CurrentPar;
  const uint8_t result = TRtfScanner::ApplyProperty(word, id, parameter);
  // The section starts at the paragraph its break marked: the current one outside a table, and
  // between rows too (a row's end leaves the table's state set until "pard"), where the break
  // marks the paragraph after the row. Inside a row the mark goes to the row's first cell, and
  // the next section's kind must not take a page break out of a row or put one into it.
  const bool betweenRows = FInTable && !FInCellText && FCellIndex == 0;
  if (sectionBreak && CurrentPar && (!FInTable || betweenRows) && EndsParagraphs(FState)) {
    FSectionStartId = CurrentPar->UniqueId;
    FSectionStartKeepsBreak = CurrentPar == beforeBreak && hadPageBreak;
  }
  switch (id) {
    case rprSectionBreak:
      // The kind of the break that started the section whose properties these are: a
      // continuous one ("sbknone") takes back the page the break began.
      if (CurrentPar && CurrentPar->UniqueId == FSectionStartId && CurrentLineEmpty() && !FSectionStartKeepsBreak) {
        if (parameter == 0) {
          CurrentPar->Flags &= ~pfPageBreakBefore;
        } else {
          CurrentPar->Flags |= pfPageBreakBefore;
        }
      }
      break;
    case rprPlain: {
      FSuppressNumberText = false;
      UseDefaultFont();
      break;
    }
    case rprPar:
    case rprPage:
      FFirstBorder = true;
      FPatternColorSet = false;
      FOwnParShading = false;
      FParagraphLevel = -1;
      break;
    default:
      break;
  }
  if (kind) {
    if (InStyleEntry()) {
      FStyleDef->CharKinds |= kind;
    } else if (ChangesCurrentParagraph() && CurrentLineEmpty()) {
      TAttr& end = CurrentPar->EndAttr;
      if (kind == Bit(cakSize)) {
        end.Size = CurrentAttr.Size;
      } else {
        const uint32_t flag = Bit(kind == Bit(cakBold) ? afsBold : kind == Bit(cakItalic) ? afsItalic : afsUnderline);
        end.Flags = (end.Flags & ~flag) | (CurrentAttr.Flags & flag);
      }
    }
  }
  return result;
}

bool TWPRtfReader::ApplyParagraphProperty(int32_t id, int32_t parameter) {
  const bool current = ChangesCurrentParagraph();
  TParagraph* par = current ? CurrentPar : nullptr;
  const auto mark = [this](TWPParAttrKind k) {
    if (InStyleEntry()) FStyleDef->ParKinds |= Bit(k);
  };
  // Sets a field on the template and, outside the stylesheet and the list destinations, on the
  // current paragraph.
  const auto both = [&](auto setter) {
    setter(ParTemplate);
    if (par) setter(*par);
  };
  const auto i16 = [](int32_t v) { return static_cast<int16_t>(v); };
  // Indents past the record's range stay at its end rather than wrapping to the other side; the
  // read values are bounded to the page once the document is read.
  const auto sat16 = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
  switch (id) {
    case rprLi:
      if (FSectionNumbering) {
        FNumDef.IndentLeft = parameter;
        return true;
      }
      both([&](TParagraph& p) { p.IndentLeft = sat16(std::max(parameter, int32_t{0})); });
      mark(pakIndentLeft);
      if (par) FOwnIndentLeft = true;
      return true;
    case rprRi:
      both([&](TParagraph& p) { p.IndentRight = sat16(parameter); });
      mark(pakIndentRight);
      return true;
    case rprFi:
      if (FSectionNumbering) {
        FNumDef.IndentFirst = parameter;
        return true;
      }
      both([&](TParagraph& p) { p.IndentFirst = sat16(parameter); });
      mark(pakIndentFirst);
      if (par) FOwnIndentFirst = true;
      return true;
    case rprSb:
      both([&](TParagraph& p) { p.SpaceBefore = i16(parameter); });
      mark(pakSpaceBefore);
      return true;
    case rprSa:
      both([&](TParagraph& p) { p.SpaceAfter = i16(parameter); });
      mark(pakSpaceAfter);
      return true;
    case rprSl:
      // 1000 is Word's "single line".
      both([&](TParagraph& p) {
        p.SpaceBetween = i16(parameter == 1000 ? 0 : parameter);
        p.Flags &= ~pfMultSpaceBetween;
      });
      mark(pakSpaceBetween);
      return true;
    case rprSlmult:
      both([&](TParagraph& p) {
        if (parameter != 0) {
          p.Flags |= pfMultSpaceBetween;
        } else {
          p.Flags &= ~pfMultSpaceBetween;
        }
      });
      mark(pakSpaceBetween);
      return true;
    case rprAlign: {
      // The keyword table carries qc as 2 and qr as 1; the paragraph's Align is 0 left,
      // 1 centre, 2 right, 3 justified.
      const uint8_t align = parameter == 2 ? 1 : parameter == 1 ? 2 : parameter == 3 ? 3 : 0;
      both([&](TParagraph& p) { p.Align = align; });
      mark(pakAlign);
      return true;
    }
    case rprKeep:
      if (par && !FInTable) par->Flags |= pfKeepTogether;
      mark(pakKeepTogther);
      return true;
    case rprKeepN:
      mark(pakKeepWithNext);
      return true;
    case rprShading:
      if (FInTable) return true;  // the cell's shading
      both([&](TParagraph& p) {
        p.Shading = RtfShadingPercent(parameter);
        // The shading percentage of a pattern colour named just before: writers put the two
        // keywords in either order.
        if (!FPatternColorSet) p.Color = 0;
      });
      if (par) FOwnParShading = true;
      mark(pakShading);
      return true;
    case rprClcbpat:
    case rprClcfpat:
      if (FInTable) return true;  // the cell's colours
      ApplyShadingColor(id == rprClcbpat, parameter);
      mark(pakColor);
      return true;
    case rprPard: {
      TParagraph& t = ParTemplate;
      t.BrdLines = 0;
      t.BrdWidth = 0;
      std::memset(t.BorderColors, 0, sizeof t.BorderColors);
      t.BrdSpace = 0;
      std::memset(t.BorderSpaces, 0, sizeof t.BorderSpaces);
      t.Align = 0;
      std::memset(t.Tabs, 0, sizeof t.Tabs);
      t.Number = 0;
      t.NumLevel = 0;
      t.Color = 0;
      t.Shading = 0;
      t.IndentLeft = t.IndentRight = t.IndentFirst = 0;
      t.SpaceBefore = t.SpaceAfter = t.SpaceBetween = 0;
      FBorderBetween = false;
      FPatternColorSet = false;
      FParagraphLevel = -1;
      // A paragraph is numbered only when it names a list itself (or through its style).
      FCurrentOverride = 0;
      FOwnIndentLeft = FOwnIndentFirst = false;
      FInTable = false;
      FInCellText = false;
      FCellParColor = FCellParShading = 0;
      FOwnParShading = false;
      FOwnCellParBorders = {};
      FCellParMark.Set = false;
      if (par) {
        par->BrdLines = 0;
        par->BrdWidth = 0;
        std::memset(par->BorderColors, 0, sizeof par->BorderColors);
        par->BrdSpace = 0;
        std::memset(par->BorderSpaces, 0, sizeof par->BorderSpaces);
        par->IndentLeft = par->IndentRight = par->IndentFirst = 0;
        par->Color = 0;
        par->Shading = 0;
        par->Number = 0;
        par->NumLevel = 0;
        par->SpaceBefore = par->SpaceAfter = par->SpaceBetween = 0;
        par->StyleId = 0;
      }
      return true;
    }
    case rprTabKind:
      FTabKind = static_cast<uint8_t>(std::clamp(parameter, int32_t{0}, int32_t{3}));
      return true;
    case rprTx:
      AddTab(parameter);
      mark(pakTabs);
      return true;
    case rprBorder:
      ApplyBorder(parameter);
      mark(pakBrdLines);
      return true;
    case rprBrdrw:
      if (IgnoreBorders || FInTable) return true;
      both([&](TParagraph& p) { p.BrdWidth = static_cast<uint8_t>(parameter); });
      mark(pakBrdWidth);
      return true;
    case rprBrsp:
      if (IgnoreBorders || FInTable) return true;
      both([&](TParagraph& p) {
        p.BrdSpace = BorderSpacePoints(parameter);
        // The spacing belongs to the side named last, or to every side after "box" (or before
        // any side is named).
        const bool everySide = FFirstBorder || FBorderNamedSides == 0 || (FBorderNamedSides & brdBox) ||
                               (FBorderNamedSides & kAllSides) == kAllSides;
        if (everySide) std::fill(std::begin(p.BorderSpaces), std::end(p.BorderSpaces), p.BrdSpace);
        else if (FBorderNamedSides != brdBar) p.BorderSpaces[FBorderSide] = p.BrdSpace;
      });
      mark(pakBrdSpace);
      return true;
    case rprBrdrcf: {
      if (IgnoreBorders || FInTable) return true;
      if (parameter < 0 || parameter > 255) return true;
      const uint8_t c = static_cast<uint8_t>(ColorMap[static_cast<size_t>(parameter)]);
      both([&](TParagraph& p) {
        if (Engine->FullColors) {
          p.BorderColors[FBorderSide] = c;
          return;
        }
        // Without the full range top and bottom share one byte, left and right the other.
        uint8_t& b = (FBorderSide == kSideTop || FBorderSide == kSideBottom) ? p.BorderColors[1] : p.BorderColors[0];
        if (FBorderSide == kSideTop || FBorderSide == kSideLeft) {
          b = static_cast<uint8_t>((b & 0xF0) | (c & 0x0F));
        } else {
          b = static_cast<uint8_t>((b & 0x0F) | ((c & 0x0F) << 4));
        }
      });
      mark(pakBrdColor);
      return true;
    }
    case rprBrdrbtw:
      FBorderBetween = true;
      return true;
    case rprPaperw:
      PageCopy.Width = parameter;
      return true;
    case rprPaperh:
      PageCopy.Height = parameter;
      return true;
    case rprMargl:
      PageCopy.Left = parameter;
      return true;
    case rprMargr:
      PageCopy.Right = parameter;
      return true;
    case rprMargt:
      PageCopy.Top = parameter;
      return true;
    case rprMargb:
      PageCopy.Bottom = parameter;
      return true;
    case rprMargh:
      PageCopy.MarginHeader = parameter;
      return true;
    case rprMargf:
      PageCopy.MarginFooter = parameter;
      return true;
    case rprDeftab:
      if (!(Header->LoadOptions & Bit(loIgnoreDefaultTabstop))) PageCopy.DefaultTabstop = parameter;
      return true;
    case rprLandscape:
      PageCopy.Landscape = parameter != 0;
      return true;
    case rprFacingp:
      PageCopy.FacingPages = parameter != 0;
      return true;
    case rprTitlepg:
      PageCopy.TitlePage = parameter != 0;
      return true;
    case rprMargmirror:
      PageCopy.MarginMirror = parameter != 0;
      return true;
    case rprParFlags:
      if (par) {
        static constexpr uint32_t kFlags[] = {0, pfNoLines, pfProtected, pfMergeFirst, pfMergeLast};
        if (parameter >= 1 && parameter <= 4) par->Flags |= kFlags[parameter];
      }
      return true;
    case rprWpparhide:
      both([](TParagraph& p) { p.Flags |= pfHidden; });
      return true;
    case rprWpparnowwrap:
      both([](TParagraph& p) { p.Flags |= pfNoWordWrap; });
      return true;
    case rprToc:
      both([](TParagraph& p) { p.Flags |= pfIsOutline; });
      return true;
    case rprWpparid:
      both([&](TParagraph& p) { p.ParId = parameter; });
      return true;
    case rprWplevel:
      both([&](TParagraph& p) { p.Level = parameter; });
      return true;
    case rprWpoutlinebreak:
      if (par && !FInTable) par->Flags |= pfRestartNumbering;
      return true;
    case rprPagebb:
      // The paragraph starts a new page, as a page break written before it would make it.
      if (par && parameter != 0) MarkPageBreakBefore();
      return true;
    case rprWpformatted:
    case rprWplin:
    case rprWpnpage:
      ApplyLineGrid(id, parameter);
      return true;
    default:
      return false;
  }
}

void TWPRtfReader::MarkPageBreakBefore() {
  // In a table row the row as a whole starts the page: the mark goes to its first cell, which
  // lies as many paragraphs back as the cell the text is in.
  PTParagraph par = CurrentPar;
  if (FInTable)
    for (int32_t i = 0; i < FCellIndex && par; ++i) par = par->Prev;
  if (par) par->Flags |= pfPageBreakBefore;
}

void TWPRtfReader::ApplyLineGrid(int32_t id, int32_t parameter) {
  if (id == rprWpformatted) {
    const bool on = parameter != 0 && !(Header->LoadOptions & Bit(soIgnoreWordwrapInformation)) && !Engine->LineGridLock;
    Engine->LineGrid = on ? 1 : 0;
    FirstLineCapacity = on ? 400 : 60;
    return;
  }
  if (!Engine->LineGrid || !CurrentLine) return;
  if (id == rprWpnpage) {
    CurrentLine->Flags |= lfAutoPageBreak;
    return;
  }
  // The line ends here as it was laid out when written: its step, and a line of its own after it.
  CurrentLine->GridStep = static_cast<uint16_t>(std::min<int64_t>(std::abs(int64_t{parameter}), 0xFFFF));
  CurrentLine->Flags |= lfGridLineEnd;
  Engine->SetLineCapacity(CurrentLine, LineCount + 2);
  if (parameter > 0) {
    PTLine line = CurrentLine;
    Engine->InsertLine(line, FirstLineCapacity);
    CurrentLine = line;
    LineCount = 0;
  }
}

uint8_t TWPRtfReader::InsertUnicodeChar(int32_t parameter) {
  // The parameter is a signed 16-bit value: negative ones stand for 0x8000 to 0xFFFF.
  const int64_t code = parameter < 0 ? int64_t{parameter} + 0x10000 : int64_t{parameter};
  if (code <= 0 || code > 0xFFFF) return rrContinue;
  const auto ch = static_cast<char32_t>(code);
  if (!HoldsDocumentText(FState)) {
    // Names, instructions and number texts have no font of their own: they take 1252, and a
    // symbol face's private-use character (Word's list bullets) its glyph code.
    int byte = ch >= 0xF000 && ch <= 0xF0FF ? static_cast<int>(ch - 0xF000) : UnicodeToCodePage(1252, ch);
    // A list level's text is read by byte positions (its first byte counts them): a character
    // no code page holds takes one place as the bullet, never none.
    if (byte <= 0 && FState == rdsLevelText) byte = kWesternBullet;
    if (byte <= 0) return rrContinue;  // the fallback text stands for it
    SkipUnicodeFallback();
    return HandleDestinationText(byte);
  }
  const std::optional<TCodePageChar> c = CodePageCharFor(*Header, CurrentAttr.Font, ch);
  if (!c) return rrContinue;
  SkipUnicodeFallback();
  if (c->FontIndex != CurrentAttr.Font) {
    // The entry of another character set is used now: a face of the font table that stands for
    // it stays in the document.
    KeepFace(c->FontIndex);
  }
  const TRestore<uint8_t> font(CurrentAttr.Font, static_cast<uint8_t>(c->FontIndex));
  return HandleDestinationText(c->Byte);
}

void TWPRtfReader::ApplyShadingColor(bool background, int32_t parameter) {
  // A colour number the colour table did not declare leaves the colour alone.
  if (parameter < 0 || parameter > 255) return;
  const uint8_t c = static_cast<uint8_t>(ColorMap[static_cast<size_t>(parameter)]);
  TParagraph& p = ChangesCurrentParagraph() ? *CurrentPar : ParTemplate;
  FPatternColorSet = true;
  if (&p == CurrentPar) FOwnParShading = true;
  if (Engine->FullColors) {
    if (p.Color == 0 || FWhite[p.Color]) p.Color = c;
  } else if (background) {
    p.Color = static_cast<uint8_t>((p.Color & 0x0F) | ((c & 0x0F) << 4));
  } else {
    p.Color = static_cast<uint8_t>((p.Color & 0xF0) | (c & 0x0F));
  }
  if (p.Shading == 0 && (p.Color != 0 || !background)) p.Shading = 100;
  ParTemplate.Color = p.Color;
  ParTemplate.Shading = p.Shading;
}

void TWPRtfReader::AddTab(int32_t position) {
  const bool current = ChangesCurrentParagraph();
  if (!FTabSetBegun) {
    std::memset(ParTemplate.Tabs, 0, sizeof ParTemplate.Tabs);
    if (current) std::memset(CurrentPar->Tabs, 0, sizeof CurrentPar->Tabs);
    FTabSetBegun = true;
  }
  const uint8_t kind = FTabKind;
  FTabKind = 0;
  if (kind == tkRight) {
    // A right tab near the right margin stays where the document puts it, unrounded, and one
    // just past the margin moves onto it: layout keeps stops up to the margin, so a right-aligned
    // page number lands exactly there (moved some twips inside, as once, it stood off the margin).
    // The margin is the one of the sheet as laid out: the page's stored width, landscape or not.
    const int64_t textWidth = PageCopy.TextWidth();
    if (std::abs(textWidth - position) <= 57) {
      position = static_cast<int32_t>(std::min<int64_t>(position, textWidth));
      Header->NoTabRounding = true;
    }
  }
  if (Header->BeginTabSet(position, kind) < 0) return;
  SetTabSet(ParTemplate, GetTabSet(ParTemplate) | Header->RunningTabSet);
  if (current) std::memcpy(CurrentPar->Tabs, ParTemplate.Tabs, sizeof ParTemplate.Tabs);
}

void TWPRtfReader::ApplyBorder(int32_t value) {
  if (IgnoreBorders || FInTable) return;  // cell borders belong to the row definition
  const bool current = ChangesCurrentParagraph();
  TParagraph& target = current ? *CurrentPar : ParTemplate;
  uint16_t lines = FFirstBorder ? 0 : target.BrdLines;
  if (FFirstBorder) {
    FBorderNamedSides = 0;
    std::memset(target.BorderSpaces, 0, sizeof target.BorderSpaces);
    std::memset(ParTemplate.BorderSpaces, 0, sizeof ParTemplate.BorderSpaces);
  }
  FFirstBorder = false;
  lines = AddBorderLines(lines, value, FBorderSide, FBorderNamedSides);
  if (current && CurrentPar->Prev && (CurrentPar->Prev->BrdLines & 1)) CurrentPar->Prev->BrdLines &= ~uint16_t{2};
  target.BrdLines = lines;
  ParTemplate.BrdLines = lines;
}

}  // namespace kelvra
