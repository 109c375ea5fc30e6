#pragma once
// What the option pages write into the export component. Each control writes its value as soon as
// it changes; the values reach the PDF engine library with the next converted file. The radio
// groups' items are not in the order of the component's enumerations, so every item is mapped
// here explicitly.
#include <string>

#include "pdfexport/custom_pdf_export.h"

namespace kelvra::app {

// The values the converter's export starts with where they differ from the component's own.
void ApplyConverterExportDefaults(TWPCustomPDFExport& exportPDF);

// "Compression": "None", "Run Length", "Deflate Text". An index outside the items changes nothing.
void SetCompressionItem(TWPCustomPDFExport& exportPDF, int itemIndex);
// "Encoding": "No Encoding", "ASCII85", "HEX".
void SetEncodingItem(TWPCustomPDFExport& exportPDF, int itemIndex);
// "Fonts": "Use True Type Fonts", "Embed True Type Fonts", "Embed Only Symbols",
// "Use 14 Base Type1 Fonts".
void SetFontItem(TWPCustomPDFExport& exportPDF, int itemIndex);

// Adds or removes one member of the encryption set; the other members stay.
void SetEncryptionMember(TWPCustomPDFExport& exportPDF, TWPDFEncryption member, bool present);

// The information and password texts, as typed (UTF-8).
enum class TOptionText { OwnerPassword, UserPassword, Author, Title, Subject, Keywords };
void SetOptionText(TWPCustomPDFExport& exportPDF, TOptionText which, std::string text);

}  // namespace kelvra::app
