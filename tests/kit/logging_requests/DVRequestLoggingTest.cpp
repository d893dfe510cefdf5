#include "kit/logging/requests/DVRequestLogging.h"

#include <gtest/gtest.h>

#include "kit/logging/DVLogger.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(DVRequestLoggingTest, FailedExchangeWithoutReplyGoesToTheRequestChannel) {
  testsupport::ScopedDataDir data;
  auto viewer = std::make_shared<kit::DVMemoryLogViewer>();
  kit::DVLogger::sharedLogger().setDefaultViewer(viewer);

  platform::http::HttpRequest request;
  request.method = "GET";
  request.url = "http://127.0.0.1:9/v1/members";
  request.headers["Authorization"] = "Basic YWxpY2U6czNjcmV0";
  DVJsonRequestOperation operation(request);
  const auto error = platform::http::HttpError::make(platform::http::kHttpErrorCannotConnectToHost, "Could not connect");

  kit::logExchange(operation, &error);  // switch off: nothing
  EXPECT_TRUE(viewer->entries().empty());

  platform::UserDefaults::standard().setBool("logRequestsSwitch", true);
  kit::logExchange(operation, &error);
  const auto entries = viewer->entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].tag, "REQUEST & RESPONSE");
  EXPECT_EQ(entries[0].text,
            "\n\n> GET http://127.0.0.1:9/v1/members\n+ Authorization: <redacted>\n\n\nCould not connect\n\n");
  kit::DVLogger::sharedLogger().setDefaultViewer(nullptr);
}

}  // namespace
