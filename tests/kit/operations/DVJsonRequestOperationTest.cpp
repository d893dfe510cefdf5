/*
 * Runs kit::DVJsonRequestOperation end to end against a loopback HTTP server that is started once
 * for the suite, with a fresh HttpClient for each test. Each test builds an operation through the
 * fixture's make helper and starts it. It then uses a Recorder's observer adapter to wait for the
 * terminal event and to read the ordered event strings, such as start, progress:kind:percent,
 * success:N, failure:N and cancel. Reader targets from the support header record whether, how and
 * on which queue a reply was read. The timeout and deadline settings are static and shared by all
 * tests, so TearDown restores them and drains pending work before the next test runs.
 */
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>

#include "tests/kit/operations/OperationTestSupport.h"
#include "tests/support/Patience.h"

using namespace optest;

namespace {

class DVJsonRequestOperationTest : public ::testing::Test {
 protected:
  // Runs once before the first fixture is built, so the server_ reference in each fixture binds to
  // a live server with its routes installed.
  static void SetUpTestSuite() {
    server = new testsupport::LoopbackServer();
    installRoutes(*server);
    server->start();
  }
  // Runs after the last test. Nulling the pointer means a fixture built later would dereference
  // null rather than freed memory.
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  // rearm readies the shared server for this test. The client's Accept-Encoding default is what
  // the gzip case later finds on the wire, and its Accept default is what extra headers are
  // appended to in FactoryBuildsTheRequest.
  void SetUp() override {
    server_.rearm();
    client_ = std::make_unique<platform::http::HttpClient>(server_.base());
    client_->setDefaultHeader("Accept", "application/json; charset=utf-8");
    client_->setDefaultHeader("Accept-Encoding", "gzip,deflate");
  }
  // Releasing blocked handlers comes first so that slow transfers can finish before
  // drainOperations waits for them. The static intervals are reset because some tests lower them
  // for every later operation. Clearing the main queue last drops any callbacks still queued for
  // this test.
  void TearDown() override {
    server_.release();
    kit::DVJsonRequestOperation::setTimeoutInterval(20);
    kit::DVJsonRequestOperation::setDeadlineInterval(kit::DVJsonRequestOperation::kDefaultDeadlineSeconds);
    drainOperations();
    platform::MainQueue::shared().clear();
  }

  // Wraps operationNamed with the fixture's client. Note that the factory takes options and
  // headers before parameters, the reverse of this helper's argument order.
  kit::DVJsonRequestOperationPtr make(const std::string& name, std::shared_ptr<kit::DVOperationTarget> target, std::int32_t method,
                                 const std::string& path, const nlohmann::json& parameters,
                                 const kit::DVOperationObserverAdapterPtr& adapter, std::uint32_t options = 0,
                                 const std::optional<platform::http::HeaderMap>& headers = std::nullopt) {
    return kit::DVJsonRequestOperation::operationNamed(name, std::move(target), *client_, method, path, options, headers,
                                                  parameters, adapter);
  }

