#include "app/services/LocalCrashReporter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "tests/app/services/ServicesTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Patience.h"

namespace app {
namespace {

class CrashReporterTest : public servicestest::StandinPingTest {
 protected:
  // A new reporter is built on each call, so each post() acts like a fresh start of the program
  // reading the same folder.
  LocalCrashReporter reporter() {
    return LocalCrashReporter(servicestest::testConfiguration().crashReporting, sender_, reportsDir_, "3.4");
  }
  std::size_t reportFiles() const {
    std::size_t n = 0;
    std::error_code ec;
    // With the error_code overload a missing folder yields the end iterator, so it counts as 0
    // instead of throwing.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(reportsDir_, ec)) ++n;
    return n;
  }
  int post() {
    // It starts at -1 so the wait ends only once the completion has run, even when it reports 0;
    // -1 is returned if patience ran out.
    int taken = -1;
    reporter().postPendingReports([&taken](int n) { taken = n; });
    EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return taken >= 0; }, testsupport::kPatienceSeconds));
    return taken;
  }
  // A child process that installs the handler and then crashes.
  void crashAChild(int signal) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child's reporter gets an empty Keyed configuration and no sender; it only has to write
      // the report when the signal arrives.
      LocalCrashReporter(ServiceConfiguration::Keyed{}, nullptr, reportsDir_, "3.4").install();
      ::raise(signal);
      ::_exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // This shows the installed handler still lets the process end by the original signal after
    // writing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child still ends by its signal";
    EXPECT_EQ(WTERMSIG(status), signal);
  }

  testsupport::ScopedDataDir dataDir_;
  // Declared after dataDir_, so it is built from an existing data directory; swapping the two
  // members would read an unbuilt one.
  std::filesystem::path reportsDir_ = dataDir_.path() / "CrashReports";
};

TEST_F(CrashReporterTest, AReportWrittenByACrashedChildIsPostedOnceAtTheNextStart) {
#if defined(__SANITIZE_THREAD__)
  // Forking a process that has threads is not supported under the thread sanitizer, so the test is
  // skipped there.
  GTEST_SKIP() << "fork of a threaded process";
#endif
  crashAChild(SIGSEGV);
  ASSERT_EQ(reportFiles(), 1u);

  EXPECT_EQ(post(), 1);
  const auto pings = waitForPings(1);
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_EQ(pings[0].host, "crash.example.test");
  EXPECT_EQ(pings[0].method, "POST");
  EXPECT_EQ(pings[0].path, "/crash/reports");
  EXPECT_EQ(pings[0].header("X-App-Key"), "crash-key");
  const auto body = nlohmann::json::parse(pings[0].body);
  const std::string report = body["report"];
  // SIGSEGV is 11 on Linux; the report begins with the signal, then the version given to the
  // reporter, then the time.
  EXPECT_EQ(report.rfind("signal=11\nversion=3.4\ntime=", 0), 0u) << report;
  EXPECT_EQ(reportFiles(), 0u);

  // The first post removed the file, so this start finds nothing to post.
  EXPECT_EQ(post(), 0) << "posted once";
  drain();
  EXPECT_EQ(server_->pings().size(), 1u);
}

TEST_F(CrashReporterTest, AReportTheServerRefusedStaysForTheNextStart) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "fork of a threaded process";
#endif
  crashAChild(SIGABRT);
  server_->scriptPing("POST", "/crash/reports", servicestest::once(500));
  EXPECT_EQ(post(), 0);
  EXPECT_EQ(reportFiles(), 1u);
  EXPECT_EQ(post(), 1);
  EXPECT_EQ(reportFiles(), 0u);
}

// A crash on a full disk leaves an empty report (or one that cannot be read): nothing is posted for it,
// the empty one goes, and a report with content beside it is posted as ever.
TEST_F(CrashReporterTest, AnEmptyReportIsRemovedUnsentAndTheOthersArePosted) {
  ASSERT_TRUE(platform::Paths::ensurePrivateDirectory(reportsDir_));
  ASSERT_TRUE(platform::Paths::writeFileAtomically(reportsDir_ / "crash-100.txt", ""));
  ASSERT_TRUE(platform::Paths::writeFileAtomically(reportsDir_ / "crash-200.txt", "signal=6\nversion=3.4\n"));
  platform::LogCapture log;
  EXPECT_EQ(post(), 1);
  const auto pings = waitForPings(1);
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(pings[0].body).value("file", ""), "crash-200.txt");
  drain();
  EXPECT_EQ(server_->pings().size(), 1u) << "nothing posted for the empty report";
  for (const auto& ping : server_->pings())
    EXPECT_NE(nlohmann::json::parse(ping.body).value("report", ""), "");
  EXPECT_EQ(reportFiles(), 0u);
  // The empty file is removed without a ping, and the log names it.
  EXPECT_TRUE(log.contains("crash-100.txt is empty"));
}

}  // namespace
}  // namespace app
