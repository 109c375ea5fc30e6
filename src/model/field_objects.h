#pragma once
// The object kinds that need no picture or control code of their own (horizontal rule, fields,
// tag fields), the common base of the picture objects, and the engine-wide field-text hook.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "model/wp_object.h"

namespace kelvra {

class TPicture;
class TGraphic;
struct TParagraph;
struct TLine;

// A horizontal rule as wide as the text area, 40 twips high.
class TWPOHorzLine : public TWPObject {
 public:
  TWPOHorzLine();
  std::string ClassName() const override { return "TWPOHorzLine"; }
  void Draw() override;
  void PaintTo(TCanvas& canvas, const TRect& rect) override;
  int32_t GetNaturalHeight() override { return 10; }
  // "<hr/>" below 30 twips, else "<hr SIZE=n/>" with the height in points, then CR LF.
  void WriteHTML(TStream& stream, const std::string& path) override;
};

// The base of the picture objects: natural size from the picture, a bitmap for the painter.
class TWPOImageObject : public TWPObject {
 public:
  std::string ClassName() const override { return "TWPOImageObject"; }
  // The picture (nullptr in the base: it holds none).
  virtual TPicture* GetPicture() { return nullptr; }
  virtual void SetPicture(const TPicture*) {}
  virtual std::string GetHTMLExtension() { return HTMLExtension; }

  // The picture's pixels at 96 per inch, in twips; without a picture the size its header gave
  // (SetHeaderSize), else 1001 x 721.
  int32_t GetNaturalWidth() override;
  int32_t GetNaturalHeight() override;
  // The natural size (twips) a picture's header gives, for a picture that was not decoded
  // (left out of the document's picture memory): its place stays the size the picture asks for.
  void SetHeaderSize(int32_t widthTW, int32_t heightTW);
  // A bitmap picture (or a JPEG's decoded bitmap) hands over its own bitmap, at whatever size:
  // the same one on every call while its pixels stay, sharing them, so that a picture drawn many
  // times is known again by whoever keeps it (the PDF library writes it once, reduced past the
  // drawn pixel cap). A metafile gives a bitmap of the object's size made for the call, within
  // that cap. None for anything else or a size of 0 or less.
  std::shared_ptr<const TBitmap> GetBitmap(const char*& data, int64_t& size) override;
  // Takes a bitmap or metafile graphic into the picture (when there is one).
  void AssignGraphic(const TGraphic& source);

  std::string HTMLExtension;

 private:
  bool hasHeaderSize_ = false;
  int32_t headerWidth_ = 0, headerHeight_ = 0;
  // What GetBitmap handed over for the picture's bitmap: it shares that bitmap's pixels, so it
  // stays valid exactly while the picture still holds the same ones.
  std::shared_ptr<const TBitmap> ownBitmap_;
};

enum TWPObjectFieldFrameOption : uint8_t { wpfoBox, wpfoCornersLeft, wpfoCornersRight, wpfoBackColor, wpfoFrameColor };
using TWPObjectFieldFrameOpt = uint8_t;  // a set of bits (1 << option)

// A field whose display text is computed at layout and print time.
class TWPObjectField : public TWPObject {
 public:
  std::string ClassName() const override { return "TWPObjectField"; }
  // The engine's event first, then the field-text hook; still empty: "<" + FieldName + ">".
  virtual void GetFieldText(bool measuring, std::string& text);
  // The bounds the engine's bounds event gives, -1 when there is none.
  int32_t GetNaturalWidth() override;
  int32_t GetNaturalHeight() override;
  void GetPublishedProperties(TPublishedProperties& list) override;

  std::string FieldName;
  std::string FieldMask;
  bool Measuring = false;
  TWPObjectFieldFrameOpt BoxOpt = 0;
  TColor BackColor = clNone;
  TColor FrameColor = clNone;
  std::string FieldDefaultValue;
  // Set by the painter before it asks for the text.
  int32_t ParIndex = 0;
  TParagraph* Par = nullptr;
  bool PageDependent = false;
  TLine* Line = nullptr;
  int32_t CharIndex = 0;
  // The page the field is measured or painted on (0-based), set by the painter; -1 unknown.
  int32_t PageIndex = -1;
  int32_t BoundsWidth = -1, BoundsHeight = -1, BoundsBase = -1;

 private:
  void QueryBounds();
};

// A field shown as a framed tag with its own text.
class TWPTagField : public TWPObjectField {
 public:
  TWPTagField();
  std::string ClassName() const override { return "TWPTagField"; }
  void GetFieldText(bool measuring, std::string& text) override;
  void WriteHTML(TStream& stream, const std::string& path) override;
  void GetPublishedProperties(TPublishedProperties& list) override;
  virtual void SetCode(const std::string& value) { code_ = value; }
  virtual void SetTagText(const std::string& value) { tag_ = value; }
  virtual std::string Code() const { return code_; }
  virtual std::string TagText() const { return tag_; }

 private:
  std::string code_;
  std::string tag_;
};

// The engine-wide field-text hook: the text of a field, by its name.
using TWPFieldTextHook = std::function<void(TWPObjectField& field, std::string& text)>;
TWPFieldTextHook& FieldTextHook();

// What the page fields need to know of the document.
struct TFieldPageState {
  bool OverrideActive = false;
  int32_t OverrideNumber = 0;
  int32_t OverrideCount = 0;
  int32_t CurrentPage = 0;  // 0-based
  int32_t PageCount = 1;
};
// The clock of the TIME and DATE fields (tests set their own; empty = the system's).
std::function<std::time_t()>& FieldTextClock();
// The decimal text of number with every digit a '9': the widest page number of its length.
std::string MakeWidthPlaceholder(int32_t number);
// The text of the page, date and paragraph-number fields (PAGE, NEXTPAGE, PRIORPAGE, NUMPAGES,
// TIME, DATE, PARNUM; any case). False for another name (text untouched). Sets the field's
// page-dependent flag for the page fields.
bool StandardFieldText(TWPObjectField& field, const TFieldPageState& page, std::string& text);
// The hook of the object unit, used until the host installs its own: the standard texts for a
// document without pages, and the field's default value for any other name.
void DefaultFieldText(TWPObjectField& field, std::string& text);

// Markup attribute values: the text after one leading quote and blanks, up to the next quote;
// the decimal digits after one leading quote (0 when none).
std::string ParseAttributeText(const char* s);
int32_t ParseAttributeNumber(const char* s);

}  // namespace kelvra
