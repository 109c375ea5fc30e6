#pragma once
// The base classes of objects embedded in the text (pictures, rules, fields, form elements):
// size in twips, drawing into a canvas rectangle, published properties, and the object stream
// in which an object writes and reads itself (RTF native objects, copies between engines).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/canvas.h"
#include "platform/colors.h"
#include "platform/component_stream.h"
#include "platform/pictures/bitmap.h"

namespace kelvra {

struct TTextObj;
class TWPObject;
class TWPRTFText;
class TWPCustomTextReader;
class TStream;
class TControl;

// Asked before the object list frees an object; clearing canFree keeps the object, which then
// stays with whoever holds another reference to it.
using TWPObjectQueryFreeEvent = std::function<void(TWPObject* sender, bool& canFree)>;

// Why the load event of a linked object is called (the host asks with wobChecking).
enum TWPOCurrState : uint8_t { wobLoading, wobPainting, wobClicking, wobDblClicking, wobChecking };
using TWPTextObjectLoadStreamEvent =
    std::function<void(TWPObject* sender, const std::string& streamName, TWPOCurrState state, bool& done)>;

enum TWPObjectWriteRTFMode : uint8_t { wobOnlyStandard, wobOnlyRTF, wobBoth };

// The object stream's signature and the longest class name it carries.
constexpr uint16_t ObjectStreamSignature = 3601;
constexpr size_t ObjectStreamMaxClassName = 98;

// Objects that paint into a bitmap (for the PDF or a foreign canvas) are drawn at 96 pixels
// per inch; a document chooses its sizes, so a bitmap beyond this many pixels is drawn at a
// reduced scale, and a width or height of 0 or less gives none.
constexpr int64_t ObjectBitmapMaxPixels = kMaxDrawnBitmapPixels;

class TWPObjectBase {
 public:
  TWPObjectBase() = default;
  TWPObjectBase(const TWPObjectBase&) = delete;
  TWPObjectBase& operator=(const TWPObjectBase&) = delete;
  // Writes 0 into the registered back-reference cell.
  virtual ~TWPObjectBase();

  virtual std::string ClassName() const { return "TWPObjectBase"; }

  // ---- virtual slots ----
  // Asks the engine to repaint this object; guarded against re-entry.
  virtual void Changed();
  // Fills (0, 0, paint width, paint height) with the paper colour (the engine's background
  // painter first, when it paints one).
  virtual void PaintPlaceholder(TCanvas& canvas);
  virtual int32_t GetNaturalWidth() { return 1001; }
  virtual int32_t GetNaturalHeight() { return 721; }
  virtual std::string GetText() { return {}; }
  virtual std::string GetAttrText() { return {}; }
  virtual void DrawSelection() {}
  // Draws into PaintCanvas at PaintRect.
  virtual void Draw() {}
  virtual void ControlShown() {}
  virtual void ControlHidden() {}
  virtual void SetSelected(bool selected);
  virtual void Display() { Draw(); }
  virtual void HideControl() {}

  bool UpdateScreenPosition();
  // False without an engine or while PaintTo draws into a foreign canvas.
  bool PlaceWindow();

  virtual int32_t WidthTW() const { return width_; }
  int32_t HeightTW() const { return height_; }
  virtual void SetWidthTW(int32_t value);
  void SetHeightTW(int32_t value);

  // ---- fields ----
  std::string Name;  // component name
  int32_t Tag = 0;
  bool PaintToFlag = false;
  bool SizeSet = false;
  TWPRTFText* Engine = nullptr;  // not owned
  // A value the PDF side keeps per object during one export; -1 = none.
  int32_t PrintMark = -1;
  // The text object that holds this object, while the object list or the painter works on it.
  TTextObj* TextObject = nullptr;
  TRect ScreenRect;
  TRect PaintRect;
  TCanvas* PaintCanvas = nullptr;  // not owned
  // A cell someone holding this object registered; destruction writes 0 into it.
  int32_t* BackReference = nullptr;
  std::string FileName;
  int32_t ObjTag = 0;
  std::string ObjName;
  bool DataWritten = false;

  // Fields other parts of the engine keep with every object.
  bool Prepared = false;           // the host has prepared the object (loaded its linked data)
  TWPObjectQueryFreeEvent OnQueryFree;
  uint8_t PaintSkip = 0;           // set: the painter leaves the object out
  bool Exclusive = false;          // set: a native object of the same name is not shared
  TWPCustomTextReader* Reader = nullptr;  // the reader that made the object, during its load
  std::string HTMLFileName;        // the picture file written for HTML output
  // The next object in the attachment chain of a paragraph, which owns the chain.
  TWPObject* NextAttachment = nullptr;

 protected:
  mutable int32_t width_ = 0;  // a page-wide object recomputes it when read
  int32_t height_ = 0;

 private:
  bool changing_ = false;
};

// What the painter knows of the engine's state when it asks an object to draw itself.
struct TObjectDrawState {
  uint32_t PaintFlags = 0;
  bool Selected = false;       // the engine's selected text object is this object's
  bool ObjectWindowMode = false;
  bool DirectDrawing = false;  // the engine draws objects straight onto its canvas
};

class TWPObject : public TWPObjectBase {
 public:
  // 1440 x 720 twips until a load sets the natural size (the size-set flag stays clear).
  TWPObject();
  ~TWPObject() override;
  std::string ClassName() const override { return "TWPObject"; }

