/*
 * Wraps a document engine and a printer engine in an editor host with no screen, used as the
 * converter's document reader and writer. The constructors install engine callbacks that lead back
 * into the host, and the destructor removes them. CreateWnd and DestroyWnd switch formatting on
 * and off. UpdateLock, SuspendPainting and ResumePainting are counted brackets whose outermost
 * release reformats or repaints. A reformat rebuilds lines, so the cursor is saved as an absolute
 * character offset and placed again afterwards. ConfigureConverterHost applies one fixed set of
 * page, style, print and edit settings, then creates the window before any document is read.
 */
#include "layout/rich_text_host.h"

#include <algorithm>

#include "model/character_attr.h"
#include "model/engine_defaults.h"
#include "model/field_objects.h"
#include "model/numbering_styles.h"
#include "model/paper.h"
#include "model/reference_printer.h"
#include "model/style_base.h"
#include "model/text_header.h"
#include "layout/field_texts.h"
#include "model/wp_object.h"
#include "platform/pictures/picture.h"
#include "platform/scoped_value.h"
#include "platform/streams.h"
#include "platform/win_math.h"

namespace kelvra {

namespace {

// Absolute character offset of the cursor: every character once, every paragraph end once.
int32_t CursorOffset(const TWPRTFText& engine) {
  // Counts the line lengths before the cursor, plus one for each paragraph end passed. With
  // paragraphs "ab" and "cd" and the cursor at position 1 of "cd", the result is 2 + 1 + 1 = 4.
  int32_t offset = 0;
  for (PTParagraph par = engine.FirstPar; par; par = par->Next) {
    for (PTLine line = par->FirstLine; line; line = line->Next) {
      // A cursor position past the line's length counts as the line's end.
      if (par == engine.CursorPar && line == engine.CursorLine) return offset + std::min<int32_t>(engine.CursorPos, line->Len);
      offset += line->Len;
    }
    ++offset;
  }
  // A cursor found on no line of the chain, for example a null CursorPar, gives offset 0.
  return 0;
}

// Puts the cursor at an absolute character offset; beyond the text it goes to the end.
void PlaceCursor(TWPRTFText& engine, int32_t offset) {
  // The inverse of CursorOffset. For offset 4 on "ab","cd": the first line fails both tests, the
  // offset drops to 2, the paragraph end takes it to 1, and the cursor lands at position 1 of
  // "cd".
  PTParagraph lastPar = nullptr;
  PTLine lastLine = nullptr;
  for (PTParagraph par = engine.FirstPar; par; par = par->Next) {
    for (PTLine line = par->FirstLine; line; line = line->Next) {
      // An offset equal to the line length is taken only on a paragraph's last line. An offset at
      // a soft line break therefore lands at the start of the next line, and offset 2 lands at the
      // end of "ab".
      if (offset < line->Len || (offset == line->Len && !line->Next)) {
        engine.CursorPar = par;
        engine.CursorLine = line;
        // A negative entry offset satisfies the first test and is clamped to position 0.
        engine.CursorPos = std::max(0, offset);
        return;
      }
      offset -= line->Len;
      lastPar = par;
      lastLine = line;
    }
    --offset;
  }
  // Past the end the cursor goes to the end of the last line. An empty chain leaves a null
  // paragraph, a null line and position 0.
  engine.CursorPar = lastPar ? lastPar : engine.FirstPar;
  engine.CursorLine = lastLine ? lastLine : (engine.FirstPar ? engine.FirstPar->FirstLine : nullptr);
  engine.CursorPos = lastLine ? lastLine->Len : 0;
}

// Set by the first StartRichTextUnit, so the shared engine defaults and the field-text hook are
// installed only once per process.
bool unitStarted = false;

}  // namespace

// Values outside the switch give 0, the same word as wplayNormal.
uint32_t LayoutModeViewWord(TWPLayoutMode mode) {
  switch (mode) {
    case wplayNormal: return 0;
    case wplayPageGap: return 64;
    case wplayLayout: return 143;
    case wplayFullLayout: return 191;
    case wplayShowManualPageBreaks: return 320;
  }
  return 0;
}

void StartRichTextUnit() {
  // Later calls, one from each edit host constructor, change nothing.
  if (unitStarted) return;
  unitStarted = true;
  TWPEngineDefaults& defaults = EngineDefaults();
  defaults.DecimalTabChar = '.';
  defaults.BulletChar = 108;
  defaults.BulletFont = "WingDings";
  InstallFieldTextHook();
}

// ---- TWPCustomRtfEditPrint ----

TWPCustomRtfEditPrint::TWPCustomRtfEditPrint()
    : engine_(std::make_unique<TWPRTFTextInput>()), printer_(std::make_unique<TWPPrinterEngine>()) {
  TWPPrinterEngine& printer = *printer_;
  printer.PrintJobFlag = 0;
  printer.PrintHeaderFooterOnLastPage = wprHeader | wprFooter;
  printer.SetPrintHeaderFooter(wprOnAllPages);  // no engine yet: the host repeats it once wired
  // Host is passed as the sender to the print events.
  printer.Host = this;
  printer.NumberOfCopies = 1;
  printer.RespectPhysicalMargins = true;
}

TWPCustomRtfEditPrint::~TWPCustomRtfEditPrint() = default;

// ---- TWPCustomRtfEdit ----

TWPCustomRtfEdit::TWPCustomRtfEdit() {
  StartRichTextUnit();
  TWPRTFTextInput& engine = *engine_;
  EditBoxModes = 0;
  // These lambdas capture this; the destructor clears them before the host's members go.
  engine.OnPrepareObject = [this](std::shared_ptr<TWPObject>& obj, bool& state) { LoadObjectResource(obj, state); };
  engine.OnEditTargetChange = [this](void*) { EngineChangedHook(); };
  engine.HostComponent = this;
  engine.HostControl = this;
  if (engine.NumberStyles) engine.NumberStyles->Owner = this;
  // Formatting stays off until CreateWnd switches it on with CheckFormatState(0).
  engine.CheckFormatState(pfOff);
  engine.SetCanvas(&canvas_);
  engine.SetScreenResMode(rmNormal);
  engine.FullColors = 1;
  // Each of the seven attribute sets reports its changes to AttrSetChanged, which reformats only
  // the paragraphs that use the changed kinds.
  for (TCharacterAttr* set : {engine.InsertPointAttr.get(), engine.HiddenTextAttr.get(), engine.AutomaticTextAttr.get(),
                              engine.HyperlinkTextAttr.get(), engine.ProtectedTextAttr.get(),
                              engine.BookmarkTextAttr.get(), engine.FieldObjectTextAttr.get()})
    set->OnChange = [this](uint32_t kinds, bool reformat) { AttrSetChanged(kinds, reformat); };
  // The hooks move a caret and scroll bars; a host without a window or scroll bars keeps the
  // layout as it is.
  engine.AfterFormatHook = [](void*) {};
  engine.HeightHook = [] {};
  engine.HeightCheckHook = [] { return false; };
  TWPPrinterEngine& printer = *printer_;
  // From here on the printer's header/footer and option accessors reach the engine; before this
  // they had no effect.
  printer.Engine = &engine;
  printer.AfterPrint = [this] { AfterPrint(); };
  printer.SetPrintHeaderFooter(wprOnAllPages);
  wysiwyg_ = true;
  engine.WYSIWYG = true;
  BindObjectPaintHooks(engine);
}

TWPCustomRtfEdit::~TWPCustomRtfEdit() {
  // The engine outlives nothing of the host: unhook before the members go.
  TWPRTFTextInput& engine = *engine_;
  engine.OnPrepareObject = nullptr;
  engine.OnEditTargetChange = nullptr;
  printer_->AfterPrint = nullptr;
  for (TCharacterAttr* set : {engine.InsertPointAttr.get(), engine.HiddenTextAttr.get(), engine.AutomaticTextAttr.get(),
                              engine.HyperlinkTextAttr.get(), engine.ProtectedTextAttr.get(),
                              engine.BookmarkTextAttr.get(), engine.FieldObjectTextAttr.get()})
    set->OnChange = nullptr;
}

void TWPCustomRtfEdit::Loaded() {
  // Scrolling starts at the top and the writing attributes take the default font.
  engine_->VertScrollOffset = 0;
  engine_->HorzScrollOffset = 0;
  engine_->ApplyFontToWritingAttr(engine_->DefaultFont());
  // Only the entries the user fixed stay; the current printer's papers would be added next,
  // and this system prints to no printer.
  paperDefs_.DropUnlocked();
}

void TWPCustomRtfEdit::CreateWnd() {
  // CreateWnd runs once until DestroyWnd clears the flag. ConfigureConverterHost and every
  // ReformatDocument call it.
  if (handleAllocated_) return;
  handleAllocated_ = true;
  TWPRTFTextInput& engine = *engine_;
  // A reference device is looked for only in WYSIWYG mode and only when none is selected yet.
  if (wysiwyg_ && !ReferencePrinter().DC) {
    try {
      SelectDefaultReferencePrinter();
    } catch (...) {
      // Without a reference device the engine measures on the host canvas.
    }
    // Fonts measured so far were measured on the host canvas; the cache must not hand them out
    // as the reference device's.
    if (ReferencePrinter().DC) engine.ResetCharWidths();
  }
  engine.SetWindowHeightPixels(Height);
  engine.SetWindowWidthPixels(Width);
  // A negative text width means unset and is derived from the pixel width: 960 pixels at 96 pixels
  // per inch give 960 * 1440 / 96 = 14400 twips.
  if (engine.TextWidthTwips < 0) engine.TextWidthTwips = MulDiv(Width, 1440, ScreenPixelsPerInch);
  engine.CheckFormatState(0);
  TakeWritingAttrFromCursor();
  if (OnWorkOnTextChanged) OnWorkOnTextChanged();
  engine.ScrollToCursor();
}

void TWPCustomRtfEdit::DestroyWnd() {
  if (!handleAllocated_) return;
  engine_->CheckFormatState(pfOff);
  handleAllocated_ = false;
}

// Scans forward from the cursor to the first character that has attributes and takes them. A
// cursor at the end of its line takes the first character of the next line. If no character is
// found, the current attributes stay.
void TWPCustomRtfEdit::TakeWritingAttrFromCursor() {
  TWPRTFTextInput& engine = *engine_;
  int32_t pos = engine.CursorPos;
  for (PTParagraph par = engine.CursorPar; par; par = par->Next) {
    for (PTLine line = par == engine.CursorPar ? engine.CursorLine : par->FirstLine; line; line = line->Next) {
      if (line->Attrs && pos < line->Len) {
        engine.SetCurrentAttr(line->Attrs[std::max(0, pos)]);
        return;
      }
      pos = 0;
    }
  }
}

void TWPCustomRtfEdit::Clear() {
  TWPRTFTextInput& engine = *engine_;
  uint8_t wasHeld = 0;
  {
    // TRestore holds painting and puts the old value back on leaving the block, also on an
    // exception. Only a call that found painting unheld asks for a repaint.
    TRestore<uint8_t> hold(engine.PaintHold, 1);
    wasHeld = hold.Saved();
    try {
      engine.Clear();
    } catch (...) {
      // A failing Clear is retried once after freeing all paragraphs; a second failure propagates
      // with the hold restored.
      engine.FreeAllParagraphs(false);
      engine.Clear();
    }
    engine.VertScrollOffset = 0;
    engine.HorzScrollOffset = 0;
  }
  if (!wasHeld) engine.RequestRepaint();
}

void TWPCustomRtfEdit::ReformatDocument() {
  // Deferred while an update lock is held; the last UpdateLock release calls it again.
  if (updateLockCount_ > 0) return;
  TWPRTFTextInput& engine = *engine_;
  SuspendPainting();
  // Saved as an offset because the reformat rebuilds the line objects the cursor points to.
  const int32_t cursor = CursorOffset(engine);
  try {
    CreateWnd();
    engine.PerParagraphFollowUp = false;
    // A hidden host formats with the cursor at the start; the saved offset is put back afterwards.
    if (!visible_) PlaceCursor(engine, 0);
    engine.PrepareObjects();
    engine.UpdateNumbering();
    engine.ReformatWithProgress(1);
    PlaceCursor(engine, cursor);
  } catch (...) {
    // The follow-up flag and painting are restored before the exception goes on, so a failed
    // reformat does not leave the host suspended.
    engine.PerParagraphFollowUp = true;
    ResumePainting(false);
    throw;
  }
  engine.PerParagraphFollowUp = true;
  ResumePainting(false);
  engine.CalcTotalTextHeight(0);
}

// A positive increase locks, a negative one unlocks, and zero only reports the count. Only the
// first lock saves PaintHold, so nested locks restore the value from before the outermost one.
int32_t TWPCustomRtfEdit::UpdateLock(int32_t increase) {
  TWPRTFTextInput& engine = *engine_;
  if (increase > 0) {
    if (updateLockCount_ == 0) savedPaintHold_ = engine.PaintHold;
    ++updateLockCount_;
    engine.PaintFlags |= pfOff;
    engine.PaintHold = 1;
    engine.UpdateLockByte = 1;
  } else if (increase < 0) {
    // An EndUpdate without its BeginUpdate must not leave the counter below zero: the next
    // bracket would then not defer its reformat.
    if (updateLockCount_ > 0) --updateLockCount_;
    if (updateLockCount_ == 0) {
      // pfOff is cleared only with a window; a host without one keeps formatting off.
      if (handleAllocated_) engine.PaintFlags &= ~static_cast<TEnginePaintFlags>(pfOff);
      engine.PaintHold = savedPaintHold_;
      engine.UpdateLockByte = 0;
      engine.FormatHeaderFooters();
      // The count is zero here, so ReformatDocument passes its lock check.
      ReformatDocument();
    }
  }
  return updateLockCount_;
}

void TWPCustomRtfEdit::SuspendPainting() {
  TWPRTFTextInput& engine = *engine_;
  // Nested calls only count; the outermost one saves the scroll offsets and the NoPainting state.
  if (paintSuspendCount_++ == 0) {
    savedVertOffset_ = engine.VertScrollOffset;
    savedHorzOffset_ = engine.HorzScrollOffset;
    savedNoPainting_ = engine.NoPainting;
    engine.NoPainting = 1;
  }
}

void TWPCustomRtfEdit::ResumePainting(bool restore) {
  // An unmatched resume is ignored, and only the call that brings the count to zero acts.
  if (paintSuspendCount_ <= 0) return;
  if (--paintSuspendCount_ > 0) return;
  TWPRTFTextInput& engine = *engine_;
  if (restore) {
    engine.VertScrollOffset = savedVertOffset_;
    engine.HorzScrollOffset = savedHorzOffset_;
    engine.CalcTotalTextHeight(0);
  }
  // Painting is switched back on only if it was not already off before the outermost
  // SuspendPainting.
  if (!savedNoPainting_) {
    engine.NoPainting = 0;
    engine.CalcTotalTextHeight(0);
    engine.RequestRepaint();
  }
}

void TWPCustomRtfEdit::SetLastFilename(const std::string& name) {
  engine_->LastFileName = name;
  engine_->UpdateStatus(20);
  engine_->UpdateStatus(21);
  if (OnChangeLastFilename) OnChangeLastFilename();
}

void TWPCustomRtfEdit::Changed() {
  engine_->Modified = true;
  if (OnChange) OnChange();
}

void TWPCustomRtfEdit::SetModified(bool value) {
  if (value == engine_->Modified) return;
  engine_->Modified = value;
  // The guard stops a handler that sets Modified again from raising the event recursively; an
  // unchanged value raises nothing.
  if (OnChangeModified && !inModifiedEvent_) {
    TRestore<bool> guard(inModifiedEvent_, true);
    OnChangeModified();
  }
}

void TWPCustomRtfEdit::SetCursorPosition(int32_t offset) {
  // Negative offsets become 0; offsets past the text put the cursor at its end.
  PlaceCursor(*engine_, std::max(0, offset));
  engine_->DoChange();
  engine_->ScrollToCursor();
}

void TWPCustomRtfEdit::Invalidate() {
  // Nothing is shown on screen; a held engine would not paint anyway.
}

void TWPCustomRtfEdit::EngineChangedHook() {
  TWPRTFTextInput& engine = *engine_;
  if (engine.EditTarget == 0) engine.CalcTotalTextHeight(0);
  engine.RequestRepaint();
  engine.ScrollToCursor();
  if (OnWorkOnTextChanged) OnWorkOnTextChanged();
}

// A linked object is returned as it is. Any other object is bound to the single member adapter, so
// the returned pointer is valid only until the next call binds another object.
TWPLinkedObject* TWPCustomRtfEdit::LinkedObjectOf(TWPObject* obj) {
  if (auto* linked = dynamic_cast<TWPLinkedObject*>(obj)) return linked;
  if (!obj) return nullptr;
  objectLink_.Bind(obj);
  return &objectLink_;
}

void TWPCustomRtfEdit::LoadObjectResource(std::shared_ptr<TWPObject>& obj, bool& state) {
  if (!obj) return;
  LastObject = obj;
  // Only linked objects that are not loaded yet and have a stream name are loaded. The properties
  // event at the end runs for every non-null object.
  if (TWPLinkedObject* linked = LinkedObjectOf(obj.get()); linked && !linked->Loaded() && !linked->StreamName().empty()) {
    // An image with a bitmap request handler tries the request first and falls back to the
    // load-stream event.
    if (OnHTMLBitmapRequest && dynamic_cast<TWPOImageObject*>(obj.get())) {
      if (RequestLinkedBitmap(*obj, linked->StreamName())) linked->SetLoaded(true);
      if (!linked->Loaded() && OnTextObjectLoadStreamEvent) {
        bool loaded = false;
        OnTextObjectLoadStreamEvent(obj.get(), linked->StreamName(), wobChecking, loaded);
        if (loaded) linked->SetLoaded(true);
      }
    } else if (OnTextObjectLoadStreamEvent) {
      // A load-stream event that prepares another object does not call the event again for it.
      if (!inLoadStreamEvent_) {
        TRestore<bool> guard(inLoadStreamEvent_, true);
        bool loaded = false;
        OnTextObjectLoadStreamEvent(obj.get(), linked->StreamName(), wobChecking, loaded);
        if (loaded) linked->SetLoaded(true);
      }
    } else if (linked == &objectLink_) {
      LoadLinkedObject(obj, objectLink_, engine_->HTMLFilePath, engine_->DocumentFolder, engine_->LinkedFiles);
      LastObject = obj;  // the picture class may have taken the object's place
    } else {
      LoadLinkedObject(*linked, engine_->HTMLFilePath, engine_->DocumentFolder, engine_->LinkedFiles);
    }
  }
  if (OnTextObjectCheckProperties) OnTextObjectCheckProperties(obj.get(), state);
}

bool TWPCustomRtfEdit::RequestLinkedBitmap(TWPObject& obj, const std::string& name) {
  auto* image = dynamic_cast<TWPOImageObject*>(&obj);
  if (!image) return false;
  std::unique_ptr<TGraphic> graphic;
  // The handler hands over ownership; the unique_ptr frees the graphic when the function returns,
  // also after AssignGraphic.
  OnHTMLBitmapRequest(this, name, graphic);
  // Only a bitmap or a metafile is taken; any other graphic is refused and freed.
  if (!graphic || (!dynamic_cast<const TBitmap*>(graphic.get()) && !dynamic_cast<const TMetafile*>(graphic.get())))
    return false;
  image->AssignGraphic(*graphic);
  return true;
}

void TWPCustomRtfEdit::UpdateControls(int32_t) {}
void TWPCustomRtfEdit::AfterReformat() {}
void TWPCustomRtfEdit::AfterPrint() {}

void TWPCustomRtfEdit::AttrSetChanged(uint32_t kinds, bool reformat) {
  // Without a window the change is ignored.
  if (!handleAllocated_) return;
  TWPRTFTextInput& engine = *engine_;
  if (!reformat) {
    engine.RequestRepaint();
    return;
  }
  // Marks every paragraph with a character whose flags share a bit with kinds. With kinds 0x4, a
  // character with flags 0x6 marks its paragraph; the scan of a paragraph stops at the first hit.
  for (PTParagraph par = engine.FirstPar; par; par = par->Next) {
    bool holds = false;
    for (PTLine line = par->FirstLine; line && !holds; line = line->Next)
      for (int32_t i = 0; line->Attrs && i < line->Len && !holds; ++i) holds = (line->Attrs[i].Flags & kinds) != 0;
    if (holds) par->Flags |= pfNeedReformat;
  }
  ReformatDocument();
}

// ---- properties ----

TTextHeader& TWPCustomRtfEdit::Header() const { return *engine_->Header; }
void TWPCustomRtfEdit::SetHeader(const TTextHeader& value) { engine_->Header->Assign(value); }

void TWPCustomRtfEdit::SetWPStyleCollection(TWPCustomStyleCollection* value) {
  engine_->StyleCollection = value;
  if (value) engine_->ApplyNewParagraphStyle();
}

void TWPCustomRtfEdit::SetLayoutMode(TWPLayoutMode value) {
  // Out-of-range values fall back to wplayNormal.
  layoutMode_ = value > wplayShowManualPageBreaks ? wplayNormal : value;
  TWPRTFTextInput& engine = *engine_;
  engine.LayoutMode = LayoutModeViewWord(layoutMode_);
  engine.UpdateTextArea(0);
  engine.CalcTotalTextHeight(0);
  engine.ScrollToCursor();
}

void TWPCustomRtfEdit::SetFormatOptions(TWPFormatOptions value) {
  // Equal options skip the repagination.
  if (value == engine_->FormatOptions) return;
  engine_->FormatOptions = value;
  engine_->PaginateAll();
}

void TWPCustomRtfEdit::SetScreenResMode(TWPScreenResMode value) {
  TWPRTFTextInput& engine = *engine_;
  if (value == engine.GetScreenResMode()) return;
  {
    // The character widths and the text area change while painting is held, so nothing is painted
    // half-updated; scrolling follows after the hold is released.
    TRestore<uint8_t> hold(engine.PaintHold, 1);
    engine.ResetCharWidths();
    engine.SetScreenResMode(value);
    engine.UpdateTextArea(0);
  }
  engine.ScrollToCursor();
  Invalidate();
}

void TWPCustomRtfEdit::SetWYSIWYG(bool value) {
  // The requested value is stored even when the engine already has it, so CreateWnd sees it later.
  wysiwyg_ = value;
  TWPRTFTextInput& engine = *engine_;
  if (engine.WYSIWYG == value) return;
  engine.WYSIWYG = value;
  // Before a window exists or while locked, only the flags change; CreateWnd selects the reference
  // device later.
  if (!handleAllocated_ || updateLockCount_ > 0) return;
  try {
    engine.ResetCharWidths();
    if (value && !ReferencePrinter().DC) SelectDefaultReferencePrinter();
    engine.ReformatAll();
    engine.RequestRepaint();
  } catch (...) {
    // If switching fails, both flags fall back to non-WYSIWYG.
    wysiwyg_ = false;
    engine.WYSIWYG = false;
  }
}

TCharacterAttr& TWPCustomRtfEdit::InsertPointAttr() const { return *engine_->InsertPointAttr; }
TCharacterAttr& TWPCustomRtfEdit::HiddenTextAttr() const { return *engine_->HiddenTextAttr; }
TCharacterAttr& TWPCustomRtfEdit::AutomaticTextAttr() const { return *engine_->AutomaticTextAttr; }
TCharacterAttr& TWPCustomRtfEdit::HyperlinkTextAttr() const { return *engine_->HyperlinkTextAttr; }
TCharacterAttr& TWPCustomRtfEdit::ProtectedTextAttr() const { return *engine_->ProtectedTextAttr; }
TCharacterAttr& TWPCustomRtfEdit::BookmarkTextAttr() const { return *engine_->BookmarkTextAttr; }
TCharacterAttr& TWPCustomRtfEdit::FieldObjectTextAttr() const { return *engine_->FieldObjectTextAttr; }

// ---- TWPCustomRichText ----

TWPCustomRichText::TWPCustomRichText() { engine_->Inserting = 1; }

void TWPCustomRichText::Loaded() {
  TWPCustomRtfEdit::Loaded();
  // A freshly loaded host starts unmodified with the cursor at the start.
  SetModified(false);
  SetCursorPosition(0);
}

void TWPCustomRichText::KeepStylesForEachDocument() {
  // Snapshot of the style collection that LoadFromFile restores before each document, so every
  // document starts from the same styles. Without a collection the snapshot is dropped.
  TWPCustomStyleCollection* styles = WPStyleCollection();
  if (!styles) {
    documentStyles_.reset();
    return;
  }
  TMemoryStream saved;
  styles->SaveStylesToStream(saved);
  documentStyles_ = saved.Data();
}

void TWPCustomRichText::LoadFromFile(const std::string& fileName) {
  LastObject.reset();
  TWPRTFTextInput& engine = *engine_;
  if (TWPCustomStyleCollection* styles = WPStyleCollection(); styles && documentStyles_) {
    TMemoryStream saved(*documentStyles_);
    styles->RestoreStylesFromStream(saved);
  }
  engine.LoadFromFile(fileName);
  // The last file name changes only when the load status is 0.
  if (engine.LoadStatus == 0) SetLastFilename(fileName);
  engine.DoChange();
  engine.ScrollToCursor();
  engine.CalcTotalTextHeight(0);
  UpdateControls(0);
  Changed();
}

void TWPCustomRichText::Clear() {
  // The cursor is moved to the start before the paragraphs are freed.
  SetCursorPosition(0);
  LastObject.reset();
  TWPCustomRtfEdit::Clear();
  TWPRTFTextInput& engine = *engine_;
  engine.UpdateTextArea(1);
  SetLastFilename(std::string());
  engine.ScrollToCursor();
  // Changed raises OnChange, and SetModified(false) then leaves the cleared document unmodified.
  Changed();
  SetModified(false);
}

void TWPCustomRichText::UpdateControls(int32_t) {}
void TWPCustomRichText::AfterReformat() { TWPCustomRtfEdit::AfterReformat(); }
void TWPCustomRichText::AfterPrint() { TWPCustomRtfEdit::AfterPrint(); }

// ---- the converter's host ----

void ConfigureConverterHost(TWPRichText& rich, TWPCustomStyleCollection* styles) {
  // The collection must be set before KeepStylesForEachDocument takes its snapshot.
  rich.SetWPStyleCollection(styles);
  rich.KeepStylesForEachDocument();
  rich.SetLayoutMode(wplayFullLayout);
  rich.SetFormatOptions(wpfDontBreakTableRows);

  TTextHeader& header = rich.Header();
  // The header changes are grouped between BeginUpdate and EndUpdate. Both the default values and
  // the current page values are set.
  header.BeginUpdate();
  header.DefaultPageWidth = 12240;
  header.DefaultPageHeight = 15840;
  header.DefaultLeftMargin = header.DefaultRightMargin = 1880;
  header.DefaultTopMargin = header.DefaultBottomMargin = 1440;
  header.DefaultMarginHeader = header.DefaultMarginFooter = 720;
  header.DefaultLandscape = false;
  header.DefaultDefaultTabstop = 254;
  header.DefaultMarginMirror = false;
  header.SetLandscape(false);
  header.SetPageWidth(12240);
  header.SetPageHeight(15840);
  header.SetLeftMargin(1880);
  header.SetRightMargin(1880);
  header.SetTopMargin(1440);
  header.SetBottomMargin(1440);
  header.SetMarginHeader(720);
  header.SetMarginFooter(720);
  header.SetDefaultTabstop(254);
  header.DecimalTabChar = 0;
  header.PrintHeaderFooterInPageMargins = true;
  header.UsedUnit = UnitIn;
  header.RoundTabs = true;
  header.RoundTabsDivForInch = 90;
  header.RoundTabsDivForCm = 144;
  header.StoreOptions = 0;
  header.HTMLStoreOptions = 0;
  header.LoadOptions = 0;
  // wp_Custom is used because width and height are given explicitly.
  header.SetDefaultPageSize(wp_Custom);
  header.SetPageSize(wp_Custom);
  header.SetMarginMirror(false);
  header.EndUpdate();

  rich.SetWYSIWYG(true);
  rich.SetScreenResMode(rmNormal);
  rich.SetTextLoadFormat("AUTO");
  rich.SetTextSaveFormat("AUTO");
  TWPFont font;
  rich.SetDefaultFont(font);  // "Arial" 11, no colours
  rich.SetZooming(100);
  rich.SetViewOptions(0);

  rich.InsertPointAttr().SetTextColor(clRed);
  rich.InsertPointAttr().SetUseTextColor(true);
  rich.HiddenTextAttr().SetHidden(true);
  rich.HyperlinkTextAttr().SetUnderline(tsTRUE);
  rich.HyperlinkTextAttr().SetUnderlineColor(clBlue);
  rich.HyperlinkTextAttr().SetUseUnderlineColor(true);
  rich.BookmarkTextAttr().SetUnderline(tsTRUE);
  rich.BookmarkTextAttr().SetUnderlineColor(clGreen);
  rich.BookmarkTextAttr().SetUseUnderlineColor(true);

  // Repeats the constructor's print defaults, and print options become 0.
  TWPPrinterEngine& print = rich.PrintParameter();
  print.NumberOfCopies = 1;
  print.PageMirror = false;
  print.PageRange = wprAllPages;
  print.PageSides = wpsAll;
  print.SetPrintHeaderFooter(wprOnAllPages);
  print.PrintHeaderFooterOnLastPage = wprHeader | wprFooter;
  print.SetPrintOptions(0);

  // Hidden, so every ReformatDocument formats with the cursor at the start before restoring it.
  rich.SetVisible(false);
  rich.SetEditOptions(wpTableResizing | wpTableColumnResizing | wpObjectMoving | wpObjectResizingWidth |
                      wpObjectResizingHeight | wpObjectResizingKeepRatio | wpObjectSelecting | wpObjectDeletion |
                      wpSpreadsheetCursorMovement | wpActivateUndo | wpActivateUndoHotkey | wpMoveCPOnPageUpDown);
  rich.EditBoxModes = 0;
  rich.SetMaxLength(0);
  // Runs the rich-text Loaded: paper entries that are not locked are dropped, Modified is cleared
  // and the cursor goes to the start.
  rich.Loaded();
  // The window, and with it the layout resolution and the reference device, exists before the
  // first document is read: tab positions are rounded to the grid at that resolution while a
  // document is read, so the first document of a run would otherwise read differently from the
  // later ones.
  rich.CreateWnd();
}

}  // namespace kelvra
