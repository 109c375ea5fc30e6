// A recording stand-in for the PDF engine library: the same entry points, and every call written
// as one line to the file named by KELVRA_FAKE_PDF_LOG, so tests can check what the export sent
// and in which order. Records are decoded from their bytes at the agreed offsets, which checks
// their layout independently of the shared header's structs.
//
// Knobs (environment, read at each call):
//   KELVRA_FAKE_PDF_LOG     file the calls are appended to (nothing is recorded without it)
//   KELVRA_FAKE_PDF_FAIL    "init": WPPDF_Initialize returns nil; "begin": action 4533 fails;
//                           "endpage", "enddoc", "save": action 4536, 4534 or 4538 fails
//   KELVRA_FAKE_PDF_EVENTS  set: action 4533 calls the engine callback with kinds 1, 2 and 3
//   KELVRA_FAKE_PDF_REASON  set: a failing action first reports this text through the callback
//                           (kind 1, value 28), as the library reports the system's reason
//
// Built three times: complete, without WPPDF_ProcessPDF (FAKE_OMIT_PROCESSPDF) and without
// _WPPDF_WPTEXEC (FAKE_OMIT_WPTEXEC). Kept as .cc so the test program's source glob skips it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pdfengine/wppdf_abi.h"

using namespace kelvra;

namespace {

struct Instance {
  int number;
  TWPPDFEngineCallback callback;
  void* component;
  int32_t nextOutline;
};

// Instances are numbered per log file, so each test counts from 1 even though the module may
// stay mapped between tests.
int instancesMade = 0;
std::string numberedFor;

int NextInstanceNumber() {
  const char* path = std::getenv("KELVRA_FAKE_PDF_LOG");
  const std::string current = path ? path : "";
  if (current != numberedFor) {
    numberedFor = current;
    instancesMade = 0;
  }
  return ++instancesMade;
}

bool Knob(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, value) == 0;
}

