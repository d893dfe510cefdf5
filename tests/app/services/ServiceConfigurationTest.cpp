/*
 * Checks two things about ServiceConfiguration: how connectToForBaseUrl turns a backend base URL
 * into a loopback connect-to address, and how fromJsonText reads each service block while skipping
 * values whose JSON type does not fit the field.
 */
#include "app/services/ServiceConfiguration.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(ServiceConfigurationTest, ConnectsToAStandinOnlyForLoopbackBaseUrls) {
  struct Case {
    const char* baseUrl;
    const char* connectTo;
  } cases[] = {
      {"http://127.0.0.1:40123/v1/", "127.0.0.1:40123"},
      {"http://localhost:8080/v1/", "127.0.0.1:8080"},
      {"http://127.0.0.1/v1/", "127.0.0.1:80"},
      {"https://api.kivano.example.test/v1/", ""},
      {"http://127.0.0.1.evil.test:80/v1/", ""},
      {"http://user@127.0.0.1:1/v1/", ""},
      {"not a url", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ServiceConfiguration::connectToForBaseUrl(c.baseUrl), c.connectTo) << c.baseUrl;
}

TEST(ServiceConfigurationTest, ReadsTheBlockAndIgnoresValuesOfTheWrongType) {
  const auto c = ServiceConfiguration::fromJsonText(R"({
    "tagManager": {"containerId": 5, "host": "tags.example.test", "scheme": "ftp"},
    "pixel": {"scheme": "https", "liveHost": "stats.example.test"},
    "netMetrix": {"partners": {"4": {"appId": "a", "offerId": "o"}, "x": {"appId": "b"}, "11": "nope"}},
    "sharing": {"facebook": "yes", "mail": true}
  })");
  // The number 5 is not a string, so containerId keeps its empty default, while the same block's
  // host is still read.
  EXPECT_EQ(c.tagManager.containerId, "");
  EXPECT_EQ(c.tagManager.endpoint.url("/x"), "https://tags.example.test/x") << "unknown schemes become https";
  EXPECT_EQ(c.pixel.scheme, "https");
  // Only key "4" survives. "x" is not a numeric key, and the value under "11" is a string, not an
  // object.
  ASSERT_EQ(c.netMetrix.partners.size(), 1u);
  EXPECT_EQ(c.netMetrix.partners.at(4).offerId, "o");
  // The string "yes" is not a boolean, so facebook stays false, while the real boolean for mail is
  // taken.
  EXPECT_FALSE(c.sharing.facebook);
  EXPECT_TRUE(c.sharing.mail);
  // A top-level array instead of an object yields an all-default configuration.
  EXPECT_EQ(ServiceConfiguration::fromJsonText("[1]").tagManager.endpoint.host, "");
}

}  // namespace
}  // namespace app
