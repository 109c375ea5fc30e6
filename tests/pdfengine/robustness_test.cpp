// Paint items with arbitrary field values (stale, out of range, unterminated names) and actions
// in odd orders never crash the library, and the file it writes still passes the checker.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "engine_driver.h"

namespace kelvra::test {
namespace {

TEST(PdfRobustness, ArbitraryItemsStillMakeAValidFile) {
  TempDir dir;
  // A fixed seed makes every run draw the same values, so any failure can be reproduced.
  std::mt19937 rng(20261214);
  auto any = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  for (int round = 0; round < 6; ++round) {
    std::string file = dir.file("fuzz" + std::to_string(round) + ".pdf");
    TEngineDriver d;
    // The modulo cycles through the font, compression and encoding settings, so the six rounds
    // cover them in different pairings.
    d.IProp(wpipFontMode, round % 6);
    d.IProp(wpipCompressStreamMethod, round % 4);
    d.IProp(wpipEncodeStreamMethod, round % 3);
    d.IProp(wpipOptions, wpCreateAutoLinks);
    ASSERT_EQ(d.Begin(file), 0);
    // Width, height and resolution may come out zero or negative.
    d.StartPage(any(-10, 3000), any(-10, 3000), any(-5, 1200));
    TPaintItem& item = d.Item();
    std::string chars;
    std::vector<int32_t> advances;
    for (int i = 0; i < 300; ++i) {
      item.Kind = static_cast<uint8_t>(any(0, 12));
      item.Style = any(-1, 63);
      item.Size = any(-5, 2000);
      item.FontHeight = any(-100, 100000);
      item.Options = any(0, 15);
      item.TextY = any(-100000, 100000);
      item.Y = any(-100000, 100000);
      item.BorderLength = any(-50, 5000);
      item.BorderWidth = any(-5, 50);
      item.BorderColor = any(INT32_MIN, INT32_MAX);
      item.TextColor = any(INT32_MIN, INT32_MAX);
      // The value 0xFF000005 is picked about one time in four; any other color comes from the full
      // int32 range.
      item.BackColor = any(0, 3) == 0 ? static_cast<int32_t>(0xFF000005) : any(INT32_MIN, INT32_MAX);
      item.Charset = any(-300, 300);
      item.TabOrPositioned = static_cast<uint8_t>(any(0, 2));
      // A font name filling the whole field, without its terminator.
      for (char& c : item.FontName) c = static_cast<char>(any(1, 255));
      // Half the time a terminated, known font name replaces the unterminated one.
      if (any(0, 1)) std::snprintf(item.FontName, sizeof item.FontName, "%s", any(0, 1) ? "Wingdings" : "Arial");
      item.Tag = any(0, 1) ? PaintItemTagWidths : 0;
      // The text may be empty, with zero advances.
      chars.resize(static_cast<size_t>(any(0, 40)));
      for (char& c : chars) c = static_cast<char>(any(0, 255));
      // One time in four the text contains a mail and a web address, so the automatic links made
      // under wpCreateAutoLinks are exercised.
      if (any(0, 3) == 0) chars = "mail me at x@y.org or www.a.b";
      advances.assign(chars.size(), 0);
      for (int32_t& a : advances) a = any(-100, 100);
      // RawData points into advances, which is rewritten every round. It stays valid only for the
      // call made in the same round.
      item.RawData = advances.data();
      item.LineText = reinterpret_cast<uint8_t*>(chars.data());  // NUL-terminated by std::string
      TWPPDFRect r{any(-5000, 5000), any(-5000, 5000), any(-5000, 5000), any(-5000, 5000)};
      // The rectangle is omitted about one time in ten, and the advances are omitted half the
      // time.
      _WPPDF_WPTEXEC(d.Handle(), &item, any(0, 9) ? &r : nullptr, chars.data(), static_cast<int32_t>(chars.size()),
                     any(0, 1) ? advances.data() : nullptr);
      if (any(0, 40) == 0) {
        TWPPDFActionRecord rec{};
        rec.OutlineKind = any(2, 6);
        rec.OutlineLevel = any(-5, 5);
        rec.X = any(-100, 1000);
        std::memset(rec.Text1, 'T', sizeof rec.Text1);  // unterminated texts are cut at 255
        std::memset(rec.Text2, any(0, 1) ? '#' : 'u', sizeof rec.Text2);
        // Codes 4541 to 4547 are picked at random, so an outline record may reach an action of a
        // different kind.
        d.Action(any(4541, 4547), 0, &rec);
      }
      // A new page may start while one is still open, with its own random size.
      if (any(0, 60) == 0) d.StartPage(any(1, 2000), any(1, 2000), 96);
    }
    d.EndPage();
    ASSERT_EQ(d.Finish(file), 0);
    TToolResult check = RunTool("qpdf --check " + Quote(file));
    EXPECT_EQ(check.Status, 0) << check.Output;
  }
}

TEST(PdfRobustness, ActionsInAnyOrder) {
  TempDir dir;
  std::string file = dir.file("order.pdf");
  TEngineDriver d;
  d.Action(wpacEndDoc);
  d.Action(wpacSave, 0, const_cast<char*>(file.c_str()));
  d.Action(wpacEndPage);
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_EQ(d.Begin(file), 0);
  d.Action(wpacEndPage);
  d.Action(wpacEndTemplate);
  d.StartPage();
  d.StartPage();  // a page still open is closed first
  ASSERT_EQ(d.Begin(file), 0) << "beginning again drops the unsaved document";
  d.StartPage();
  // The document is ended twice and saved twice, and text is drawn after the end. The saved file
  // must still pass qpdf --check.
  d.Action(wpacEndDoc);
  d.Action(wpacEndDoc);
  d.Text(10, 10, "after the end");
  d.Action(wpacSave, 0, const_cast<char*>(file.c_str()));
  d.Action(wpacSave, 0, const_cast<char*>(file.c_str()));
  // Releasing twice must not crash.
  d.Action(wpacRelease);
  d.Action(wpacRelease);
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
  // Exactly one file remains in the directory: every save went to the same path and left nothing
  // else behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace kelvra::test