void Record(const std::string& line) {
  const char* path = std::getenv("KELVRA_FAKE_PDF_LOG");
  if (!path || !*path) return;
  if (FILE* f = std::fopen(path, "ab")) {
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

std::string Prefix(TWPPDFHandle handle) {
  return "#" + std::to_string(handle ? static_cast<Instance*>(handle)->number : 0) + " ";
}

// Quoted, bytes outside printable ASCII (and the quote and percent) as %XX.
std::string Quote(const char* text, size_t max) {
  if (!text) return "nil";
  std::string out = "\"";
  for (size_t i = 0; i < max && text[i]; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '%') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

int32_t Int(const void* record, size_t offset) {
  int32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, 4);
  return v;
}

bool ZeroBytes(const void* record, size_t offset, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(record) + offset;
  for (size_t i = 0; i < size; ++i)
    if (p[i]) return false;
  return true;
}

// A text field of the action record: NUL within its 256 bytes, zero after the NUL.
std::string Text(const void* record, size_t offset) {
  const char* p = static_cast<const char*>(record) + offset;
  const size_t n = strnlen(p, 256);
  if (n == 256) return "<unterminated>";
  if (!ZeroBytes(record, offset + n, 256 - n)) return "<garbage>";
  return Quote(p, 256);
}

std::string DescribeActionRecord(const void* r) {
  std::string s = "x=" + std::to_string(Int(r, 8)) + " y=" + std::to_string(Int(r, 12)) +
                  " w=" + std::to_string(Int(r, 16)) + " h=" + std::to_string(Int(r, 20)) +
                  " xres=" + std::to_string(Int(r, 24)) + " yres=" + std::to_string(Int(r, 28)) +
                  " t1=" + Text(r, 32) + " t2=" + Text(r, 288) + " kind=" + std::to_string(Int(r, 544)) +
                  " level=" + std::to_string(Int(r, 548));
  if (!ZeroBytes(r, 0, 8) || !ZeroBytes(r, 552, 24)) s += " zero=bad";
  return s;
}

bool CarriesRecord(int32_t code) {
  switch (code) {
    case wpacLinkArea:
    case wpacNamedDestination:
    case wpacOutline:
    case wpacDrawMetafile:
    case wpacStartTemplate:
    case wpacPlaceTemplate:
      return true;
    default:
      return false;
  }
}

const char kDocument[] = "%PDF-1.7 fake\n";

}  // namespace

extern "C" {

__attribute__((visibility("default"))) TWPPDFHandle WPPDF_Initialize(int32_t a, int32_t b, int32_t c, int32_t one,
                                                                      TWPPDFEngineCallback callback,
                                                                      void* component) {
  const std::string args = std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                           std::to_string(one) + (callback ? " cb" : " nocb") + (component ? " comp" : " nocomp");
  if (Knob("KELVRA_FAKE_PDF_FAIL", "init")) {
    Record("#0 Initialize " + args + " -> nil");
    return nullptr;
  }
  auto* inst = new Instance{NextInstanceNumber(), callback, component, 0};
  Record(Prefix(inst) + "Initialize " + args);
  return inst;
}

__attribute__((visibility("default"))) void WPPDF_Finalize(TWPPDFHandle handle) {
  Record(Prefix(handle) + "Finalize");
  delete static_cast<Instance*>(handle);
}

__attribute__((visibility("default"))) void WPPDF_SetIProp(TWPPDFHandle handle, int32_t id, int32_t value) {
  Record(Prefix(handle) + "SetIProp " + std::to_string(id) + " " + std::to_string(value));
}

__attribute__((visibility("default"))) void WPPDF_SetSProp(TWPPDFHandle handle, int32_t id, const char* text) {
  Record(Prefix(handle) + "SetSProp " + std::to_string(id) + " " + Quote(text, SIZE_MAX));
}

__attribute__((visibility("default"))) void WPPDF_InitializePage(TWPPDFHandle handle, int32_t zero,
                                                                 const TWPPDFPageRecord* page) {
  std::string line = Prefix(handle) + "InitializePage " + std::to_string(zero);
  if (!page) {
    Record(line + " nil");
    return;
  }
  const uint8_t* p = reinterpret_cast<const uint8_t*>(page);
  line += " w=" + std::to_string(Int(p, 0)) + " h=" + std::to_string(Int(p, 4)) + " xres=" +
          std::to_string(Int(p, 8)) + " yres=" + std::to_string(Int(p, 12)) + " extra=" + std::to_string(Int(p, 16)) +
          " color=" + std::to_string(Int(p, 20)) + " thumb=" + std::to_string(p[32]);
  if (!ZeroBytes(p, 24, 8) || !ZeroBytes(p, 33, 4)) line += " zero=bad";
  Record(line);
}

__attribute__((visibility("default"))) int32_t WPPDF_Action(TWPPDFHandle handle, int32_t code, int32_t value,
                                                            void* pointer) {
  auto* inst = static_cast<Instance*>(handle);
  std::string line = Prefix(handle) + "Action " + std::to_string(code) + " " + std::to_string(value);
  int32_t result = 0;
  if (code == wpacCopyToMemory) {
    const int32_t size = static_cast<int32_t>(sizeof kDocument - 1);
    if (pointer) std::memcpy(pointer, kDocument, static_cast<size_t>(value < size ? value : size));
    line += pointer ? " buffer" : " nil";
    result = size;
  } else if (CarriesRecord(code)) {
    line += pointer ? " " + DescribeActionRecord(pointer) : " nil";
  } else {
    line += " " + Quote(static_cast<const char*>(pointer), SIZE_MAX);
  }
  if (code == wpacBeginDoc && Knob("KELVRA_FAKE_PDF_FAIL", "begin")) result = 1;
  if (code == wpacEndPage && Knob("KELVRA_FAKE_PDF_FAIL", "endpage")) result = 1;
  if (code == wpacEndDoc && Knob("KELVRA_FAKE_PDF_FAIL", "enddoc")) result = 1;
  if (code == wpacSave && Knob("KELVRA_FAKE_PDF_FAIL", "save")) result = 1;
  if (code == wpacOutline && inst) result = ++inst->nextOutline;
  Record(line + (result ? " -> " + std::to_string(result) : ""));
  const char* reason = std::getenv("KELVRA_FAKE_PDF_REASON");
  if (result && code != wpacOutline && reason && inst && inst->callback)
    inst->callback(inst->component, wpcbMessage, 28, reason);
  if (code == wpacBeginDoc && inst && inst->callback && std::getenv("KELVRA_FAKE_PDF_EVENTS")) {
    inst->callback(inst->component, wpcbMessage, 42, "fake message");
    inst->callback(inst->component, wpcbInputPageCount, 3, nullptr);
    inst->callback(inst->component, wpcbReadingInput, 1, nullptr);
  }
  return result;
}

#ifndef FAKE_OMIT_WPTEXEC
__attribute__((visibility("default"))) uint8_t _WPPDF_WPTEXEC(TWPPDFHandle handle, TPaintItem* item,
                                                              const TWPPDFRect* rect, const char* chars,
                                                              int32_t count, const int32_t* advances) {
  std::string line = Prefix(handle) + "WPTEXEC";
  if (item) {
    line += " kind=" + std::to_string(item->Kind) + " tag=" + std::to_string(item->Tag);
    if (item->Kind == pikTextRun || item->Kind == pikObject)
      line += " font=" + Quote(item->FontName, PaintItemFontNameSize) + " back=" + std::to_string(item->BackColor);
    // The export's per-character widths ride in RawData, one per character of the run.
    if (item->Tag == PaintItemTagWidths && item->RawData && count > 0 && count < 300) {
      const auto* widths = static_cast<const int32_t*>(item->RawData);
      line += " widths=";
      for (int32_t i = 0; i < count; ++i) line += (i ? "," : "") + std::to_string(widths[i]);
    }
  }
  if (rect)
    line += " rect=" + std::to_string(rect->Left) + "," + std::to_string(rect->Top) + "," +
            std::to_string(rect->Right) + "," + std::to_string(rect->Bottom);
  line += " count=" + std::to_string(count) + " text=" +
          (chars ? Quote(chars, count > 0 ? static_cast<size_t>(count) : 0) : std::string("nil"));
  line += advances ? " advances" : " noadvances";
  Record(line);
  return 0;
}
#endif

#ifndef FAKE_OMIT_PROCESSPDF
__attribute__((visibility("default"))) int32_t WPPDF_ProcessPDF(TWPPDFHandle handle, int32_t mode, void*) {
  Record(Prefix(handle) + "ProcessPDF " + std::to_string(mode));
  return 0;
}
#endif

}  // extern "C"
