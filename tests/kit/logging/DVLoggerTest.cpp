/*
 * Tests the shared logger's channels and the HTTP dump helpers, using an in-memory viewer
 * installed for each test. Each channel writes entries only while its user-defaults switch is on.
 * The image channel writes the URL and the image as separate entries. Port and host settings are
 * normalised when the logger is configured. Request and response dumps, plus free text sent
 * through the request channel, are checked to contain none of a set of marker secrets while still
 * carrying the redaction marker. The last test pins the exact layout of an exchange dump.
 */
#include "kit/logging/DVLogger.h"
#include "kit/logging/HTTPLog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"

using kit::DVLogger;
using kit::DVMemoryLogViewer;
using kit::HTTPLog;

namespace {

// Marker values placed into requests, replies and error text. A dump that contains either of them
// has leaked a secret.
constexpr const char* kPassword = "s3cret-Pa55";
constexpr const char* kToken = "tok-8f2e77a1";

// Fresh user defaults and an in-memory viewer for every test.
class DVLoggerTest : public ::testing::Test {
 protected:
  // The logger is process-wide, so `TearDown` detaches the viewer. Otherwise a later test's output
  // would still reach this test's viewer.
  void SetUp() override { DVLogger::sharedLogger().setDefaultViewer(viewer_); }
  void TearDown() override { DVLogger::sharedLogger().setDefaultViewer(nullptr); }

  testsupport::ScopedDataDir data_;
  std::shared_ptr<DVMemoryLogViewer> viewer_ = std::make_shared<DVMemoryLogViewer>();
};

// Places the token in a query parameter and in a nested body field, the password in the body, and
// opaque credentials in `Authorization` and `X-Token`. The `X-ApiKey` value is never checked.
platform::http::HttpRequest sampleRequest() {
  platform::http::HttpRequest request;
  request.method = "POST";
  request.url = std::string("http://127.0.0.1:9/v1/members?language=de&autoLoginToken=") + kToken;
  request.headers["Authorization"] = "Basic YWxpY2U6czNjcmV0";
  request.headers["X-Token"] = "sPZQiFS3B5S4KiexyVeetw==";
  request.headers["X-ApiKey"] = "public-key";
  request.headers["Content-Type"] = "application/json; charset=utf-8";
  request.body = std::string(R"({"username":"alice","password":")") + kPassword + R"(","nested":{"autoLoginToken":")" +
                 kToken + R"("}})";
  return request;
}

