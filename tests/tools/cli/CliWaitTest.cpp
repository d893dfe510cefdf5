// The command-line program's wait for a model's outcome, driven in process: a wait that gives up cancels
// what runs, so that the operation and its model, which hold each other while it runs, both go.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "kit/operations/DVJsonRequestOperation.h"
#include "platform/MainQueue.h"
#include "platform/http/HttpSession.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "tests/support/backend/HostileServer.h"
#include "tests/support/context/FreshContext.h"
#include "tools/cli/CliSession.h"
#include "velmo/models/geo/VLLocationList.h"

namespace {

using namespace std::chrono_literals;
using clienttest::HostileServer;

class CliWait : public ::testing::Test {
 protected:
  void SetUp() override {
    // A reply whose head comes at once and whose body trickles in, a byte every 50 ms, for far longer
    // than the wait: no idle time-out or deadline ends the request before the command gives up.
    server_.setReply([](HostileServer::Connection& c) {
      const std::string body = std::string(100000, ' ') + "[]";
      if (c.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n"))
        c.trickle(body, 50ms, 600s);
    });
    context_.withClient(server_.baseUrl()).withLanguage(1);
    // The command gives up after two of these and a second; no overall deadline ends the request first.
    kit::DVJsonRequestOperation::setTimeoutInterval(0.5);
    kit::DVJsonRequestOperation::setDeadlineInterval(0);
  }
  void TearDown() override {
    kit::DVJsonRequestOperation::setTimeoutInterval(previousTimeout_);
    kit::DVJsonRequestOperation::setDeadlineInterval(previousDeadline_);
    platform::MainQueue::shared().runUntil([] { return platform::http::HttpSession::shared().activeCount() == 0; },
                                           testsupport::kPatienceSeconds);
    platform::MainQueue::shared().runPending();
  }

  HostileServer server_;
  testsupport::ScopedDataDir data_;
  testsupport::FreshContext context_;
  const double previousTimeout_ = kit::DVJsonRequestOperation::timeoutInterval();
  const double previousDeadline_ = kit::DVJsonRequestOperation::deadlineInterval();
};

// A place lookup whose reply never ends: the wait gives up, says it timed out, and the lookup is cancelled
// and let go with its list, as every command's wait does with its model's operation.
TEST_F(CliWait, AWaitThatGivesUpCancelsTheRunningOperationAndReleasesItAndItsModel) {
  using L = velmo::VLLocationList;
  auto list = L::create();
  std::weak_ptr<L> weakList = list;
  std::weak_ptr<kit::DVJsonRequestOperation> weakOperation;
  cli::Outcome outcome;
  {
    auto observation =
        cli::observeOutcome(list, &L::addObserverForGetLocationsOperation, &L::removeObserverForGetLocationsOperation,
                            outcome);
    list->asyncGetLocationsWithZip("6900");
    weakOperation = list->getLocationsOperation();
    ASSERT_FALSE(weakOperation.expired());
    EXPECT_FALSE(cli::waitFor(outcome, cli::cancelRunning(list, &L::getLocationsOperation)));
  }
  EXPECT_TRUE(outcome.timedOut);
  EXPECT_TRUE(outcome.cancelled) << "the observers heard the cancellation";
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_EQ(cli::describeFailure(outcome), "no outcome before the time-out");
  EXPECT_FALSE(list->getLocationsOperation());
  list.reset();
  // The transfer's end reaches the session on its thread: waited for, with a guard.
  EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return weakOperation.expired(); },
                                                     testsupport::kPatienceSeconds));
  EXPECT_TRUE(weakList.expired()) << "the list is kept by its operation";
}

}  // namespace
