// The member's profile as the user defaults have always held it: the saved map loads field for field,
// and a profile saves to exactly that map.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "velmo/models/member/VLMember.h"

namespace {

using nlohmann::json;
using velmo::VLMember;

VLMember::Date at(std::int64_t seconds) { return VLMember::Date(std::chrono::seconds(seconds)); }

TEST(MemberProfileTest, TheSavedMapKeepsItsKeysAndDateTagsBothWays) {
  const json saved{{"id", 42},
                   {"username", "max"},
                   {"registeredSince", {{"$date", 1262304000.0}}},
                   {"lastLogin", {{"$date", 1425290400.5}}},
                   {"language", "de"},
                   {"roles", "member,smsValidated"},
                   {"eMail", "max@example.invalid"},
                   {"favoritesCount", 3},
                   {"searchJobsCount", 2},
                   {"activeAdvertsCount", 1}};
  const VLMember::Profile p = VLMember::profileFromDictionary(saved);
  EXPECT_EQ(p.id, 42);
  EXPECT_EQ(p.username, "max");
  EXPECT_EQ(p.registeredSince, at(1262304000));
  EXPECT_EQ(p.lastLogin, at(1425290400) + std::chrono::milliseconds(500));
  EXPECT_EQ(p.language, "de");
  EXPECT_EQ(p.roles, "member,smsValidated");
  EXPECT_EQ(p.eMail, "max@example.invalid");
  EXPECT_EQ(p.favoritesCount, 3);
  EXPECT_EQ(p.searchJobsCount, 2);
  EXPECT_EQ(p.activeAdvertsCount, 1);
  EXPECT_EQ(VLMember::profileToDictionary(p), saved);
}

TEST(MemberProfileTest, UnsetFieldsAreLeftOutAndStrangeValuesReadAsUnset) {
  EXPECT_EQ(VLMember::profileToDictionary({}),
            (json{{"id", 0}, {"favoritesCount", 0}, {"searchJobsCount", 0}, {"activeAdvertsCount", 0}}))
      << "texts and dates only when set, the counts always";

  const VLMember::Profile p = VLMember::profileFromDictionary(
      json{{"id", "42"}, {"username", 7}, {"lastLogin", 1425290400}, {"registeredSince", {{"$date", "x"}}},
           {"favoritesCount", 2.5}, {"searchJobsCount", 5}, {"unknown", true}});
  EXPECT_EQ(p.id, 0);
  EXPECT_FALSE(p.username);
  EXPECT_FALSE(p.lastLogin) << "a date is only ever a tagged value";
  EXPECT_FALSE(p.registeredSince);
  EXPECT_EQ(p.favoritesCount, 0) << "a count is only an integer";
  EXPECT_EQ(p.searchJobsCount, 5);
  EXPECT_EQ(VLMember::profileFromDictionary(json::array()).id, 0);
}

}  // namespace
