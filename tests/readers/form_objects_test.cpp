// Form-element objects: the geometry each draws, where each keeps its text, the data it carries
// in the object stream, the yes-words, registration, and the paint box as a picture.
#include "readers/form_objects.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "model/object_registry.h"
#include "model/wp_object.h"
#include "platform/pictures/bitmap.h"
#include "platform/recording_device.h"
#include "platform/streams.h"

namespace kelvra {
namespace {

class FormObjects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartPictureObjectUnits(); }

  // Draws the object into the rectangle on a recording canvas; the device's log.
  std::vector<std::string> Drawn(TWPObject& obj, const TRect& rect) {
    device_.Clear();
    obj.PaintTo(canvas_, rect);
    return device_.Log;
  }

  TRecordingDevice device_{HostDeviceSpec()};
  TCanvas canvas_{&device_};
};

// The data an object stream carries after its property block.
std::string DataAfterProperties(TWPObject& obj) {
  TMemoryStream stream;
  WriteObjectStream(obj, stream);
  stream.SetPosition(0);
  EXPECT_EQ(ReadObjectStreamHeader(stream), obj.ClassName());
  EXPECT_TRUE(ReadComponent(stream, {}).Complete);
  return stream.ReadRest();
}

template <class T>
std::unique_ptr<T> RoundTrip(TWPObject& obj) {
  TMemoryStream stream;
  WriteObjectStream(obj, stream);
  auto copy = std::make_unique<T>();
  ReadObjectStream(*copy, &stream);
  return copy;
}

TEST_F(FormObjects, ShapeGeometry) {
  struct Case {
    TShapeType shape;
    TRect rect;
    int32_t pen;
    std::string call;
  } cases[] = {
      // A square sits centred in the wider rectangle: 60 x 60, 20 right of L, at T.
      {stSquare, {10, 5, 110, 65}, 1, "Rectangle 30,5,90,65"},
      {stSquare, {10, 5, 110, 65}, 0, "Rectangle 30,5,90,65"},
      {stRoundRect, {0, 0, 80, 40}, 0, "RoundRect 0,0,80,40 10,10"},
      {stRectangle, {0, 0, 80, 40}, 1, "Rectangle 0,0,80,40"},
      // A pen of width 3 takes one unit from the left and top and two from the right and bottom.
      {stRectangle, {0, 0, 80, 40}, 3, "Rectangle 1,1,79,39"},
      {stRoundSquare, {0, 0, 40, 80}, 0, "RoundRect 0,20,40,60 10,10"},
      {stEllipse, {0, 0, 80, 40}, 0, "Ellipse 0,0,80,40"},
      {stCircle, {0, 0, 80, 40}, 0, "Ellipse 20,0,60,40"},
  };
  for (const Case& c : cases) {
    TWPOShape shape;
    shape.SetShape(c.shape);
    shape.SetPen({clBlack, c.pen, TPenStyle::psSolid});
    const std::vector<std::string> log = Drawn(shape, c.rect);
    const std::string figure = c.call.substr(0, c.call.find(' '));
    EXPECT_EQ(device_.Calls(figure), std::vector<std::string>{c.call}) << c.call;
  }
}

TEST_F(FormObjects, ShapeBackgroundAndCaption) {
  TWPOShape shape;
  shape.SetBrush({clYellow, TBrushStyle::bsSolid});
  Drawn(shape, {0, 0, 80, 40});
  // The object's colour fills the rectangle first; an empty caption draws nothing and leaves
  // the brush as the shape's brush set it.
  ASSERT_FALSE(device_.Calls("FillRect").empty());
  EXPECT_EQ(device_.Calls("FillRect").front(), "FillRect 0,0,80,40 bsSolid $00FFFFFF");
  EXPECT_EQ(device_.Count("ExtTextOut"), 0u);
  EXPECT_EQ(canvas_.Brush, shape.Brush());

  shape.Transparent = true;
  Drawn(shape, {0, 0, 80, 40});
  EXPECT_EQ(device_.Count("FillRect"), 0u);

  // A caption wider than the figure ends in an ellipsis on one line, clipped to the figure
  // less half an "A" on each side.
  shape.Caption = std::string(200, 'W');
  Drawn(shape, {0, 0, 80, 40});
  const std::vector<std::string> text = device_.Calls("ExtTextOut");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_NE(text[0].find("...\""), std::string::npos) << text[0];
  const int32_t a = canvas_.TextWidth("A") / 2;
  EXPECT_NE(text[0].find("rect=" + std::to_string(a) + ",0," + std::to_string(80 - a) + ",40"), std::string::npos)
      << text[0];
  EXPECT_EQ(canvas_.Brush.Style, TBrushStyle::bsClear);
  // A short caption is centred whole.
  shape.Caption = "i";
  Drawn(shape, {0, 0, 80, 40});
  ASSERT_EQ(device_.Count("ExtTextOut"), 1u);
  EXPECT_NE(device_.Calls("ExtTextOut")[0].find("\"i\""), std::string::npos);
}