  // ---- virtual slots ----
  virtual void ResetShown() { ControlHidden(); }
  virtual void FontChanged();
  virtual void BeginRead() {}
  virtual void BeginWrite() {}
  virtual void EndWrite() {}
  virtual std::string Text() const { return text_; }
  virtual void SetText(const std::string& value) { text_ = value; }
  // A new object of this class that took this one's properties and data; nullptr on failure.
  virtual std::shared_ptr<TWPObject> CreateCopy();
  // Asks for a new Text (the editor's input box, caption "Caption", prompt "?").
  virtual void EditText();
  // Gives a wrapped control the window that shows it (hidden first when it moves to another
  // window); nothing without a control or for no window. Returns the control.
  virtual TControl* SetParentWindow(void* window);
  virtual void SaveForHTML(const std::string&) {}
  virtual void WriteHTML(TStream&, const std::string&) {}
  virtual void ReadRTFPictureData(TStream*) {}
  // The window control the object wraps (form elements only): the object owns it.
  virtual void SetControl(std::unique_ptr<TControl> control);
  virtual TControl* GetControl() const { return nullptr; }
  // A bitmap of the object at 96 pixels per inch (nullptr for a size of 0 or less), drawn with
  // the object's font at that resolution, made for the call; data and size stay empty unless the
  // object has raw data the PDF takes as it is (JPEG). Pictures hand over their own bitmap.
  virtual std::shared_ptr<const TBitmap> GetBitmap(const char*& data, int64_t& size);
  // Draws on a foreign canvas: PaintCanvas, PaintRect and the PaintTo flag are restored after.
  virtual void PaintTo(TCanvas& canvas, const TRect& rect);
  virtual void ResetPaintFlag() { PaintBoxFlag = false; }
  // The published properties, base class first; subclasses append theirs.
  virtual void GetPublishedProperties(TPublishedProperties& list);
  virtual void WriteProperties(TStream& stream);
  // False when the block was short or broken (what was read stays).
  virtual bool ReadProperties(TStream& stream);
  // A form's value for the object (caption: what a check box shows beside its box).
  virtual void SetValue(const std::string& caption, const std::string& value);
  virtual void LoadFromStream(TStream&) {}
  virtual void SaveToStream(TStream&) {}
  virtual std::string GetFileFilter() { return {}; }
  virtual std::string GetDataFormat() { return "???"; }
  virtual void SaveToFile(const std::string& fileName);
  virtual void LoadFromFile(const std::string& fileName);
  // Reads data that came from the file fileName (its extension names the kind of data), as
  // LoadFromFile does with the file itself.
  void LoadFromFileData(const std::string& fileName, TStream& data);
  virtual void DblClick();
  virtual void Click();
  // The component's notification after its properties and data were read from a stream.
  virtual void Loaded() {}
  void SetSelected(bool selected) override;
  void ControlHidden() override { Shown = false; }

  int32_t GetLayoutHeight() const;
  bool IsShown() const { return Shown; }
  // With a parent window and a screen place from the engine: the object's window counts as shown.
  void ShowIfVisible();
  // Takes the host control's client area out of its window's update region after a control was
  // shown over it.
  void ValidateEditorRect();

  void SetUsePageWidth(bool value) { UsePageWidth = value; }
  // With UsePageWidth and an engine: the text width of the engine's sheet as laid out less 10 twips.
  int32_t WidthTW() const override;
  void SetWidthTW(int32_t value) override;
  void SetColor(TColor value);
  void SetParentFont(bool value);
  void SetParentColor(bool value);

  // Calls the load event with the state unless it is missing, already running, or the object
  // is not linked or already loaded. True when the event supplied the data.
  bool CallLoadEvent(TWPOCurrState state);

  // ---- fields ----
  bool ParentFont = false;
  bool ParentColor = false;
  bool Transparent = false;
  bool DrawGuard = false;
  bool UsePageWidth = false;
  std::string StreamName;  // a linked object: the file or stream that holds its data
  std::string Extra;
  bool PictureStored = false;
  bool Shown = false;
  bool PaintBoxFlag = false;
  void* ParentWindow = nullptr;  // the window that parents the wrapped control; not owned
  TWPTextObjectLoadStreamEvent OnLoadStream;
  bool InLoadEvent = false;
  std::function<void(TWPObject*)> OnFontChange;
  TWPObjectWriteRTFMode WriteRTFMode = wobOnlyStandard;
  TFont Font;
  TColor Color = clWindow;
  bool Drawn = false;
  std::string DataType;  // the three-letter format of the data ("BMP"; empty for none)
  bool ReadByReader = false;
  bool DataLoaded = false;  // the object's data is present

 protected:
  std::string text_;
};

// The object stream (little-endian): signature 3601, class-name length + 1, the class name and
// a NUL, the property block, four bytes of data type (all 0 for a linked object), the data.
void WriteObjectStreamHeader(const std::string& className, TStream& stream);
// The class name, or empty for a wrong signature, a length of 100 or more, or a short stream.
std::string ReadObjectStreamHeader(TStream& stream);
void WriteObjectStream(TWPObject& obj, TStream& stream);
void ReadObjectStream(TWPObject& obj, TStream* stream);

struct TObjectStreamInfo {
  int32_t ObjTag = 0;
  std::string ObjName;
  int32_t Width = 0;
  int32_t Height = 0;
};
// The object the stream names, made through the object registry with its properties read;
// nullptr when the class is missing or unknown or the read fails.
std::shared_ptr<TWPObject> CreateObjectFromStream(TWPRTFText* engine, TStream& stream, TObjectStreamInfo* info = nullptr);

// The painter's entry for one object, with its text object, canvas and rectangle set.
void DrawEmbeddedObject(TWPObject& obj, const TObjectDrawState& state);
// Sets the canvas font to the object's font at the engine's resolution, then draws.
void ScaleFontAndDraw(TWPObject& obj);
// Called by the RTF reader after a native object; does nothing.
inline void EmptyObjectHook() {}

}  // namespace kelvra
