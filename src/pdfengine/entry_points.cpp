// The eight C entry points of the PDF engine library. This is the one place that catches: a
// failure marks the instance's document failed and reports through the message callback, and
// no exception ever crosses into the caller.
#include <new>

#include "pdfengine/engine_instance.h"
#include "pdfengine/wppdf_abi.h"

using kelvra::pdf::TEngineInstance;
using namespace kelvra;

namespace {

TEngineInstance* Instance(TWPPDFHandle handle) { return static_cast<TEngineInstance*>(handle); }

template <typename Result, typename Body>
Result Guarded(TWPPDFHandle handle, Result onFailure, Body body) noexcept {
  TEngineInstance* instance = Instance(handle);
  if (!instance) return onFailure;
  try {
    return body(*instance);
  } catch (const std::exception& e) {
    instance->Fail(e);
  } catch (...) {
    instance->Fail("unexpected failure");
  }
  return onFailure;
}

}  // namespace

extern "C" {

TWPPDFHandle WPPDF_Initialize(int32_t, int32_t, int32_t, int32_t, TWPPDFEngineCallback callback, void* component) {
  // The record sizes the export passes describe its own store; this library never reads the
  // records behind the item's pointers, so they are not needed.
  try {
    return new TEngineInstance(callback, component);
  } catch (...) {
    return nullptr;
  }
}

void WPPDF_Finalize(TWPPDFHandle handle) { delete Instance(handle); }

void WPPDF_SetIProp(TWPPDFHandle handle, int32_t id, int32_t value) {
  Guarded(handle, 0, [&](TEngineInstance& e) {
    e.SetIProp(id, value);
    return 0;
  });
}

void WPPDF_SetSProp(TWPPDFHandle handle, int32_t id, const char* text) {
  Guarded(handle, 0, [&](TEngineInstance& e) {
    e.SetSProp(id, text);
    return 0;
  });
}

void WPPDF_InitializePage(TWPPDFHandle handle, int32_t, const TWPPDFPageRecord* page) {
  Guarded(handle, 0, [&](TEngineInstance& e) {
    if (page) e.InitializePage(*page);
    return 0;
  });
}

int32_t WPPDF_Action(TWPPDFHandle handle, int32_t code, int32_t value, void* pointer) {
  return Guarded(handle, int32_t{1}, [&](TEngineInstance& e) { return e.Action(code, value, pointer); });
}

uint8_t _WPPDF_WPTEXEC(TWPPDFHandle handle, TPaintItem* item, const TWPPDFRect* rect, const char* chars,
                       int32_t count, const int32_t* advances) {
  return Guarded(handle, uint8_t{0}, [&](TEngineInstance& e) {
    if (item) e.Paint(*item, rect, chars, count, advances);
    return uint8_t{1};
  });
}

int32_t WPPDF_ProcessPDF(TWPPDFHandle, int32_t, void*) {
  // Reading PDF input is not offered.
  return 0;
}

}