TEST_F(FormObjects, MemoDrawsOnlyLinesThatFitWhole) {
  // A font whose lines are 12 units high.
  int32_t height = 0;
  for (int32_t h = -4; h >= -20 && height == 0; --h) {
    canvas_.Font.Height = h;
    if (canvas_.TextHeight("A") == 12) height = h;
  }
  ASSERT_NE(height, 0);
  TWPOMemo memo;
  memo.Control()->SetLines({"one", "two", "three"});
  struct Case {
    int32_t bottom;
    std::vector<std::string> lines;
  } cases[] = {{30, {"one", "two"}}, {24, {"one"}}, {12, {}}, {37, {"one", "two", "three"}}};
  for (const Case& c : cases) {
    Drawn(memo, {5, 0, 105, c.bottom});
    std::vector<std::string> drawn;
    int32_t y = 0;
    for (const std::string& call : device_.Calls("ExtTextOut")) {
      EXPECT_EQ(call.rfind("ExtTextOut 5," + std::to_string(y) + " ", 0), 0u) << call;
      y += 12;
      drawn.push_back(call.substr(call.find('"') + 1, call.rfind('"') - call.find('"') - 1));
    }
    EXPECT_EQ(drawn, c.lines) << "height " << c.bottom;
  }
  EXPECT_FALSE(memo.Control()->Visible);
}

TEST_F(FormObjects, EditDrawsItsTextAndLoadsUpToAZeroByte) {
  TWPOEdit edit;
  TMemoryStream stream(std::string("ab\0cd", 5));
  edit.LoadFromStream(stream);
  EXPECT_EQ(edit.Text(), "ab");
  EXPECT_EQ(edit.Control()->Text(), "ab");
  EXPECT_EQ(stream.Position(), 3);  // the bytes after the zero are not read
  TMemoryStream plain(std::string("whole"));
  edit.LoadFromStream(plain);
  EXPECT_EQ(edit.Text(), "whole");

  edit.Color = clYellow;
  Drawn(edit, {10, 20, 110, 40});
  EXPECT_EQ(device_.Calls("ExtTextOut"),
            std::vector<std::string>{"ExtTextOut 11,21 opt=6 rect=10,20,110,40 \"whole\""});
  EXPECT_EQ(device_.Count("Rectangle"), 0u);  // no frame
}

TEST_F(FormObjects, CheckBoxGeometry) {
  TWPOCheckBox box;
  box.SetText("Agree");
  // Left-justified text: the box at the right edge, empty.
  Drawn(box, {0, 0, 100, 17});
  EXPECT_EQ(device_.Calls("Rectangle"), std::vector<std::string>{"Rectangle 82,1,96,15"});
  EXPECT_EQ(device_.Calls("ExtTextOut")[0].rfind("ExtTextOut 1,1 ", 0), 0u);
  EXPECT_EQ(canvas_.Brush.Style, TBrushStyle::bsClear);
  // The box at the left, text after it, filled black when checked.
  box.SetAlignment(taRightJustify);
  box.SetChecked(true);
  Drawn(box, {0, 0, 100, 17});
  EXPECT_EQ(device_.Calls("Rectangle"), std::vector<std::string>{"Rectangle 1,1,15,15"});
  EXPECT_EQ(device_.Calls("ExtTextOut")[0].rfind("ExtTextOut 16,1 ", 0), 0u);
  EXPECT_EQ(canvas_.Brush, (TBrush{clBlack, TBrushStyle::bsSolid}));
  EXPECT_EQ(canvas_.Pen, (TPen{clBlack, 1, TPenStyle::psSolid}));
}

