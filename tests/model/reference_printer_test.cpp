/*
 * Tests the process-wide reference printer: choosing the default or a named printer, releasing it,
 * and what happens with no printer list, a character-stream device, a device factory that returns
 * nothing and one that throws. The fixture saves the printer list and index, then resets the
 * reference state and canvas around each test. Each printer entry is given as name, driver, port,
 * device spec and a device factory.
 */
#include "model/reference_printer.h"

#include <gtest/gtest.h>

#include "model/rtf_text.h"
#include "platform/printers.h"

namespace kelvra {
namespace {

// Inside this anonymous namespace, this helper hides kelvra::Printer() from unqualified lookup,
// which is why the fixture and tests write kelvra::Printer() in full.
TDeviceSpec Printer(int32_t xDpi, int32_t yDpi, int32_t technology) {
  TDeviceSpec spec;
  spec.XPixelsPerInch = xDpi;
  spec.YPixelsPerInch = yDpi;
  spec.Technology = technology;
  return spec;
}

// Each test starts from the process's state at start-up: the reference canvas without device,
// the virtual printer list. What a test installs is put back afterwards.
class ReferencePrinterTest : public ::testing::Test {
 protected:
  // The canvas is freed before the state is reset and then made again, so each test begins with a
  // canvas and no held device.
  void SetUp() override {
    saved_ = kelvra::Printer().PrinterList();
    savedIndex_ = kelvra::Printer().PrinterIndex();
    FreeReferenceCanvas();
    ReferencePrinter() = TReferencePrinter{};
    CreateReferenceCanvas();
  }
  // The held device and canvas go first, then the saved printer list and index are put back for
  // the next test.
  void TearDown() override {
    FreeReferenceCanvas();
    ReferencePrinter() = TReferencePrinter{};
    kelvra::Printer().SetPrinters(saved_);
    kelvra::Printer().SetPrinterIndex(savedIndex_);
  }
  std::vector<TPrinterInfo> saved_;
  int savedIndex_ = 0;
};

TEST_F(ReferencePrinterTest, DefaultSelectsTheVirtualPrinter) {
  SelectDefaultReferencePrinter();
  const TReferencePrinter& r = ReferencePrinter();
  EXPECT_FALSE(r.NoPrinter);
  EXPECT_TRUE(r.Held);
  ASSERT_TRUE(r.DC);
  EXPECT_EQ(r.XPixelsPerInch, 600);
  EXPECT_EQ(r.YPixelsPerInch, 600);
  EXPECT_EQ(r.PrinterName, TPrinter::VirtualPrinter().Device);
  ASSERT_EQ(r.Canvas->Handle(), r.DC.get());
  // The canvas measures at the printer's resolution.
  r.Canvas->Font.PixelsPerInch = 600;
  r.Canvas->Font.SetSize(10);
  EXPECT_EQ(r.Canvas->TextWidth("W"), 78);
}

TEST_F(ReferencePrinterTest, NoneReleasesTheHeldDeviceAndLeavesNone) {
  SelectDefaultReferencePrinter();
  ASSERT_TRUE(ReferencePrinter().Held);
  // The name "NONE" releases the device without setting NoPrinter, which is kept for real
  // failures.
  SelectReferencePrinter("NONE");
  const TReferencePrinter& r = ReferencePrinter();
  EXPECT_FALSE(r.Held);
  EXPECT_FALSE(r.DC);
  EXPECT_FALSE(r.NoPrinter);
  EXPECT_EQ(r.PrinterName, "");
  EXPECT_FALSE(r.Canvas->HandleAllocated());
}

TEST_F(ReferencePrinterTest, EmptyListSetsTheNoPrinterFlag) {
  kelvra::Printer().SetPrinters({});
  SelectDefaultReferencePrinter();
  EXPECT_TRUE(ReferencePrinter().NoPrinter);
  EXPECT_FALSE(ReferencePrinter().DC);
  EXPECT_FALSE(ReferencePrinter().Held);
}

TEST_F(ReferencePrinterTest, AnEngineMadeWithoutPrintersRecordsTheFlag) {
  {
    // The engine exists only inside this block, and with printers present its construction leaves
    // NoPrinter false.
    TWPRTFText engine;  // printers present: nothing to record
  }
  EXPECT_FALSE(ReferencePrinter().NoPrinter);
  kelvra::Printer().SetPrinters({});
  TWPRTFText engine;
  EXPECT_TRUE(ReferencePrinter().NoPrinter);
  EXPECT_FALSE(ReferencePrinter().DC);
}

TEST_F(ReferencePrinterTest, NamedPrinterBecomesCurrentUnknownNameKeepsTheCurrent) {
  kelvra::Printer().SetPrinters({{"Draft", "drv", "lpt1:", Printer(300, 300, DT_RASPRINTER), nullptr},
                                 {"Fine", "drv", "lpt2:", Printer(1200, 600, DT_RASPRINTER), nullptr}});
  // "fine" finds "Fine", so names match regardless of case, and the second entry becomes the
  // current printer.
  SelectReferencePrinter("fine");
  EXPECT_EQ(kelvra::Printer().PrinterIndex(), 1);
  EXPECT_EQ(ReferencePrinter().PrinterName, "Fine");
  EXPECT_EQ(ReferencePrinter().XPixelsPerInch, 1200);
  EXPECT_EQ(ReferencePrinter().YPixelsPerInch, 600);
  // An unknown name changes nothing: the earlier printer stays selected and held.
  SelectReferencePrinter("Not installed");
  EXPECT_EQ(ReferencePrinter().PrinterName, "Fine");
  EXPECT_TRUE(ReferencePrinter().Held);
}

TEST_F(ReferencePrinterTest, CharacterStreamPrinterIsRefusedButItsResolutionKept) {
  kelvra::Printer().SetPrinters({{"Text only", "drv", "lpt1:", Printer(120, 72, DT_CHARSTREAM), nullptr}});
  // A character-stream device is not held, but its 120 by 72 resolution is still recorded.
  SelectDefaultReferencePrinter();
  const TReferencePrinter& r = ReferencePrinter();
  EXPECT_FALSE(r.Held);
  EXPECT_FALSE(r.DC);
  EXPECT_FALSE(r.NoPrinter);
  EXPECT_EQ(r.XPixelsPerInch, 120);
  EXPECT_EQ(r.YPixelsPerInch, 72);
}

TEST_F(ReferencePrinterTest, DeviceThatCannotBeMadeLeavesNone) {
  kelvra::Printer().SetPrinters(
      {{"Offline", "drv", "lpt1:", Printer(600, 600, DT_RASPRINTER), [] { return std::unique_ptr<TDeviceContext>(); }}});
  // A factory that returns no device leaves nothing held but is not treated as a failure, so
  // NoPrinter stays false.
  SelectDefaultReferencePrinter();
  EXPECT_FALSE(ReferencePrinter().Held);
  EXPECT_FALSE(ReferencePrinter().NoPrinter);
}

TEST_F(ReferencePrinterTest, FailuresAreSwallowedAndSetTheFlag) {
  kelvra::Printer().SetPrinters({{"Broken", "drv", "lpt1:", Printer(600, 600, DT_RASPRINTER),
                                  []() -> std::unique_ptr<TDeviceContext> { throw Exception("driver failed"); }}});
  // The thrown exception does not escape; it sets NoPrinter instead.
  EXPECT_NO_THROW(SelectDefaultReferencePrinter());
  EXPECT_TRUE(ReferencePrinter().NoPrinter);
  EXPECT_FALSE(ReferencePrinter().Held);
  kelvra::Printer().SetPrinters({{"", "drv", "lpt1:", Printer(600, 600, DT_RASPRINTER), nullptr}});
  SelectDefaultReferencePrinter();
  EXPECT_TRUE(ReferencePrinter().NoPrinter);  // an empty device name
}

TEST_F(ReferencePrinterTest, NothingHappensWithoutTheCanvas) {
  // Without the canvas, selecting holds nothing and releasing does not throw.
  FreeReferenceCanvas();
  SelectDefaultReferencePrinter();
  EXPECT_FALSE(ReferencePrinter().Held);
  EXPECT_NO_THROW(ReleaseReferencePrinter());
}

TEST_F(ReferencePrinterTest, SelectingAgainReplacesTheHeldDevice) {
  SelectDefaultReferencePrinter();
  // A second select replaces the held device, and the canvas handle follows the new one. Releasing
  // twice is also allowed.
  SelectDefaultReferencePrinter();
  EXPECT_TRUE(ReferencePrinter().Held);
  EXPECT_EQ(ReferencePrinter().Canvas->Handle(), ReferencePrinter().DC.get());
  ReleaseReferencePrinter();
  ReleaseReferencePrinter();
  EXPECT_FALSE(ReferencePrinter().Held);
}

}  // namespace
}  // namespace kelvra
