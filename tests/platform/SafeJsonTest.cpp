#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "platform/SafeJson.h"

namespace {

using nlohmann::json;

// Nesting of arrays and objects only: scalars, however many, add no level.
TEST(SafeJsonTest, ValueDepthCountsNestingNotElements) {
  struct Case {
    const char* text;
    std::size_t depth;
  };
  const Case cases[] = {
      {"7", 0},
      {"[]", 1},
      {"[1,2,3,4,5,6,7,8,9,10]", 1},
      {R"({"a":[1,{"b":[]}],"c":2})", 4},
      {R"([[],[[]],[1,[2,[3]]]])", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::jsonValueDepth(json::parse(c.text)), c.depth) << c.text;
}

TEST(SafeJsonTest, DumpWritesTooDeepValuesAsNull) {
  json deep = json::array();
  for (std::size_t i = 1; i < platform::kMaxJsonDepth; ++i) deep = json::array({deep});
  EXPECT_EQ(platform::jsonValueDepth(deep), platform::kMaxJsonDepth);
  EXPECT_NE(platform::dumpJson(deep), "null");
  EXPECT_EQ(platform::dumpJson(json::array({deep})), "null");
  EXPECT_EQ(platform::dumpJson(json{{"ObjectIds", {1, 2, 3}}, {"TotalCount", 3}}),
            R"({"ObjectIds":[1,2,3],"TotalCount":3})");
}

}  // namespace