  // Shared by every test in the suite; created and destroyed by the suite hooks above.
  static inline testsupport::LoopbackServer* server = nullptr;
  // Captures log output for the tests that search it with contains or lines.
  platform::LogCapture log_;
  testsupport::LoopbackServer& server_ = *server;
  std::unique_ptr<platform::http::HttpClient> client_;
};

// Table-driven: each row gives a method, path and reader mode together with the terminal event,
// whether the reader ran, and whether a failure's error carries the parsed JSON body.
TEST_F(DVJsonRequestOperationTest, OutcomesFollowTheReplyRules) {
  struct Case {
    const char* label;
    std::int32_t method;
    const char* path;
    nlohmann::json parameters;
    ReaderMode mode;
    const char* sentTarget;  // path and query the server saw ("" to skip)
    const char* terminal;
    bool deserialized;
    bool jsonBody;
  } cases[] = {
      {"query", kit::DVHttpMethodGet, "favorites", {{"language", "de"}}, ReaderMode::Accept, "/v1/favorites?language=de", "success:200", true, false},
      {"query after ?", kit::DVHttpMethodGet, "x?a=1", {{"language", "de"}}, ReaderMode::Accept, "/v1/x?a=1&language=de", "success:200", true, false},
      {"no parameters", kit::DVHttpMethodGet, "favorites", nullptr, ReaderMode::Accept, "/v1/favorites", "success:200", true, false},
      {"head", kit::DVHttpMethodHead, "favorites", nullptr, ReaderMode::Accept, "", "success:200", false, false},
      {"delete json", kit::DVHttpMethodDelete, "item", {{"advertId", 5}}, ReaderMode::Accept, "/v1/item?advertId=5", "success:200", false, false},
      {"empty", kit::DVHttpMethodGet, "empty", nullptr, ReaderMode::Accept, "", "success:200", false, false},
      {"one space", kit::DVHttpMethodGet, "space", nullptr, ReaderMode::Accept, "", "success:200", false, false},
      {"html", kit::DVHttpMethodGet, "html", nullptr, ReaderMode::Accept, "", "failure:200", false, false},
      {"malformed", kit::DVHttpMethodGet, "badjson", nullptr, ReaderMode::Accept, "", "failure:200", false, false},
      {"scalar", kit::DVHttpMethodGet, "scalar", nullptr, ReaderMode::Accept, "", "failure:200", false, false},
      {"401", kit::DVHttpMethodGet, "unauth", nullptr, ReaderMode::Accept, "", "failure:401", false, true},
      {"404", kit::DVHttpMethodGet, "nowhere", nullptr, ReaderMode::Accept, "", "failure:404", false, false},
      {"refused", kit::DVHttpMethodGet, "object", nullptr, ReaderMode::Refuse, "", "failure:1000", true, false},
      {"reader throws", kit::DVHttpMethodGet, "object", nullptr, ReaderMode::Throw, "", "failure:1000", true, false},
      {"gzip", kit::DVHttpMethodGet, "gzip", nullptr, ReaderMode::Accept, "", "success:200", true, false},
  };
  // Each case uses a fresh target and Recorder, so counters and events never carry over from one
  // row to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto target = std::make_shared<ReaderTarget>();
    target->mode = c.mode;
    Recorder recorder;
    // Counting requests beforehand lets the check below pick out exactly the one request this case
    // sent.
    const size_t before = server_.requests().size();
    auto operation = make("op", target, c.method, c.path, c.parameters, recorder.adapter());
    ASSERT_TRUE(operation);
    operation->start();
    ASSERT_TRUE(recorder.waitForTerminals(1));
    EXPECT_EQ(recorder.terminal(), c.terminal);
    // HEAD, DELETE, an empty body and a one-space body all succeed without the reader being
    // called. The refused and throwing readers were called and still fail.
    EXPECT_EQ(target->calls.load() > 0, c.deserialized);
    // The reader runs on the reply queue, while the observer callbacks are expected on the main
    // thread.
    EXPECT_TRUE(target->onReplyQueue);
    EXPECT_FALSE(recorder.offMainThread);
    EXPECT_EQ(recorder.lastTarget, target);
    EXPECT_EQ(recorder.events.front(), "start");
    // An empty sentTarget skips the check. In the checked rows the parameters went into the query,
    // which is why the body must be empty.
    if (*c.sentTarget) {
      auto requests = server_.requests();
      ASSERT_EQ(requests.size(), before + 1);
      EXPECT_EQ(requests.back().target, c.sentTarget);
      EXPECT_TRUE(requests.back().body.empty());
    }
    // An rfind at position 0 is a prefix test on the terminal string.
    const bool failed = std::string(c.terminal).rfind("failure", 0) == 0;
    // failure:1000 is the reader's refusal or throw, and those rows check no error user info here;
    // the throwing reader leaves no error at all.
    if (failed && std::string(c.terminal) != "failure:1000") {
      ASSERT_TRUE(recorder.lastError);
      EXPECT_EQ(recorder.lastError->userInfo->contains(kit::kDVJsonBodyKey), c.jsonBody);
    }
  }
}

