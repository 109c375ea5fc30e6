#pragma once
// Values a document gives that layout takes as they stand, bounded once after a read so that
// every paragraph keeps room on the page for its text: a space above a line, a border spacing,
// a number's indent, a paragraph's indents or a row's offset larger than the page would push the
// text off it, where layout can only drop it or break it into single letters. Values of ordinary
// documents stay as they are.
#include <cstdint>

namespace kelvra {

class TWPRTFText;
struct TParagraph;
class TWPRTFNumberingStyle;
struct TWPTable;

// The text area (the page less its margins) keeps at least this much, each way, for the text.
// A paragraph's indents may take all of the width but this (in a cell, all but the smaller of this
// and a quarter of the cell), so that a letter's closing or a deep list level stands where the
// document puts it; layout gives a word wider than that its room (GiveIndentsWay). Border
// spacings, a number's indent and a row's offset, which a document never needs that far across,
// take at most half of the width, since a line or a cell of just 720 twips would still break
// most words into pieces.
constexpr int32_t kMinTextRoom = 720;

// Space before and after each at most half of the text height less kMinTextRoom, so a line of
// up to kMinTextRoom fits between them; a border spacing (units of 72 twips, applied on both
// sides) within half of the width and the height.
void BoundParagraphValues(TParagraph& par, int32_t textWidth, int32_t textHeight);
// The least room a paragraph's indents leave its text, of the width its lines have: kMinTextRoom
// of the text width in the body, a header or a footer; in a cell the smaller of kMinTextRoom and
// a quarter of the cell's width. IndentRoom is what the indents may take: the rest.
int32_t LeastTextRoom(int32_t width, bool inCell);
int32_t IndentRoom(int32_t width, bool inCell);
// Indents as read unless they take more than room: then the right indent is brought within room,
// and the left indent and the first line's start (left + first) each within what the right
// leaves, no further than needed. The first line and the left and right indents reach at most
// reachLeft and reachRight past the width's edges (the margins on a page, nothing in a cell).
void BoundIndents(TParagraph& par, int32_t room, int32_t reachLeft, int32_t reachRight);
// Indents that leave a line no more than its least room may still leave a word of it too little:
// they give way to the word, needFirst twips on the first line and needRest on the further ones,
// each from the line's start (the left indent; the first line's own start unless a label stands
// there, moving at least as far as the left indent) and then, what that cannot give, from the
// right indent, none below 0.
void GiveIndentsWay(TParagraph& par, int32_t needFirst, int32_t needRest);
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
