// Form-element objects: construction of the wrapped controls, where each keeps its text, the
// object-stream data, drawing, and the unit's start-up.
#include "readers/form_objects.h"

#include <algorithm>
#include <array>

#include "model/engine_texts.h"
#include "model/object_registry.h"
#include "model/rtf_text.h"
#include "platform/code_pages.h"
#include "platform/draw_text.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "platform/win_math.h"

namespace kelvra {

namespace {

// Converts control sizes in screen pixels to twips by MulDiv(size, 1440, ScreenPPI), so 96 pixels
// make one inch of 1440 twips; a combo box 121 pixels wide reports 121*1440/96 = 1815.
constexpr int32_t ScreenPPI = 96;

// A brush given a colour is solid again, as the platform's brush makes it.
void SetBrushColor(TCanvas& canvas, TColor color) {
  canvas.Brush.Color = color;
  // Only a clear brush is switched; a hatched style keeps its pattern and now draws it in the new
  // colour.
  if (canvas.Brush.Style == TBrushStyle::bsClear) canvas.Brush.Style = TBrushStyle::bsSolid;
}

// At most the characters that can show in a width: a text the document made huge (a linked
// file of one long line) is not laid out glyph by glyph far beyond the rectangle's edge.
std::string Visible(const std::string& text, int32_t width) {
  // Keeps two characters per unit of width plus 256. A width of 100 keeps 456 characters, and a
  // negative width counts as 0 and keeps 256.
  const size_t most = static_cast<size_t>(std::max(width, 0)) * 2 + 256;
  return text.size() <= most ? text : text.substr(0, most);
}

// ---- published-property descriptions

bool IntOf(const TPropValue& v, int32_t& out) {
  // The value's integer is wider than 32 bits. Anything outside the int32 range, such as
  // 3000000000, is refused rather than truncated, so the property keeps its old value.
  if (!v.IsInteger() || v.Int < INT32_MIN || v.Int > INT32_MAX) return false;
  out = static_cast<int32_t>(v.Int);
  return true;
}

// The setter refuses any value that is not a boolean and leaves the field untouched. The stored
// test writes the property only when it differs from the given default.
TPublishedProperty BoolProperty(std::string name, std::function<bool()> get, std::function<void(bool)> set,
                                bool defaultValue) {
  return {std::move(name), [get] { return TPropValue::Boolean(get()); },
          [set](const TPropValue& v) {
            if (!v.IsBoolean()) return false;
            set(v.AsBoolean());
            return true;
          },
          [get, defaultValue] { return get() != defaultValue; }};
}

// The stored test is passed through unchanged and may be an empty function; setting goes through
// IntOf, so only int32-range integers reach the setter.
TPublishedProperty IntProperty(std::string name, std::function<int32_t()> get, std::function<void(int32_t)> set,
                               std::function<bool()> stored = {}) {
  return {std::move(name), [get] { return TPropValue::Integer(get()); },
          [set](const TPropValue& v) {
            int32_t i;
            if (!IntOf(v, i)) return false;
            set(i);
            return true;
          },
          std::move(stored)};
}

// A text property is stored only while it is non-empty, so an empty caption or text is not
// written.
TPublishedProperty TextProperty(std::string name, std::function<std::string()> get,
                                std::function<void(const std::string&)> set) {
  return {std::move(name), [get] { return TPropValue::String(get()); },
          [set](const TPropValue& v) {
            if (!v.IsText()) return false;
            set(v.Text);
            return true;
          },
          [get] { return !get().empty(); }};
}

// An enumeration written by its identifiers; values beyond the list do not fit.
template <size_t N>
TPublishedProperty IdentProperty(std::string name, const std::array<const char*, N>& idents,
                                 std::function<uint8_t()> get, std::function<void(uint8_t)> set,
                                 std::function<bool()> stored = {}) {
  // The name list is captured by reference and must outlive the property; every caller passes one
  // of this file's namespace-scope arrays. The getter writes an out-of-range value as the first
  // identifier, so a Pen.Style of 9 reads back as "psSolid".
  return {std::move(name),
          [get, &idents] {
            const uint8_t v = get();
            return TPropValue::Ident(v < N ? idents[v] : idents[0]);
          },
          [set, &idents](const TPropValue& v) {
            // Identifiers match case-insensitively through SameText, and the matched index becomes
            // the value. An unknown identifier or a non-identifier value returns false and calls
            // no setter.
            if (v.Type != TValueType::vaIdent) return false;
            for (size_t i = 0; i < N; ++i)
              if (SameText(v.Text, idents[i])) {
                set(static_cast<uint8_t>(i));
                return true;
              }
            return false;
          },
          std::move(stored)};
}

// Colours are written by name where they have one, as numbers otherwise.
TPropValue ColorValue(TColor color) {
  const std::string name = ColorToString(color);
  // An empty name, or one starting with '$', has no usable identifier, so the colour is written as
  // its integer.
  if (!name.empty() && name[0] != '$') return TPropValue::Ident(name);
  return TPropValue::Integer(static_cast<int32_t>(color));
}

bool ColorOf(const TPropValue& v, TColor& out) {
  // An identifier succeeds only if IdentToColor knows it. Any other value must be an int32-range
  // integer, which is cast straight to TColor.
  if (v.Type == TValueType::vaIdent) return IdentToColor(v.Text, out);
  int32_t i;
  if (!IntOf(v, i)) return false;
  out = static_cast<TColor>(i);
  return true;
}

TPublishedProperty ColorProperty(std::string name, std::function<TColor()> get, std::function<void(TColor)> set,
                                 std::function<bool()> stored = {}) {
  return {std::move(name), [get] { return ColorValue(get()); },
          [set](const TPropValue& v) {
            TColor c;
            if (!ColorOf(v, c)) return false;
            set(c);
            return true;
          },
          std::move(stored)};
}

constexpr std::array<const char*, 4> FontStyleNames = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// A font is written as its own properties under "Font.": the character set, the colour, the
// height, the name and the style.
void AddFontProperties(TPublishedProperties& list, TWPObject& obj) {
  TFont& font = obj.Font;
  // The three named character sets are written and read as identifiers, and any other set as its
  // number. This property has no stored test.
  list.push_back({"Font.Charset",
                  [&font] {
                    switch (font.Charset) {
                      case ANSI_CHARSET: return TPropValue::Ident("ANSI_CHARSET");
                      case DEFAULT_CHARSET: return TPropValue::Ident("DEFAULT_CHARSET");
                      case SYMBOL_CHARSET: return TPropValue::Ident("SYMBOL_CHARSET");
                      default: return TPropValue::Integer(font.Charset);
                    }
                  },
                  [&font](const TPropValue& v) {
                    if (v.Type == TValueType::vaIdent) {
                      if (SameText(v.Text, "ANSI_CHARSET")) font.Charset = ANSI_CHARSET;
                      else if (SameText(v.Text, "DEFAULT_CHARSET")) font.Charset = DEFAULT_CHARSET;
                      else if (SameText(v.Text, "SYMBOL_CHARSET")) font.Charset = SYMBOL_CHARSET;
                      else return false;
                      return true;
                    }
                    int32_t i;
                    // Character sets are bytes: an integer such as 300 or -1 is refused and the
                    // charset stays as it was.
                    if (!IntOf(v, i) || i < 0 || i > 255) return false;
                    font.Charset = i;
                    return true;
                  },
                  {}});
  list.push_back(ColorProperty("Font.Color", [&font] { return font.Color; }, [&font](TColor c) { font.Color = c; }));
  list.push_back(IntProperty("Font.Height", [&font] { return font.Height; },
                             [&font](int32_t h) { font.Height = std::clamp(h, -32767, 32767); }));
  list.push_back(TextProperty("Font.Name", [&font] { return font.Name; }, [&font](const std::string& n) {
    // Longer names are cut to their first 31 characters.
    font.Name = n.substr(0, 31);
  }));
  // Bit i of the style is FontStyleNames[i]. A style of 5 (bits 0 and 2) is written as the set
  // {fsBold, fsUnderline}.
  list.push_back({"Font.Style",
                  [&font] {
                    std::vector<std::string> items;
                    for (size_t i = 0; i < FontStyleNames.size(); ++i)
                      if (font.Style & (1u << i)) items.push_back(FontStyleNames[i]);
                    return TPropValue::Set(items);
                  },
                  [&font](const TPropValue& v) {
                    if (v.Type != TValueType::vaSet) return false;
                    // The style is cleared first, so the read set replaces it rather than adding
                    // to it. Unknown item names are skipped, and the set still counts as read.
                    font.Style = 0;
                    for (const std::string& item : v.Items)
                      for (size_t i = 0; i < FontStyleNames.size(); ++i)
                        if (SameText(item, FontStyleNames[i])) font.Style |= static_cast<TFontStyles>(1u << i);
                    return true;
                  },
                  [&font] { return font.Style != 0; }});
}

void AddColorProperty(TPublishedProperties& list, TWPObject& obj) {
  // Setting goes through SetColor, and the colour is stored only when it is not clWindow.
  list.push_back(ColorProperty("Color", [&obj] { return obj.Color; }, [&obj](TColor c) { obj.SetColor(c); },
                               [&obj] { return obj.Color != clWindow; }));
}

void AddTextProperty(TPublishedProperties& list, TWPObject& obj) {
  list.push_back(TextProperty("Text", [&obj] { return obj.Text(); }, [&obj](const std::string& t) { obj.SetText(t); }));
}

// Each list's index is the enumeration value that the IdentProperty getters and setters cast to
// and from, so the order must follow the enumeration.
constexpr std::array<const char*, 6> ShapeNames = {"stRectangle", "stSquare",  "stRoundRect",
                                                   "stRoundSquare", "stEllipse", "stCircle"};
constexpr std::array<const char*, 7> PenStyleNames = {"psSolid", "psDash",  "psDot",        "psDashDot",
                                                      "psDashDotDot", "psClear", "psInsideFrame"};
constexpr std::array<const char*, 8> BrushStyleNames = {"bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
                                                        "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross"};
constexpr std::array<const char*, 5> ComboStyleNames = {"csDropDown", "csSimple", "csDropDownList",
                                                        "csOwnerDrawFixed", "csOwnerDrawVariable"};
constexpr std::array<const char*, 2> LeftRightNames = {"taLeftJustify", "taRightJustify"};

}  // namespace

// ---------------------------------------------------------------- TWPOShape

void TWPOShape::SetPen(const TPen& value) {
  // Equal values return early, so Changed fires only on a real change. The same holds for SetBrush
  // and SetShape.
  if (value == pen_) return;
  pen_ = value;
  Changed();
}

void TWPOShape::SetBrush(const TBrush& value) {
  if (value == brush_) return;
  brush_ = value;
  Changed();
}

void TWPOShape::SetShape(TShapeType value) {
  if (value == shape_) return;
  shape_ = value;
  Changed();
}

void TWPOShape::Draw() {
  PlaceWindow();
  // PlaceWindow runs even when there is nothing to paint on.
  if (!PaintCanvas) return;
  TCanvas& canvas = *PaintCanvas;
  const TRect& r = PaintRect;
  // A transparent shape leaves the background as it is; otherwise the whole rectangle is filled
  // with Color first.
  if (!Transparent) {
    SetBrushColor(canvas, Color);
    canvas.FillRect(r);
  }
  canvas.Pen = pen_;
  canvas.Brush = brush_;
  // The figure sits inside the pen: a pen of width p takes half of it from each side.
  const int32_t p = pen_.Width;
  int32_t x = r.Left + p / 2, y = r.Top + p / 2;
  int32_t w = r.Width(), h = r.Height();
  // With r = (10,20)-(110,70) and a pen of width 4, x = 12, y = 22, w = 100-4+1 = 97 and h =
  // 50-4+1 = 47. A pen of width 0 keeps the full 100 by 50.
  if (p != 0) {
    w = w - p + 1;
    h = h - p + 1;
  }
  const int32_t s = std::min(w, h);
  // Square kinds are centred in the longer side. With w = 97 and h = 47, s = 47, so x moves by
  // (97-47)/2 = 25 and both sides become 47.
  if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = s;
    h = s;
  }
  switch (shape_) {
    case stRectangle:
    case stSquare: canvas.Rectangle(x, y, x + w, y + h); break;
    case stRoundRect:
    // The corner radius is a quarter of the shorter side, here 47/4 = 11, for both the rectangle
    // and the square.
    case stRoundSquare: canvas.RoundRect(x, y, x + w, y + h, s / 4, s / 4); break;
    case stEllipse:
    case stCircle: canvas.Ellipse(x, y, x + w, y + h); break;
  }
  if (!Caption.empty()) {
    // A clear brush keeps the figure visible behind the caption. The text is inset by half the
    // width of "A" on each side and ends in an ellipsis when too long.
    canvas.Brush.Style = TBrushStyle::bsClear;
    const int32_t a = canvas.TextWidth("A") / 2;
    DrawTextEx(canvas, Visible(Caption, w), TRect{x + a, y, x + w - a, y + h},
               DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
}

// Brush and pen parts are set through SetBrush and SetPen, so each change fires Changed. Each part
// is stored only when it differs from a default-constructed TBrush or TPen.
void TWPOShape::GetPublishedProperties(TPublishedProperties& list) {
  TWPObject::GetPublishedProperties(list);
  AddColorProperty(list, *this);
  list.push_back(ColorProperty("Brush.Color", [this] { return brush_.Color; },
                               [this](TColor c) { SetBrush({c, brush_.Style}); },
                               [this] { return brush_.Color != TBrush{}.Color; }));
  list.push_back(IdentProperty(
      "Brush.Style", BrushStyleNames, [this] { return static_cast<uint8_t>(brush_.Style); },
      [this](uint8_t v) { SetBrush({brush_.Color, static_cast<TBrushStyle>(v)}); },
      [this] { return brush_.Style != TBrush{}.Style; }));
  list.push_back(ColorProperty("Pen.Color", [this] { return pen_.Color; },
                               [this](TColor c) { SetPen({c, pen_.Width, pen_.Style}); },
                               [this] { return pen_.Color != TPen{}.Color; }));
  list.push_back(IdentProperty(
      "Pen.Style", PenStyleNames, [this] { return static_cast<uint8_t>(pen_.Style); },
      [this](uint8_t v) { SetPen({pen_.Color, pen_.Width, static_cast<TPenStyle>(v)}); },
      [this] { return pen_.Style != TPen{}.Style; }));
  // A document chooses the width: kept to what a pen on a page can sensibly be.
  list.push_back(IntProperty(
      "Pen.Width", [this] { return pen_.Width; },
      [this](int32_t v) { SetPen({pen_.Color, std::clamp(v, 0, 10000), pen_.Style}); },
      [this] { return pen_.Width != TPen{}.Width; }));
  list.push_back(TextProperty("Caption", [this] { return Caption; }, [this](const std::string& c) { Caption = c; }));
  list.push_back(IdentProperty(
      "Shape", ShapeNames, [this] { return static_cast<uint8_t>(shape_); },
      [this](uint8_t v) { SetShape(static_cast<TShapeType>(v)); }, [this] { return shape_ != stRectangle; }));
}

// ---------------------------------------------------------------- control objects

template <class TControlClass>
TWPOControlObject<TControlClass>::TWPOControlObject() : control_(std::make_unique<TControlClass>()) {
  // The control's Tag points back at this object. Left = -1000 keeps the control out of view until
  // Display gives it its screen bounds.
  Exclusive = true;
  control_->Tag = this;
  if constexpr (std::is_same_v<TControlClass, TEdit>) control_->BorderStyle = TBorderStyle::bsSingle;
  if constexpr (std::is_same_v<TControlClass, TCheckBox>) control_->Alignment = taLeftJustify;
  // Objects are made without an owner window, so the control gets no parent here.
  if constexpr (!std::is_same_v<TControlClass, TMemo>) control_->Visible = false;
  control_->Left = -1000;
  // Leaving the control resets what is shown. A check box reports changes through OnClick and the
  // other controls through OnChange, both running FontChanged.
  control_->OnExit = [this] { ResetShown(); };
  auto changed = [this] { FontChanged(); };
  if constexpr (std::is_same_v<TControlClass, TCheckBox>) control_->OnClick = changed;
  else control_->OnChange = changed;
}

template <class TControlClass>
void TWPOControlObject<TControlClass>::SetControl(std::unique_ptr<TControl> control) {
  // Only a control of the template's class is adopted. Any other control is not released, so the
  // unique_ptr destroys it at return and control_ becomes null, which makes the other methods skip
  // their work.
  auto* typed = dynamic_cast<TControlClass*>(control.get());
  if (typed) control.release();
  control_.reset(typed);
}

template <class TControlClass>
std::string TWPOControlObject<TControlClass>::GetFileFilter() {
  return GetVCLString(meObjTextFilter);
}

template <class TControlClass>
void TWPOControlObject<TControlClass>::ParentToHost() {
  // Needs both a control and an engine; otherwise the parent is left as it is.
  if (control_ && Engine) control_->Parent = Engine->HostComponent;
}

template <class TControlClass>
void TWPOControlObject<TControlClass>::Display() {
  if (!control_) return;
  // The order matters: the screen position first, then font and colour, then the parent, then
  // BeforePlacing (the combo box applies its style here), and only then the bounds.
  UpdateScreenPosition();
  control_->Font = Font;
  control_->Color = Color;
  if (Engine && control_->Parent != Engine->HostComponent) control_->Parent = Engine->HostComponent;
  BeforePlacing();
  const TRect& s = ScreenRect;
  // Bounds are set only when position or size differ, so repeated Display calls do not move the
  // control again.
  const bool moved = control_->Left != s.Left || control_->Top != s.Top || control_->Width != s.Width();
  if constexpr (std::is_same_v<TControlClass, TComboBox>) {
    // The list keeps its own height.
    if (moved) control_->SetBounds(s.Left, s.Top, s.Width(), control_->Height);
    control_->Visible = true;
  } else {
    control_->Visible = true;
    if (moved || control_->Height != s.Height()) control_->SetBounds(s.Left, s.Top, s.Width(), s.Height());
  }
  ValidateEditorRect();
}

// The template is defined in this file, so only these four control classes can be used from other
// files.
template class TWPOControlObject<TEdit>;
template class TWPOControlObject<TComboBox>;
template class TWPOControlObject<TCheckBox>;
template class TWPOControlObject<TMemo>;

// ---------------------------------------------------------------- TWPOEdit

void TWPOEdit::Draw() {
  if (!control_ || !PaintCanvas) return;
  // The live control is hidden, and its text is painted as a static picture inset by one unit.
  HideControl();
  TCanvas& canvas = *PaintCanvas;
  SetBrushColor(canvas, Color);
  canvas.TextRect(PaintRect, PaintRect.Left + 1, PaintRect.Top + 1, Visible(Text(), PaintRect.Width()));
}

void TWPOEdit::SetText(const std::string& value) {
  // The text is kept even without a control.
  text_ = value;
  if (control_) control_->SetText(value);
}

void TWPOEdit::SetValue(const std::string&, const std::string& value) { SetText(value); }

// Reads 4096-byte chunks until a zero byte or the end of the stream. For "abc\0xyz" the text is
// "abc" and the position is set just past the zero, so the next reader starts at "x".
void TWPOEdit::LoadFromStream(TStream& stream) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const int64_t start = stream.Position();
    const int64_t n = stream.Read(buffer, sizeof buffer);
    // A text without a terminating zero takes the rest of the stream.
    if (n <= 0) break;
    char* end = std::find(buffer, buffer + n, '\0');
    text.append(buffer, end);
    if (end != buffer + n) {
      // The bytes after the zero stay unread.
      stream.SetPosition(start + (end - buffer) + 1);
      break;
    }
  }
  SetText(text);
}

