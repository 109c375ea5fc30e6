#pragma once
// The document host: the component that owns a document engine and offers it to the converter.
// It creates the engine, wires the engine's events to itself, keeps the update and paint
// brackets, and runs load, clear and reformat the way the conversion needs them. The host never
// shows a window: its "window" is a fixed client area on the 96-dpi host canvas, set up on
// demand by CreateWnd. The editing side of a word-processing control (caret, selection,
// scrolling, undo, rulers, writers) is not part of this converter.
//
// Class chain: TWPCustomRtfEditPrint (engine and canvas) -> TWPCustomRtfEdit (wiring, reformat,
// update lock, linked objects) -> TWPCustomRichText (load and clear) -> TWPRichText.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "layout/linked_files.h"
#include "layout/printer_engine.h"
#include "layout/rtf_text_input.h"
#include "model/wp_object.h"
#include "platform/canvas.h"
#include "platform/measuring_device.h"

namespace kelvra {

class TTextHeader;
class TCharacterAttr;
class TWPCustomStyleCollection;
class TWPObject;

// The host's layout modes and the engine view word each stands for.
enum TWPLayoutMode : uint8_t { wplayNormal, wplayPageGap, wplayLayout, wplayFullLayout, wplayShowManualPageBreaks };
uint32_t LayoutModeViewWord(TWPLayoutMode mode);

using TWPTextObjectCheckPropertiesEvent = std::function<void(TWPObject* obj, bool state)>;
using TWPHostNotifyEvent = std::function<void()>;
class TGraphic;
// Asked for the picture of a linked picture object before any file is read: a bitmap or a
// metafile left in graphic becomes the object's picture (the host frees what is left there).
using TWPHTMLBitmapRequestEvent =
    std::function<void(void* sender, const std::string& name, std::unique_ptr<TGraphic>& graphic)>;

// Start-up of the host unit, once per process: decimal tabs use '.', whatever the user's locale,
// and the bullet is character 108 of "WingDings". Later calls do nothing.
void StartRichTextUnit();

class TWPCustomRtfEditPrint {
 public:
  TWPCustomRtfEditPrint();
  virtual ~TWPCustomRtfEditPrint();
  TWPCustomRtfEditPrint(const TWPCustomRtfEditPrint&) = delete;
  TWPCustomRtfEditPrint& operator=(const TWPCustomRtfEditPrint&) = delete;

  TWPRTFTextInput* GetEngine() const { return engine_.get(); }
  TWPRTFTextInput* RtfText() const { return engine_.get(); }
  TCanvas& Canvas() { return canvas_; }
  // The printer engine: print settings and the page painter the PDF export calls.
  TWPPrinterEngine& PrintParameter() const { return *printer_; }
  void SetPrintParameter(const TWPPrinterEngine& value) { printer_->Assign(value); }
  TWPPaperDefinitionCollection& PaperDefs() { return paperDefs_; }
  void SetPaperDefs(const TWPPaperDefinitionCollection& value) { paperDefs_.Assign(value); }

  // The client area the host's window would have (pixels of the host canvas).
  int32_t Width = 100;
  int32_t Height = 100;

 protected:
  TMeasuringDevice device_{HostDeviceSpec()};
  TCanvas canvas_{&device_};
  std::unique_ptr<TWPRTFTextInput> engine_;
  // Declared after the engine: it goes first and may still release its title paragraph there.
  std::unique_ptr<TWPPrinterEngine> printer_;
  TWPPaperDefinitionCollection paperDefs_;
};

class TWPCustomRtfEdit : public TWPCustomRtfEditPrint {
 public:
  TWPCustomRtfEdit();
  ~TWPCustomRtfEdit() override;

  // After the stored form is applied: the writing attribute from DefaultFont.
  virtual void Loaded();
  // Sets up the client area: reference printer, window size, painting on.
  virtual void CreateWnd();
  virtual void DestroyWnd();
  bool HandleAllocated() const { return handleAllocated_; }

  // Empties the engine; an engine whose Clear fails drops its paragraphs and clears once more.
  virtual void Clear();
  // Formats the whole text (nothing while an update bracket is open).
  void ReformatDocument();
  // +1 opens, -1 closes an update bracket; returns the nesting depth.
  int32_t UpdateLock(int32_t increase);
  int32_t BeginUpdate() { return UpdateLock(1); }
  int32_t EndUpdate() { return UpdateLock(-1); }
  void SuspendPainting();
  void ResumePainting(bool restore);
  void SetLastFilename(const std::string& name);
  std::string LastFileName() const { return engine_->LastFileName; }
  // The host's change notice: modified, then OnChange.
  void Changed();
  bool Modified() const { return engine_->Modified; }
  void SetModified(bool value);
  void SetCursorPosition(int32_t offset);
  void Invalidate();
  // The engine's edit-target event.
  void EngineChangedHook();
  // The engine's object-prepare event: links the object to the host and loads its linked file.
  void LoadObjectResource(std::shared_ptr<TWPObject>& obj, bool& state);
  // The linked-file side of an object; nullptr for objects without one.
  virtual TWPLinkedObject* LinkedObjectOf(TWPObject* obj);

  virtual void UpdateControls(int32_t kind);
  virtual void AfterReformat();
  virtual void AfterPrint();