TEST_F(FormObjects, CheckBoxYesWords) {
  struct Case {
    const char* value;
    bool checked;
  } cases[] = {{"ja", true},  {"Ja", true}, {"x", true},  {"1", true},   {".t.", true}, {"True", true},
               {"YES", true}, {"no", false}, {"0", false}, {"", false}, {"jaa", false}};
  TWPOCheckBox box;
  for (const Case& c : cases) {
    box.SetChecked(!c.checked);
    box.SetValue("Caption", c.value);
    EXPECT_EQ(box.Checked(), c.checked) << '"' << c.value << '"';
    EXPECT_EQ(box.Text(), c.value);
    EXPECT_EQ(box.Control()->Caption, "Caption");
  }
  // The last yes-word belongs to the unit: gone after its finalization.
  FinishFormObjectUnit();
  box.SetValue("", "ja");
  EXPECT_FALSE(box.Checked());
  box.SetValue("", "x");
  EXPECT_TRUE(box.Checked());
  CheckBoxYesWord() = "JA";
}

TEST_F(FormObjects, ComboBoxValues) {
  auto combo = [](TComboBoxStyle style) {
    auto c = std::make_unique<TWPOComboBox>();
    c->Control()->Items = {"Red", "Green", "Blue"};
    c->Control()->SetStyle(style);
    c->Control()->SetItemIndex(2);
    return c;
  };
  // The first item only sets the text in the drop-down style.
  auto c = combo(csDropDown);
  c->SetValue("", "RED");
  EXPECT_EQ(c->Text(), "RED");
  EXPECT_EQ(c->Control()->ItemIndex(), 2);
  // The second item selects it.
  c->SetValue("", "green");
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(c->Text(), "Green");
  // In the list style a value that is no item selects none.
  c = combo(csDropDownList);
  c->SetValue("", "Purple");
  EXPECT_EQ(c->ItemIndex(), -1);
  EXPECT_EQ(c->Text(), "");
  c->SetValue("", "red");
  EXPECT_EQ(c->ItemIndex(), 0);

  // Style and item index written without a parent window are only kept.
  TWPOComboBox loose;
  loose.Control()->Items = {"a", "b"};
  loose.SetComboboxStyle(csDropDownList);
  loose.SetItemIndex(1);
  EXPECT_EQ(loose.Control()->Style(), csDropDown);
  EXPECT_EQ(loose.Control()->ItemIndex(), -1);
  int window = 0;
  loose.Control()->Parent = &window;
  loose.SetItemIndex(1);
  EXPECT_EQ(loose.Control()->ItemIndex(), 1);

  // The combo box draws its text like an edit.
  Drawn(*c, {0, 0, 145, 25});
  EXPECT_EQ(device_.Calls("ExtTextOut"), std::vector<std::string>{"ExtTextOut 1,1 opt=6 rect=0,0,145,25 \"Red\""});
}

TEST_F(FormObjects, ObjectStreamDataTypes) {
  TWPOMemo memo;
  memo.Control()->SetLines({"first", "second"});
  EXPECT_EQ(DataAfterProperties(memo), std::string("TXT\0first\r\nsecond\r\n", 19));
  TWPOCheckBox box;
  box.SetChecked(true);
  EXPECT_EQ(DataAfterProperties(box), std::string("???\0", 4));
  TWPOEdit edit;
  edit.SetText("typed");
  EXPECT_EQ(DataAfterProperties(edit), std::string(4, '\0'));
  TWPOComboBox combo;
  combo.Control()->Items = {"x", "y"};
  EXPECT_EQ(DataAfterProperties(combo), std::string("TXT\0x\r\ny\r\n", 10));
  TWPOShape shape;
  EXPECT_EQ(DataAfterProperties(shape), std::string("???\0", 4));
}