// An operation whose replies are read into a flat document ends as one without it, reply for reply: only a
// success's value goes flat, to a flat reader (another reader gets the library's value of it); a failure
// keeps the library's value of its body; the document lets go of each reply once it was read.
TEST_F(DVJsonRequestOperationTest, RepliesReadFlatEndAsTheLibrarysTreesDo) {
  struct Case {
    const char* path;
    const char* terminal;
    bool flat;  // the flat reader read it
    const char* value;
    bool jsonBody;
  } cases[] = {
      {"object", "success:200", true, R"({"k":"v"})", false},
      {"favorites", "success:200", true, "[]", false},
      {"gzip", "success:200", true, R"({"packed":true})", false},
      {"empty", "success:200", false, "", false},
      {"space", "success:200", false, "", false},
      {"html", "failure:200", false, "", false},
      {"badjson", "failure:200", false, "", false},
      {"scalar", "failure:200", false, "", false},
      {"unauth", "failure:401", false, "", true},
      {"nowhere", "failure:404", false, "", false},
      // Larger than any page, and larger again read flat: read as the library's value.
      {"large", "success:200", false, "", false},
  };
  // One document serves every case, so the emptiness check after each reply shows that the
  // previous reply was let go before the next one starts.
  auto document = std::make_shared<platform::FlatJson>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto target = std::make_shared<FlatReaderTarget>();
    Recorder recorder;
    auto operation = make("op", target, kit::DVHttpMethodGet, c.path, nullptr, recorder.adapter());
    ASSERT_TRUE(operation);
    operation->setFlatDocument(document);
    operation->start();
    ASSERT_TRUE(recorder.waitForTerminals(1));
    EXPECT_EQ(recorder.terminal(), c.terminal);
    EXPECT_EQ(target->flatCalls.load(), c.flat ? 1 : 0);
    // Only the large reply falls back to the tree reader, exactly once; every other row leaves it
    // uncalled.
    EXPECT_EQ(target->calls.load(), std::string(c.path) == "large" ? 1 : 0) << "what went to the tree reader";
    {
      std::lock_guard<std::mutex> lock(target->mutex);
      EXPECT_EQ(target->lastFlatData, c.value);
    }
    if (std::string(c.terminal).rfind("failure", 0) == 0) {
      ASSERT_TRUE(recorder.lastError);
      EXPECT_EQ(recorder.lastError->userInfo->contains(kit::kDVJsonBodyKey), c.jsonBody);
    }
    // An empty sync block returns only after the work already queued on the reply queue has run,
    // so the release of the flat body has happened before it is checked.
    kit::DVJsonRequestOperation::responseQueue().sync([] {});
    EXPECT_TRUE(document->empty());
    EXPECT_EQ(operation->flatBody(), nullptr);
  }
  // A reader of the library's values only gets the library's value of a reply read flat.
  auto plain = std::make_shared<ReaderTarget>();
  Recorder recorder;
  auto operation = make("op", plain, kit::DVHttpMethodGet, "object", nullptr, recorder.adapter());
  operation->setFlatDocument(document);
  operation->start();
  ASSERT_TRUE(recorder.waitForTerminals(1));
  EXPECT_EQ(recorder.terminal(), "success:200");
  std::lock_guard<std::mutex> lock(plain->mutex);
  EXPECT_EQ(plain->lastData, nlohmann::json({{"k", "v"}}));
}

