// The option pages: what each control action writes into the export component.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "app/option_pages.h"
#include "app_test_support.h"

namespace kelvra::test {
namespace {

// The six export properties that the option controls write, in the order each step's expected row
// lists them. Enumerations are held as plain ints so a row can be written as numbers.
struct Values {
  int compress, encode, fontMode, encryption;
  bool thumbnails, outlines;
};

// Takes all six properties from the export component at once, so a step compares one snapshot
// after its action.
Values Read(const TWPCustomPDFExport& e) {
  return {e.CompressStreamMethod, e.EncodeStreamMethod, e.FontMode, e.Encryption, e.CreateThumbnails,
          e.CreateOutlines};
}

class OptionPagesTest : public MainWindowTest {
 protected:
  // Each test gets a fresh window. o_ borrows the option pages owned by w_, so it is valid only
  // while w_ lives.
  void SetUp() override {
    w_ = MakeWindow();
    o_ = w_->Options.get();
  }
  std::unique_ptr<app::TfrmMain> w_;
  app::TOptionPages* o_ = nullptr;
};

TEST_F(OptionPagesTest, StartValuesAreTheConvertersExportValues) {
  EXPECT_EQ(o_->RadioGroup1->ItemIndex(), 0);
  EXPECT_EQ(o_->RadioGroup2->ItemIndex(), 0);
  EXPECT_EQ(o_->RadioGroup3->ItemIndex(), 0);
  EXPECT_FALSE(o_->CheckBox1->isChecked());
  EXPECT_FALSE(o_->CheckBox2->isChecked());
  EXPECT_TRUE(o_->Panel1->isHidden());
  const TWPCustomPDFExport& e = w_->ExportPDF();
  EXPECT_EQ(e.CompressStreamMethod, wpCompressNone);
  EXPECT_EQ(e.EncodeStreamMethod, wpEncodeNone);
  EXPECT_EQ(e.FontMode, wpUseTrueTypeFonts);
  EXPECT_EQ(e.Encryption, 0);
  EXPECT_EQ(e.Security, wpp40bit);
  EXPECT_EQ(e.JPEGQuality(), wpJPEG_75);
  EXPECT_EQ(e.HeaderFooterColor, clBlack);
  EXPECT_EQ(e.Info.Producer, "ZEDozed");
  EXPECT_EQ(e.Modes(), wpClipRectSupport);
}

TEST_F(OptionPagesTest, ControlActionsToPropertyValues) {
  // Turns a button into a stored closure, so the step table can hold actions and run them later,
  // in order.
  auto click = [](QAbstractButton* b) { return [b] { b->click(); }; };
  struct Step {
    const char* what;
    std::function<void()> action;
    Values expected;  // compress, encode, font mode, encryption, thumbnails, outlines
  };
  // Each expected row is the state after all steps so far, not just the effect of its own step. A
  // radio item's index is not the stored value: Run Length is item 1 and writes compress 2, and
  // Deflate Text is item 2 and writes 1. Encryption adds one bit per box: Encrypt gives 1,
  // Printing adds 2 (3), Editing adds 4 (7) and Copying adds 8 (15). Clearing Editing gives 11,
  // clearing Copying gives 3, and clearing Encrypt leaves the printing bit, 2. Selecting no item
  // (-1) leaves font mode at 0.
  const std::vector<Step> steps = {
      {"Run Length", click(o_->RadioGroup1->Item(1)), {2, 0, 0, 0, false, false}},
      {"Deflate Text", click(o_->RadioGroup1->Item(2)), {1, 0, 0, 0, false, false}},
      {"None", click(o_->RadioGroup1->Item(0)), {0, 0, 0, 0, false, false}},
      {"ASCII85", click(o_->RadioGroup2->Item(1)), {0, 1, 0, 0, false, false}},
      {"HEX", click(o_->RadioGroup2->Item(2)), {0, 2, 0, 0, false, false}},
      {"Embed True Type Fonts", click(o_->RadioGroup3->Item(1)), {0, 2, 1, 0, false, false}},
      {"Embed Only Symbols", click(o_->RadioGroup3->Item(2)), {0, 2, 2, 0, false, false}},
      {"Use 14 Base Type1 Fonts", click(o_->RadioGroup3->Item(3)), {0, 2, 3, 0, false, false}},
      {"Use True Type Fonts again", click(o_->RadioGroup3->Item(0)), {0, 2, 0, 0, false, false}},
      {"no item selected", [&] { o_->RadioGroup3->SetItemIndex(-1); }, {0, 2, 0, 0, false, false}},
      {"Create Thumbnails", click(o_->CheckBox1), {0, 2, 0, 0, true, false}},
      {"Create Outlines", click(o_->CheckBox7), {0, 2, 0, 0, true, true}},
      {"Encrypt PDF File", click(o_->CheckBox2), {0, 2, 0, 1, true, true}},
      {"Enable Printing", click(o_->CheckBox3), {0, 2, 0, 3, true, true}},
      {"Enable Editing", click(o_->CheckBox5), {0, 2, 0, 7, true, true}},
      {"Enable Copying", click(o_->CheckBox4), {0, 2, 0, 15, true, true}},
      {"Enable Editing off", click(o_->CheckBox5), {0, 2, 0, 11, true, true}},
      {"Enable Copying off", click(o_->CheckBox4), {0, 2, 0, 3, true, true}},
      {"Encrypt PDF File off keeps printing", click(o_->CheckBox2), {0, 2, 0, 2, true, true}},
      {"Create Thumbnails off", click(o_->CheckBox1), {0, 2, 0, 2, false, true}},
  };
  o_->TabSheet2->show();
  for (const Step& s : steps) {
    s.action();
    // The export is read straight after each action, so each control handler must write its
    // property at once; there is no apply step.
    const Values v = Read(w_->ExportPDF());
    const Values& x = s.expected;
    EXPECT_EQ(v.compress, x.compress) << s.what;
    EXPECT_EQ(v.encode, x.encode) << s.what;
    EXPECT_EQ(v.fontMode, x.fontMode) << s.what;
    EXPECT_EQ(v.encryption, x.encryption) << s.what;
    EXPECT_EQ(v.thumbnails, x.thumbnails) << s.what;
    EXPECT_EQ(v.outlines, x.outlines) << s.what;
  }
}

TEST_F(OptionPagesTest, EncryptionShowsAndHidesThePasswordPanelKeepingItsValues) {
  o_->CheckBox2->click();
  EXPECT_FALSE(o_->Panel1->isHidden());
  // The edits are typed into one character at a time, and the export holds the whole word after
  // the last character.
  QTest::keyClicks(o_->Edit1, QStringLiteral("owner"));
  QTest::keyClicks(o_->Edit2, QStringLiteral("user"));
  EXPECT_EQ(w_->ExportPDF().OwnerPassword, "owner");
  EXPECT_EQ(w_->ExportPDF().UserPassword, "user");
  // Typed characters are masked.
  EXPECT_EQ(o_->Edit1->echoMode(), QLineEdit::Password);
  EXPECT_EQ(o_->Edit2->echoMode(), QLineEdit::Password);
  // In password echo mode the shown text is made of mask characters, so it differs from the real
  // text whenever the edit is not empty.
  EXPECT_NE(o_->Edit1->displayText(), o_->Edit1->text());

  // Unlike in the step table, no permission box is checked here. Clearing Encrypt PDF File
  // therefore brings Encryption back to 0, while both typed passwords stay in the export.
  o_->CheckBox2->click();
  EXPECT_TRUE(o_->Panel1->isHidden());
  EXPECT_EQ(w_->ExportPDF().OwnerPassword, "owner");
  EXPECT_EQ(w_->ExportPDF().UserPassword, "user");
  EXPECT_EQ(w_->ExportPDF().Encryption, 0);
}

TEST_F(OptionPagesTest, InformationTextsReachTheExportAsUtf8) {
  // Pairs each information edit with a pointer to the TWPPDFExportInfo member it fills, so one
  // loop checks all four fields.
  const struct {
    QLineEdit* edit;
    std::string TWPPDFExportInfo::*field;
  } fields[] = {{o_->Edit3, &TWPPDFExportInfo::Author},
                {o_->Edit4, &TWPPDFExportInfo::Title},
                {o_->Edit5, &TWPPDFExportInfo::Subject},
                {o_->Edit6, &TWPPDFExportInfo::Keywords}};
  for (const auto& f : fields) {
    // The expected bytes are the UTF-8 encoding of this text: C3 AB for ë, three bytes each for
    // the dash, ≠ and 漢, and the spaces in between. Clearing the edit afterwards must write an
    // empty string too.
    f.edit->setText(QString::fromUtf8("Zoë – ≠ 漢"));
    EXPECT_EQ(w_->ExportPDF().Info.*f.field, "Zo\xC3\xAB \xE2\x80\x93 \xE2\x89\xA0 \xE6\xBC\xA2");
    f.edit->clear();
    EXPECT_EQ(w_->ExportPDF().Info.*f.field, "");
  }
  // The password edit goes through the same UTF-8 conversion, so ä and ö take two bytes each.
  o_->Edit1->setText(QString::fromUtf8("pässwörd"));
  EXPECT_EQ(w_->ExportPDF().OwnerPassword, "p\xC3\xA4ssw\xC3\xB6rd");
}

}  // namespace
}  // namespace kelvra::test
