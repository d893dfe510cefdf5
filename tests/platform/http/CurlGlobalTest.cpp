#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "platform/http/CurlGlobal.h"
#include "platform/http/HttpSession.h"
#include "tests/support/Patience.h"

using namespace platform::http;

namespace {

// Each case runs in a child of its own, made by running this program again: the set-up is once per
// process, and these must see a process where curl was not set up yet.
class CurlGlobalInitDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A process that ended right after making a session used to crash now and then: the session's network
// thread began curl's set-up while the exit tore the libraries down.
TEST_F(CurlGlobalInitDeathTest, NoSetUpStartsOnceTheProcessEnds) {
  EXPECT_EXIT(
      {
        endCurlGlobalInit();
        const bool refused = curlGlobalInit() == CurlSetUp::Ending;
        // Its network thread finds the set-up refused and ends; the session still ends cleanly.
        { HttpSession session; }
        std::_Exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(CurlGlobalInitDeathTest, ASetUpMadeBeforeTheEndStaysMade) {
  EXPECT_EXIT(
      {
        const bool made = curlGlobalInit() == CurlSetUp::Ready;
        endCurlGlobalInit();
        std::_Exit(made && curlGlobalInit() == CurlSetUp::Ready ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Sends one request to a port where nothing listens and waits for its completion (on the network thread).
HttpResponse sendToClosedPort(HttpSession& session) {
  auto reply = std::make_shared<std::promise<HttpResponse>>();
  auto answered = reply->get_future();
  HttpRequest request;
  request.url = "http://127.0.0.1:1/";
  request.timeoutInterval = 5;
  HttpSession::Callbacks callbacks;
  callbacks.completion = [reply](HttpResponse response) { reply->set_value(std::move(response)); };
  session.send(std::move(request), std::move(callbacks));
  if (answered.wait_for(std::chrono::seconds(static_cast<int>(testsupport::kPatienceSeconds))) != std::future_status::ready) std::_Exit(3);
  return answered.get();
}

bool loadedWithin(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!curlLoaded()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// This program does not link libcurl, so whether it is in the process says whether a session loaded it.
TEST_F(CurlGlobalInitDeathTest, ASessionLoadsCurlAtItsFirstTransferNotBefore) {
  EXPECT_EXIT(
      {
        HttpSession session;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (curlLoaded()) std::_Exit(1);
        const HttpResponse response = sendToClosedPort(session);
        if (!response.error || response.error->code != kHttpErrorCannotConnectToHost) std::_Exit(2);
        std::_Exit(curlLoaded() ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(CurlGlobalInitDeathTest, PrepareLoadsCurlWithoutATransfer) {
  EXPECT_EXIT(
      {
        HttpSession session;
        session.prepare();
        std::_Exit(loadedWithin(std::chrono::seconds(static_cast<int>(testsupport::kPatienceSeconds))) && session.activeCount() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Without the library every request fails at once and says why; none waits for ever.
TEST_F(CurlGlobalInitDeathTest, AMissingLibraryFailsEveryRequestWithTheReason) {
  EXPECT_EXIT(
      {
        setCurlLibraryName("libcurl-missing-for-test.so.0");
        HttpSession session;
        for (int i = 0; i < 2; ++i) {
          const HttpResponse response = sendToClosedPort(session);
          if (!response.error) std::_Exit(10 + i);
          const std::string& text = response.error->localizedDescription;
          if (text.find("could not be loaded") == std::string::npos ||
              text.find("libcurl-missing-for-test.so.0") == std::string::npos)
            std::_Exit(20 + i);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(testsupport::kPatienceSeconds));
        while (session.activeCount() != 0 && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::_Exit(session.activeCount() == 0 ? 0 : 30);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