// An operation whose reader takes its replies' text ends as one without it, reply for reply: only a
// success's well-formed array or object goes as text, to a text reader (another reader gets the library's
// value of it); a malformed body or a scalar fails as before, and a failure keeps the library's value of
// its body.
TEST_F(DVJsonRequestOperationTest, RepliesReadAsTextEndAsTheLibrarysTreesDo) {
  struct Case {
    const char* path;
    const char* terminal;
    bool text;  // the text reader read it
    bool jsonBody;
  } cases[] = {
      {"object", "success:200", true, false},   {"favorites", "success:200", true, false},
      {"gzip", "success:200", true, false},     {"large", "success:200", true, false},
      {"empty", "success:200", false, false},   {"space", "success:200", false, false},
      {"html", "failure:200", false, false},    {"badjson", "failure:200", false, false},
      {"scalar", "failure:200", false, false},  {"unauth", "failure:401", false, true},
      {"nowhere", "failure:404", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto target = std::make_shared<TextReaderTarget>();
    Recorder recorder;
    auto operation = make("op", target, kit::DVHttpMethodGet, c.path, nullptr, recorder.adapter());
    ASSERT_TRUE(operation);
    // Text mode is switched on before start, so it is in force for the whole reply.
    operation->setReadsText(true);
    operation->start();
    ASSERT_TRUE(recorder.waitForTerminals(1));
    EXPECT_EQ(recorder.terminal(), c.terminal);
    EXPECT_EQ(target->textCalls.load(), c.text ? 1 : 0);
    // In text mode the tree reader is never used, not even for the large reply.
    EXPECT_EQ(target->calls.load(), 0) << "what went to the tree reader";
    if (c.text) {
      std::lock_guard<std::mutex> lock(target->mutex);
      const auto response = operation->sharedResponse();
      ASSERT_TRUE(response);
      // The text handed to the reader must equal the body the response holds after decompression.
      EXPECT_EQ(target->lastText, response->body) << "the reply's text as it came (decoded)";
      // Parsing with exceptions off yields a discarded value on bad input, so this asserts that
      // the text is well-formed JSON.
      EXPECT_FALSE(nlohmann::json::parse(target->lastText, nullptr, false).is_discarded());
    }
    if (std::string(c.terminal).rfind("failure", 0) == 0) {
      ASSERT_TRUE(recorder.lastError);
      EXPECT_EQ(recorder.lastError->userInfo->contains(kit::kDVJsonBodyKey), c.jsonBody);
      // Only the malformed and scalar bodies are expected to fail with the cannot-parse code; the
      // other failures come from their status.
      if (std::string(c.path) == "badjson" || std::string(c.path) == "scalar") {
        EXPECT_EQ(recorder.lastError->code, platform::http::kHttpErrorCannotParseResponse);
      }
    }
    // Waits for the reply queue to finish before checking that the text body was released.
    kit::DVJsonRequestOperation::responseQueue().sync([] {});
    EXPECT_EQ(operation->textBody(), nullptr);
  }
  // A reader of the library's values only gets the library's value of a reply left as text.
  auto plain = std::make_shared<ReaderTarget>();
  Recorder recorder;
  auto operation = make("op", plain, kit::DVHttpMethodGet, "object", nullptr, recorder.adapter());
  operation->setReadsText(true);
  operation->start();
  ASSERT_TRUE(recorder.waitForTerminals(1));
  EXPECT_EQ(recorder.terminal(), "success:200");
  std::lock_guard<std::mutex> lock(plain->mutex);
  EXPECT_EQ(plain->lastData, nlohmann::json({{"k", "v"}}));
}

// Three separate operations: one with a refusing reader, one with a throwing reader, and one
// reading a gzip reply.
TEST_F(DVJsonRequestOperationTest, RejectionCarriesTheReadersErrorAndGzipIsDecoded) {
  auto target = std::make_shared<ReaderTarget>();
  target->mode = ReaderMode::Refuse;
  Recorder recorder;
  make("refuse", target, kit::DVHttpMethodGet, "object", nullptr, recorder.adapter())->start();
  ASSERT_TRUE(recorder.waitForTerminals(1));
  ASSERT_TRUE(recorder.lastError);
  // The refusing reader's own error code surfaces unchanged on the failure.
  EXPECT_EQ(recorder.lastError->code, 77);
  // The reader's progress reaches the main queue before the outcome.
  EXPECT_EQ(recorder.withoutTransferProgress(), (std::vector<std::string>{"start", "progress:3:50", "failure:1000"}));

  auto throwing = std::make_shared<ReaderTarget>();
  throwing->mode = ReaderMode::Throw;
  Recorder second;
  make("throwingReader", throwing, kit::DVHttpMethodGet, "object", nullptr, second.adapter())->start();
  ASSERT_TRUE(second.waitForTerminals(1));
  EXPECT_EQ(second.terminal(), "failure:1000");
  // A throwing reader still ends as failure:1000 but carries no error. The only trace is a log
  // line that names the operation.
  EXPECT_FALSE(second.lastError);
  EXPECT_TRUE(log_.contains("Reply of throwingReader refused"));

  auto reader = std::make_shared<ReaderTarget>();
  Recorder third;
  make("gzip", reader, kit::DVHttpMethodGet, "gzip", nullptr, third.adapter())->start();
  ASSERT_TRUE(third.waitForTerminals(1));
  std::lock_guard<std::mutex> lock(reader->mutex);
  EXPECT_EQ(reader->lastData, nlohmann::json({{"packed", true}}));
  // The gzip route was reached with the client's default encoding header, and the reader got the
  // decoded object.
  EXPECT_EQ(server_.requests().back().header("Accept-Encoding"), "gzip,deflate");
}

TEST_F(DVJsonRequestOperationTest, UnauthorizedReplyKeepsItsBody) {
  Recorder recorder;
  make("unauth", std::make_shared<PlainTarget>(), kit::DVHttpMethodGet, "unauth", nullptr, recorder.adapter())->start();
  ASSERT_TRUE(recorder.waitForTerminals(1));
  EXPECT_EQ(recorder.terminal(), "failure:401");
  ASSERT_TRUE(recorder.lastError);
  // The 401 reply's parsed body sits in the error's user info under kDVJsonBodyKey.
  EXPECT_EQ((*recorder.lastError->userInfo)[kit::kDVJsonBodyKey]["Message"], "Authorization has been denied");
}

TEST_F(DVJsonRequestOperationTest, SerializingTargetReplacesTheParameters) {
  auto target = std::make_shared<SerializingTarget>();
  Recorder recorder;
  // The parameters given here must not reach the server, because the target's serialized body
  // takes their place.
  auto operation = make("save", target, kit::DVHttpMethodPost, "echo", {{"ignored", 1}}, recorder.adapter());
  operation->start();
  ASSERT_TRUE(recorder.waitForTerminals(1));
  EXPECT_EQ(recorder.withoutTransferProgress(),
            (std::vector<std::string>{"start", "progress:2:0", "progress:2:100", "progress:3:50", "success:200"}));
  // Kind-0 progress is left out by withoutTransferProgress, so it is looked for in the full event
  // list instead.
  EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(), "progress:0:100"), recorder.events.end());
  const auto sent = server_.requests().back();
  EXPECT_EQ(nlohmann::json::parse(sent.body), target->body);
  EXPECT_EQ(sent.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(sent.target, "/v1/echo");
  // The console dump of the request hides the password.
  bool dumped = false;
  // Only the dump line for this POST is checked: it must lack the raw password and show the
  // redacted field.
  for (const auto& line : log_.lines()) {
    if (line.find("> POST " + server_.base() + "echo") == std::string::npos) continue;
    dumped = true;
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_NE(line.find("\"password\": \"<redacted>\""), std::string::npos) << line;
  }
  EXPECT_TRUE(dumped);
}

