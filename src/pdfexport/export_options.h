#pragma once
// The export's option types beyond the ones the library header already carries. Each value is
// sent to the PDF engine library as a numbered integer property: enumerations by their ordinal,
// sets as the bit set of their members.
#include <cstdint>

#include "pdfengine/wppdf_abi.h"

namespace kelvra {

enum TWPJPEGQuality : uint8_t { wpNoJPEG, wpJPEG_10, wpJPEG_25, wpJPEG_50, wpJPEG_75, wpJPEG_100 };

enum TWPPDFReadMode : uint8_t { wpdfStandard, wpdfRetrieveASCII, wpdfRetrieveEMF, wpdfRetrieveBMP };

enum TWPPDFInputfileMode : uint8_t {
  pwIgnoreInput, pwAppendToInput, wpConvertInputToWatermark, wpUseInputAsWatermark
};

enum TWPPDFCanvasReference : uint8_t { wprefScreen, wprefPrinter };

// Sets: the type holds the bit set; the members' bits are the library header's constants or
// the ones below.

// The encryption set travels as one byte (wpEncryptFile ... wpEnableForms).
using TWPDFEncryption = uint8_t;

// A 16-bit set.
using TWPDevModes = uint16_t;
constexpr TWPDevModes wpNoBITBLTFillRect = 1, wpNeverFill = 2, wpWhiteBrushIsTransparent = 4,
                      wpExactTextPositioning = 8, wpNoTextRectClipping = 16, wpClipRectSupport = 32,
                      wpDontStackWorldModifications = 64, wpDontAdjustTextSpacing = 128,
                      wpDontCropBitmaps = 256, wpAllowTransparentBit = 512;

// wpCreateAutoLinks.
using TWPDFOptions = uint8_t;

using TWPExtraMessages = uint8_t;
constexpr TWPExtraMessages wpOnEmbedFonts = 1;

}  // namespace kelvra
