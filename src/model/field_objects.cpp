// Rules, fields, tag fields, the picture base and the field-text hook.
#include "model/field_objects.h"

#include <algorithm>

#include "model/engine_defaults.h"
#include "model/rtf_text.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/bitmap_device.h"
#include "platform/pictures/metafile_player.h"
#include "platform/pictures/picture.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "platform/win_math.h"

namespace kelvra {

namespace {

// Screen pixels per inch, used to turn picture pixels into twips at 1440 per inch.
constexpr int32_t ScreenPPI = 96;

std::string TimeText(const std::tm& t) {
  // The platform's long time format: h:nn:ss with AM/PM.
  const int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  // Hour 0 shows as 12 AM and hour 13 as 1 PM, so 14:05:09 becomes 2:05:09 PM.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", hour, t.tm_min, t.tm_sec, t.tm_hour < 12 ? "AM" : "PM");
  return buf;
}

std::string DateText(const std::tm& t) {
  // The platform's short date format: M/d/yyyy.
  char buf[32];
  // tm_mon counts from 0 and tm_year from 1900, hence the corrections.
  std::snprintf(buf, sizeof buf, "%d/%d/%d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------- TWPOHorzLine

TWPOHorzLine::TWPOHorzLine() {
  UsePageWidth = true;
  height_ = 40;
}

void TWPOHorzLine::Draw() {
  PlaceWindow();
  if (!PaintCanvas) return;
  PaintCanvas->Brush.Color = clBlack;
  PaintCanvas->Brush.Style = TBrushStyle::bsSolid;
  PaintCanvas->FillRect(PaintRect);
}

void TWPOHorzLine::PaintTo(TCanvas& canvas, const TRect& rect) {
  canvas.Brush.Color = clBlack;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.FillRect(rect);
}

void TWPOHorzLine::WriteHTML(TStream& stream, const std::string&) {
  // Under 30 twips a plain rule is written. Otherwise SIZE is the height in twentieths rounded, so
  // the default 40 twips gives (40+10)/20 = 2.
  if (HeightTW() < 30) {
    stream.WriteString("<hr/>\r\n");
  } else {
    stream.WriteString("<hr SIZE=" + IntToStr((HeightTW() + 10) / 20) + "/>\r\n");
  }
}

// ---------------------------------------------------------------- TWPOImageObject

int32_t TWPOImageObject::GetNaturalWidth() {
  TPicture* picture = GetPicture();
  // Without a picture, a size set by SetHeaderSize is used if there is one, otherwise the base
  // object's.
  if (!picture || picture->Empty()) return hasHeaderSize_ ? headerWidth_ : TWPObject::GetNaturalWidth();
  // Pixels at 96 per inch become twips, so a 96-pixel picture gives 1440. Negative results clamp
  // to 0.
  return std::max(0, MulDiv(picture->Width(), 1440, ScreenPPI));
}

int32_t TWPOImageObject::GetNaturalHeight() {
  TPicture* picture = GetPicture();
  if (!picture || picture->Empty()) return hasHeaderSize_ ? headerHeight_ : TWPObject::GetNaturalHeight();
  return std::max(0, MulDiv(picture->Height(), 1440, ScreenPPI));
}

void TWPOImageObject::SetHeaderSize(int32_t widthTW, int32_t heightTW) {
  hasHeaderSize_ = true;
  headerWidth_ = std::max(0, widthTW);
  headerHeight_ = std::max(0, heightTW);
}

std::shared_ptr<const TBitmap> TWPOImageObject::GetBitmap(const char*& data, int64_t& size) {
  data = nullptr;
  size = 0;
  TPicture* picture = GetPicture();
  if (!picture || picture->Empty()) return nullptr;
  if (WidthTW() <= 0 || HeightTW() <= 0) return nullptr;
  if (picture->HasMetafile()) {
    // Twips back to pixels at 96 per inch: 1440 by 720 twips gives a 96 by 48 bitmap, which
    // FitDrawnBitmapSize may still change.
    int32_t w = MulDiv(WidthTW(), 96, 1440), h = MulDiv(HeightTW(), 96, 1440);
    if (w <= 0 || h <= 0) return nullptr;
    FitDrawnBitmapSize(w, h);
    auto bitmap = std::make_shared<TBitmap>(w, h);
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    TBitmapDevice device(*bitmap);
    PlayMetafile(device, picture->Metafile(), TRect{0, 0, w, h});
    return bitmap;
  }
  const TBitmap* source = nullptr;
  // A plain bitmap is used directly. For a JPEG graphic, the bitmap it exposes becomes the source.
  if (picture->HasBitmap()) source = &picture->Bitmap();
  else if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(picture->Graphic())) source = &jpeg->Bitmap();
  if (!source || source->Empty()) return nullptr;
  // A bitmap sharing the source's pixels keeps them alive: the same address is the same pixels,
  // and a change to the source's takes a copy of its own first, so the one handed over stays.
  if (!ownBitmap_ || ownBitmap_->Bits().data() != source->Bits().data() || ownBitmap_->Width() != source->Width() ||
      ownBitmap_->Height() != source->Height()) {
    // A new copy is made only when the cached one no longer matches the source's pixel address or
    // size. Otherwise the same shared bitmap is returned again.
    auto own = std::make_shared<TBitmap>();
    own->Assign(*source);
    ownBitmap_ = std::move(own);
  }
  return ownBitmap_;
}

void TWPOImageObject::AssignGraphic(const TGraphic& source) {
  // Only bitmaps and metafiles are taken; any other graphic is ignored without an error.
  if (!dynamic_cast<const TBitmap*>(&source) && !dynamic_cast<const TMetafile*>(&source)) return;
  if (TPicture* picture = GetPicture()) picture->SetGraphic(&source);
}

// ---------------------------------------------------------------- TWPObjectField

void TWPObjectField::GetFieldText(bool measuring, std::string& text) {
  // Measuring is set only for the length of this call, so hooks and StandardFieldText can tell
  // layout from painting.
  Measuring = measuring;
  bool done = false;
  // The engine's event comes first, and if it sets done the global hook is skipped.
  if (Engine && Engine->OnTextFieldGetText) Engine->OnTextFieldGetText(Engine->HostComponent, this, text, done);
  if (!done && FieldTextHook()) FieldTextHook()(*this, text);
  // An empty result shows the field name in angle brackets, so a PAGE field with no text shows
  // <PAGE>.
  if (text.empty()) text = "<" + FieldName + ">";
  Measuring = false;
}

void TWPObjectField::QueryBounds() {
  // -1 means unknown. Without an engine event all three values stay -1, which the natural size
  // getters return unchanged.
  BoundsWidth = BoundsHeight = BoundsBase = -1;
  if (Engine && Engine->OnTextFieldGetBounds) {
    int w = -1, h = -1, base = -1;
    Engine->OnTextFieldGetBounds(Engine->HostComponent, this, w, h, base);
    BoundsWidth = w;
    BoundsHeight = h;
    BoundsBase = base;
  }
}

int32_t TWPObjectField::GetNaturalWidth() {
  QueryBounds();
  return BoundsWidth;
}

int32_t TWPObjectField::GetNaturalHeight() {
  QueryBounds();
  return BoundsHeight;
}

void TWPObjectField::GetPublishedProperties(TPublishedProperties& list) {
  TWPObject::GetPublishedProperties(list);
  for (auto [name, field] : {std::pair<const char*, std::string*>{"FieldName", &FieldName},
                             {"FieldMask", &FieldMask}, {"FieldDefaultValue", &FieldDefaultValue}}) {
    std::string* f = field;
    // Each entry gets a getter, a setter that refuses non-text values, and a test that reports
    // only a non-empty string as set.
    list.push_back({name, [f] { return TPropValue::String(*f); },
                    [f](const TPropValue& v) {
                      if (!v.IsText()) return false;
                      *f = v.Text;
                      return true;
                    },
                    [f] { return !f->empty(); }});
  }
}

// ---------------------------------------------------------------- TWPTagField

TWPTagField::TWPTagField() {
  // Turns on the left and right corner, back colour and frame colour options, and leaves the box
  // option off.
  BoxOpt = (1u << wpfoCornersLeft) | (1u << wpfoCornersRight) | (1u << wpfoBackColor) | (1u << wpfoFrameColor);
  BackColor = clBtnFace;
  FrameColor = EngineDefaults().AutomaticTextColor;
}

// An empty tag shows <>; otherwise the tag text gets one space on each side.
void TWPTagField::GetFieldText(bool, std::string& text) { text = TagText().empty() ? "<>" : " " + TagText() + " "; }

void TWPTagField::WriteHTML(TStream& stream, const std::string&) { stream.WriteString(Code()); }

void TWPTagField::GetPublishedProperties(TPublishedProperties& list) {
  TWPObjectField::GetPublishedProperties(list);
  // The tag text takes the component's numeric Tag's place under the same name.
  std::erase_if(list, [](const TPublishedProperty& p) { return p.Name == "Tag"; });
  list.push_back({"Code", [this] { return TPropValue::String(Code()); },
                  [this](const TPropValue& v) {
                    if (!v.IsText()) return false;
                    SetCode(v.Text);
                    return true;
                  },
                  [this] { return !Code().empty(); }});
  list.push_back({"Tag", [this] { return TPropValue::String(TagText()); },
                  [this](const TPropValue& v) {
                    if (!v.IsText()) return false;
                    SetTagText(v.Text);
                    return true;
                  },
                  [this] { return !TagText().empty(); }});
  // Bit i of BoxOpt stands for Names[i]. The setter rebuilds BoxOpt from the given names, ignoring
  // unknown names and case.
  static constexpr const char* Names[] = {"wpfoBox", "wpfoCornersLeft", "wpfoCornersRight", "wpfoBackColor",
                                          "wpfoFrameColor"};
  list.push_back({"BoxOpt",
                  [this] {
                    std::vector<std::string> items;
                    for (int i = 0; i < 5; ++i)
                      if (BoxOpt & (1u << i)) items.push_back(Names[i]);
                    return TPropValue::Set(items);
                  },
                  [this](const TPropValue& v) {
                    if (v.Type != TValueType::vaSet) return false;
                    BoxOpt = 0;
                    for (const std::string& item : v.Items)
                      for (int i = 0; i < 5; ++i)
                        if (SameText(item, Names[i])) BoxOpt |= static_cast<uint8_t>(1u << i);
                    return true;
                  },
                  {}});
}

// ---------------------------------------------------------------- field texts

TWPFieldTextHook& FieldTextHook() {
  // One process-wide hook, created on first use and shared by every field.
  static TWPFieldTextHook hook;
  return hook;
}

std::function<std::time_t()>& FieldTextClock() {
  // While this is empty, TIME and DATE read the system time.
  static std::function<std::time_t()> clock;
  return clock;
}

// Every digit of the number turns into 9, so 127 gives 999 and the field is measured with as many
// digits as the page count has. A minus sign stays as it is.
std::string MakeWidthPlaceholder(int32_t number) {
  std::string text = IntToStr(number);
  for (char& c : text)
    if (c >= '0' && c <= '9') c = '9';
  return text;
}

bool StandardFieldText(TWPObjectField& field, const TFieldPageState& page, std::string& text) {
  const std::string& name = field.FieldName;
  // The override replaces the 0-based current page. CurrentPage 4 without an override gives page
  // 5, and NEXTPAGE gives 6.
  const int64_t n = page.OverrideActive ? page.OverrideNumber : int64_t{page.CurrentPage} + 1;
  // While measuring, page-number fields give the placeholder instead, unless an override fixes the
  // numbers.
  const bool placeholder = field.Measuring && !page.OverrideActive;
  if (SameText(name, "PAGE")) {
    field.PageDependent = true;
    text = placeholder ? MakeWidthPlaceholder(page.PageCount) : IntToStr(n);
  } else if (SameText(name, "NEXTPAGE")) {
    field.PageDependent = true;
    text = placeholder ? MakeWidthPlaceholder(page.PageCount) : IntToStr(n + 1);
  } else if (SameText(name, "PRIORPAGE")) {
    field.PageDependent = true;
    // On page 1, PRIORPAGE gives a single space instead of 0.
    text = placeholder ? MakeWidthPlaceholder(page.PageCount) : (n > 1 ? IntToStr(n - 1) : " ");
  } else if (SameText(name, "NUMPAGES")) {
    field.PageDependent = true;
    text = IntToStr(page.OverrideActive ? page.OverrideCount : page.PageCount);
  } else if (SameText(name, "TIME") || SameText(name, "DATE")) {
    const std::time_t now = FieldTextClock() ? FieldTextClock()() : std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    text = SameText(name, "TIME") ? TimeText(t) : DateText(t);
  } else if (SameText(name, "PARNUM")) {
    // PARNUM counts from 1: the field's ParIndex plus one.
    text = IntToStr(int64_t{field.ParIndex} + 1);
  } else {
    // Unknown names return false and leave text unchanged, so the caller can fall back.
    return false;
  }
  return true;
}

void DefaultFieldText(TWPObjectField& field, std::string& text) {
  TFieldPageState page;
  // A negative PageIndex keeps TFieldPageState's default current page.
  if (field.PageIndex >= 0) page.CurrentPage = field.PageIndex;
  // The page count of the engine's current pagination, as the host's hook gives it.
  if (field.Engine) page.PageCount = field.Engine->GetPageCount();
  // Any name that StandardFieldText does not know yields the field's default value.
  if (!StandardFieldText(field, page, text)) text = field.FieldDefaultValue;
}

// ---------------------------------------------------------------- attribute values

std::string ParseAttributeText(const char* s) {
  // Drops one leading quote and any leading spaces, then takes the text up to the next quote or
  // the end. A quote, two spaces, abc, a quote and more text gives abc.
  if (!s) return {};
  if (*s == '"') ++s;
  while (*s == ' ') ++s;
  const char* end = s;
  while (*end && *end != '"') ++end;
  return std::string(s, end);
}

int32_t ParseAttributeNumber(const char* s) {
  if (!s) return 0;
  if (*s == '"') ++s;
  int64_t v = 0;
  // Reads decimal digits after an optional quote and stops at the first other character. No digits
  // gives 0, and values beyond INT32_MAX are capped.
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    if (v > INT32_MAX) return INT32_MAX;  // a document's number, kept in range
  }
  return static_cast<int32_t>(v);
}

}  // namespace kelvra