TEST_F(DVJsonRequestOperationTest, TransportFailuresGiveSpecialStatuses) {
  // A 0.2-second timeout makes the slow route time out. The value stays in force until TearDown
  // resets it.
  kit::DVJsonRequestOperation::setTimeoutInterval(0.2);
  Recorder timedOut;
  make("slow", std::make_shared<PlainTarget>(), kit::DVHttpMethodGet, "slow", nullptr, timedOut.adapter())->start();
  ASSERT_TRUE(timedOut.waitForTerminals(1));
  EXPECT_EQ(timedOut.terminal(), "failure:504");
  ASSERT_TRUE(timedOut.lastError);
  EXPECT_EQ(timedOut.lastError->code, platform::http::kHttpErrorTimedOut);
  // Lets the blocked slow handler return before the second half of the test.
  server_.release();

  // A separate client aimed at a closed port, so the connection is refused. Status 0 means no HTTP
  // reply arrived.
  platform::http::HttpClient closed("http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()) + "/v1/");
  Recorder refused;
  kit::DVJsonRequestOperation::operationNamed("closed", std::make_shared<PlainTarget>(), closed, kit::DVHttpMethodGet, "x", 0,
                                         std::nullopt, nullptr, refused.adapter())
      ->start();
  ASSERT_TRUE(refused.waitForTerminals(1));
  EXPECT_EQ(refused.terminal(), "failure:0");
  ASSERT_TRUE(refused.lastError);
  EXPECT_EQ(refused.lastError->code, platform::http::kHttpErrorCannotConnectToHost);
}

// A reply that trickles in a byte at a time stays within the idle time-out for ever; the operation's
// deadline ends it as a time-out, which a screen shows and its mask leaves with.
TEST_F(DVJsonRequestOperationTest, ATrickledReplyEndsAtTheDeadlineAsATimeOut) {
  // The deadline caps the total time, while the idle timeout stays 20; the request is checked to
  // carry both values.
  kit::DVJsonRequestOperation::setDeadlineInterval(0.3);
  Recorder recorder;
  auto operation = make("trickle", std::make_shared<ReaderTarget>(), kit::DVHttpMethodGet, "trickle", nullptr,
                        recorder.adapter());
  ASSERT_TRUE(operation);
  EXPECT_EQ(operation->request().timeoutInterval, 20);
  EXPECT_EQ(operation->request().deadline, 0.3);
  operation->start();
  // Waits up to 60 seconds, well past the deadline, so a missing deadline shows up as a failed
  // wait and not as a hang.
  ASSERT_TRUE(recorder.waitForTerminals(1, 60));
  EXPECT_EQ(recorder.terminal(), "failure:504");
  ASSERT_TRUE(recorder.lastError);
  EXPECT_EQ(recorder.lastError->code, platform::http::kHttpErrorTimedOut);
}

TEST_F(DVJsonRequestOperationTest, DownloadProgressArrivesBeforeTheOutcome) {
  Recorder recorder;
  make("big", std::make_shared<ReaderTarget>(), kit::DVHttpMethodGet, "big", nullptr, recorder.adapter())->start();
  ASSERT_TRUE(recorder.waitForTerminals(1));
  std::vector<int> percents;
  size_t terminalIndex = 0;
  // progress:1: is 11 characters, so substr(11) leaves the percent. The index of the success event
  // is kept to prove that it came last.
  for (size_t i = 0; i < recorder.events.size(); ++i) {
    const auto& e = recorder.events[i];
    if (e.rfind("progress:1:", 0) == 0) percents.push_back(std::stoi(e.substr(11)));
    if (e == "success:200") terminalIndex = i;
  }
  ASSERT_FALSE(percents.empty());
  // Percents may repeat but must never go down, and the last one must reach 100.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(terminalIndex, recorder.events.size() - 1);
}

TEST_F(DVJsonRequestOperationTest, CancelWhileTheReplyWaitsGivesCancellationOnly) {
  // Hold the reply queue so the reply is parked on it when the cancel comes.
  std::promise<void> gate;
  auto opened = gate.get_future().share();
  // The queued block waits on the shared future, for at most the patience time, so the queue
  // cannot stay stuck if the test fails before opening the gate.
  kit::DVJsonRequestOperation::responseQueue().async([opened] { opened.wait_for(std::chrono::seconds(static_cast<int>(testsupport::kPatienceSeconds))); });

  auto target = std::make_shared<ReaderTarget>();
  Recorder recorder;
  auto operation = make("parked", target, kit::DVHttpMethodGet, "object", nullptr, recorder.adapter());
  operation->start();
  // A status of 200 means the reply has arrived and is now parked behind the blocked reply queue.
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return operation->response().status == 200; }, testsupport::kPatienceSeconds));
  operation->cancel();
  // Opening the gate only after the cancel makes the parked reply see the cancellation, so the
  // reader never runs.
  gate.set_value();
  ASSERT_TRUE(recorder.waitForTerminals(1));
  EXPECT_EQ(recorder.withoutProgress(), (std::vector<std::string>{"start", "cancel"}));
  EXPECT_EQ(target->calls.load(), 0);
  EXPECT_TRUE(operation->isCancelled());
}

