#pragma once
// What crosses the boundary between the PDF export and the PDF engine library "rAVU200V.DLL":
// the paint item the painter fills and the export hands on, the fixed-size action and page
// records, the numbered properties and actions, and the eight C entry points (resolved with
// dlsym by the export, implemented by the library).
//
// The paint item carries native pointers, so it is not byte-compatible with a 32-bit layout and
// nothing may depend on its offsets. The action and page records hold no pointers and are kept
// byte-exact.
//
// This header includes no model header on purpose: the library never reaches into the document
// model, it only carries the record pointers through.
#include <cstddef>
#include <cstdint>

namespace kelvra {

// Defined in model/records.h; the library only passes them through or reads what is declared there.
struct TParagraph;
struct TLine;
struct TAttr;
// The engine (model/rtf_text.h) and the canvas rectangle (platform/canvas.h).
class TWPRTFText;
struct TRect;

// ---------------------------------------------------------------------------------------------
// Paint item

// TPaintItem.Kind values.
enum TPaintItemKind : uint8_t {
  pikTextRun = 0,
  pikObject = 2,
  pikBorderTop = 3,
  pikBorderLeft = 4,
  pikBorderBottom = 5,
  pikBorderRight = 6,
  pikLineStart = 7,
  pikLineEnd = 8,
  pikUnderline = 10,
};

// TPaintItem.Style bits.
enum : int32_t {
  pisItalic = 1,
  pisBold = 2,
  pisUnderline = 4,
  pisSubscript = 8,
  pisSuperscript = 16,  // only when not subscript
  pisStrikeOut = 32,
};

// TPaintItem.Options values.
enum : int32_t {
  pioNone = 0,
  pioClipped = 4,          // clipped, transparent
  pioOpaqueClipped = 6,    // the run has a background colour
  pioTextBox = 15,         // a text not taken from the line (label, number, field text, hyphen)
};

// TPaintItem.ItemFlags bits (accumulate: the painter only sets them).
enum : uint32_t {
  pifObjectData = 0x1,
  pifFontName = 0x2,
};

// TPaintItem.Tag values.
enum : int32_t {
  PaintItemTagNone = 0,
  PaintItemTagRawData = 2,         // RawData/RawSize hold the object's raw data (JPEG)
  PaintItemTagWidths = 345612,     // RawData points to one int32 advance per character of the run
};

// The no-colour value the export writes into BackColor of a text run without background.
constexpr int32_t PaintItemNoColor = 0x1FFFFFFF;

constexpr size_t PaintItemFontNameSize = 130;  // NUL-terminated, at most 128 characters used

// One drawn piece of a page. Never cleared between items: each kind writes its own fields and
// every other field keeps the value of an earlier item, so a reader must look at Kind first.
struct TPaintItem {
  TParagraph* Paragraph;  // nil for positioned objects
  TLine* Line;            // nil for positioned objects
  TAttr* Attr;            // line attributes (7, 8), run's first (0), object char (2), current (borders)
  int32_t FirstChar;      // index in the line of the run's first character
  int32_t Style;          // pis* bits
  int32_t Size;           // points
  int32_t Reserved24;     // not written
  int32_t Options;        // pio* values
  int32_t FontHeight;     // positive character height in device units
  uint8_t Kind;           // TPaintItemKind
  int32_t Y;              // baseline (0, 2, 7); first point's y (3 to 6)
  int32_t BorderLength;   // x2 - x1 (3, 5); y2 - y1 (4, 6)
  int32_t BorderColor;    // RGB
  int32_t BorderWidth;    // device units
  uint8_t* LineText;      // the line's characters (7, 8)
  int32_t ParAlign;       // 0 left, 1 centre, 2 right, 3 justify (7)
  int32_t ParId;          // (7)
  int32_t StyleId;        // (7)
  uint8_t Reserved69[8];  // not written
  void* Graphic;          // the picture's graphic object, a TGraphic (2); nil after the call
  int32_t BitmapHandle;   // handle-table handle of the object's bitmap, registered for this call (2)
  int32_t PrintMark;      // stored back into the object after the call (2)
  int32_t ObjectHeight;   // natural size in screen pixels (2)
  int32_t ObjectWidth;
  uint8_t TabOrPositioned;  // text run: 1 = tab; object: 1 = positioned
  void* Engine;           // the document engine (7, 8)
  void* Host;             // the engine's host component (7, 8)
  uint8_t InHeaderFooter; // (7)
  uint8_t HasParColor;    // (7)
  uint8_t InCell;         // (7)
  int32_t TextY;          // baseline (0, 2, 7); the underline's y (10)
  int32_t TextColor;      // RGB (0, 2); the paper colour for positioned objects
  int32_t BackColor;      // paragraph shading (7, clWindow = none); run background (0, from the export)
  uint32_t ItemFlags;     // pif* bits
  void* TextObject;       // the object's text-object record (2); nil after the call
  char FontName[PaintItemFontNameSize];  // (0, 2)
  int32_t Tag;            // PaintItemTag*
  void* RawData;          // object raw data (Tag 2: the object's own, unchanged while the
                          // document is open) or int32 advances (Tag 345612)
  int32_t RawSize;        // bytes of raw data
  int32_t Charset;        // the font's character set (0, 2)
};

// The engine's draw hook, set while the export paints a page: (engine, item, rectangle, the
// run's characters, their count, the painter's advances); the engine ignores the result.
using TDrawCallback = uint8_t (*)(TWPRTFText* sender, TPaintItem& item, TRect& rect, const char* text,
                                  int32_t count, const int32_t* advances);

// ---------------------------------------------------------------------------------------------
// Records that cross the boundary byte-exact

// The rectangle passed with a paint item: a copy of the painter's TRect (same four 32-bit
// fields in the same order), device pixels.
struct TWPPDFRect {
  int32_t Left;
  int32_t Top;
  int32_t Right;
  int32_t Bottom;
};
static_assert(sizeof(TWPPDFRect) == 16);

constexpr size_t WPPDFActionTextSize = 256;  // NUL-terminated, at most 255 characters

// Zero-filled before each use.
struct TWPPDFActionRecord {
  uint8_t Zero0[8];
  int32_t X;
  int32_t Y;
  int32_t Width;
  int32_t Height;
  int32_t XRes;
  int32_t YRes;
  char Text1[WPPDFActionTextSize];  // title or template name
  char Text2[WPPDFActionTextSize];  // link target or destination name
  int32_t OutlineKind;              // wpokAtLevel, wpokChild, wpokTop
  int32_t OutlineLevel;             // level (kinds 3 and 5) or parent entry id (kind 4)
  uint8_t Zero552[24];
};
static_assert(sizeof(TWPPDFActionRecord) == 576);
static_assert(offsetof(TWPPDFActionRecord, X) == 8);
static_assert(offsetof(TWPPDFActionRecord, YRes) == 28);
static_assert(offsetof(TWPPDFActionRecord, Text1) == 32);
static_assert(offsetof(TWPPDFActionRecord, Text2) == 288);
static_assert(offsetof(TWPPDFActionRecord, OutlineKind) == 544);
static_assert(offsetof(TWPPDFActionRecord, OutlineLevel) == 548);
static_assert(offsetof(TWPPDFActionRecord, Zero552) == 552);

// Outline entry kinds of action 4543.
enum : int32_t {
  wpokAtLevel = 3,  // at a paragraph's outline level; completed from the line-start item that follows
  wpokChild = 4,    // child of the entry given in OutlineLevel
  wpokTop = 5,      // top-level entry
};

#pragma pack(push, 1)
// Zero-filled before it is filled.
struct TWPPDFPageRecord {
  int32_t Width;       // page width in pixels
  int32_t Height;      // page height in pixels
  int32_t XRes;        // dots per inch
  int32_t YRes;
  int32_t Extra;       // 0 in this system
  int32_t HeaderFooterColor;
  uint8_t Zero24[8];
  uint8_t CreateThumbnail;  // 0/1
  uint8_t Zero33[4];
};
#pragma pack(pop)
static_assert(sizeof(TWPPDFPageRecord) == 37);
static_assert(offsetof(TWPPDFPageRecord, Extra) == 16);
static_assert(offsetof(TWPPDFPageRecord, HeaderFooterColor) == 20);
static_assert(offsetof(TWPPDFPageRecord, CreateThumbnail) == 32);

// ---------------------------------------------------------------------------------------------
// Numbered properties and actions

// Integer properties (WPPDF_SetIProp).
enum TWPPDFIntProperty : int32_t {
  wpipEncodeStreamMethod = 1,
  wpipCompressStreamMethod = 2,
  wpipPageMode = 3,
  wpipFontMode = 4,
  wpipConvertJPEGData = 6,
  wpipEncryption = 7,
  wpipInputfileMode = 8,
  wpipPDFReadMode = 9,
  wpipInterfaceLevel = 10,  // BeginDoc sends 200 after the string properties
  wpipJPEGQuality = 12,
  wpipZoomMode = 14,
  wpipSecurity = 15,
  wpipExtraMessages = 21,
  wpipCreateThumbnails = 25,
  wpipModes = 26,
  wpipOptions = 27,
};

// String properties (WPPDF_SetSProp).
enum TWPPDFStrProperty : int32_t {
  wpspAuthor = 1,
  wpspCreationDate = 2,      // "D:YYYYMMDD"
  wpspModificationDate = 3,
  wpspProducer = 4,
  wpspTitle = 5,
  wpspSubject = 6,
  wpspKeywords = 7,
  wpspExcludedFonts = 9,     // comma text
  wpspOwnerPassword = 10,
  wpspUserPassword = 11,
  wpspInputFile = 12,
};

// Actions (WPPDF_Action).
enum TWPPDFActionCode : int32_t {
  wpacBeginDoc = 4533,          // text: output file name or nil; non-zero result = failure
  wpacEndDoc = 4534,
  wpacStartPage = 4535,         // after WPPDF_InitializePage
  wpacEndPage = 4536,
  wpacCopyToMemory = 4537,      // (0, nil) returns the size; (size, buffer) copies
  wpacSave = 4538,              // text: output file name
  wpacRelease = 4539,
  wpacLinkArea = 4541,          // record: X, Y, Width, Height, Text2 = target
  wpacNamedDestination = 4542,  // record: X, Y, Text2 = name
  wpacOutline = 4543,           // record: kind, level or parent, X, Y, Text1 = title; returns the id
  wpacDrawMetafile = 4544,      // integer: metafile handle; record: X, Y, Width, Height, XRes, YRes
  wpacStartTemplate = 4545,     // record: Width, Height, Text1 = name
  wpacEndTemplate = 4546,
  wpacPlaceTemplate = 4547,     // record: X, Y, Width, Height, Text1 = name
  wpacPageEvent = 4551,
};

// Engine callback kinds.
enum : int32_t {
  wpcbMessage = 1,
  wpcbInputPageCount = 2,
  wpcbReadingInput = 3,
};

// Option values carried by the integer properties.
enum TWPEncodeStreamMethod : int32_t { wpEncodeNone = 0, wpASCII85Encode = 1, wpASCIIHexEncode = 2 };
enum TWPCompressStreamMethod : int32_t {
  wpCompressNone = 0, wpCompressFlate = 1, wpCompressRunlength = 2, wpCompressFastFlate = 3
};
enum TWPPDFPageModes : int32_t { pwUseNone = 0, wpUseOutlines = 1, wpUseThumbs = 2, wpFullScreen = 3 };
enum TWPPDFZoomModes : int32_t {
  pwZoomDefault = 0, pwZoomFitPage = 1, pwZoomFitVertical = 2, pwZoomFitHorizontal = 3
};
enum TWPPDFFontMode : int32_t {
  wpUseTrueTypeFonts = 0,
  wpEmbedTrueTypeFonts = 1,
  wpEmbedSymbolTrueTypeFonts = 2,
  wpUseBase14Type1Fonts = 3,
  wpEmbedSubsetTrueType_Charsets = 4,
  wpEmbedSubsetTrueType_UsedChar = 5,
};
// TWPDFEncryption bits (property 7, one byte).
enum : int32_t {
  wpEncryptFile = 1, wpEnablePrinting = 2, wpEnableChanging = 4, wpEnableCopying = 8, wpEnableForms = 16
};
enum TWPDFSecurity : int32_t { wpp40bit = 0, wpp128bit = 1 };
// The TWPDevModes bit (property 26) the library acts on: text runs are not clipped to their
// rectangles.
constexpr int32_t kDevModeNoTextRectClipping = 16;
// TWPDFOptions bits (property 27).
enum : int32_t { wpCreateAutoLinks = 1 };

// ---------------------------------------------------------------------------------------------
// Entry points

// An engine instance; nil means failure.
using TWPPDFHandle = void*;

// The engine callback: (component given to WPPDF_Initialize, wpcb* kind, value, text).
using TWPPDFEngineCallback = void (*)(void* component, int32_t kind, int32_t value, const char* text);

using TWPPDF_Initialize = TWPPDFHandle (*)(int32_t attrSize, int32_t parSize, int32_t lineSize, int32_t one,
                                           TWPPDFEngineCallback callback, void* component);
using TWPPDF_Finalize = void (*)(TWPPDFHandle handle);
using TWPPDF_SetIProp = void (*)(TWPPDFHandle handle, int32_t id, int32_t value);
using TWPPDF_SetSProp = void (*)(TWPPDFHandle handle, int32_t id, const char* text);
using TWPPDF_InitializePage = void (*)(TWPPDFHandle handle, int32_t zero, const TWPPDFPageRecord* page);
// pointer: a TWPPDFActionRecord, a NUL-terminated text, a buffer (4537) or nil, by action.
using TWPPDF_Action = int32_t (*)(TWPPDFHandle handle, int32_t code, int32_t value, void* pointer);
using T_WPPDF_WPTEXEC = uint8_t (*)(TWPPDFHandle handle, TPaintItem* item, const TWPPDFRect* rect,
                                    const char* chars, int32_t count, const int32_t* advances);
// Resolved only; never called by the export.
using TWPPDF_ProcessPDF = int32_t (*)(TWPPDFHandle handle, int32_t mode, void* data);

// The library's file name and exported symbol names.
constexpr const char* WPPDFLibraryName = "rAVU200V.DLL";
constexpr const char* WPPDFEntryNames[8] = {
    "WPPDF_Initialize", "WPPDF_Finalize", "WPPDF_ProcessPDF", "WPPDF_SetSProp",
    "WPPDF_SetIProp", "WPPDF_Action", "WPPDF_InitializePage", "_WPPDF_WPTEXEC",
};

}  // namespace kelvra

// The library's definitions (the export never links these; it resolves them by name).
extern "C" {
kelvra::TWPPDFHandle WPPDF_Initialize(int32_t attrSize, int32_t parSize, int32_t lineSize, int32_t one,
                                      kelvra::TWPPDFEngineCallback callback, void* component);
void WPPDF_Finalize(kelvra::TWPPDFHandle handle);
void WPPDF_SetIProp(kelvra::TWPPDFHandle handle, int32_t id, int32_t value);
void WPPDF_SetSProp(kelvra::TWPPDFHandle handle, int32_t id, const char* text);
void WPPDF_InitializePage(kelvra::TWPPDFHandle handle, int32_t zero, const kelvra::TWPPDFPageRecord* page);
int32_t WPPDF_Action(kelvra::TWPPDFHandle handle, int32_t code, int32_t value, void* pointer);
uint8_t _WPPDF_WPTEXEC(kelvra::TWPPDFHandle handle, kelvra::TPaintItem* item, const kelvra::TWPPDFRect* rect,
                       const char* chars, int32_t count, const int32_t* advances);
int32_t WPPDF_ProcessPDF(kelvra::TWPPDFHandle handle, int32_t mode, void* data);
}
