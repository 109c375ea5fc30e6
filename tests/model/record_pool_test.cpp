#include "model/record_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "model/records.h"

namespace kelvra {
namespace {

TEST(RecordPool, RecordsLieSideBySideAndRoomIsReusedFromTheLowestAddressUp) {
  TRecordPool pool(sizeof(TLine), alignof(TLine));
  // More than one block's worth: records made one after another lie side by side, except where
  // a block ends.
  std::vector<void*> records(3000);
  for (void*& r : records) r = pool.Allocate();
  size_t adjacent = 0;
  for (size_t i = 1; i < records.size(); ++i)
    adjacent += static_cast<std::byte*>(records[i]) - static_cast<std::byte*>(records[i - 1]) ==
                static_cast<std::ptrdiff_t>(sizeof(TLine));
  EXPECT_GE(adjacent, records.size() - 1 - records.size() * sizeof(TLine) / TRecordPool::BlockSize - 1);

  // Freed in any order, the room is handed out again from the lowest address up: the next
  // document's records lie in its own order, not in the order the last one was freed.
  std::vector<void*> scrambled = records;
  std::shuffle(scrambled.begin(), scrambled.end(), std::mt19937(7));
  for (void* r : scrambled) pool.Free(r);
  std::vector<void*> again(records.size());
  for (void*& r : again) r = pool.Allocate();
  EXPECT_TRUE(std::is_sorted(again.begin(), again.end()));
  EXPECT_LE(again.front(), *std::min_element(records.begin(), records.end()));
  for (void* r : again) pool.Free(r);
}

TEST(RecordPool, LiveRecordsNeverShareRoomUnderRandomUse) {
  TRecordPool pool(sizeof(TParagraph), alignof(TParagraph));
  std::mt19937 random(11);
  std::map<std::byte*, unsigned> live;  // record -> the byte it was filled with
  for (int step = 0; step < 60000; ++step) {
    if (live.empty() || random() % 3 != 0) {
      auto* r = static_cast<std::byte*>(pool.Allocate());
      ASSERT_EQ(reinterpret_cast<uintptr_t>(r) % alignof(TParagraph), 0u);
      const unsigned fill = static_cast<unsigned>(step & 0xFF);
      std::memset(r, static_cast<int>(fill), sizeof(TParagraph));
      ASSERT_TRUE(live.emplace(r, fill).second);
    } else {
      auto it = live.begin();
      std::advance(it, static_cast<long>(random() % std::min<size_t>(live.size(), 64)));
      pool.Free(it->first);
      live.erase(it);
    }
  }
  // Neighbouring live records do not overlap, and none was written over by another's fill.
  for (auto it = live.begin(); it != live.end(); ++it) {
    auto next = std::next(it);
    if (next != live.end()) {
      ASSERT_GE(next->first - it->first, static_cast<std::ptrdiff_t>(sizeof(TParagraph)));
    }
    for (size_t i = 0; i < sizeof(TParagraph); ++i) ASSERT_EQ(static_cast<unsigned>(it->first[i]), it->second);
  }
  for (auto& [r, fill] : live) pool.Free(r);
}

TEST(RecordPool, EmptiedBlocksPastTheKeptAmountGoBackAndRoomIsFoundAfterwards) {
  // 80 MiB of records, freed and taken again twice: the blocks past the kept amount are given
  // back on the way, and what is kept is handed out first, lowest address first.
  TRecordPool pool(sizeof(TLine), alignof(TLine));
  const size_t n = size_t{80} * 1024 * 1024 / sizeof(TLine);
  std::vector<void*> records(n);
  for (int round = 0; round < 2; ++round) {
    for (void*& r : records) r = pool.Allocate();
    if (round > 0) {
      for (size_t i = 1; i < 1000; ++i) ASSERT_LT(records[i - 1], records[i]);
    }
    for (void* r : records) pool.Free(r);
  }
}

TEST(RecordPool, TextRecordsStartZeroedInReusedRoom) {
  TLine* line = new TLine{};
  line->Len = 7;
  line->Height = 300;
  line->Flags = 0xFFFFFFFF;
  delete line;
  TLine* fresh = new TLine{};
  EXPECT_EQ(fresh->Len, 0);
  EXPECT_EQ(fresh->Height, 0);
  EXPECT_EQ(fresh->Flags, 0u);
  EXPECT_EQ(fresh->Next, nullptr);

  TParagraph* par = new TParagraph{};
  par->Flags = pfTableCell;
  par->Number = 12;
  TParagraph* copy = new TParagraph(*par);
  EXPECT_EQ(copy->Flags, static_cast<uint32_t>(pfTableCell));
  EXPECT_EQ(copy->Number, 12);
  delete par;
  delete copy;
  TParagraph* next = new TParagraph{};
  EXPECT_EQ(next->Flags, 0u);
  EXPECT_EQ(next->Number, 0);
  delete next;
  delete fresh;
}

}  // namespace
}  // namespace kelvra
