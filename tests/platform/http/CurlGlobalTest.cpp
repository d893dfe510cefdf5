#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/http/CurlGlobal.h"
#include "platform/http/HttpSession.h"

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
        const bool refused = !curlGlobalInit();
        // Its network thread finds the set-up refused and ends; the session still ends cleanly.
        { HttpSession session; }
        std::_Exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(CurlGlobalInitDeathTest, ASetUpMadeBeforeTheEndStaysMade) {
  EXPECT_EXIT(
      {
        const bool made = curlGlobalInit();
        endCurlGlobalInit();
        std::_Exit(made && curlGlobalInit() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
