#pragma once
// The RTF keyword table: what the reader does with every control word it knows. A word that is
// not in the table is ignored (or, after "\*", its group is skipped). Names compare exactly and
// case-sensitively; every name stands in one row only.
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvra {

enum TRtfKeywordKind : int32_t {
  rkCharacter = 1,    // id is the character handed to the current destination
  rkDestination = 2,  // id is the destination; the value replaces the parameter only when fixed
  rkProperty = 3,     // id is the property; the value is fixed, or the default without a parameter
  rkSpecial = 4,      // id is one of TRtfSpecialId
};

struct TRtfKeywordDef {
  std::string_view Name;  // the control word without the backslash
  int32_t Value;
  bool Fixed;             // the value replaces whatever parameter the word carries
  TRtfKeywordKind Kind;
  int32_t Id;
};

// Character ids beyond the byte range.
enum TRtfCharacterId : int32_t {
  rchSourceLineBreak = 10,  // a backslash before a line feed or carriage return
  rchLine = 1010,           // "line": the line break inside a paragraph
};

enum TRtfSpecialId : int32_t { rspNothing = 1, rspHexEscape = 2, rspSkipUnknown = 3 };

// Destination ids (kind 2), named for their first keyword.
enum TRtfDestinationId : int32_t {
  rdstFldedit = 1,
  rdstSkipped = 2,
  rdstPict = 3,
  rdstFonttbl = 4,
  rdstColortbl = 5,
  rdstInfo = 6,
  rdstInfoItem = 7,
  rdstPropname = 8,
  rdstFootnote = 9,
  rdstField = 10,
  rdstPicfile = 11,
  rdstZedozed = 12,
  rdstBkmkstart = 13,
  rdstBkmkend = 14,
  rdstHeader = 15,
  rdstFooter = 16,
  rdstFldinst = 17,
  rdstStylesheet = 18,
  rdstPn = 19,
  rdstPntxta = 21,
  rdstPntxtb = 22,
  rdstPnseclvl = 23,
  rdstWptable = 24,
  rdstWpmergepar = 25,
  rdstWpbackbmp = 28,
  rdstObjdata = 29,
  rdstObjclass = 30,
  rdstObjname = 31,
  rdstObjtime = 32,
  rdstWpcellname = 33,
  rdstWpcellcom = 34,
  rdstBin = 35,
  rdstListtable = 36,
  rdstList = 37,
  rdstListlevel = 38,
  rdstListoverridetable = 39,
  rdstLeveltext = 40,
  rdstLevelnumbers = 41,
  rdstShpinst = 42,
  rdstShprslt = 43,
  rdstDo = 44,
  rdstWpfldfrm = 45,
  rdstShppict = 46,     // a shape's picture, read as a picture in the text
  rdstNonshppict = 47,  // the alternative of the picture before it
  rdstNumberText = 160,
};

// Property ids (kind 3), named for their first keyword or what they set.
enum TRtfPropertyId : int32_t {
  rprNone = 0,
  rprB = 1,
  rprI = 2,
  rprUl = 3,
  rprLi = 4,
  rprRi = 5,
  rprFi = 6,
  rprCols = 7,
  rprPgnx = 8,
  rprPgny = 9,
  rprPaperw = 10,
  rprPaperh = 11,
  rprMargl = 12,
  rprMargr = 13,
  rprMargt = 14,
  rprMargb = 15,
  rprPgnstart = 16,
  rprSectionBreak = 17,
  rprPageNumberKind = 18,
  rprFacingp = 19,
  rprLandscape = 20,
  rprAlign = 21,
  rprPard = 22,
  rprPlain = 23,
  rprPar = 25,
  rprF = 26,
  rprFs = 27,
  rprCf = 28,
  rprCb = 29,
  rprUldb = 30,
  rprShad = 31,
  rprTx = 32,
  rprPage = 33,
  rprBorder = 34,
  rprBrdrw = 35,
  rprBrsp = 36,
  rprBrdrcf = 37,
  rprRed = 38,
  rprGreen = 39,
  rprBlue = 40,
  rprSb = 41,
  rprSl = 42,
  rprSa = 43,
  rprStrike = 44,
  rprTrowd = 45,
  rprCellx = 46,
  rprRow = 47,
  rprCell = 48,
  rprIntbl = 49,
  rprInspnt = 50,
  rprInaut = 51,
  rprV = 52,
  rprNosupersub = 53,
  rprSuper = 54,
  rprSub = 55,
  rprWbitmap = 56,
  rprWmetafile = 57,
  rprPictureKind = 58,
  rprPicw = 59,
  rprPich = 60,
  rprPicwgoal = 61,
  rprPichgoal = 62,
  rprWbmbitspixel = 63,
  rprWbmplanes = 64,
  rprWbmwidthbytes = 65,
  rprWpobjtag = 66,
  rprWpobjw = 67,
  rprWpobjh = 68,
  rprWprtf = 69,
  rprWpfnnr = 70,
  rprTabKind = 71,
  rprTrgaph = 72,
  rprTrleft = 73,
  rprPicscalex = 74,
  rprPicscaley = 75,
  rprClmrg = 76,
  rprKeep = 77,
  rprKeepN = 78,
  rprShading = 79,
  rprClcbpat = 80,
  rprClcfpat = 81,
  rprSpecialChar = 82,
  rprWbmpfile = 84,
  rprObjectPosition = 85,
  rprRelx = 86,
  rprRely = 87,
  rprWpnr = 88,
  rprWpsnr = 89,
  rprS = 90,
  rprOutlinelevel = 91,
  rprSlmult = 92,
  rprAdditive = 93,
  rprSbasedon = 94,
  rprSnext = 95,
  rprAutoupd = 96,
  rprShidden = 97,
  rprCs = 98,
  rprDs = 99,
  rprFn = 100,
  rprFcharset = 101,
  rprBrdrbtw = 102,
  rprPnlvl = 103,
  rprNumberingKind = 104,
  rprDeftab = 105,
  rprParFlags = 106,
  rprPnindent = 107,
  rprPnf = 108,
  rprTblleft = 109,
  rprTblright = 110,
  rprWpformatted = 111,
  rprWplin = 112,
  rprWpparid = 113,
  rprWpparhide = 114,
  rprPicwrap = 115,
  rprObject = 116,
  rprResult = 117,
  rprObjw = 118,
  rprObjh = 119,
  rprObjupdate = 120,
  rprWpcellfrm = 121,
  rprWpparnowwrap = 124,
  rprToc = 125,
  rprWpspecialhf = 126,
  rprMargh = 127,
  rprMargf = 128,
  rprWpprheadfoot = 129,
  rprCellVAlign = 130,
  rprExpndtw = 140,
  rprWpnpage = 141,
  rprProptype = 142,
  rprWplevel = 143,
  rprTitlepg = 144,
  rprMargmirror = 145,
  rprDateField = 146,
  rprRowAlign = 147,
  rprPnfs = 148,
  rprPnprev = 149,
  rprPnstart = 150,
  rprLevelnfc = 151,
  rprLeveljc = 152,
  rprLevelid = 153,
  rprLs = 154,
  rprLevelindent = 156,
  rprIlvl = 158,
  rprUp = 159,
  rprDn = 160,
  rprOptionalHyphen = 161,
  rprWpoutlinebreak = 162,
  rprU = 163,       // a Unicode character, followed by its fallback text
  rprUc = 164,      // the length of the fallback text of the following Unicode characters
  rprPagebb = 165,  // the paragraph starts a new page
  rprChftn = 166,   // the footnote reference mark
  rprDeff = 167,    // the font of text that names none ("plain" text)
  rprLevelstartat = 168,  // the first number of a list level
  rprItap = 169,    // the nesting depth of the paragraph's table (1 = not nested)
  rprNestcell = 170,  // the end of a cell of a nested table
  rprNestrow = 171,   // the end of a row of a nested table
  rprLfolevel = 172,  // a level of a list override
  rprAnsicpg = 173,   // the document's code page
  rprCharRange = 174, // "loch", "hich" (1: Latin text) and "dbch" (0): the range "af" sets
  rprAf = 175,        // the associated font of the range named last
  rprListoverridestartat = 176,  // a level of a list override restarts its count
};

// Every row, in table order.
std::span<const TRtfKeywordDef> RtfKeywordTable();

// The row whose name equals the word (exactly, case-sensitively), or nullptr.
const TRtfKeywordDef* FindRtfKeyword(std::string_view word);

}  // namespace kelvra