void TWPOEdit::GetPublishedProperties(TPublishedProperties& list) {
  TWPObject::GetPublishedProperties(list);
  AddFontProperties(list, *this);
  AddColorProperty(list, *this);
  AddTextProperty(list, *this);
}

// ---------------------------------------------------------------- TWPOComboBox

int32_t TWPOComboBox::GetNaturalWidth() {
  // The natural size is the control's pixel size in twips; without a control, the base object's
  // size is used.
  return control_ ? MulDiv(control_->Width, 1440, ScreenPPI) : TWPObject::GetNaturalWidth();
}

int32_t TWPOComboBox::GetNaturalHeight() {
  return control_ ? MulDiv(control_->Height, 1440, ScreenPPI) : TWPObject::GetNaturalHeight();
}

void TWPOComboBox::Draw() {
  if (!control_ || !PaintCanvas) return;
  HideControl();
  TCanvas& canvas = *PaintCanvas;
  SetBrushColor(canvas, Color);
  canvas.TextRect(PaintRect, PaintRect.Left + 1, PaintRect.Top + 1, Visible(Text(), PaintRect.Width()));
}

void TWPOComboBox::BeginWrite() {
  TWPObject::BeginWrite();
  // The selection is saved before writing and restored by EndWrite, so writing does not change it.
  // Without a control, the index saved earlier is restored.
  if (control_) savedItemIndex_ = control_->ItemIndex();
}

