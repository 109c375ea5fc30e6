/*
 * Tests the helpers for lists of "name=value" lines, whose names match without regard to case, and
 * the parser that splits a ';' list into TWPValueList::Strings. Each test runs a table of cases.
 */
#include <gtest/gtest.h>

#include "model/name_values.h"

namespace kelvra {

using Lines = std::vector<std::string>;

TEST(NameValues, SetNameValueTable) {
  struct Case {
    Lines before;
    const char* name;
    const char* value;
    Lines after;
  };
  // SetNameValue works on the first line whose text before its first '=' matches the name. It
  // rewrites that line with the name as given, or removes it when the value is empty; with no
  // match, a non-empty value is appended.
  const Case cases[] = {
      {{"Size=10"}, "SIZE", "12", {"SIZE=12"}},
      {{"Size=10"}, "size", "", {}},
      {{}, "gone", "", {}},
      {{"Font", "Font=Arial=Bold"}, "Font", "Times", {"Font=Times", "Font=Arial=Bold"}},  // line without '='
      {{"A=1"}, "Color", "red", {"A=1", "Color=red"}},
      {{"A=1", "B=2", "a=3"}, "a", "", {"B=2", "a=3"}},  // only the first match
  };
  for (const Case& k : cases) {
    Lines list = k.before;
    SetNameValue(list, k.name, k.value);
    EXPECT_EQ(list, k.after) << k.name << "=" << k.value;
  }
}

TEST(NameValues, GetNameValueTable) {
  struct Case {
    Lines list;
    const char* name;
    const char* value;
  };
  // A matching "A=" yields an empty value and ends the search, so "A=2" is never reached.
  const Case cases[] = {
      {{"Font=Arial=Bold"}, "font", "Arial=Bold"},
      {{"Font", "Font=Arial"}, "Font", "Arial"},  // lines without '=' are not considered
      {{"Font"}, "Font", ""},
      {{"A=", "A=2"}, "a", ""},
      {{}, "x", ""},
  };
  for (const Case& k : cases) EXPECT_EQ(GetNameValue(k.list, k.name), k.value) << k.name;
}

TEST(NameValues, GetNameValueAtTable) {
  const Lines list{"Font=Arial=Bold", "Bold", "=x"};
  struct Case {
    int index;
    const char* name;
    bool found;
    const char* value;
  };
  // Indices outside the list and names that differ return false and leave the value untouched.
  const Case cases[] = {
      {0, "FONT", true, "Arial=Bold"},
      {0, "Size", false, "untouched"},
      {1, "Bold", false, "untouched"},  // no '=': its name is empty
      {1, "", true, "Bold"},            // ... and the value is the whole line
      {2, "", true, "x"},
      {3, "", false, "untouched"},
      {-1, "", false, "untouched"},
  };
  for (const Case& k : cases) {
    std::string value = "untouched";
    EXPECT_EQ(GetNameValueAt(list, k.index, k.name, value), k.found) << k.index << k.name;
    EXPECT_EQ(value, k.value) << k.index << k.name;
  }
}

TEST(ValueList, ParseListTable) {
  struct Case {
    std::string text;
    Lines items;
  };
  // Spaces, tabs and newlines split items as ';' does, and they are trimmed around items.
  const Case cases[] = {
      {"a; b;c", {"a", "b", "c"}},
      {";;", {"", ""}},
      {"  a ; b ;", {"a", "b"}},  // no empty item after the last ';'
      {"", {}},
      {"   ", {}},
      {"\"x; y\";z", {"x; y", "z"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"open; rest", {"open; rest"}},  // unclosed quote takes the rest
      {"\"q\"b", {"q", "b"}},            // a character after the quote starts the next item
      {"a b", {"a", "b"}},
      {"a\tb\n;c", {"a", "b", "c"}},
      {std::string("a;b\0c;d", 7), {"a", "b"}},  // a zero byte ends the list
      {std::string("\0", 1), {}},
      {std::string("x\0", 2), {"x"}},
      {std::string("\"a\0b\"", 5), {"a"}},
      {"\xE4\xF6;\xFC", {"\xE4\xF6", "\xFC"}},
  };
  // One list is reused across all cases. Each ParseList replaces Strings, starting from "old", so
  // no case sees the items of the case before.
  TWPValueList list;
  list.Strings = {"old"};
  for (const Case& k : cases) {
    list.ParseList(k.text);
    EXPECT_EQ(list.Strings, k.items) << k.text;
  }
}

}  // namespace kelvra
