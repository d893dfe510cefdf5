#include <gtest/gtest.h>

#include <string>

#include "platform/http/Redactor.h"

namespace {

using platform::http::Redactor;

// Free text as dumps show it: header lines, JSON string members and query parameters whose names hold a
// secret word (in any case) lose their values; everything else stays as it was, byte for byte.
TEST(RedactorTest, TextShowsNoSecretValueAndKeepsTheRest) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"+ Authorization: Basic YWxpY2U6czNjcmV0\nplain line",
       "+ Authorization: <redacted>\nplain line"},
      {"< x-token: abc\n> Cookie: a=b; session=1\n+ X-Velmo-Api-Key: k\n+ Content-Type: application/json",
       "< x-token: <redacted>\n> Cookie: <redacted>\n+ X-Velmo-Api-Key: <redacted>\n+ Content-Type: application/json"},
      {"{\"username\": \"alice\", \"password\": \"s3cret\", \"Token\" :\n  \"t\\\"ok\"}",
       "{\"username\": \"alice\", \"password\": \"<redacted>\", \"Token\" :\n  \"<redacted>\"}"},
      {"{\"PassWord\":\"x\",\"myApiKey\":\"y\",\"api_key\":\"z\",\"api-key\": \"w\",\"passwd\":\"v\",\"clientSecret\":\"u\"}",
       "{\"PassWord\":\"<redacted>\",\"myApiKey\":\"<redacted>\",\"api_key\":\"<redacted>\",\"api-key\": \"<redacted>\",\"passwd\":\"<redacted>\",\"clientSecret\":\"<redacted>\"}"},
      {"{\"password\": null, \"title\": \"token\", \"note\": \"password\"}",
       "{\"password\": null, \"title\": \"token\", \"note\": \"password\"}"},
      {"https://h/p?user=a&password=s3cret&token=abc#frag and apikey=k; secret=q\"x",
       "https://h/p?user=a&password=<redacted>&token=<redacted>#frag and apikey=<redacted>; secret=<redacted>\"x"},
      {"GET /v1/search?ps=10&access_token=abc&so=a",
       "GET /v1/search?ps=10&access_token=<redacted>&so=a"},
      {"{\"Abstract\":\"Abholung in St. Gallen\",\"Description\":\"Sch\xc3\xb6nes\",\"Id\":5211,\"Secret\":\"x\"}",
       "{\"Abstract\":\"Abholung in St. Gallen\",\"Description\":\"Sch\xc3\xb6nes\",\"Id\":5211,\"Secret\":\"<redacted>\"}"},
      {"unterminated \"string with password",
       "unterminated \"string with password"},
      {"\"password\"",
       "\"password\""},
      {"\"password\":",
       "\"password\":"},
      {"\"password\": \"unterminated",
       "\"password\": \"<redacted>\""},
      {"\"token\":\"a\\\\\",\"next\":\"b\"",
       "\"token\":\"<redacted>\",\"next\":\"b\""},
      {"  \t+ Proxy-Authorization: Digest x\n\nlast",
       "  \t+ Proxy-Authorization: <redacted>\n\nlast"},
      {"name.with.dots=1&my.password=2",
       "name.with.dots=1&my.password=<redacted>"},
      {"x-password=1 token=2",
       "x-password=<redacted> token=<redacted>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Redactor::text(c.text), c.shown) << c.text;
}

TEST(RedactorTest, SecretNamesAndHeadersInAnyCase) {
  struct Case {
    const char* name;
    bool header;
    bool secret;
  };
  const Case cases[] = {
      {"Authorization", true, false}, {"X-TOKEN", true, true},        {"x-velmo-api-key", true, true},
      {"Content-Type", false, false}, {"set-cookie", true, false},    {"MyPassWordField", true, true},
      {"tok", false, false},          {"APIKEY", true, true},         {"api.key", false, false},
      {"", false, false},             {"PROXY-authorization", true, false},
      // Where in the name the word stands, and words cut short or begun again.
      {"sessionToken", true, true},   {"passPassword", true, true},   {"pass", false, false},
      {"secre", false, false},        {"x_api_key", true, true},      {"apiKe", false, false},
      {"sECRETs", true, true},        {"passwdHash", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Redactor::isSecretHeader(c.name), c.header) << c.name;
    EXPECT_EQ(Redactor::isSecretName(c.name), c.secret) << c.name;
  }
}

}  // namespace