platform::http::HttpResponse sampleResponse() {
  platform::http::HttpResponse response;
  response.status = 200;
  response.headers["Content-Type"] = "application/json";
  response.headers["Set-Cookie"] = std::string("session=") + kToken;
  response.body = std::string(R"({"id":7,"token":")") + kToken + R"(","items":[{"password":")" + kPassword + R"("}]})";
  return response;
}

// Besides the two markers, the literal values of the `Authorization` and `X-Token` headers must
// also be absent.
void expectNoSecrets(const std::string& text) {
  EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
  EXPECT_EQ(text.find(kToken), std::string::npos) << text;
  EXPECT_EQ(text.find("YWxpY2U6czNjcmV0"), std::string::npos) << text;
  EXPECT_EQ(text.find("sPZQiFS3B5S4KiexyVeetw"), std::string::npos) << text;
}

TEST_F(DVLoggerTest, ChannelsFollowTheirSwitches) {
  auto& defaults = platform::UserDefaults::standard();
  const struct {
    const char* switchOn;
    std::vector<std::string> tags;
  } cases[] = {
      {nullptr, {}},
      {"logRequestsSwitch", {"REQUEST & RESPONSE", "Redirect URL"}},
      {"logTrackingSwitch", {"GTM", "Redirect URL"}},
      {"logImagesSwitch", {"Image URL", "New Image", "Redirect URL"}},
      {"logPixelTrackingSwitch", {"Pixel Tracking", "Redirect URL"}},
  };
  const kit::DVLogImage image{{0x89, 'P', 'N', 'G'}, 2, 3};
  // Each case sets exactly one switch on and all the others off; the `nullptr` case sets all of
  // them off.
  for (const auto& c : cases) {
    for (const char* key : {"logRequestsSwitch", "logTrackingSwitch", "logImagesSwitch", "logPixelTrackingSwitch"}) {
      defaults.setBool(key, c.switchOn != nullptr && std::string(key) == c.switchOn);
    }
    viewer_->clear();
    kit::LogRequest("REQUEST & RESPONSE", "{}", "exchange");
    kit::LogTracking("GTM", "event {}", 1);
    // With both a URL and an image, the image channel yields two entries: "Image URL", then the
    // given tag.
    kit::LogImage("New Image", std::string("http://127.0.0.1/p.png"), &image);
    kit::LogPixelTracking("Pixel Tracking", "ping");
    // In every case with a switch on, the expected tags still include "Redirect URL", while with
    // all switches off the list is empty.
    kit::LogRedirectURL("Redirect URL", "{}", "http://127.0.0.1/");
    std::vector<std::string> tags;
    for (const auto& entry : viewer_->entries()) {
      tags.push_back(entry.tag);
      // Every channel logs at level 0.
      EXPECT_EQ(entry.level, 0);
    }
    EXPECT_EQ(tags, c.tags) << (c.switchOn ? c.switchOn : "all off");
  }
}

TEST_F(DVLoggerTest, ImageChannelSendsUrlAndImageSeparately) {
  platform::UserDefaults::standard().setBool("logImagesSwitch", true);
  // With no image, only the URL entry is written, and it is tagged "Image URL" rather than the
  // given tag.
  kit::LogImage("Cached Image", std::string("http://127.0.0.1/a.png"), nullptr);
  const kit::DVLogImage image{{1, 2, 3}, 40, 30};
  // With no URL, only the image entry is written, under the given tag, carrying the image's bytes
  // and size.
  kit::LogImage("New Image", std::nullopt, &image);
  const auto entries = viewer_->entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].tag, "Image URL");
  EXPECT_EQ(entries[0].text, "http://127.0.0.1/a.png");
  EXPECT_EQ(entries[1].tag, "New Image");
  EXPECT_EQ(entries[1].image, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(entries[1].width, 40);
  EXPECT_EQ(entries[1].height, 30);
}

TEST_F(DVLoggerTest, ARemovedViewerHearsNothingMore) {
  platform::UserDefaults::standard().setBool("logRequestsSwitch", true);
  kit::LogRequest("REQUEST & RESPONSE", "{}", "before");
  ASSERT_EQ(viewer_->entries().size(), 1u);  // the viewer is the one in use
  // After detaching, the logger reports no viewer and the old viewer gets nothing further.
  DVLogger::sharedLogger().setDefaultViewer(nullptr);
  EXPECT_EQ(DVLogger::sharedLogger().viewer(), nullptr);
  kit::LogRequest("REQUEST & RESPONSE", "{}", "after");
  ASSERT_EQ(viewer_->entries().size(), 1u);
  EXPECT_EQ(viewer_->entries()[0].text, "before");
}

