#pragma once
// The host's field texts (page numbers, page count, date, time and paragraph number of the
// field objects, read from the engine the field belongs to) and the painter's links to objects.
#include <cstdint>
#include <string>

#include "model/records.h"

namespace kelvra {

class TWPObjectField;
class TWPRTFTextPaint;
struct TTextObj;

// The field-text hook the host installs: the standard texts (the page-number override of page
// printing first, else the page the field is on and the engine's page count); empty for any
// other name.
void FieldText(TWPObjectField& field, std::string& text);

// Installs FieldText as the engine-wide hook (after the object unit's start-up).
void InstallFieldTextHook();

// Lets the engine's painter ask field objects for their texts and embedded objects for their
// pictures (paint items) or drawing (on a canvas).
void BindObjectPaintHooks(TWPRTFTextPaint& engine);

// The size of an embedded object in the text (layout units), given its text object's size:
// a page-wide object takes the text width, a field object the width of its text (or of the
// bounds its event gives) in the attribute's font and, without bounds, that font's line height.
// Formatting measures a field's measuring text (the widest page number); displayText measures
// the text it shows now. Marks the paragraph of a measured field.
void MeasureEmbeddedObject(TWPRTFTextPaint& engine, TTextObj& obj, TAttr& attr, PTParagraph par, PTLine line,
                           int32_t index, int32_t& width, int32_t& height, int32_t& ascent, bool displayText = false);

}  // namespace kelvra
