// Rules, fields, tag fields, the picture base, the object registry and the field texts.
#include "model/field_objects.h"

#include <gtest/gtest.h>

#include <string>

#include "model/object_registry.h"
#include "model/rtf_text.h"
#include "platform/exceptions.h"
#include "platform/pictures/picture.h"
#include "platform/streams.h"

namespace kelvra {
namespace {

// Each registration maps a file extension to a class name; a later one for the same extension
// replaces the earlier, as ".BMP" shows.
TEST(ObjectRegistry, LastRegistrationOfAnExtensionWins) {
  StartObjectUnit();
  // Clears registrations first so only this test's entries count, and again at the end so later
  // tests start empty.
  ResetObjectRegistryLists();
  RegisterObjectExtension("TWPOImage", ".BMP");
  RegisterObjectExtension("TWPOJpgImage", ".JPG");
  RegisterObjectExtension("TWPOJpgImage", "JPEG");
  RegisterObjectExtension("TOtherImage", ".BMP");
  // Queries work with or without a leading dot and in any case; "JPEG" was registered without a
  // dot yet ".jpeg" finds it. Unknown, empty and bare-dot extensions give an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"jpg", "TWPOJpgImage"}, {".JPG", "TWPOJpgImage"}, {".jpeg", "TWPOJpgImage"},
      {".png", ""},           {".BMP", "TOtherImage"},  {"bmp", "TOtherImage"},
      {"", ""},               {".", ""},
  };
  for (const auto& [ext, cls] : cases) EXPECT_EQ(GetObjectClassForExtension(ext), cls) << ext;
  ResetObjectRegistryLists();
}

TEST(ObjectRegistry, UnknownClassRaisesOnceThenGivesNothing) {
  StartObjectUnit();
  // In this test the first request for an unknown class throws EClassNotFound, and the two after
  // it, in either case, return null.
  EXPECT_THROW(CreateObjectByClassName("TNeverRegistered"), EClassNotFound);
  EXPECT_EQ(CreateObjectByClassName("TNeverRegistered"), nullptr);
  EXPECT_EQ(CreateObjectByClassName("tneverregistered"), nullptr);
  // The unit's own classes are there, found without regard to case.
  for (const char* name : {"TWPObject", "TWPObjectField", "twptagfield", "TWPOHorzLine"}) {
    std::shared_ptr<TWPObject> obj = CreateObjectByClassName(name);
    ASSERT_TRUE(obj) << name;
    // ClassName may be spelled differently from the lower-case request, so the comparison ignores
    // case.
    EXPECT_TRUE(SameText(obj->ClassName(), name)) << name;
  }
  // The prefix is removed when it matches without regard to case; otherwise the path comes back
  // unchanged.
  EXPECT_EQ(StripPathPrefix("C:\\Docs\\", "c:\\docs\\pic.bmp"), "pic.bmp");
  EXPECT_EQ(StripPathPrefix("D:\\", "c:\\docs\\pic.bmp"), "c:\\docs\\pic.bmp");
}

TEST(FieldObjects, FieldTextComesFromEventHookOrName) {
  StartObjectUnit();
  TWPRTFText engine;
  TWPObjectField field;
  field.FieldName = "MERGEFIELD";
  field.Engine = &engine;

  const TWPFieldTextHook saved = FieldTextHook();
  // With no hook and no event, the field text is its name in angle brackets.
  FieldTextHook() = nullptr;
  std::string text;
  field.GetFieldText(false, text);
  EXPECT_EQ(text, "<MERGEFIELD>");

  FieldTextHook() = [](TWPObjectField& f, std::string& t) { t = f.Measuring ? "measured" : "hooked"; };
  text.clear();
  field.GetFieldText(true, text);
  EXPECT_EQ(text, "measured");
  // Measuring is on only during the call: the hook saw true, and it is false again afterwards.
  EXPECT_FALSE(field.Measuring);

  // The event gets the field; the hook is asked only when the event does not say it is done.
  TWPObjectField* seen = nullptr;
  bool eventDone = true;
  engine.OnTextFieldGetText = [&](void*, TWPObjectField* f, std::string& t, bool& done) {
    seen = f;
    t = "from event";
    done = eventDone;
  };
  text.clear();
  field.GetFieldText(false, text);
  EXPECT_EQ(text, "from event");
  EXPECT_EQ(seen, &field);
  // When the event does not report done, the hook runs after it and its text replaces the event's.
  eventDone = false;
  text.clear();
  field.GetFieldText(false, text);
  EXPECT_EQ(text, "hooked");
  // Done with no text: the hook stays out and the name shows.
  engine.OnTextFieldGetText = [](void*, TWPObjectField*, std::string&, bool& done) { done = true; };
  text.clear();
  field.GetFieldText(true, text);
  EXPECT_EQ(text, "<MERGEFIELD>");
  // Restores the saved hook so other tests see the hook as it was.
  FieldTextHook() = saved;

  // The default hook: standard names, else the default value.
  engine.OnTextFieldGetText = nullptr;
  FieldTextHook() = DefaultFieldText;
  field.FieldDefaultValue = "fallback";
  text.clear();
  field.GetFieldText(false, text);
  // DefaultFieldText does not know "MERGEFIELD", so the field's default value is used.
  EXPECT_EQ(text, "fallback");
  field.FieldName = "page";
  text.clear();
  field.GetFieldText(false, text);
  EXPECT_EQ(text, "1");
  // NUMPAGES: the page count of the engine's pagination (three pages here).
  engine.SetParagraphText(0, "x", 1, nullptr);
  PTLine line = engine.FirstPar->FirstLine;
  for (int page = 1; page <= 2; ++page) {
    engine.InsertLine(line, 4);
    line->Flags |= lfAutoPageBreak;
  }
  field.FieldName = "NUMPAGES";
  text.clear();
  field.GetFieldText(false, text);
  EXPECT_EQ(text, "3");
  FieldTextHook() = saved;

  TWPTagField tag;
  tag.GetFieldText(false, text);
  // An empty tag field shows bare angle brackets; with tag text, the text is padded by one space
  // on each side.
  EXPECT_EQ(text, "<>");
  tag.SetTagText("abc");
  tag.GetFieldText(false, text);
  EXPECT_EQ(text, " abc ");
  EXPECT_EQ(tag.BackColor, clBtnFace);
}

TEST(FieldObjects, NaturalSizeFromTheBoundsEvent) {
  TWPRTFText engine;
  TWPObjectField field;
  // With no engine there is no bounds event to ask, so the natural width is -1.
  EXPECT_EQ(field.GetNaturalWidth(), -1);  // no engine, no event
  field.Engine = &engine;
  engine.OnTextFieldGetBounds = [&](void*, TWPObjectField* f, int& w, int& h, int& base) {
    EXPECT_EQ(f, &field);
    w = 500;
    h = 300;
    base = 240;
  };
  EXPECT_EQ(field.GetNaturalWidth(), 500);
  EXPECT_EQ(field.GetNaturalHeight(), 300);
  // The third value the event fills is kept in BoundsBase.
  EXPECT_EQ(field.BoundsBase, 240);
}

TEST(FieldObjects, StandardFieldTextsPerPage) {
  // Fixes the clock at zero so DATE and TIME are predictable; it is reset to nullptr at the end.
  FieldTextClock() = [] { return std::time_t{0}; };
  struct Case {
    const char* name;
    bool measuring;
    TFieldPageState page;
    const char* text;
    bool pageDependent;
  } cases[] = {
      {"PAGE", false, {false, 0, 0, 1, 3}, "2", true},
      {"page", false, {false, 0, 0, 0, 3}, "1", true},
      {"PAGE", true, {false, 0, 0, 0, 12}, "99", true},
      {"PAGE", true, {true, 5, 9, 0, 12}, "5", true},
      {"NEXTPAGE", false, {false, 0, 0, 2, 3}, "4", true},
      {"NEXTPAGE", true, {true, 5, 9, 0, 3}, "6", true},
      {"PRIORPAGE", false, {false, 0, 0, 0, 3}, " ", true},
      {"PRIORPAGE", false, {false, 0, 0, 2, 3}, "2", true},
      {"PRIORPAGE", true, {false, 0, 0, 2, 150}, "999", true},
      {"NUMPAGES", false, {false, 0, 0, 0, 3}, "3", true},
      {"NUMPAGES", true, {true, 5, 9, 0, 3}, "9", true},
      {"PARNUM", false, {}, "8", false},
  };
  // Page numbers come from the fourth state value, a zero-based index, so index 1 shows "2". When
  // measuring and the first value is false, the number is a placeholder of 9s as wide as the fifth
  // value: 12 gives "99", and 150 gives "999". When the first value is true, the second and third
  // values are used: PAGE 5, NEXTPAGE 6, NUMPAGES 9. PRIORPAGE on index 0 gives a blank, and
  // PARNUM gives ParIndex + 1, which does not depend on the page.
  for (const Case& c : cases) {
    TWPObjectField field;
    field.FieldName = c.name;
    field.Measuring = c.measuring;
    field.ParIndex = 7;
    std::string text;
    EXPECT_TRUE(StandardFieldText(field, c.page, text)) << c.name;
    EXPECT_EQ(text, c.text) << c.name << " measuring " << c.measuring;
    EXPECT_EQ(field.PageDependent, c.pageDependent) << c.name;
  }
  TWPObjectField other;
  other.FieldName = "AUTHOR";
  std::string text = "kept";
  // An unknown name makes StandardFieldText return false and leaves the text untouched.
  EXPECT_FALSE(StandardFieldText(other, {}, text));
  EXPECT_EQ(text, "kept");
  // TIME and DATE come from the injected clock, in local time.
  TWPObjectField date;
  date.FieldName = "DATE";
  EXPECT_TRUE(StandardFieldText(date, {}, text));
  // Local time can put time zero on either side of midnight, so both dates are accepted.
  EXPECT_TRUE(text == "1/1/1970" || text == "12/31/1969") << text;
  date.FieldName = "time";
  EXPECT_TRUE(StandardFieldText(date, {}, text));
  EXPECT_NE(text.find(':'), std::string::npos);
  FieldTextClock() = nullptr;
  // The placeholder has one 9 per digit of the number.
  EXPECT_EQ(MakeWidthPlaceholder(12), "99");
  EXPECT_EQ(MakeWidthPlaceholder(1), "9");
}

// Gives the image base a real TPicture through its GetPicture override.
class TPictureHolder : public TWPOImageObject {
 public:
  TPicture* GetPicture() override { return &picture; }
  TPicture picture;
};

TEST(FieldObjects, PictureBaseNaturalSizeAndBitmap) {
  TPictureHolder obj;
  // With an empty picture, the natural size is a fixed 1001 by 721.
  EXPECT_EQ(obj.GetNaturalWidth(), 1001);
  EXPECT_EQ(obj.GetNaturalHeight(), 721);
  obj.picture.Bitmap().SetSize(100, 50);
  // A 100 by 50 bitmap gives 1500 by 750, fifteen units per pixel.
  EXPECT_EQ(obj.GetNaturalWidth(), 1500);
  EXPECT_EQ(obj.GetNaturalHeight(), 750);
  const char* data;
  int64_t size;
  std::shared_ptr<const TBitmap> bmp = obj.GetBitmap(data, size);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->Width(), 100);
  obj.SetWidthTW(0);
  // At width zero, GetBitmap gives no bitmap.
  EXPECT_FALSE(obj.GetBitmap(data, size));
}

