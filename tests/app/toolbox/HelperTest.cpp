#include "app/toolbox/Helper.h"

#include <gtest/gtest.h>

using app::Helper;

namespace {

TEST(HelperTest, IsEmptyText) {
  const struct {
    std::string text;
    bool empty;
  } cases[] = {
      {"", true},
      {" \t\r\n ", true},
      {"\xC2\xA0\xE2\x80\x83", true},  // no-break space and em space
      {"Haus", false},
      {"  Z\xC3\xBCrich \n", false},
      {"\xFF", false},  // a malformed byte is content
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Helper::isEmptyText(c.text), c.empty) << c.text;
    EXPECT_EQ(Helper::isEmptyText(std::optional<std::string>(c.text)), c.empty) << c.text;
    EXPECT_EQ(Helper::isEmptyText(nlohmann::json(c.text)), c.empty) << c.text;
  }
  EXPECT_TRUE(Helper::isEmptyText(std::optional<std::string>()));
  EXPECT_TRUE(Helper::isEmptyText(nlohmann::json(nullptr)));
  EXPECT_FALSE(Helper::isEmptyText(nlohmann::json(0)));
}

}  // namespace
