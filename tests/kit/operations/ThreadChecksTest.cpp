// The model operations and the observer collection live on the main thread, and say so: a call from
// another thread aborts the test binary under every preset, the default (release) one included.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "kit/operations/DVModelOperation.h"
#include "kit/operations/DVOperationObserverCollection.h"
#include "platform/Log.h"
#include "platform/ThreadCheck.h"

namespace {

// Runs act on a fresh thread and joins it, so the call is made off the main thread while the test
// still waits for it.
void onAnotherThread(const std::function<void()>& act) { std::thread(act).join(); }

// Every block does nothing; the adapter only gives the observer entry points an argument.
kit::DVOperationObserverAdapterPtr adapter() {
  return kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      [] {}, [](std::int32_t, std::int32_t) {}, [](const auto&, std::int32_t) {},
      [](const auto&, std::int32_t, const auto&) {}, [] {});
}

// name becomes each test's suffix through the last argument of INSTANTIATE_TEST_SUITE_P.
struct Breach {
  const char* name;
  std::function<void()> act;
};

class ThreadRuleBreach : public ::testing::TestWithParam<Breach> {};

TEST_P(ThreadRuleBreach, AbortsTheTestBinary) {
  // The threadsafe style runs the death statement in a freshly executed copy of the binary instead
  // of a fork of this process, which matters because the statement starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The second argument is a regular expression that the dying process's error output must match.
  EXPECT_DEATH(onAnotherThread(GetParam().act), "Thread check failed: not on the main thread");
}

INSTANTIATE_TEST_SUITE_P(
    EntryPoints, ThreadRuleBreach,
    ::testing::Values(
        Breach{"ModelOperationStart",
               [] {
                 kit::DVModelOperation operation("getThingOperation");
                 // The factory returns an empty pointer; the thread check has to abort before that
                 // pointer is ever used.
                 operation.start([](const auto&) { return kit::DVJsonRequestOperationPtr(); });
               }},
        Breach{"ModelOperationCancel", [] { kit::DVModelOperation("getThingOperation").cancel(); }},
        Breach{"ModelOperationAddObserver",
               [] { kit::DVModelOperation("getThingOperation").addObserver(adapter()); }},
        Breach{"CollectionAdd",
               [] { kit::DVOperationObserverCollection().addObserver(adapter(), "getThingOperation"); }},
        Breach{"CollectionRemove",
               [] { kit::DVOperationObserverCollection().removeObserver(adapter(), "getThingOperation"); }},
        Breach{"CollectionLookup",
               [] { kit::DVOperationObserverCollection().observersForOperationNamed("getThingOperation"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The programs of the default preset keep running after a breach; its log line names the place.
TEST(ThreadChecks, WhenNotFatalABreachIsLoggedAndTheCallGoesOn) {
  // Precondition: the fatal setting is on, so it can be switched off here and put back to a known
  // state.
  ASSERT_TRUE(platform::threadChecksFatal()) << "the test binaries make every breach fatal";
  platform::setThreadChecksFatal(false);
  platform::LogCapture capture;
  bool returned = false;
  onAnotherThread([&] {
    kit::DVModelOperation("getThingOperation").cancel();
    returned = true;
  });
  // Restored before any check that could end the test early, so later tests run fatal again.
  platform::setThreadChecksFatal(true);
  EXPECT_TRUE(returned);
  // Exactly one line: the breach is logged once and nothing else is written.
  ASSERT_EQ(capture.lines().size(), 1u) << capture.joined();
  EXPECT_NE(capture.lines()[0].find("Thread check failed: not on the main thread at "), std::string::npos);
  EXPECT_NE(capture.lines()[0].find("DVModelOperation.cpp"), std::string::npos);
}

}  // namespace
