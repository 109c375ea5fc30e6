#pragma once
// The process-wide side of the binding to the PDF engine library: its name, the module handle,
// how many export components are attached, and the resolved entry points. The library is loaded
// once and stays loaded until the program ends; export components attach to and detach from it
// (TWPCustomPDFExport::LoadEngineLibrary / ReleaseEngineLibrary).
#include <string>

#include "pdfengine/wppdf_abi.h"

namespace kelvra {

// The name the library is loaded by, through the system's search order. Tests point it at a
// recording fake.
extern std::string PDFEngineLibraryName;

struct TWPPDFEntryPoints {
  TWPPDF_Initialize Initialize = nullptr;
  TWPPDF_Finalize Finalize = nullptr;
  TWPPDF_ProcessPDF ProcessPDF = nullptr;  // optional
  TWPPDF_SetSProp SetSProp = nullptr;
  TWPPDF_SetIProp SetIProp = nullptr;
  TWPPDF_Action Action = nullptr;
  TWPPDF_InitializePage InitializePage = nullptr;
  T_WPPDF_WPTEXEC WPTEXEC = nullptr;
};

// The loaded module (nullptr = not loaded), the attach count and the entry points.
void* PDFEngineModule();
int PDFEngineAttachCount();
const TWPPDFEntryPoints& PDFEngine();

// Loads the library by name when it is not loaded and resolves the entry points; raises
// "was not found" followed by what the system loader said, or "is not compatible" (the library
// is then unloaded again).
void LoadPDFEngineModule(const std::string& name);
// Resolves the entry points of the loaded module again; true when the seven required ones exist.
bool ResolvePDFEngineEntryPoints();
void AttachPDFEngine();
void DetachPDFEngine();

// Unloads the library; runs when the program ends. Refused (false) while a component is still
// attached, since it would be left with dangling entry points. Tests call it between cases to
// load another library.
bool FinalizePDFEngineUnit();

// The messages of a failed load.
std::string PDFEngineNotFoundMessage(const std::string& name);
std::string PDFEngineNotCompatibleMessage(const std::string& name);

}  // namespace kelvra