  // ---- properties ----
  TTextHeader& Header() const;
  void SetHeader(const TTextHeader& value);
  TWPFont& DefaultFont() const { return engine_->DefaultFont(); }
  void SetDefaultFont(const TWPFont& value) { engine_->DefaultFont().Assign(value); }
  TWPCustomStyleCollection* WPStyleCollection() const { return engine_->StyleCollection; }
  void SetWPStyleCollection(TWPCustomStyleCollection* value);
  TWPLayoutMode LayoutMode() const { return layoutMode_; }
  void SetLayoutMode(TWPLayoutMode value);
  TWPFormatOptions FormatOptions() const { return engine_->FormatOptions; }
  void SetFormatOptions(TWPFormatOptions value);
  TWPScreenResMode ScreenResMode() const { return engine_->GetScreenResMode(); }
  void SetScreenResMode(TWPScreenResMode value);
  bool WYSIWYG() const { return wysiwyg_; }
  void SetWYSIWYG(bool value);
  int32_t Zooming() const { return engine_->Zooming; }
  void SetZooming(int32_t value) { engine_->SetZoom(value); }
  const std::string& TextLoadFormat() const { return engine_->TextLoadFormat; }
  void SetTextLoadFormat(const std::string& value) { engine_->TextLoadFormat = value; }
  const std::string& TextSaveFormat() const { return engine_->TextSaveFormat; }
  void SetTextSaveFormat(const std::string& value) { engine_->TextSaveFormat = value; }
  const std::string& HTMLFilePath() const { return engine_->HTMLFilePath; }
  void SetHTMLFilePath(const std::string& value) { engine_->HTMLFilePath = value; }
  TWPViewOptions ViewOptions() const { return engine_->ViewOptions; }
  void SetViewOptions(TWPViewOptions value) { engine_->ViewOptions = value; }
  TWPEditOptions EditOptions() const { return engine_->EditOptions; }
  void SetEditOptions(TWPEditOptions value) { engine_->EditOptions = value; }
  int32_t MaxLength() const { return maxLength_; }
  void SetMaxLength(int32_t value) { maxLength_ = value < 0 ? 0 : value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value) { visible_ = value; }
  uint32_t EditBoxModes = 0;
  TCharacterAttr& InsertPointAttr() const;
  TCharacterAttr& HiddenTextAttr() const;
  TCharacterAttr& AutomaticTextAttr() const;
  TCharacterAttr& HyperlinkTextAttr() const;
  TCharacterAttr& ProtectedTextAttr() const;
  TCharacterAttr& BookmarkTextAttr() const;
  TCharacterAttr& FieldObjectTextAttr() const;

  int32_t UpdateLockCount() const { return updateLockCount_; }
  int32_t PaintSuspendCount() const { return paintSuspendCount_; }
  // The embedded object last handed to LoadObjectResource (not kept alive by the host); Clear
  // and LoadFromFile forget it.
  std::weak_ptr<TWPObject> LastObject;

  // The host's events (the converter assigns none).
  TWPHostNotifyEvent OnChange;
  TWPHostNotifyEvent OnChangeModified;
  TWPHostNotifyEvent OnChangeLastFilename;
  TWPTextObjectLoadStreamEvent OnTextObjectLoadStreamEvent;
  TWPTextObjectCheckPropertiesEvent OnTextObjectCheckProperties;
  TWPHTMLBitmapRequestEvent OnHTMLBitmapRequest;
  // The text the host works on changed (its window was made, or the engine's edit target moved).
  TWPHostNotifyEvent OnWorkOnTextChanged;

 private:
  TWPObjectLink objectLink_;  // the linked-object view LinkedObjectOf hands out
  // A display attribute set changed: restyle (reformat) or repaint the text of those kinds.
  void AttrSetChanged(uint32_t kinds, bool reformat);
  void TakeWritingAttrFromCursor();
  // OnHTMLBitmapRequest for a linked picture object; true when it gave the object its picture.
  bool RequestLinkedBitmap(TWPObject& obj, const std::string& name);

  bool handleAllocated_ = false;
  bool visible_ = true;
  bool wysiwyg_ = true;
  TWPLayoutMode layoutMode_ = wplayNormal;
  int32_t maxLength_ = 0;
  int32_t updateLockCount_ = 0;
  uint8_t savedPaintHold_ = 0;
  int32_t paintSuspendCount_ = 0;
  int32_t savedVertOffset_ = 0, savedHorzOffset_ = 0;
  uint8_t savedNoPainting_ = 0;
  bool inModifiedEvent_ = false;
  bool inLoadStreamEvent_ = false;
};

class TWPCustomRichText : public TWPCustomRtfEdit {
 public:
  TWPCustomRichText();

  void Loaded() override;
  // Replaces the document by the file's content; errors opening or reading the file reach the
  // caller unchanged, a file no reader could read completely leaves the last file name as it was.
  virtual void LoadFromFile(const std::string& fileName);
  void Clear() override;
  void UpdateControls(int32_t kind) override;
  void AfterReformat() override;
  void AfterPrint() override;
  // Takes the attached style collection's styles as they are now and puts them back before every
  // later LoadFromFile: a style block loads styles for its own document only, so a batch's
  // output does not depend on the order of its files.
  void KeepStylesForEachDocument();

 private:
  std::optional<std::string> documentStyles_;
};

class TWPRichText final : public TWPCustomRichText {};

// The converter's host as the main window configures it: page settings, layout mode, the
// display of special text, the default font, invisible. styles: the paragraph style collection
// (not owned; may be nullptr), whose styles as they are now every document is read with.
void ConfigureConverterHost(TWPRichText& rich, TWPCustomStyleCollection* styles);

}  // namespace kelvra
