// The calls one document makes into the library, in order, against the recording fake.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "fake_engine_support.h"

namespace kelvra::test {
namespace {

using namespace std::chrono;

// Each test compares the full ordered list of recorded calls, so any change in property or action
// order shows up here.
class ExportCallOrder : public FakeEngineTest {};

TEST_F(ExportCallOrder, OneDocumentOfTwoPages) {
  const std::string out = dir_.file("out.pdf");
  // prepared=true gives the component a prepared page record. BeginDoc sends it as an
  // InitializePage right after Action 4533.
  ExportProbe exp(/*prepared=*/true);
  exp.Filename = out;
  exp.EncodeStreamMethod = wpASCII85Encode;
  exp.CompressStreamMethod = wpCompressFastFlate;
  exp.PageMode = wpUseOutlines;
  exp.ZoomMode = pwZoomFitVertical;
  exp.FontMode = wpEmbedSubsetTrueType_UsedChar;
  exp.ConvertJPEGData = true;
  exp.Encryption = wpEncryptFile | wpEnablePrinting | wpEnableCopying;
  exp.Security = wpp128bit;
  exp.SetJPEGQuality(wpJPEG_75);
  exp.CreateThumbnails = true;
  exp.SetOptions(wpCreateAutoLinks);
  exp.ExtraMessages = wpOnEmbedFonts;
  exp.HeaderFooterColor = clBlack;
  exp.Info.Author = "Ann Author";
  exp.Info.Title = "A Title";
  exp.Info.Subject = "Subject";
  exp.Info.Keywords = "one, two";
  exp.Info.CreationDate = local_days{2026y / 3 / 7};
  // The 23 hours are dropped because only the date is formatted: this goes out as "D:20261214".
  exp.Info.ModificationDate = local_days{2026y / 12 / 14} + hours{23};
  // The font names are joined with commas, and a name containing a space is wrapped in %22: this
  // list becomes "Symbol,%22Wing Dings%22".
  exp.ExcludedFonts = {"Symbol", "Wing Dings"};
  exp.UserPassword = "user pw";
  exp.OwnerPassword = "owner pw";

  // A first attempt fails in the library, which leaves its instance behind.
  ::setenv("KELVRA_FAKE_PDF_FAIL", "begin", 1);
  // The failure leaves instance #1 alive and marks the export as failed.
  EXPECT_THROW(exp.BeginDoc(), Exception);
  EXPECT_TRUE(exp.HasExportFailed());
  ::unsetenv("KELVRA_FAKE_PDF_FAIL");
  // The failing call is instance #1's Action 4533 with the output name; the record ends with its
  // result, 1.
  ASSERT_EQ(Calls().back(), "#1 Action 4533 0 \"" + out + "\" -> 1");

  // This BeginDoc first finalises the instance left by the failed attempt ("#1 Finalize") and then
  // does all its work on a new instance, #2.
  exp.BeginDoc();
  TPaintItem item{};
  for (int page = 0; page < 2; ++page) {
    exp.StartPage(612, 792, 72, 72, 0);
    item.Kind = pikLineStart;
    exp.SendPaintItem(item, {10, 20, 300, 40}, nullptr, 0, nullptr);
    item.Kind = pikTextRun;
    std::strcpy(item.FontName, "Arial");
    item.BackColor = PaintItemNoColor;
    int32_t widths[2] = {6, 7};
    // With Tag set to PaintItemTagWidths, the recorded text run includes the RawData widths
    // (widths=6,7), and the tag goes out as 345612.
    item.Tag = PaintItemTagWidths;
    item.RawData = widths;
    const int32_t advances[2] = {6, 7};
    exp.SendPaintItem(item, {10, 20, 23, 40}, "Hi", 2, advances);
    // Tag and RawData are cleared because widths lives only for this loop round. The next page's
    // line item must not carry a pointer to it.
    item.Tag = 0;
    item.RawData = nullptr;
    // The rect {10,20,23,40} goes out as a size: x=10 y=20 w=13 h=20.
    exp.AddLinkArea("https://example.org/", {10, 20, 23, 40});
    exp.EndPage();
  }
  exp.EndDoc();

  const std::string page = "#2 InitializePage 0 w=612 h=792 xres=72 yres=72 extra=0 color=0 thumb=1";
  const std::vector<std::string> pageCalls = {
      page,
      "#2 Action 4535 0 nil",
      "#2 WPTEXEC kind=7 tag=0 rect=10,20,300,40 count=0 text=nil noadvances",
      "#2 WPTEXEC kind=0 tag=345612 font=\"Arial\" back=536870911 widths=6,7 rect=10,20,23,40 count=2 text=\"Hi\" "
      "advances",
      "#2 Action 4541 0 x=10 y=20 w=13 h=20 xres=0 yres=0 t1=\"\" t2=\"https://example.org/\" kind=0 level=0",
      "#2 Action 4536 0 nil",
  };
  // Every property set above produces one SetIProp or SetSProp, in a fixed order, before Action
  // 4533 opens the output file.
  std::vector<std::string> expected = {
      "#1 Finalize",
      "#2 Initialize 20 116 56 1 cb comp",
      "#2 SetIProp 1 1",
      "#2 SetIProp 2 3",
      "#2 SetIProp 3 1",
      "#2 SetIProp 14 2",
      "#2 SetIProp 4 5",
      "#2 SetIProp 6 1",
      "#2 SetIProp 7 11",
      "#2 SetIProp 15 1",
      "#2 SetIProp 12 4",
      "#2 SetIProp 25 1",
      "#2 SetIProp 26 32",
      "#2 SetIProp 27 1",
      "#2 SetIProp 9 0",
      "#2 SetIProp 8 0",
      "#2 SetIProp 21 1",
      "#2 SetSProp 1 \"Ann Author\"",
      "#2 SetSProp 2 \"D:20260307\"",
      "#2 SetSProp 3 \"D:20261214\"",
      "#2 SetSProp 4 \"ZEDozed\"",
      "#2 SetSProp 5 \"A Title\"",
      "#2 SetSProp 6 \"Subject\"",
      "#2 SetSProp 7 \"one, two\"",
      "#2 SetSProp 9 \"Symbol,%22Wing Dings%22\"",
      "#2 SetSProp 11 \"user pw\"",
      "#2 SetSProp 10 \"owner pw\"",
      "#2 SetSProp 12 \"\"",
      "#2 SetIProp 10 200",
      "#2 Action 4533 0 \"" + out + "\"",
      // The initial page record, from the prepared record at the default 72 dpi.
      "#2 InitializePage 0 w=612 h=792 xres=72 yres=72 extra=0 color=0 thumb=1",
  };
  // Both pages produce the same six calls.
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), pageCalls.begin(), pageCalls.end());
  expected.insert(expected.end(), {
                                      "#2 Action 4534 0 nil",
                                      "#2 Action 4538 0 \"" + out + "\"",
                                      "#2 Action 4539 0 nil",
                                      "#2 Finalize",
                                  });
  // EndDoc sends its three actions and then finalises instance #2. Nothing of #1 appears after its
  // Finalize.
  EXPECT_EQ(Calls(), expected);
  EXPECT_FALSE(exp.IsBegun());
  EXPECT_FALSE(exp.HasEngineInstance());
  // PagesStarted counts only the two StartPage calls, not the initial record sent at BeginDoc.
  EXPECT_EQ(exp.PagesStarted, 2);
}