void TWPOComboBox::EndWrite() {
  TWPObject::EndWrite();
  SetItemIndex(savedItemIndex_);
}

// The text lives only in the control: without one, Text is empty and SetText discards the value.
std::string TWPOComboBox::Text() const { return control_ ? control_->Text() : std::string(); }

void TWPOComboBox::SetText(const std::string& value) {
  if (control_) control_->SetText(value);
}

void TWPOComboBox::SetValue(const std::string&, const std::string& value) {
  SetText(value);
  if (!control_) return;
  // With items {"none","red","blue"}, "red" gives 1 and selects it. "none" gives 0 and only sets
  // the text, unless the style is csDropDownList.
  const int32_t i = control_->IndexOf(value);
  // The first item (index 0) does not count as found, unless the list allows nothing else.
  if (i > 0 || control_->Style() == csDropDownList) {
    SetItemIndex(i);
    control_->SetItemIndex(i);
  } else {
    control_->SetText(value);
  }
}

void TWPOComboBox::LoadFromStream(TStream& stream) {
  if (!control_) return;
  ParentToHost();
  // The control is given the host as parent before its items are touched.
  control_->Items = LoadLinesFromStream(stream);
}

void TWPOComboBox::SaveToStream(TStream& stream) {
  if (!control_) return;
  ParentToHost();
  SaveLinesToStream(control_->Items, stream);
}