TEST_F(FormObjects, ObjectStreamRoundTrips) {
  TWPOMemo memo;
  memo.Control()->SetLines({"first", "", "third"});
  memo.Font.Name = "Courier New";
  memo.Font.Style = fsBold | fsItalic;
  memo.Color = clYellow;
  auto memo2 = RoundTrip<TWPOMemo>(memo);
  EXPECT_EQ(memo2->Control()->Lines(), memo.Control()->Lines());
  EXPECT_EQ(memo2->Font, memo.Font);
  EXPECT_EQ(memo2->Color, clYellow);

  TWPOEdit edit;
  edit.SetText("typed");
  EXPECT_EQ(RoundTrip<TWPOEdit>(edit)->Text(), "typed");

  TWPOCheckBox box;
  box.SetText("Agree");
  box.SetChecked(true);
  box.SetAlignment(taRightJustify);
  auto box2 = RoundTrip<TWPOCheckBox>(box);
  EXPECT_TRUE(box2->Checked());
  EXPECT_EQ(box2->Text(), "Agree");
  EXPECT_EQ(box2->Alignment(), taRightJustify);

  // The combo box's index before the write is its index after it.
  TWPOComboBox combo;
  combo.Control()->Items = {"a", "b", "c"};
  combo.Control()->SetItemIndex(2);
  combo.SetComboboxStyle(csDropDownList);
  auto combo2 = RoundTrip<TWPOComboBox>(combo);
  EXPECT_EQ(combo.Control()->ItemIndex(), 2);
  EXPECT_EQ(combo2->Control()->Items, combo.Control()->Items);
  EXPECT_EQ(combo2->Text(), "c");
  EXPECT_EQ(combo2->ComboboxStyle(), csDropDownList);
  EXPECT_EQ(combo2->ItemIndex(), -1);  // kept for the first showing: the control has no parent

  TWPOShape shape;
  shape.SetShape(stRoundSquare);
  shape.SetPen({clRed, 3, TPenStyle::psDash});
  shape.SetBrush({clBlue, TBrushStyle::bsCross});
  shape.Caption = "Box";
  auto shape2 = RoundTrip<TWPOShape>(shape);
  EXPECT_EQ(shape2->Shape(), stRoundSquare);
  EXPECT_EQ(shape2->Pen(), shape.Pen());
  EXPECT_EQ(shape2->Brush(), shape.Brush());
  EXPECT_EQ(shape2->Caption, "Box");
}

TEST_F(FormObjects, RegistrationAndConstruction) {
  for (const char* name : {"TWPOPaintBox", "TWPOShape", "TWPOImage", "TWPOEdit", "TWPOComboBox", "TWPOCheckBox",
                           "TWPOMemo"}) {
    std::shared_ptr<TWPObject> obj = CreateObjectByClassName(name);
    ASSERT_TRUE(obj) << name;
    EXPECT_EQ(obj->ClassName(), name);
    // Only the control objects are never shared by name.
    const bool control = obj->GetControl() != nullptr;
    EXPECT_EQ(obj->Exclusive, control) << name;
    if (control) {
      EXPECT_EQ(obj->GetControl()->Tag, obj.get());
      EXPECT_EQ(obj->GetControl()->Left, -1000);
      EXPECT_EQ(obj->GetControl()->Visible, obj->ClassName() == "TWPOMemo") << name;
    }
  }
  // A name registered already keeps its class.
  EXPECT_FALSE(RegisterObjectClass<TWPOShape>("TWPOImage"));
  EXPECT_EQ(CreateObjectByClassName("TWPOImage")->ClassName(), "TWPOImage");
  for (auto [ext, cls] : {std::pair{".txt", "TWPOMemo"}, {"TXT", "TWPOMemo"}, {".bmp", "TWPOImage"},
                          {".emf", "TWPOImage"}, {".WMF", "TWPOImage"}, {".jpeg", "TWPOJpgImage"}})
    EXPECT_EQ(GetObjectClassForExtension(ext), cls) << ext;

  // Natural sizes: the combo box and the check box from their controls at 96 pixels per inch.
  TWPOComboBox combo;
  EXPECT_EQ(combo.GetNaturalWidth(), 2175);
  EXPECT_EQ(combo.GetNaturalHeight(), 375);
  TWPOCheckBox box;
  EXPECT_EQ(box.GetNaturalWidth(), 1001);
  EXPECT_EQ(box.GetNaturalHeight(), 255);
  EXPECT_EQ(box.Alignment(), taLeftJustify);
  TWPOEdit edit;
  EXPECT_EQ(edit.Control()->BorderStyle, TBorderStyle::bsSingle);
  EXPECT_EQ(edit.GetFileFilter(), "Textfiles (*.TXT)|*.TXT");
  EXPECT_EQ(box.GetFileFilter(), "");
  EXPECT_EQ(edit.GetDataFormat(), "");
  EXPECT_EQ(box.GetDataFormat(), "???");
}