// Port 70000 does not fit in 16 bits and is clamped to 65535. Port 0, an empty host or no host at
// all leaves both host and port unset. The options are the same for every call.
TEST_F(DVLoggerTest, LoggerConfiguration) {
  auto& logger = DVLogger::sharedLogger();
  const struct {
    std::optional<std::string> host;
    std::int32_t port;
    std::optional<std::string> expectedHost;
    std::uint16_t expectedPort;
  } cases[] = {
      {"127.0.0.1", 7000, "127.0.0.1", 7000},
      {"127.0.0.1", 70000, "127.0.0.1", 65535},
      {"127.0.0.1", 0, std::nullopt, 0},
      {"", 7000, std::nullopt, 0},
      {std::nullopt, 7000, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    logger.configLogger(nullptr, c.host, c.port, false, true);
    EXPECT_EQ(viewer_->host(), c.expectedHost);
    EXPECT_EQ(viewer_->port(), c.expectedPort);
    EXPECT_EQ(viewer_->options(), (kit::DVLogViewerOptions{true, true, false, true}));
  }
}

TEST_F(DVLoggerTest, DumpsNeverHoldSecrets) {
  const auto request = sampleRequest();
  const auto response = sampleResponse();
  // The second dump carries the password inside the error text. The last one redacts raw header
  // lines that are not part of a request object.
  const std::string dumps[] = {
      HTTPLog::debugRequest(request, &response, std::nullopt),
      HTTPLog::debugRequest(request, nullptr, std::string("failed: password=") + kPassword),
      HTTPLog::debugRequest(request),
      HTTPLog::debugRequestJson(request, &response, nlohmann::json::parse(response.body), std::nullopt),
      HTTPLog::redactText(std::string("+ Authorization: Basic YWxpY2U6czNjcmV0\n\"X-Token\": \"sPZQiFS3B5S4KiexyVeetw==\"")),
  };
  for (const auto& dump : dumps) {
    expectNoSecrets(dump);
    // Each dump must contain `kRedacted`, so secrets are replaced by the marker rather than
    // silently dropped.
    EXPECT_NE(dump.find(HTTPLog::kRedacted), std::string::npos) << dump;
  }
  // Ordinary body values survive, pretty-printed with ": " between key and value.
  EXPECT_NE(dumps[0].find("\"username\": \"alice\""), std::string::npos);  // ordinary values stay

  // The request channel redacts too, whatever text it is given.
  platform::UserDefaults::standard().setBool("logRequestsSwitch", true);
  // "abc" is not a marker, yet it must vanish: the `X-Token` line is redacted by its header name,
  // whatever its value.
  kit::LogRequest("REQUEST & RESPONSE", "{}", R"({"password": ")" + std::string(kPassword) + "\"}\nX-Token: abc");
  ASSERT_EQ(viewer_->entries().size(), 1u);
  expectNoSecrets(viewer_->entries()[0].text);
  EXPECT_EQ(viewer_->entries()[0].text.find("abc"), std::string::npos);
}

TEST_F(DVLoggerTest, ExchangeTextFormat) {
  platform::http::HttpRequest request;
  request.method = "GET";
  request.url = "http://127.0.0.1:9/v1/favorites?language=de";
  request.headers["Accept"] = "application/json";
  platform::http::HttpResponse response;
  response.status = 404;
  response.headers["Content-Type"] = "text/html";
  response.body = "<html/>";
  const std::string statusText = platform::http::localizedStringForStatusCode(404);
  // Traced layout: two newlines, "> method URL", one "+ name: value" line per header, a blank
  // line, "< status text", the reply headers and a blank line. The HTML reply body does not
  // appear.
  EXPECT_EQ(HTTPLog::debugRequest(request, &response, std::nullopt),
            "\n\n> GET http://127.0.0.1:9/v1/favorites?language=de\n+ Accept: application/json\n\n< 404 " + statusText +
                "\n+ Content-Type: text/html\n\n");
  // No reply at all: no reply lines, but the error's description.
  EXPECT_EQ(HTTPLog::debugRequest(request, nullptr, std::string("Could not connect")),
            "\n\n> GET http://127.0.0.1:9/v1/favorites?language=de\n+ Accept: application/json\n\n\nCould not connect\n\n");
  request.body = R"({"a":1})";
  // A JSON request body is pretty-printed with a two-space indent.
  EXPECT_EQ(HTTPLog::debugRequest(request),
            "\n\n> GET http://127.0.0.1:9/v1/favorites?language=de\n+ Accept: application/json\n\n{\n  \"a\": 1\n}\n");
  // Empty or malformed data yields no JSON string rather than an error.
  EXPECT_EQ(HTTPLog::jsonStringFromData(""), std::nullopt);
  EXPECT_EQ(HTTPLog::jsonStringFromData("{oops"), std::nullopt);
}

}  // namespace