// Without a prepared page record (the component on its own) no initial page record is sent.
TEST_F(ExportCallOrder, UnpreparedBeginSendsNoInitialPageRecord) {
  ExportProbe exp;
  exp.Filename = dir_.file("x.pdf");
  exp.BeginDoc();
  const std::vector<std::string> calls = Calls();
  ASSERT_FALSE(calls.empty());
  // Without a prepared record, Action 4533 is the last call BeginDoc makes.
  EXPECT_EQ(calls.back(), "#1 Action 4533 0 \"" + exp.Filename + "\"");
  exp.EndDoc();
}

TEST_F(ExportCallOrder, DefaultsAsSent) {
  ExportProbe exp;
  exp.Filename = dir_.file("d.pdf");
  // Both dates are fixed because they otherwise default to Today(), which would make the expected
  // strings depend on the run date.
  exp.Info.CreationDate = exp.Info.ModificationDate = local_days{2027y / 1 / 2};
  exp.BeginDoc();
  // The constructor defaults go out mostly as 0. The exception is SetIProp 26 32, because the
  // default Modes is wpClipRectSupport, the same 32 the setter test records for it.
  const std::vector<std::string> expected = {
      "#1 Initialize 20 116 56 1 cb comp",
      "#1 SetIProp 1 0", "#1 SetIProp 2 0", "#1 SetIProp 3 0", "#1 SetIProp 14 0", "#1 SetIProp 4 0",
      "#1 SetIProp 6 0", "#1 SetIProp 7 0", "#1 SetIProp 15 0", "#1 SetIProp 12 0", "#1 SetIProp 25 0",
      "#1 SetIProp 26 32", "#1 SetIProp 27 0", "#1 SetIProp 9 0", "#1 SetIProp 8 0", "#1 SetIProp 21 0",
      "#1 SetSProp 1 \"\"", "#1 SetSProp 2 \"D:20270102\"", "#1 SetSProp 3 \"D:20270102\"",
      "#1 SetSProp 4 \"ZEDozed\"", "#1 SetSProp 5 \"\"", "#1 SetSProp 6 \"\"", "#1 SetSProp 7 \"\"",
      "#1 SetSProp 9 \"\"", "#1 SetSProp 11 \"\"", "#1 SetSProp 10 \"\"", "#1 SetSProp 12 \"\"",
      "#1 SetIProp 10 200",
      "#1 Action 4533 0 \"" + exp.Filename + "\"",
  };
  EXPECT_EQ(Calls(), expected);
  exp.EndDoc();
}

}  // namespace
}  // namespace kelvra::test