// A 3 x 2 bitmap picture with distinct pixels.
void FillSmallPicture(TPicture& picture) {
  TBitmap& bitmap = picture.Bitmap();
  bitmap.SetSize(3, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) bitmap.SetPixel(x, y, RGB(uint8_t(40 * x), uint8_t(100 * y), 7));
}

TEST_F(FormObjects, PaintBoxWithoutOnPaintIsAPicture) {
  TPicture picture;
  FillSmallPicture(picture);
  TWPOImage image;
  TWPOPaintBox box;
  image.SetPicture(&picture);
  box.SetPicture(&picture);
  for (TWPObject* obj : {static_cast<TWPObject*>(&image), static_cast<TWPObject*>(&box)}) {
    obj->SetWidthTW(600);
    obj->SetHeightTW(300);
  }
  auto drawnAlone = [](TWPObject& obj) {
    TRecordingDevice device(HostDeviceSpec());
    TCanvas canvas(&device);
    obj.PaintTo(canvas, {3, 4, 63, 34});
    return device.Log;
  };
  EXPECT_EQ(drawnAlone(box), drawnAlone(image));
  const char* data;
  int64_t size;
  std::shared_ptr<const TBitmap> a = image.GetBitmap(data, size), b = box.GetBitmap(data, size);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Bits(), b->Bits());
  EXPECT_EQ(box.GetDataFormat(), image.GetDataFormat());
  EXPECT_EQ(box.GetNaturalWidth(), image.GetNaturalWidth());

  // With a handler: it paints into a bitmap of the screen rectangle's size once, until reset.
  int calls = 0;
  box.OnPaint = [&calls](TWPObject* sender) {
    ++calls;
    auto& self = dynamic_cast<TWPOPaintBox&>(*sender);
    self.GetPicture()->Bitmap().SetPixel(0, 0, clRed);
  };
  box.ScreenRect = {0, 0, 5, 4};
  Drawn(box, {0, 0, 50, 40});
  Drawn(box, {0, 0, 50, 40});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(box.GetPicture()->Width(), 5);
  EXPECT_EQ(box.GetPicture()->Bitmap().Pixel(0, 0), clRed);
  box.ResetPaintFlag();
  box.Stretch = true;  // a stretched bitmap keeps its own size
  box.ScreenRect = {0, 0, 9, 9};
  Drawn(box, {0, 0, 50, 40});
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(box.GetPicture()->Width(), 5);
}

TEST_F(FormObjects, BitmapsShowTheDrawing) {
  // The bitmap the PDF takes is a raster of what the object draws: text included.
  TWPOMemo memo;
  memo.Control()->SetLines({"WWWW", "MMMM"});
  memo.SetWidthTW(1440);
  memo.SetHeightTW(720);
  const char* data;
  int64_t size;
  std::shared_ptr<const TBitmap> bitmap = memo.GetBitmap(data, size);
  ASSERT_TRUE(bitmap);
  ASSERT_EQ(bitmap->Width(), 96);
  ASSERT_EQ(bitmap->Height(), 48);
  int dark = 0;
  for (int32_t y = 0; y < bitmap->Height(); ++y)
    for (int32_t x = 0; x < bitmap->Width(); ++x) {
      const TColor c = bitmap->Pixel(x, y);
      if (GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128) ++dark;
    }
  EXPECT_GT(dark, 30);
  EXPECT_EQ(bitmap->Pixel(95, 47), clWhite);

  TWPOShape shape;
  shape.SetShape(stCircle);
  shape.SetBrush({clRed, TBrushStyle::bsSolid});
  shape.SetWidthTW(1440);
  shape.SetHeightTW(1440);
  bitmap = shape.GetBitmap(data, size);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->Pixel(48, 48), clRed);
  EXPECT_EQ(bitmap->Pixel(2, 2), clWhite);  // clWindow outside the circle
}