void TWPOComboBox::SetComboboxStyle(TComboBoxStyle value) {
  // style_ is always kept. A control without a parent gets the style later from BeforePlacing.
  style_ = value;
  if (control_ && control_->HasParent()) control_->SetStyle(value);
}

int32_t TWPOComboBox::ItemIndex() {
  // The control's current index refreshes the cached itemIndex_, which is returned when there is
  // no control.
  if (control_) itemIndex_ = control_->ItemIndex();
  return itemIndex_;
}

void TWPOComboBox::SetItemIndex(int32_t value) {
  itemIndex_ = value;
  if (control_ && control_->HasParent()) control_->SetItemIndex(value);
}

void TWPOComboBox::BeforePlacing() {
  // styleApplied_ makes this run once, on the first Display; later styles reach the control
  // through SetComboboxStyle once it has a parent.
  if (styleApplied_ || !control_) return;
  control_->SetStyle(style_);
  control_->SetItemIndex(itemIndex_);
  styleApplied_ = true;
}

void TWPOComboBox::GetPublishedProperties(TPublishedProperties& list) {
  TWPObject::GetPublishedProperties(list);
  AddFontProperties(list, *this);
  AddColorProperty(list, *this);
  AddTextProperty(list, *this);
  list.push_back(IdentProperty(
      "ComboboxStyle", ComboStyleNames, [this] { return static_cast<uint8_t>(style_); },
      [this](uint8_t v) { SetComboboxStyle(static_cast<TComboBoxStyle>(v)); }));
  list.push_back(IntProperty("ItemIndex", [this] { return ItemIndex(); }, [this](int32_t v) { SetItemIndex(v); }));
}