TEST_F(DVJsonRequestOperationTest, CancelDuringTheTransferAndBeforeStart) {
  Recorder running;
  auto operation = make("slow", std::make_shared<PlainTarget>(), kit::DVHttpMethodGet, "slow", nullptr, running.adapter());
  operation->start();
  ASSERT_TRUE(server_.waitForBlockedHandlers(1));
  operation->cancel();
  // A second cancel must not add a second cancel event.
  operation->cancel();
  ASSERT_TRUE(running.waitForTerminals(1));
  // The handler was held only to keep the transfer running during the cancel.
  server_.release();
  EXPECT_EQ(running.withoutProgress(), (std::vector<std::string>{"start", "cancel"}));

  Recorder early;
  auto unstarted =
      make("early", std::make_shared<ReaderTarget>(), kit::DVHttpMethodGet, "object?early=1", nullptr, early.adapter());
  // Cancelling before start: start still reports start and then cancel, and no request with this
  // target is sent.
  unstarted->cancel();
  unstarted->start();
  ASSERT_TRUE(early.waitForTerminals(1));
  EXPECT_EQ(early.withoutProgress(), (std::vector<std::string>{"start", "cancel"}));
  for (const auto& sent : server_.requests()) EXPECT_NE(sent.target, "/v1/object?early=1");
  // Exactly once: nothing more arrives once every transfer and reply has been handled.
  drainOperations();
  EXPECT_EQ(running.terminals + early.terminals, 2);
}

TEST_F(DVJsonRequestOperationTest, ACancelWhileTheReplyIsReadSkipsTheCommitAndReportsCancellation) {
  auto target = std::make_shared<ReaderTarget>();
  // The reader cancels the operation while it is reading, so the commit that an uncancelled read
  // performs (see the next test) is skipped.
  target->mode = ReaderMode::CancelInside;
  Recorder recorder;
  auto operation = make("late", target, kit::DVHttpMethodGet, "object", nullptr, recorder.adapter());
  operation->start();
  ASSERT_TRUE(recorder.waitForTerminals(1));
  EXPECT_EQ(recorder.terminal(), "cancel");
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_EQ(target->calls.load(), 1);
  EXPECT_EQ(target->commits.load(), 0);
}

