// The eight C entry points of the PDF engine library. Nothing here may let an exception out.
#include "pdfengine/wppdf_abi.h"

using namespace kelvra;

extern "C" {

TWPPDFHandle WPPDF_Initialize(int32_t, int32_t, int32_t, int32_t, TWPPDFEngineCallback, void*) { return nullptr; }
void WPPDF_Finalize(TWPPDFHandle) {}
void WPPDF_SetIProp(TWPPDFHandle, int32_t, int32_t) {}
void WPPDF_SetSProp(TWPPDFHandle, int32_t, const char*) {}
void WPPDF_InitializePage(TWPPDFHandle, int32_t, const TWPPDFPageRecord*) {}
int32_t WPPDF_Action(TWPPDFHandle, int32_t, int32_t, void*) { return 1; }
uint8_t _WPPDF_WPTEXEC(TWPPDFHandle, TPaintItem*, const TWPPDFRect*, const char*, int32_t, const int32_t*) { return 0; }
int32_t WPPDF_ProcessPDF(TWPPDFHandle, int32_t, void*) { return 0; }

}