// ---------------------------------------------------------------- TWPOCheckBox

std::string& CheckBoxYesWord() {
  // One word is shared by all check boxes. StartFormObjectUnit sets it and FinishFormObjectUnit
  // clears it.
  static std::string word;
  return word;
}

bool IsYesWord(const std::string& value) {
  // Comparison ignores case: "yes", "x" and "true" check the box, and so does "ja" after start-up.
  for (const char* word : {"1", ".T.", "TRUE", "YES", "X"})
    if (SameText(value, word)) return true;
  // An empty last yes-word (after finalization) checks nothing: the empty value clears the box.
  return !CheckBoxYesWord().empty() && SameText(value, CheckBoxYesWord());
}

int32_t TWPOCheckBox::GetNaturalHeight() {
  return control_ ? MulDiv(control_->Height, 1440, ScreenPPI) : TWPObject::GetNaturalHeight();
}

void TWPOCheckBox::Draw() {
  if (!control_ || !PaintCanvas) return;
  TCanvas& canvas = *PaintCanvas;
  const TRect& r = PaintRect;
  // When right-justified, the box is drawn on the left: the text starts 16 units in and the box at
  // left+1. Otherwise the text starts at left+1 and the box at right-18.
  const bool boxLeft = control_->Alignment == taRightJustify;
  SetBrushColor(canvas, Color);
  canvas.TextRect(r, boxLeft ? r.Left + 16 : r.Left + 1, r.Top + 1, Visible(Text(), r.Width()));
  SetBrushColor(canvas, clBlack);
  // The 14 by 14 box is filled black when checked and hollow otherwise.
  canvas.Brush.Style = control_->Checked() ? TBrushStyle::bsSolid : TBrushStyle::bsClear;
  canvas.Pen = TPen{clBlack, 1, TPenStyle::psSolid};
  const int32_t bx = boxLeft ? r.Left + 1 : r.Right - 18;
  canvas.Rectangle(bx, r.Top + 1, bx + 14, r.Top + 15);
}

