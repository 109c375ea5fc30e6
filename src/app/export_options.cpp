/*
 * Maps the option pages' control values onto the export component's properties. Radio-group
 * indexes are translated through fixed arrays listed in item order, so the item order, not the
 * enumeration's, decides each value. Encryption changes one flag at a time, and the information
 * and password texts are moved into their fields.
 */
#include "app/export_options.h"

#include <array>
#include <utility>

namespace kelvra::app {

namespace {

// Writes items[itemIndex] into property. A negative index or one at or past N leaves the property
// unchanged; for example, index 3 with three items does nothing.
template <class T, size_t N>
void SetItem(T& property, const std::array<T, N>& items, int itemIndex) {
  if (itemIndex >= 0 && static_cast<size_t>(itemIndex) < N) property = items[static_cast<size_t>(itemIndex)];
}

}  // namespace

void ApplyConverterExportDefaults(TWPCustomPDFExport& exportPDF) {
  exportPDF.SetJPEGQuality(wpJPEG_75);
  exportPDF.HeaderFooterColor = clBlack;
}

void SetCompressionItem(TWPCustomPDFExport& exportPDF, int itemIndex) {
  static constexpr std::array kItems{wpCompressNone, wpCompressRunlength, wpCompressFlate};
  SetItem(exportPDF.CompressStreamMethod, kItems, itemIndex);
}

void SetEncodingItem(TWPCustomPDFExport& exportPDF, int itemIndex) {
  static constexpr std::array kItems{wpEncodeNone, wpASCII85Encode, wpASCIIHexEncode};
  SetItem(exportPDF.EncodeStreamMethod, kItems, itemIndex);
}

void SetFontItem(TWPCustomPDFExport& exportPDF, int itemIndex) {
  static constexpr std::array kItems{wpUseTrueTypeFonts, wpEmbedTrueTypeFonts, wpEmbedSymbolTrueTypeFonts,
                                     wpUseBase14Type1Fonts};
  SetItem(exportPDF.FontMode, kItems, itemIndex);
}

// Treats the set as bit flags. OR adds the member, and AND with its complement clears it, so every
// other member keeps its state.
void SetEncryptionMember(TWPCustomPDFExport& exportPDF, TWPDFEncryption member, bool present) {
  if (present)
    exportPDF.Encryption = static_cast<TWPDFEncryption>(exportPDF.Encryption | member);
  else
    exportPDF.Encryption = static_cast<TWPDFEncryption>(exportPDF.Encryption & ~member);
}

// The text arrives by value and is moved into the chosen field, so the caller's string is not
// copied a second time.
void SetOptionText(TWPCustomPDFExport& exportPDF, TOptionText which, std::string text) {
  switch (which) {
    case TOptionText::OwnerPassword: exportPDF.OwnerPassword = std::move(text); break;
    case TOptionText::UserPassword: exportPDF.UserPassword = std::move(text); break;
    case TOptionText::Author: exportPDF.Info.Author = std::move(text); break;
    case TOptionText::Title: exportPDF.Info.Title = std::move(text); break;
    case TOptionText::Subject: exportPDF.Info.Subject = std::move(text); break;
    case TOptionText::Keywords: exportPDF.Info.Keywords = std::move(text); break;
  }
}

}  // namespace kelvra::app
