/*
 * Keeps the engine's built-in texts in a constant table, kTexts, and a writable copy, Table(),
 * that lookups and translations use. The copy is filled from kTexts on first use. GetVCLString
 * reads it, SetVCLString overwrites one entry and ResetVCLStrings copies every built-in text back.
 * Every public function first checks the member against kVCLStringCount, so values outside the
 * enumeration read as empty and writes to them are dropped.
 */
#include "model/engine_texts.h"

namespace kelvra {

namespace {

// One row of kTexts: the name a translation keys the member by, and the member's built-in text.
// Both views refer to string literals, so they stay valid for the whole run.
struct TextDef {
  std::string_view name;
  std::string_view text;
};

// Member order; a trailing blank is part of a text.
constexpr std::array<TextDef, kVCLStringCount> kTexts{{
    {"meDefaultUnit_INCH_or_CM", "INCH"},
    {"meUnitInch", "Inch"},
    {"meUnitCm", "Cm"},
    {"meDecimalSeperator", ""},
    {"meDefaultCharSet", "0"},
    {"meFilterRTF", "RTF files (*.rtf)|*.RTF"},
    {"meFilterHTML", "HTML files (*.htm,*.html)|*.HTM;*.HTML"},
    {"meFilterTXT", "Text files (*.txt)|*.TXT"},
    {"meFilterXML", "XML files (*.xml)|*.XML"},
    {"meFilterCSS", "Style sheets (*.css)|*.CSS"},
    {"meFilterALL", "All files (*.*)|*.*"},
    {"meFilter",
     "RTF files (*.rtf)|*.RTF|HTML files (*.htm,*.html)|*.HTM;*.HTML|Text files (*.txt)|*.TXT|All files (*.*)|*.*"},
    {"meUserCancel", "Cancelled by the user"},
    {"meReady", "Ready"},
    {"meReading", "reading ..."},
    {"meWriting", "writing ..."},
    {"meFormatA", "formatting ..."},
    {"meFormatB", "formatting page ..."},
    {"meClearMemory", "Clear the text?"},
    {"meNoSelection", "Nothing is selected"},
    {"meRichText", "Rich text"},
    {"mePlainText", "Plain text"},
    {"meSysError", "System error"},
    {"meClearTabs", "Clear all tab stops?"},
    {"meObjGraphicFilter", "Graphic Files (*.BMP,*.WMF)|*.BMP;*.WMF"},
    {"meObjGraphicFilterExt", "Graphic Files (*.BMP,*.WMF,*.EMF,*.JPG)|*.BMP;*.WMF;*.EMF;*.JPG;*.JPEG"},
    {"meObjTextFilter", "Textfiles (*.TXT)|*.TXT"},
    {"meObjNotSupported", "This object is not supported"},
    {"meObjGraphicNotLinked", "The picture is not linked to a file"},
    {"meObjDelete", "Delete the object?"},
    {"meObjInsert", "Insert object"},
    {"meSaveChangedText", "The text has changed. Save it?"},
    {"meClearChangedText", "The text has changed. Discard the changes?"},
    {"meCannotRenameFile", "Cannot rename the file "},
    {"meErrorWriteToFile", "Error writing to the file "},
    {"meErrorReadingFile", "Error reading the file "},
    {"meRecursiveToolbarUsage", "A toolbar cannot be used recursively"},
    {"meWrongScreenmode", "Wrong screen mode"},
    {"meTextNotFound", "Text not found"},
    {"meUndefinedInsertpoint", "Undefined insert point"},
    {"meNotSupportedProperty", "Property not supported"},
    {"meUseOnlyBitmaps", "Use only bitmaps"},
    {"meWrongUsageOfFastAppend", "Wrong usage of fast append"},
    {"mePaletteCompletelyUsed", "The colour palette is completely used"},
    {"meWriterClassNotFound", "Text-Writer class not found "},
    {"meReaderClassNotFound", "Wrong Arguments!"},
    {"meWrongArgumentError", "Text-Reader class not found "},
    {"meIOClassError", "Incorrect IO Class :"},
    {"meNotSupportedError", "Not supported"},
    {"meutNone", "nothing"},
    {"meutAny", "change"},
    {"meutInput", "typing"},
    {"meutDeleteText", "delete text"},
    {"meutChangeAttributes", "change attributes"},
    {"meutChangeIndent", "change indent"},
    {"meutChangeSpacing", "change spacing"},
    {"meutChangeAlignment", "change alignment"},
    {"meutChangeTabs", "change tabs"},
    {"meutChangeBorder", "change border"},
    {"meutDeleteSelection", "delete selection"},
    {"meutDragAndDrop", "drag and drop"},
    {"meutPaste", "paste"},
    {"meutChangeTable", "change table"},
    {"meutChangeGraphic", "change graphic"},
    {"meutChangeCode", "change code"},
    {"meutUpdateStyle", "update style"},
    {"meutChangeTemplate", "change template"},
    {"meutInsertBookmark", "insert bookmark"},
    {"meutInsertHyperlink", "insert hyperlink"},
    {"meutInsertField", "insert field"},
    {"meDiaAlLeft", "Left"},
    {"meDiaAlCenter", "Center"},
    {"meDiaAlRight", "Right"},
    {"meDiaAlJustified", "Justified"},
    {"meDiaYes", "Yes"},
    {"meDiaNo", "No"},
    {"meTkLeft", "Left"},
    {"meTkCenter", "Center"},
    {"meTkRight", "Right"},
    {"meTkDecimal", "Decimal"},
    {"meSpacingMultiple", "Multiple"},
    {"meSpacingAtLeast", "At least"},
    {"meSpacingExact", "Exactly"},
    {"mePaperCustom", "Custom"},
    {"meWrongFormat", "Wrong format"},
    {"meReportTemplateErr", "Error in the report template"},
}};

// Row i of kTexts fills slot i, so kTexts must list its rows in the enumeration's order; a row
// added out of place would shift every text after it onto the wrong member.
std::array<std::string, kVCLStringCount>& Table() {
  // Filled on first use, so the texts are there whatever start-up code asks first.
  static std::array<std::string, kVCLStringCount> table = [] {
    std::array<std::string, kVCLStringCount> t;
    for (size_t i = 0; i < t.size(); ++i) t[i] = std::string(kTexts[i].text);
    return t;
  }();
  return table;
}

// The enumeration's underlying type is uint8_t, so a cast value can be anything from 0 to 255.
// Only 0..85 pass this test; for example, TWPVCLString(90) gives 90 < 86, which is false.
bool Valid(TWPVCLString member) { return static_cast<int>(member) < kVCLStringCount; }

}  // namespace

const std::string& GetVCLString(TWPVCLString member) {
  // A function-local static, so the reference returned for an invalid member stays valid after the
  // call returns.
  static const std::string empty;
  // The reference points into the writable table. It stays valid, but after a later SetVCLString
  // or ResetVCLStrings on the same member it shows the new text.
  return Valid(member) ? Table()[member] : empty;
}

void SetVCLString(TWPVCLString member, std::string text) {
  // The text is taken by value and moved in, so a temporary argument is not copied a second time.
  if (Valid(member)) Table()[member] = std::move(text);
}

// Reads kTexts rather than Table(), so it still gives the built-in text after a translation has
// replaced the writable one.
std::string_view DefaultVCLString(TWPVCLString member) { return Valid(member) ? kTexts[member].text : ""; }
std::string_view VCLStringName(TWPVCLString member) { return Valid(member) ? kTexts[member].name : ""; }

void ResetVCLStrings() {
  auto& t = Table();
  // StartupEngineDefaults and ShutdownEngineDefaults both call this, so any text set through
  // SetVCLString before either of them runs is replaced by the built-in one.
  for (size_t i = 0; i < t.size(); ++i) t[i] = std::string(kTexts[i].text);
}

}  // namespace kelvra
