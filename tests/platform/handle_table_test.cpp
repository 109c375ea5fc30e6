/*
 * Exercises the process-wide THandleTable. Add stores a shared object under a kind and returns a
 * nonzero integer handle. Find returns the object only for that handle and that kind, and Remove
 * drops the entry.
 */
#include "platform/handle_table.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvra {
namespace {

TEST(HandleTable, FindsOnlyLiveHandlesOfTheirKind) {
  // The table is static and shared by all code in the process, so the test records the count first
  // and checks it returns to that value rather than to zero.
  const size_t before = THandleTable::Count();
  auto text = std::make_shared<const std::string>("page");
  const int32_t a = THandleTable::Add(THandleKind::DisplayList, text);
  const int32_t b = THandleTable::Add(THandleKind::Bitmap, std::make_shared<const int>(7));
  EXPECT_NE(a, 0);
  EXPECT_NE(a, b);
  // Find hands back the same shared_ptr that was added, so the pointers compare equal.
  EXPECT_EQ(THandleTable::Find<std::string>(a, THandleKind::DisplayList), text);
  EXPECT_EQ(THandleTable::Find<std::string>(a, THandleKind::Bitmap), nullptr);  // wrong kind
  EXPECT_EQ(*THandleTable::Find<int>(b, THandleKind::Bitmap), 7);
  EXPECT_EQ(THandleTable::Find<int>(0, THandleKind::Bitmap), nullptr);
  THandleTable::Remove(a);
  EXPECT_EQ(THandleTable::Find<std::string>(a, THandleKind::DisplayList), nullptr);
  // A handle removed is not handed out again at once.
  const int32_t c = THandleTable::Add(THandleKind::DisplayList, text);
  EXPECT_NE(c, a);
  THandleTable::Remove(b);
  THandleTable::Remove(c);
  THandleTable::Remove(12345678);  // unknown: nothing happens
  EXPECT_EQ(THandleTable::Count(), before);
}

}  // namespace
}  // namespace kelvra
