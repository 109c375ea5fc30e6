/*
 * Holds one process-wide record, reached through State(), of the engine library's module handle,
 * attach count and resolved entry points. LoadPDFEngineModule opens the library once and resolves
 * its entries, closing it again when a required one is absent. AttachPDFEngine and DetachPDFEngine
 * count the components using it, and FinalizePDFEngineUnit or the record's destructor closes the
 * module only while that count is zero.
 */
#include "pdfexport/engine_library.h"

#include <dlfcn.h>

#include "platform/exceptions.h"

namespace kelvra {

std::string PDFEngineLibraryName = WPPDFLibraryName;

namespace {

struct EngineLibraryState {
  void* module = nullptr;
  int attachCount = 0;
  TWPPDFEntryPoints entries;

  // The unit's finalisation at program end.
  ~EngineLibraryState() {
    // At program end the module stays open if any component is still attached.
    if (module && attachCount == 0) ::dlclose(module);
  }
};

EngineLibraryState& State() {
  // A function-local static, so the record exists from its first use and is destroyed when the
  // program ends.
  static EngineLibraryState state;
  return state;
}

template <class F>
F Resolve(void* module, const char* name) {
  return reinterpret_cast<F>(::dlsym(module, name));
}

}  // namespace

void* PDFEngineModule() { return State().module; }
int PDFEngineAttachCount() { return State().attachCount; }
const TWPPDFEntryPoints& PDFEngine() { return State().entries; }

std::string PDFEngineNotFoundMessage(const std::string& name) {
  return "DLL \"" + name + "\" was not found. PDF Export is not possible.";
}

std::string PDFEngineNotCompatibleMessage(const std::string& name) {
  return "DLL \"" + name + "\" is not compatible. PDF Export is not possible.";
}

bool ResolvePDFEngineEntryPoints() {
  EngineLibraryState& s = State();
  TWPPDFEntryPoints& e = s.entries;
  // Cleared first, so an unloaded module or a missing symbol leaves the absent entries null.
  e = {};
  if (!s.module) return false;
  // In the order the entries are listed by the library header: Initialize, Finalize,
  // ProcessPDF, SetSProp, SetIProp, Action, InitializePage, WPTEXEC.
  e.Initialize = Resolve<TWPPDF_Initialize>(s.module, WPPDFEntryNames[0]);
  e.Finalize = Resolve<TWPPDF_Finalize>(s.module, WPPDFEntryNames[1]);
  e.ProcessPDF = Resolve<TWPPDF_ProcessPDF>(s.module, WPPDFEntryNames[2]);
  e.SetSProp = Resolve<TWPPDF_SetSProp>(s.module, WPPDFEntryNames[3]);
  e.SetIProp = Resolve<TWPPDF_SetIProp>(s.module, WPPDFEntryNames[4]);
  e.Action = Resolve<TWPPDF_Action>(s.module, WPPDFEntryNames[5]);
  e.InitializePage = Resolve<TWPPDF_InitializePage>(s.module, WPPDFEntryNames[6]);
  e.WPTEXEC = Resolve<T_WPPDF_WPTEXEC>(s.module, WPPDFEntryNames[7]);
  // ProcessPDF is not checked, so it may be null while this returns true.
  return e.Initialize && e.Finalize && e.SetSProp && e.SetIProp && e.Action && e.InitializePage &&
         e.WPTEXEC;
}

void LoadPDFEngineModule(const std::string& name) {
  EngineLibraryState& s = State();
  // A second call loads nothing, even when it passes a different name.
  if (s.module) return;
  s.module = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!s.module) {
    // The loader's own words tell a missing file from a broken one or a lack of memory.
    const char* reason = ::dlerror();
    throw Exception(PDFEngineNotFoundMessage(name) + (reason ? std::string(" ") + reason : std::string()));
  }
  if (!ResolvePDFEngineEntryPoints()) {
    ::dlclose(s.module);
    s.module = nullptr;
    s.entries = {};
    throw Exception(PDFEngineNotCompatibleMessage(name));
  }
}

void AttachPDFEngine() { ++State().attachCount; }

void DetachPDFEngine() {
  // Stops at zero, so an unmatched detach cannot make the count negative.
  if (State().attachCount > 0) --State().attachCount;
}

bool FinalizePDFEngineUnit() {
  EngineLibraryState& s = State();
  if (s.attachCount > 0) return false;
  if (s.module) ::dlclose(s.module);
  s.module = nullptr;
  s.entries = {};
  return true;
}

}  // namespace kelvra