TEST(FieldObjects, RuleIsPageWideAndWritesItsHeight) {
  TWPOHorzLine rule;
  EXPECT_TRUE(rule.UsePageWidth);
  EXPECT_EQ(rule.HeightTW(), 40);
  // The cases fit a SIZE equal to height divided by 15, rounded down (40 gives 2, 29 gives 1, 50
  // gives 3), with 1 written as a bare tag.
  const std::pair<int32_t, const char*> cases[] = {{40, "<hr SIZE=2/>\r\n"}, {20, "<hr/>\r\n"}, {29, "<hr/>\r\n"},
                                                   {30, "<hr SIZE=2/>\r\n"}, {50, "<hr SIZE=3/>\r\n"}};
  for (const auto& [height, html] : cases) {
    rule.SetHeightTW(height);
    TMemoryStream out;
    rule.WriteHTML(out, "");
    EXPECT_EQ(out.Data(), html) << height;
  }
}

TEST(FieldObjects, AttributeValues) {
  // Surrounding quotes and leading spaces are dropped; null gives an empty string.
  EXPECT_EQ(ParseAttributeText("\"  abc\""), "abc");
  EXPECT_EQ(ParseAttributeText("abc"), "abc");
  EXPECT_EQ(ParseAttributeText(nullptr), "");
  // A leading quote is skipped and digits are read up to the unit. No digits gives 0, and a number
  // too big for int32 gives INT32_MAX.
  EXPECT_EQ(ParseAttributeNumber("\"120px"), 120);
  EXPECT_EQ(ParseAttributeNumber("px"), 0);
  EXPECT_EQ(ParseAttributeNumber(nullptr), 0);
  EXPECT_EQ(ParseAttributeNumber("99999999999999999999"), INT32_MAX);
}

TEST(FieldObjects, TagFieldTravelsThroughTheObjectStream) {
  StartObjectUnit();
  TWPTagField tag;
  tag.SetTagText("name");
  tag.SetCode("<b>");
  tag.FieldName = "F";
  TMemoryStream s;
  WriteObjectStream(tag, s);
  // Creates an object of the stored class from the stream; ReadObjectStream then fills in its
  // properties from the same stream.
  std::shared_ptr<TWPObject> back = CreateObjectFromStream(nullptr, s);
  ASSERT_TRUE(back);
  ReadObjectStream(*back, &s);
  auto& t = dynamic_cast<TWPTagField&>(*back);
  EXPECT_EQ(t.TagText(), "name");
  EXPECT_EQ(t.Code(), "<b>");
  EXPECT_EQ(t.FieldName, "F");
  EXPECT_EQ(t.BoxOpt, tag.BoxOpt);
}

}  // namespace
}  // namespace kelvra
