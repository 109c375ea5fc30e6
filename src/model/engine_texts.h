#pragma once
// The engine's own texts: messages, captions, file-dialog filters and a few unit and
// character-set defaults, one per TWPVCLString member. The table is writable so that a
// translation can replace texts; ResetVCLStrings brings back the built-in ones.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvra {

enum TWPVCLString : uint8_t {
  meDefaultUnit_INCH_or_CM, meUnitInch, meUnitCm, meDecimalSeperator, meDefaultCharSet, meFilterRTF,
  meFilterHTML, meFilterTXT, meFilterXML, meFilterCSS, meFilterALL, meFilter, meUserCancel, meReady,
  meReading, meWriting, meFormatA, meFormatB, meClearMemory, meNoSelection, meRichText, mePlainText,
  meSysError, meClearTabs, meObjGraphicFilter, meObjGraphicFilterExt, meObjTextFilter, meObjNotSupported,
  meObjGraphicNotLinked, meObjDelete, meObjInsert, meSaveChangedText, meClearChangedText,
  meCannotRenameFile, meErrorWriteToFile, meErrorReadingFile, meRecursiveToolbarUsage, meWrongScreenmode,
  meTextNotFound, meUndefinedInsertpoint, meNotSupportedProperty, meUseOnlyBitmaps,
  meWrongUsageOfFastAppend, mePaletteCompletelyUsed, meWriterClassNotFound, meReaderClassNotFound,
  meWrongArgumentError, meIOClassError, meNotSupportedError, meutNone, meutAny, meutInput, meutDeleteText,
  meutChangeAttributes, meutChangeIndent, meutChangeSpacing, meutChangeAlignment, meutChangeTabs,
  meutChangeBorder, meutDeleteSelection, meutDragAndDrop, meutPaste, meutChangeTable, meutChangeGraphic,
  meutChangeCode, meutUpdateStyle, meutChangeTemplate, meutInsertBookmark, meutInsertHyperlink,
  meutInsertField, meDiaAlLeft, meDiaAlCenter, meDiaAlRight, meDiaAlJustified, meDiaYes, meDiaNo, meTkLeft,
  meTkCenter, meTkRight, meTkDecimal, meSpacingMultiple, meSpacingAtLeast, meSpacingExact, mePaperCustom,
  meWrongFormat, meReportTemplateErr
};
constexpr int kVCLStringCount = 86;

// The text of a member (empty for a value outside the enumeration).
const std::string& GetVCLString(TWPVCLString member);
// Replaces one text (a translation); a value outside the enumeration is ignored.
void SetVCLString(TWPVCLString member, std::string text);
// The built-in text and the member's name ("meUserCancel"), by which a translation keys it.
std::string_view DefaultVCLString(TWPVCLString member);
std::string_view VCLStringName(TWPVCLString member);
// Restores every built-in text.
void ResetVCLStrings();

}  // namespace kelvra