void TWPOCheckBox::SetText(const std::string& value) {
  text_ = value;
  if (control_) control_->Caption = value;
}

void TWPOCheckBox::SetValue(const std::string& caption, const std::string& value) {
  // SetText first puts the value into Caption, then the caption argument replaces it.
  // SetValue("Agree", "yes") leaves the caption "Agree", text_ "yes" and the box checked.
  SetText(value);
  if (!control_) return;
  control_->Caption = caption;
  control_->SetChecked(IsYesWord(value));
}

void TWPOCheckBox::GetPublishedProperties(TPublishedProperties& list) {
  TWPObject::GetPublishedProperties(list);
  AddFontProperties(list, *this);
  AddColorProperty(list, *this);
  AddTextProperty(list, *this);
  list.push_back(BoolProperty("Checked", [this] { return Checked(); }, [this](bool v) { SetChecked(v); }, false));
  list.push_back(IdentProperty(
      "Alignment", LeftRightNames, [this] { return static_cast<uint8_t>(Alignment()); },
      [this](uint8_t v) { SetAlignment(static_cast<TLeftRight>(v)); }));
}

// ---------------------------------------------------------------- TWPOMemo

void TWPOMemo::Draw() {
  // A memo with a StreamName paints nothing here, and GetBitmap returns no bitmap for it either.
  if (!control_ || !PaintCanvas || !StreamName.empty()) return;
  HideControl();
  TCanvas& canvas = *PaintCanvas;
  const TRect& r = PaintRect;
  SetBrushColor(canvas, Color);
  // At least one unit per line, so a font without height cannot pile a long text on one spot.
  const int32_t lh = std::max(canvas.TextHeight("A"), 1);
  canvas.FillRect(r);
  canvas.Brush.Style = TBrushStyle::bsClear;
  int32_t y = r.Top;
  // With Top 0, Bottom 50 and lh 16, lines are drawn at y = 0, 16 and 32; at y = 48, 48+16 = 64
  // reaches the bottom and the loop stops. The sum is taken in 64 bits so it cannot overflow.
  for (const std::string& line : control_->Lines()) {
    // A line whose bottom would reach the rectangle's is not drawn.
    if (int64_t{y} + lh >= r.Bottom) break;
    canvas.TextRect(r, r.Left, y, Visible(line, r.Width()));
    y += lh;
  }
}