TEST_F(DVJsonRequestOperationTest, AnUncancelledReaderCommits) {
  auto target = std::make_shared<ReaderTarget>();
  Recorder recorder;
  auto operation = make("plain", target, kit::DVHttpMethodGet, "object", nullptr, recorder.adapter());
  operation->start();
  ASSERT_TRUE(recorder.waitForTerminals(1));
  EXPECT_EQ(recorder.terminal(), "success:200");
  EXPECT_EQ(target->commits.load(), 1);
}

TEST_F(DVJsonRequestOperationTest, StartCallbackRunsInsideStartAndOutcomesKeepTheHandlingOrder) {
  auto target = std::make_shared<ReaderTarget>();
  Recorder recorder;
  // Eight operations share one target and one Recorder, with each adapter tagging its events by
  // prefix.
  constexpr int kCount = 8;
  std::vector<kit::DVJsonRequestOperationPtr> operations;
  for (int i = 0; i < kCount; ++i) {
    const std::string prefix = std::to_string(i) + ":";
    operations.push_back(make(prefix, target, kit::DVHttpMethodGet, "object", nullptr, recorder.adapter(prefix)));
    operations.back()->start();
    // The start event is already recorded when start returns, so it is reported synchronously.
    EXPECT_EQ(recorder.events.back(), prefix + "start");
  }
  ASSERT_TRUE(recorder.waitForTerminals(kCount));
  std::vector<std::string> successes;
  for (const auto& e : recorder.events)
    if (e.find("success") != std::string::npos) successes.push_back(e.substr(0, e.find(':') + 1));
  std::lock_guard<std::mutex> lock(target->mutex);
  // The order of the success events must match the order in which the shared reader saw the
  // replies.
  EXPECT_EQ(successes, target->names);  // the reader's order is the order the replies were handled
  for (const auto& prefix : target->names) {
    auto progress = std::find(recorder.events.begin(), recorder.events.end(), prefix + "progress:3:50");
    auto success = std::find(recorder.events.begin(), recorder.events.end(), prefix + "success:200");
    EXPECT_LT(progress, success) << prefix;
  }
}

TEST_F(DVJsonRequestOperationTest, FactoryBuildsTheRequest) {
  Recorder recorder;
  // Method values 5 and -1 are out of range, so the factory returns null.
  EXPECT_EQ(make("bad", nullptr, 5, "x", nullptr, recorder.adapter()), nullptr);
  EXPECT_EQ(make("bad", nullptr, -1, "x", nullptr, recorder.adapter()), nullptr);

  auto plain = make("plain", nullptr, kit::DVHttpMethodGet, "x?a=1#frag", nullptr, recorder.adapter());
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->request().timeoutInterval, 20);
  EXPECT_EQ(plain->request().deadline, kit::DVJsonRequestOperation::kDefaultDeadlineSeconds);
  EXPECT_EQ(plain->request().cachePolicy, platform::http::CachePolicy::ReloadIgnoringLocalCache);
  EXPECT_EQ(plain->operationName(), "plain");
  EXPECT_EQ(plain->request().method, "GET");

  auto https = make("https", nullptr, kit::DVHttpMethodGet, "x?a=1#frag", nullptr, recorder.adapter(),
                    kit::DVOperationOptionForceHttps | kit::DVOperationOptionKeepCachePolicy);
  EXPECT_EQ(https->request().url, "https://127.0.0.1:" + std::to_string(server_.port()) + "/v1/x?a=1");
  EXPECT_EQ(https->request().cachePolicy, platform::http::CachePolicy::UseProtocolDefault);

  // The client URL carries user info. With option value 1 the built URL comes out as https and
  // without that user part.
  platform::http::HttpClient withUser("http://user:pw@127.0.0.1:81/v1/");
  auto noUser = kit::DVJsonRequestOperation::operationNamed("u", nullptr, withUser, kit::DVHttpMethodGet, "x", 1, std::nullopt,
                                                       nullptr, recorder.adapter());
  EXPECT_EQ(noUser->request().url, "https://127.0.0.1:81/v1/x");

  auto extra = make("extra", nullptr, kit::DVHttpMethodPost, "echo", {{"a", 1}}, recorder.adapter(), 0,
                    platform::http::HeaderMap{{"Accept", "text/plain"}, {"X-New", "1"}});
  // A header given per request is joined with a comma onto the client's default of the same name;
  // a new header is simply added.
  EXPECT_EQ(extra->request().headers.at("Accept"), "application/json; charset=utf-8,text/plain");
  EXPECT_EQ(extra->request().headers.at("X-New"), "1");
  EXPECT_EQ(extra->request().body, R"({"a":1})");
  // Building operations never notifies observers; only start does.
  EXPECT_TRUE(recorder.events.empty());  // nothing was started
}