// A memo made for a linked text file keeps its place but shows nothing, with lines or without;
// a memo of the document's own object data still draws its lines.
TEST_F(FormObjects, AMemoOfALinkedTextFileDrawsNothing) {
  const char* data;
  int64_t size;
  for (const bool lines : {false, true}) {
    TWPOMemo linked;
    linked.StreamName = "notes.txt";
    if (lines) linked.Control()->SetLines({"WWWW", "MMMM"});
    EXPECT_EQ(linked.GetBitmap(data, size), nullptr) << lines;
    EXPECT_TRUE(Drawn(linked, {0, 0, 96, 48}).empty()) << lines;
    EXPECT_EQ(linked.WidthTW(), 1440);
    EXPECT_EQ(linked.HeightTW(), 720);
  }
  TWPOMemo own;
  own.Control()->SetLines({"WWWW"});
  EXPECT_NE(own.GetBitmap(data, size), nullptr);
  EXPECT_EQ(device_.Count("ExtTextOut"), 0u);
  Drawn(own, {0, 0, 96, 48});
  EXPECT_EQ(device_.Count("ExtTextOut"), 1u);
}

// Object streams are document data: damaged ones neither crash the reading nor the drawing.
TEST_F(FormObjects, DamagedStreamsNeitherCrashNorThrow) {
  TWPOMemo memo;
  memo.Control()->SetLines({"a", "b"});
  TWPOComboBox combo;
  combo.Control()->Items = {"x", "y"};
  combo.Control()->SetItemIndex(1);
  TWPOShape shape;
  shape.Caption = "cap";
  shape.SetShape(stCircle);
  TWPOCheckBox box;
  box.SetChecked(true);
  TWPOEdit edit;
  edit.SetText("t");
  std::mt19937 rng(4242);
  for (TWPObject* obj : std::initializer_list<TWPObject*>{&memo, &combo, &shape, &box, &edit}) {
    TMemoryStream written;
    WriteObjectStream(*obj, written);
    const std::string seed = written.Data();
    for (int round = 0; round < 300; ++round) {
      std::string bytes = seed;
      const int changes = 1 + static_cast<int>(rng() % 8);
      for (int i = 0; i < changes; ++i) bytes[rng() % bytes.size()] = static_cast<char>(rng());
      if (round % 5 == 0) bytes.resize(rng() % bytes.size());
      TMemoryStream stream(bytes);
      std::shared_ptr<TWPObject> copy = CreateObjectByClassName(obj->ClassName());
      ASSERT_TRUE(copy);
      EXPECT_NO_THROW(ReadObjectStream(*copy, &stream));
      EXPECT_NO_THROW(Drawn(*copy, {0, 0, 80, 40}));
    }
  }
}

// A huge line is not laid out far beyond the rectangle's edge.
TEST_F(FormObjects, LongLinesAreCutToWhatCanShow) {
  TWPOMemo memo;
  memo.Control()->SetLines({std::string(1'000'000, 'x')});
  Drawn(memo, {0, 0, 100, 40});
  const std::vector<std::string> text = device_.Calls("ExtTextOut");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].size(), text[0].find('"') + 2 + 456) << text[0].substr(0, 60);
}

TEST(FormControls, LinesAsAStringListReadsThem) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {{"", {}},
               {"a", {"a"}},
               {"a\r\nb\r\n", {"a", "b"}},
               {"a\rb\nc", {"a", "b", "c"}},
               {"a\n\nb", {"a", "", "b"}},
               {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}}};
  for (const Case& c : cases) EXPECT_EQ(TextToLines(c.text), c.lines) << c.text;
  TMemo memo;
  memo.SetText("x\r\ny");
  EXPECT_EQ(memo.Text(), "x\r\ny");
  EXPECT_EQ(memo.Lines().size(), 2u);
}

}  // namespace
}  // namespace kelvra