std::shared_ptr<const TBitmap> TWPOMemo::GetBitmap(const char*& data, int64_t& size) {
  if (StreamName.empty()) return TWPOControlObject<TMemo>::GetBitmap(data, size);
  // With a StreamName the outputs are zeroed and no bitmap is returned.
  data = nullptr;
  size = 0;
  return nullptr;
}

void TWPOMemo::SetValue(const std::string&, const std::string& value) {
  if (control_) control_->SetText(value);
}

void TWPOMemo::LoadFromStream(TStream& stream) {
  if (!control_) return;
  ParentToHost();
  control_->SetLines(LoadLinesFromStream(stream));
}

void TWPOMemo::SaveToStream(TStream& stream) {
  if (control_) SaveLinesToStream(control_->Lines(), stream);
}

void TWPOMemo::GetPublishedProperties(TPublishedProperties& list) {
  TWPObject::GetPublishedProperties(list);
  AddFontProperties(list, *this);
  AddColorProperty(list, *this);
}

// ---------------------------------------------------------------- TWPOPaintBox

void TWPOPaintBox::Draw() {
  // The handler runs once until PaintBoxFlag is cleared elsewhere. The bitmap takes the screen
  // size unless Stretch is set and the bitmap already has both dimensions.
  if (OnPaint && !PaintBoxFlag) {
    try {
      TBitmap& bitmap = picture_.Bitmap();  // a new empty bitmap when the picture holds none
      UpdateScreenPosition();
      if (!Stretch || bitmap.Width() == 0 || bitmap.Height() == 0) {
        if (bitmap.Width() != ScreenRect.Width()) bitmap.SetWidth(ScreenRect.Width());
        if (bitmap.Height() != ScreenRect.Height()) bitmap.SetHeight(ScreenRect.Height());
      }
    } catch (const Exception&) {
      // A screen rectangle no bitmap can have: the handler paints what the bitmap is.
    }
    // The handler runs even when sizing threw.
    OnPaint(this);
    PaintBoxFlag = true;
  }
  // The image is drawn every time, whether or not the handler ran.
  TWPOImage::Draw();
}

