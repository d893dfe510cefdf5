/*
 * Checks HttpClient's pure helpers and how it builds requests: URL resolution against a base,
 * query encoding of JSON parameters, Base64 and Accept-Language weighting, where parameters go for
 * each method, default and authorization headers, and multipart bodies. No request is sent; each
 * test calls a static helper or inspects the HttpRequest that requestWithMethod or
 * multipartFormRequestWithMethod returns. Most tests run a table of cases and stream the inputs
 * into the failure message, so a failing row names itself.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/http/HttpClient.h"
#include "platform/http/MultipartFormData.h"

using platform::http::HttpClient;

namespace {

// The rows follow RFC 3986 reference resolution. A base without a trailing slash loses its last
// segment ("/v1" + "x" gives "/x"). A leading slash replaces the whole path, and "//host" keeps
// only the scheme. "?q=2" replaces the base query, dot segments are removed, and "a//b" keeps its
// empty segment.
TEST(HttpClientTest, ResolvesPathsAgainstTheBaseURL) {
  struct Case {
    const char* base;
    const char* relative;
    const char* expected;
  } cases[] = {
      {"http://127.0.0.1:8080/v1/", "favorites?language=de", "http://127.0.0.1:8080/v1/favorites?language=de"},
      {"http://127.0.0.1:8080/v1/", "Members/42/Adverts", "http://127.0.0.1:8080/v1/Members/42/Adverts"},
      {"http://127.0.0.1:8080/v1/", "/root", "http://127.0.0.1:8080/root"},
      {"http://127.0.0.1:8080/v1/", "../v2/x", "http://127.0.0.1:8080/v2/x"},
      {"http://127.0.0.1:8080/v1/", "", "http://127.0.0.1:8080/v1/"},
      {"http://127.0.0.1:8080/v1", "x", "http://127.0.0.1:8080/x"},
      {"http://127.0.0.1:8080", "x", "http://127.0.0.1:8080/x"},
      {"http://127.0.0.1:8080/v1/", "https://other.test/a", "https://other.test/a"},
      {"http://127.0.0.1:8080/v1/", "//other.test/a", "http://other.test/a"},
      {"http://127.0.0.1:8080/v1/?k=1", "?q=2", "http://127.0.0.1:8080/v1/?q=2"},
      // Near the plain-append case: each of these still needs the full resolution.
      {"http://127.0.0.1:8080/v1/?k=1", "x", "http://127.0.0.1:8080/v1/x"},
      {"http://127.0.0.1:8080/v1/#top", "x", "http://127.0.0.1:8080/v1/x"},
      {"http://127.0.0.1:8080/v1/../v2/", "x", "http://127.0.0.1:8080/v2/x"},
      {"http://127.0.0.1:8080/v1/", "./x", "http://127.0.0.1:8080/v1/x"},
      {"http://127.0.0.1:8080/v1/", "a/./b/../c", "http://127.0.0.1:8080/v1/a/c"},
      {"http://127.0.0.1:8080/v1/", "a/..", "http://127.0.0.1:8080/v1/"},
      {"http://127.0.0.1:8080/v1/", "#frag", "http://127.0.0.1:8080/v1/#frag"},
      {"http://127.0.0.1:8080/v1/", "a?p=../x#/./y", "http://127.0.0.1:8080/v1/a?p=../x#/./y"},
      {"http://127.0.0.1:8080/v1/", "a.b/c.json", "http://127.0.0.1:8080/v1/a.b/c.json"},
      {"http://127.0.0.1:8080/v1/", "a//b", "http://127.0.0.1:8080/v1/a//b"},
      {"relative/", "x", "<none>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HttpClient::resolveURL(c.base, c.relative).value_or("<none>"), c.expected) << c.base << " + " << c.relative;
  }
  EXPECT_FALSE(HttpClient::resolveURL("not a url", "x"));
}

// The expected strings show sorted keys, because nlohmann's object keeps them sorted. Spaces
// become %20, UTF-8 is escaped byte by byte, and booleans are 1 and 0. A null value is a bare key,
// arrays repeat "key[]", and nested objects become "key[sub]". An empty object and null both give
// "".
TEST(HttpClientTest, EncodesQueryParameters) {
  struct Case {
    nlohmann::json parameters;
    const char* expected;
  } cases[] = {
      {{{"language", "de"}}, "language=de"},
      {{{"zip", "8001 Zürich"}, {"a", "x&y=z/?"}}, "a=x%26y%3Dz%2F%3F&zip=8001%20Z%C3%BCrich"},
      {{{"n", 42}, {"f", 1.5}, {"b", true}, {"c", false}}, "b=1&c=0&f=1.5&n=42"},
      {{{"empty", nullptr}}, "empty"},
      {{{"ids", {1, 2}}}, "ids[]=1&ids[]=2"},
      {{{"o", {{"k", "v"}}}}, "o[k]=v"},
      {nlohmann::json::object(), ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HttpClient::queryStringFromParameters(c.parameters), c.expected) << c.parameters.dump();
  }
}

TEST(HttpClientTest, Base64AndAcceptLanguage) {
  // The input lengths 3, 2 and 1 produce no '=', one '=' and two '=' of padding.
  EXPECT_EQ(HttpClient::base64("alice:s3cret"), "YWxpY2U6czNjcmV0");
  EXPECT_EQ(HttpClient::base64("abc"), "YWJj");
  EXPECT_EQ(HttpClient::base64("ab"), "YWI=");
  EXPECT_EQ(HttpClient::base64("a"), "YQ==");
  EXPECT_EQ(HttpClient::base64(""), "");
  // Weights fall by 0.1 from 1 and only six languages are sent, so the seventh, "ja", is dropped.
  EXPECT_EQ(HttpClient::acceptLanguageHeader({"de-CH", "fr", "en", "it", "es", "pt", "ja"}),
            "de-CH;q=1, fr;q=0.9, en;q=0.8, it;q=0.7, es;q=0.6, pt;q=0.5");
  EXPECT_EQ(HttpClient::acceptLanguageHeader({"en"}), "en;q=1");
  EXPECT_EQ(HttpClient::acceptLanguageHeader({}), "");
}

TEST(HttpClientTest, PlacesParametersByMethod) {
  HttpClient client("http://127.0.0.1:9/v1/");
  client.setDefaultHeader("Accept", "application/json; charset=utf-8");

  // GET puts parameters in the query and sets no Content-Type. The lookup of "accept" finds the
  // "Accept" set above, so header names match regardless of case.
  auto get = client.requestWithMethod("GET", "favorites", {{"language", "de"}});
  ASSERT_TRUE(get);
  EXPECT_EQ(get->url, "http://127.0.0.1:9/v1/favorites?language=de");
  EXPECT_TRUE(get->body.empty());
  EXPECT_EQ(get->headers.count("Content-Type"), 0u);
  EXPECT_EQ(get->headers.at("accept"), "application/json; charset=utf-8");

  // With DELETE, parameters join an existing query with "&" instead of starting a second "?".
  auto withQuery = client.requestWithMethod("DELETE", "x?a=1", {{"language", "de"}});
  ASSERT_TRUE(withQuery);
  EXPECT_EQ(withQuery->url, "http://127.0.0.1:9/v1/x?a=1&language=de");

  // POST sends parameters as a JSON body instead, with keys sorted ("a" before "b").
  auto post = client.requestWithMethod("POST", "search", {{"b", 2}, {"a", "x"}});
  ASSERT_TRUE(post);
  EXPECT_EQ(post->url, "http://127.0.0.1:9/v1/search");
  EXPECT_EQ(post->body, R"({"a":"x","b":2})");
  EXPECT_EQ(post->headers.at("Content-Type"), "application/json; charset=utf-8");

  // A null parameter value leaves the body empty and sets no Content-Type, even for PUT.
  auto bare = client.requestWithMethod("PUT", "favorites", nullptr);
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->body.empty());
  EXPECT_EQ(bare->headers.count("Content-Type"), 0u);

  // Invalid UTF-8 in a value must not throw out of the body writer.
  auto invalid = client.requestWithMethod("POST", "x", {{"t", std::string("\xff")}});
  ASSERT_TRUE(invalid);
  EXPECT_FALSE(invalid->body.empty());
}

TEST(HttpClientTest, DefaultHeadersAndAuthorization) {
  HttpClient client("http://127.0.0.1:9/v1/");
  // "Basic " plus base64 of "user:password" gives the same string as the Base64 test. Setting an
  // empty value removes a default header, and lookups ignore case ("X-A" versus "x-a").
  EXPECT_TRUE(client.defaultHeader("User-Agent"));
  client.setAuthorizationHeaderWithUsername("alice", "s3cret");
  auto request = client.requestWithMethod("GET", "members", nullptr);
  EXPECT_EQ(request->headers.at("Authorization"), "Basic YWxpY2U6czNjcmV0");
  client.clearAuthorizationHeader();
  EXPECT_EQ(client.requestWithMethod("GET", "members", nullptr)->headers.count("Authorization"), 0u);
  client.setDefaultHeader("X-A", "1");
  client.setDefaultHeader("X-A", "");
  EXPECT_FALSE(client.defaultHeader("x-a"));
}

// The boundary is generated, so the test reads it back from Content-Type. Each part is
// "--boundary", CRLF, its headers, a blank line, the data and CRLF, and "--boundary--" closes the
// body. Both append calls take the data first, then the name.
TEST(HttpClientTest, BuildsMultipartBodies) {
  HttpClient client("http://127.0.0.1:9/v1/");
  auto request = client.multipartFormRequestWithMethod("POST", "pictures?advertid=7", nullptr,
                                                       [](platform::http::MultipartFormData& form) {
                                                         form.appendPartWithFileData("JPEGDATA", "a.JPG", "a.JPG", "image/jpeg");
                                                         form.appendPartWithFormData("[]", "model");
                                                       });
  ASSERT_TRUE(request);
  EXPECT_EQ(request->url, "http://127.0.0.1:9/v1/pictures?advertid=7");
  const std::string contentType = request->headers.at("Content-Type");
  ASSERT_EQ(contentType.rfind("multipart/form-data; boundary=", 0), 0u);
  const std::string boundary = contentType.substr(std::string("multipart/form-data; boundary=").size());
  const std::string expected = "--" + boundary + "\r\n" +
                               "Content-Disposition: form-data; name=\"a.JPG\"; filename=\"a.JPG\"\r\n"
                               "Content-Type: image/jpeg\r\n\r\nJPEGDATA\r\n"
                               "--" + boundary + "\r\n" +
                               "Content-Disposition: form-data; name=\"model\"\r\n\r\n[]\r\n"
                               "--" + boundary + "--\r\n";
  EXPECT_EQ(request->body, expected);
}

// A name holding a quote and CRLF must not start a new header line inside the body.
TEST(HttpClientTest, MultipartNamesCannotBreakOutOfTheirHeader) {
  platform::http::MultipartFormData form("B");
  form.appendPartWithFormData("x", "a\"\r\nX-Evil: 1");
  EXPECT_EQ(form.body().find("\r\nX-Evil"), std::string::npos);
}

}  // namespace
