#pragma once
// Values a document gives that layout takes as they stand, bounded once after a read so that
// every paragraph keeps room on the page for its text: a space above a line, a border spacing,
// a number's indent, a paragraph's indents or a row's offset larger than the page would push the
// text off it, where layout can only drop it or break it into single letters. Values of ordinary documents stay as they are.
#include <cstdint>

namespace kelvra {

class TWPRTFText;
struct TParagraph;
class TWPRTFNumberingStyle;
struct TWPTable;

// The text area (the page less its margins) keeps at least this much, each way, for the text.
// Across the page read values may take at most half of the width, since a line or a cell of
// just 720 twips would still break most words into pieces.
constexpr int32_t kMinTextRoom = 720;

// Space before and after each at most half of the text height less kMinTextRoom, so a line of
// up to kMinTextRoom fits between them; a border spacing (units of 72 twips, applied on both
// sides) within half of the width and the height.
void BoundParagraphValues(TParagraph& par, int32_t textWidth, int32_t textHeight);
// Indents against the width the paragraph's lines take (the text width, or a cell's width): the
// left indent and the first line's (left + first), each with the right indent, take at most what a
// number's indent may, so at least half of the width stays for the text. The first line and the
// left and right indents reach at most reachLeft and reachRight past that width's edges (the
// margins on a page, nothing in a cell).
void BoundIndents(TParagraph& par, int32_t width, int32_t reachLeft, int32_t reachRight);
// A numbering style's least number width within half of the text width.
void BoundNumberingValues(TWPRTFNumberingStyle& style, int32_t textWidth);
// A row whose left offset (Number1) and right gap (Number2) leave it narrower than kMinTextRoom
// or start it less than kMinTextRoom before the right margin: the offset is brought within half
// of the text width, and the row keeps its width where that fits, at least kMinTextRoom, or,
// having none, takes the rest of the width. Other rows stay as the document has them.
void BoundTableValues(TWPTable& table, int32_t textWidth);

// Every paragraph of the engine (body, headers and footers), its numbering styles and its
// tables, against the text area of its page setup; a cell's paragraph against its cell.
void BoundLayoutValues(TWPRTFText& engine);

}  // namespace kelvra
