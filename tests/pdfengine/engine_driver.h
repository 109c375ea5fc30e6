/*
 * Wraps one engine handle for the tests. TEngineDriver calls the same C entry points the export
 * does and reuses a single paint item, which the constructor zeroes once and which each kind's
 * call then writes only field by field. It also collects message callbacks into Messages. A
 * document is driven in this order: Begin, StartPage, paint calls such as Text, Border or
 * LineStart, EndPage, and finally Finish, which ends, saves and releases. RunTool and Quote run
 * the PDF reader tools through the shell with merged output, and ExpectClean applies qpdf's check
 * to a file. TLoadedModule opens the built library by file name and resolves its seven entry
 * points by symbol.
 */
#pragma once
// Drives the PDF engine library through its C entry points the way the export does, with a
// paint item that is filled per kind and never cleared, and runs the PDF readers on the result.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pdfengine/engine_instance.h"
#include "pdfengine/wppdf_abi.h"
#include "test_support.h"

namespace kelvra::test {

// Status is the command's exit code, or -1 when the pipe could not be opened or the command did
// not exit normally.
struct TToolResult {
  int Status = -1;
  std::string Output;
};

// Runs a shell command, stdout and stderr together.
inline TToolResult RunTool(const std::string& command) {
  TToolResult r;
  // popen runs the command through the shell, so the appended 2>&1 merges stderr into the captured
  // output.
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Output.append(buf, n);
  int status = ::pclose(p);
  // pclose returns a wait status, and only a normal exit yields its code, so a command ended by a
  // signal reports -1.
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Wraps the argument in single quotes for the shell and writes each quote inside it as '\'' so a'b
// becomes 'a'\''b'.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// qpdf finds nothing wrong with the file.
inline void ExpectClean(const std::string& file, const std::string& password = "") {
  // The password flag is added only for a non-empty password, and the password itself is
  // shell-quoted.
  std::string pw = password.empty() ? "" : " --password=" + Quote(password);
  TToolResult check = RunTool("qpdf --check" + pw + " " + Quote(file));
  EXPECT_EQ(check.Status, 0) << check.Output;
  EXPECT_NE(check.Output.find("No syntax or stream encoding errors"), std::string::npos) << check.Output;
}

// The built module loaded by its file name, with its entry points resolved.
struct TLoadedModule {
  TLoadedModule() {
    // The library is looked up in the build's binary directory under its file name. RTLD_NOW
    // resolves all its symbols at load, and RTLD_LOCAL keeps them out of later global lookups.
    const std::string path = std::string(KELVRA_BIN_DIR) + "/" + WPPDFLibraryName;
    Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // If loading fails, every entry point stays null and Complete returns false.
    if (!Handle) return;
    Initialize = reinterpret_cast<TWPPDF_Initialize>(dlsym(Handle, "WPPDF_Initialize"));
    Finalize = reinterpret_cast<TWPPDF_Finalize>(dlsym(Handle, "WPPDF_Finalize"));
    SetIProp = reinterpret_cast<TWPPDF_SetIProp>(dlsym(Handle, "WPPDF_SetIProp"));
    SetSProp = reinterpret_cast<TWPPDF_SetSProp>(dlsym(Handle, "WPPDF_SetSProp"));
    InitializePage = reinterpret_cast<TWPPDF_InitializePage>(dlsym(Handle, "WPPDF_InitializePage"));
    Action = reinterpret_cast<TWPPDF_Action>(dlsym(Handle, "WPPDF_Action"));
    Exec = reinterpret_cast<T_WPPDF_WPTEXEC>(dlsym(Handle, "_WPPDF_WPTEXEC"));
  }
  ~TLoadedModule() {
    // Copying is deleted so that only one object owns the handle and closes it once.
    if (Handle) dlclose(Handle);
  }
  TLoadedModule(const TLoadedModule&) = delete;
  TLoadedModule& operator=(const TLoadedModule&) = delete;
  bool Complete() const {
    // True only when all seven entry points resolved; any missing symbol leaves its pointer null.
    return Initialize && Finalize && SetIProp && SetSProp && InitializePage && Action && Exec;
  }

  void* Handle = nullptr;
  TWPPDF_Initialize Initialize = nullptr;
  TWPPDF_Finalize Finalize = nullptr;
  TWPPDF_SetIProp SetIProp = nullptr;
  TWPPDF_SetSProp SetSProp = nullptr;
  TWPPDF_InitializePage InitializePage = nullptr;
  TWPPDF_Action Action = nullptr;
  T_WPPDF_WPTEXEC Exec = nullptr;
};

class TEngineDriver {
 public:
  TEngineDriver() {
    // The driver passes itself as the component so that OnEvent can reach its Messages.
    handle_ = WPPDF_Initialize(20, 116, 56, 1, &TEngineDriver::OnEvent, this);
    // The paint item is zeroed only here. Later calls overwrite just their own kind's fields, so
    // values from earlier kinds stay in it as they would in the export.
    std::memset(&item_, 0, sizeof item_);
  }
  // Finalizing also disposes of a document left open, which the release test relies on.
  ~TEngineDriver() { WPPDF_Finalize(handle_); }
  TEngineDriver(const TEngineDriver&) = delete;
  TEngineDriver& operator=(const TEngineDriver&) = delete;

  TWPPDFHandle Handle() const { return handle_; }
  // The handle is the engine instance itself, so tests can reach its trace sink and sources
  // directly.
  pdf::TEngineInstance& Instance() { return *static_cast<pdf::TEngineInstance*>(handle_); }
  // Fixed random bytes and time, for byte-identical files.
  void FixSources() {
    Instance().SetSources(std::make_unique<pdf::TFixedRandom>(42), std::make_unique<pdf::TFixedClock>(1700000000));
  }

  void IProp(int32_t id, int32_t value) { WPPDF_SetIProp(handle_, id, value); }
  void SProp(int32_t id, const std::string& text) { WPPDF_SetSProp(handle_, id, text.c_str()); }
  int32_t Action(int32_t code, int32_t value = 0, void* pointer = nullptr) {
    return WPPDF_Action(handle_, code, value, pointer);
  }
  int32_t Begin(const std::string& fileName) {
    // An empty name becomes a null pointer, which keeps the document in memory. The 816 × 1056 px
    // at 96 dpi record follows at once, whatever Begin returned.
    int32_t rc = Action(wpacBeginDoc, 0, fileName.empty() ? nullptr : const_cast<char*>(fileName.c_str()));
    PageRecord(816, 1056, 96);  // the export sends one right after beginning
    return rc;
  }
  void PageRecord(int32_t w, int32_t h, int32_t res, bool thumbnail = false) {
    TWPPDFPageRecord r{};
    r.Width = w;
    r.Height = h;
    r.XRes = res;
    r.YRes = res;
    r.CreateThumbnail = thumbnail ? 1 : 0;
    WPPDF_InitializePage(handle_, 0, &r);
  }
  void StartPage(int32_t w = 816, int32_t h = 1056, int32_t res = 96, bool thumbnail = false) {
    PageRecord(w, h, res, thumbnail);
    Action(wpacStartPage);
  }
  void EndPage() { Action(wpacEndPage); }
  // End, save under the begin name (or `saveAs`), release.
  int32_t Finish(const std::string& saveAs) {
    // The two codes are ORed, so a failure in either end or save makes the result nonzero; release
    // runs in every case.
    int32_t rc = Action(wpacEndDoc);
    rc |= Action(wpacSave, 0, const_cast<char*>(saveAs.c_str()));
    Action(wpacRelease);
    return rc;
  }

  // A text run in the painter's way: only the text-run fields are written.
  void Text(int32_t x, int32_t baseline, const std::string& chars, const char* font = "Arial", int32_t heightPx = 16,
            std::vector<int32_t> advances = {}, int32_t style = 0, int32_t color = 0, int32_t charset = 0,
            int32_t back = PaintItemNoColor, bool tab = false) {
    item_.Kind = pikTextRun;
    // A text box wins. Otherwise a run with no background colour is clipped, and one with a colour
    // is painted opaque and clipped.
    item_.Options = textBox_ ? pioTextBox : back == PaintItemNoColor ? pioClipped : pioOpaqueClipped;
    item_.Style = style;
    // Size is the height in points: 16 px · 72 / 96 = 12.
    item_.Size = heightPx * 72 / 96;
    item_.FontHeight = heightPx;
    item_.TextY = baseline;
    item_.Y = baseline;
    item_.TextColor = color;
    item_.BackColor = back;
    item_.TabOrPositioned = tab ? 1 : 0;
    std::snprintf(item_.FontName, sizeof item_.FontName, "%s", font);
    // The font-name flag is added and never cleared, so flags left by earlier calls stay set.
    item_.ItemFlags |= pifFontName;
    item_.Charset = charset;
    int32_t width = 0;
    for (int32_t a : advances) width += a;
    // Without advances the glyphs take the font's widths: a box that surely holds them.
    if (advances.empty()) width = static_cast<int32_t>(chars.size()) * heightPx;
    // The box runs from one height above the baseline to a quarter height below it. For example, x
    // 96, baseline 120, 16 px and advances summing to 32 give {96, 104, 128, 124}.
    TWPPDFRect r{x, baseline - heightPx, x + width, baseline + heightPx / 4};
    _WPPDF_WPTEXEC(handle_, &item_, &r, chars.c_str(), static_cast<int32_t>(chars.size()),
                   advances.empty() ? nullptr : advances.data());
  }
  // A text not taken from the line (a number text, a field text), passed as the painter's text
  // boxes are.
  void TextBox(int32_t x, int32_t baseline, const std::string& chars, int32_t heightPx = 16) {
    // The flag is set only for this one Text call, which then sends the run with pioTextBox.
    textBox_ = true;
    Text(x, baseline, chars, "Arial", heightPx);
    textBox_ = false;
  }
  void Underline(int32_t y, const TWPPDFRect& r) {
    // Only the kind and the y are written. The colour is left to the engine, and the dispatch
    // test's underline reports the preceding run's colour.
    item_.Kind = pikUnderline;
    item_.TextY = y;
    _WPPDF_WPTEXEC(handle_, &item_, &r, nullptr, 0, nullptr);
  }
  void Border(TPaintItemKind kind, const TWPPDFRect& work, int32_t y, int32_t length, int32_t width, int32_t color,
              void* line = nullptr) {
    item_.Kind = kind;
    // Options is reset so that no clipping or text-box bit from a preceding run reaches the
    // border.
    item_.Options = 0;
    item_.Y = y;
    item_.BorderLength = length;
    item_.BorderWidth = width;
    item_.BorderColor = color;
    // The line pointer only identifies the line. Two pieces of one side with the same pointer come
    // out outer then inner, and a new pointer starts afresh.
    item_.Line = static_cast<TLine*>(line);
    _WPPDF_WPTEXEC(handle_, &item_, &work, nullptr, 0, nullptr);
  }
  void LineStart(const TWPPDFRect& r, int32_t baseline, int32_t backColor, const char* lineText = "",
                 void* line = nullptr) {
    item_.Kind = pikLineStart;
    item_.FirstChar = 0;
    item_.Y = baseline;
    item_.TextY = baseline;
    item_.BackColor = backColor;
    // The line text is passed by pointer, not copied into the item; the default empty string gives
    // an empty line.
    item_.LineText = reinterpret_cast<uint8_t*>(const_cast<char*>(lineText));
    item_.Line = static_cast<TLine*>(line);
    item_.InHeaderFooter = 0;
    _WPPDF_WPTEXEC(handle_, &item_, &r, nullptr, 0, nullptr);
  }
  TPaintItem& Item() { return item_; }

  std::vector<std::string> Messages;

 private:
  static void OnEvent(void* component, int32_t kind, int32_t, const char* text) {
    auto* self = static_cast<TEngineDriver*>(component);
    // Only message events are kept, and a null text is stored as an empty string.
    if (kind == wpcbMessage && self) self->Messages.push_back(text ? text : "");
  }
  // Owned by the driver: created in the constructor and finalized in the destructor.
  TWPPDFHandle handle_;
  TPaintItem item_;
  // Set only while TextBox's call to Text runs.
  bool textBox_ = false;
};

}  // namespace kelvra::test