void TWPOPaintBox::GetPublishedProperties(TPublishedProperties& list) {
  TWPOImage::GetPublishedProperties(list);
  list.push_back(BoolProperty("Stretch", [this] { return Stretch; }, [this](bool v) { Stretch = v; }, false));
  AddFontProperties(list, *this);
  AddColorProperty(list, *this);
}

// ---------------------------------------------------------------- start-up

void StartFormObjectUnit() {
  // Later calls do nothing. The flag stays set after FinishFormObjectUnit, so a later start does
  // not set the yes-word again.
  static bool started = false;
  if (started) return;
  started = true;
  // The base object unit is started before these classes are registered.
  StartObjectUnit();
  CheckBoxYesWord() = "JA";
  RegisterEngineClasses<TWPObject>({
      EngineClassOf<TWPOPaintBox, TWPObject>("TWPOPaintBox"),
      EngineClassOf<TWPOShape, TWPObject>("TWPOShape"),
      EngineClassOf<TWPOImage, TWPObject>("TWPOImage"),
      EngineClassOf<TWPOEdit, TWPObject>("TWPOEdit"),
      EngineClassOf<TWPOComboBox, TWPObject>("TWPOComboBox"),
      EngineClassOf<TWPOCheckBox, TWPObject>("TWPOCheckBox"),
      EngineClassOf<TWPOMemo, TWPObject>("TWPOMemo"),
  });
  // Bitmap and metafile files open as TWPOImage, and text files as TWPOMemo.
  for (const char* ext : {".BMP", ".WMF", ".EMF"}) RegisterObjectExtension("TWPOImage", ext);
  RegisterObjectExtension("TWPOMemo", ".TXT");
}

void FinishFormObjectUnit() { CheckBoxYesWord().clear(); }

}  // namespace kelvra
