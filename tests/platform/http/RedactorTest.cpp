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

// A reply's body as a dump shows it: small JSON indented and redacted, anything else as redacted text, a
// body over the limit cut there with a note of its size; appended to what the dump holds so far.
TEST(RedactorTest, BodiesShowNoSecretValueWholeOrCut) {
  const std::string filler(Redactor::kMaxDumpedBodyBytes, ' ');
  struct Case {
    std::string body;
    std::string shown;
  };
  const std::string large = "{\"token\":\"t1\",\"Title\":\"a\"," + filler + "\"password\":\"late\"}";
  const std::string cutInASecret = filler.substr(20) + "{\"Secret\":\"" + std::string(40, 's') + "\"}";
  const Case cases[] = {
      {"", ""},
      {"{\"user\":\"max\",\"password\":\"p\"}", "{\n  \"password\": \"<redacted>\",\n  \"user\": \"max\"\n}"},
      {"user=max&password=p", "user=max&password=<redacted>"},
      {large, "{\"token\":\"<redacted>\",\"Title\":\"a\"," + filler.substr(0, Redactor::kMaxDumpedBodyBytes - 26) +
                  "\n... (" + std::to_string(large.size()) + " bytes in all)"},
      // The value runs past the cut: neither its start nor the note survives.
      {cutInASecret, filler.substr(20) + "{\"Secret\":\"<redacted>\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Redactor::body(c.body), c.shown) << c.body.substr(0, 40);
    std::string dump = "\n\n\n< POST https://h/v1/x\n\n";
    Redactor::appendBody(dump, c.body);
    EXPECT_EQ(dump, "\n\n\n< POST https://h/v1/x\n\n" + c.shown);
  }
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
