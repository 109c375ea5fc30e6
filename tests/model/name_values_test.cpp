#include <gtest/gtest.h>

#include "model/name_values.h"

namespace kelvra {

TEST(NameValues, SetAndGet) {
  std::vector<std::string> list{"Size=10"};
  SetNameValue(list, "SIZE", "12");
  EXPECT_EQ(list, (std::vector<std::string>{"SIZE=12"}));
  SetNameValue(list, "size", "");
  EXPECT_TRUE(list.empty());
  SetNameValue(list, "gone", "");  // nothing to delete, nothing added
  EXPECT_TRUE(list.empty());

  list = {"Font", "Font=Arial=Bold"};
  EXPECT_EQ(GetNameValue(list, "font"), "Arial=Bold");  // a line without '=' is not considered
  SetNameValue(list, "Font", "Times");                   // but is replaced
  EXPECT_EQ(list, (std::vector<std::string>{"Font=Times", "Font=Arial=Bold"}));
  SetNameValue(list, "Color", "red");
  EXPECT_EQ(list.back(), "Color=red");
  EXPECT_EQ(GetNameValue(list, "missing"), "");
}

}  // namespace kelvra