// A test double whose dates and tag are set directly by each test. Writing them back is ignored.
class CacheableTarget : public kit::DVCacheable {
 public:
  std::optional<Date> modified, expiration;
  std::optional<std::string> tag;
  void getDateModified(std::optional<Date>& m, std::optional<Date>& e, std::optional<std::string>& t) override {
    m = modified;
    e = expiration;
    t = tag;
  }
  void setDateLastModified(const std::optional<Date>&, const std::optional<Date>&, const std::optional<std::string>&) override {}
};

TEST_F(DVJsonRequestOperationTest, CacheableTargetAnswersFromItsCopyOrAsksConditionally) {
  auto fresh = std::make_shared<CacheableTarget>();
  fresh->expiration = std::chrono::system_clock::now() + std::chrono::hours(1);
  Recorder recorder;
  // While the expiration lies in the future the factory returns null and reports success:10 at
  // once, without starting a request.
  EXPECT_EQ(make("cached", fresh, kit::DVHttpMethodGet, "x", nullptr, recorder.adapter()), nullptr);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"success:10"}));  // at once, on the calling thread

  auto stale = std::make_shared<CacheableTarget>();
  stale->expiration = std::chrono::system_clock::now() - std::chrono::hours(1);
  stale->modified = std::chrono::system_clock::time_point(std::chrono::seconds(1425200700));
  stale->tag = "\"abc\"";
  // Past its expiration, the stored modified date and tag turn into conditional request headers.
  auto conditional = make("stale", stale, kit::DVHttpMethodGet, "x", nullptr, recorder.adapter());
  ASSERT_TRUE(conditional);
  EXPECT_EQ(conditional->request().headers.at("If-Modified-Since"), "Sun, 01 Mar 2015 09:05:00 GMT");
  EXPECT_EQ(conditional->request().headers.at("If-None-Match"), "\"abc\"");
  // Writes never use the copy.
  EXPECT_NE(make("post", fresh, kit::DVHttpMethodPost, "echo", nullptr, recorder.adapter()), nullptr);
}

TEST(DVJsonRequestOperationHelpers, PercentAndDumps) {
  struct Case {
    std::int64_t done, expected;
    std::int32_t percent;
  } cases[] = {{333, 1000, 33}, {0, 1000, 0}, {1000, 1000, 100}, {1, 3, 33}, {2, 3, 66}, {1200, 1000, 100}, {5, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(kit::DVJsonRequestOperation::progressPercent(c.done, c.expected), c.percent) << c.done << "/" << c.expected;
  }

  platform::http::HttpRequest request;
  request.method = "POST";
  request.url = "http://127.0.0.1:1/v1/members";
  request.headers = {{"Authorization", "Basic YWpsD1J7wwRnmtZ1"}, {"X-Token", "sPZQiFS3B5S4KiexyVeetw=="}, {"Accept", "a"}};
  request.body = R"({"user":{"Password":"s3cret","name":"alice"},"Token":"t0k"})";
  // An operation built from a bare request, only to feed debugRequest.
  kit::DVJsonRequestOperation operation(request);
  const std::string dump = kit::DVJsonRequestOperation::debugRequest(operation);
  // The dump starts with three newlines and the method line, and the first header line follows
  // with a "+ " prefix.
  EXPECT_EQ(dump.rfind("\n\n\n> POST http://127.0.0.1:1/v1/members\n+ Accept: a", 0), 0u) << dump;
  EXPECT_NE(dump.find("alice"), std::string::npos);
  // The header values and the Password and Token body values must all be hidden, while the plain
  // name stays readable.
  for (const char* secret : {"YWpsD1J7wwRnmtZ1", "sPZQiFS3B5S4KiexyVeetw==", "s3cret", "t0k"}) {
    EXPECT_EQ(dump.find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(kit::DVJsonRequestOperation::httpMethodName(kit::DVHttpMethodDelete), std::string("DELETE"));
  EXPECT_EQ(kit::DVJsonRequestOperation::responseQueue().label(), "ch.dorvel.responsedata.processing");
}

}  // namespace
