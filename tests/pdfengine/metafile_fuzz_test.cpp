// Damaged WMF and EMF pictures played onto the page surface and drawn by the library as vector
// operators: nothing may crash, hang or read outside the data, and the file stays valid.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "engine_driver.h"
#include "platform/display_list.h"
#include "platform/handle_table.h"
#include "platform/metafile_records.h"
#include "platform/pictures/metafile_player.h"

namespace kelvra {
namespace {

TEST(PdfMetafileFuzz, DamagedPicturesDrawSafelyIntoTheDocument) {
  const std::vector<std::string> seeds = {test::SampleWmf(), test::SampleEmf().Build(2540, 1270)};
  std::mt19937 rng(1214);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  const TMetafilePlayLimits limits = test::FuzzLimits();
  test::TempDir dir;
  const std::string file = dir.file("fuzz.pdf");
  test::TEngineDriver d;
  d.IProp(wpipCompressStreamMethod, wpCompressFastFlate);
  ASSERT_EQ(d.Begin(file), 0);
  int rounds = 0;
  for (; rounds < 1500 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    const std::string data = test::Mutate(seeds[rounds % seeds.size()], rng);
    TMetafile mf;
    try {
      mf.LoadFromBytes(data);
    } catch (const EInvalidGraphic&) {
      continue;
    }
    // A page per twenty pictures keeps the pages small.
    if (rounds % 20 == 0) {
      if (rounds) d.EndPage();
      d.StartPage(816, 1056, 96, true);
    }
    TDisplayListDevice device(TDeviceSpec{});
    const int32_t x = static_cast<int32_t>(rng() % 600), y = static_cast<int32_t>(rng() % 900);
    PlayMetafile(device, mf, {x, y, x + 200, y + 100}, limits);
    const int32_t handle = THandleTable::Add(THandleKind::DisplayList, device.TakeList());
    TWPPDFActionRecord record{};
    record.XRes = record.YRes = 96;
    d.Action(wpacDrawMetafile, handle, &record);
    THandleTable::Remove(handle);
  }
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  EXPECT_GT(rounds, 100);
  test::TToolResult check = test::RunTool("qpdf --check " + test::Quote(file));
  EXPECT_EQ(check.Status, 0) << check.Output.substr(0, 2000);
}

}  // namespace
}  // namespace kelvra
