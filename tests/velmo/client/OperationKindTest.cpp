/*
 * Tests OperationKind, the helper a model uses to start one kind of backend request and read its
 * reply, against a scripted loopback backend. ThingModel holds a single kind and hands every
 * deserialization call to OperationKind::read. The fixture attaches an observer adapter that
 * writes each callback into a shared Events record. The tests cover how a kind's description and a
 * call's own parts become the HTTP request, the order of observer events around the reader, the
 * stale-reply policies, the answer for names the kind does not own, and the refusal of a second
 * start while one runs.
 */
#include "velmo/client/OperationKind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "tests/support/backend/BackendModelFixture.h"
#include "velmo/client/OperationSupport.h"
#include "tests/support/backend/HeldReply.h"

namespace {

using modeltest::BackendModelTest;
using nlohmann::json;
using velmo::KindCall;
using velmo::LanguageParameter;
using velmo::OperationKind;
using velmo::OperationReading;
using velmo::OperationReply;
using velmo::OperationRequest;
using velmo::StaleReply;

constexpr const char* kThingOperation = "thingOperation";

// A model with one kind, as the real models hold theirs.
class ThingModel : public kit::DVDeserializationDelegate, public std::enable_shared_from_this<ThingModel> {
 public:
  // The kind carries the name kThingOperation, which read matches against the reply's operation
  // name.
  ThingModel(OperationRequest request, OperationReading reading)
      : kind(kThingOperation, std::move(request), std::move(reading)) {}

  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const json& data,
                                    const platform::http::HeaderMap& headers, kit::DVJsonRequestOperation* operation,
                                    kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override {
    // Reads with a list of just this one kind, bundling the reply's name, status, data, headers,
    // operation and progress block in that order.
    return OperationKind::read({&kind}, {operationName, status, data, headers, operation, progressBlock}, error);
  }

  OperationKind kind;
};

// What the observers heard, in order; "progress N" only for the reader's progress.
struct Events {
  std::vector<std::string> list;
  // -1 means that neither success nor failure has been heard yet.
  std::int32_t status = -1;
  std::optional<kit::DVError> error;
  // Set by success, failure and cancel alike; runToEnd pumps until it turns true.
  bool finished = false;
};

kit::DVOperationObserverAdapterPtr eventsAdapter(const std::shared_ptr<Events>& events) {
  return kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      [events] { events->list.push_back("start"); },
      [events](std::int32_t type, std::int32_t percent) {
        // Only deserialization progress is kept, so "progress N" entries come from the reader's
        // bracket and not from the transfer.
        if (type == kit::DVOperationProgressTypeDeserialization)
          events->list.push_back("progress " + std::to_string(percent));
      },
      [events](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status) {
        events->list.push_back("success");
        events->status = status;
        events->finished = true;
      },
      [events](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status, const kit::DVOptionalError& error) {
        events->list.push_back("failure");
        events->status = status;
        events->error = error;
        events->finished = true;
      },
      [events] {
        events->list.push_back("cancel");
        events->finished = true;
      });
}

class OperationKindTest : public BackendModelTest {
 protected:
  void SetUp() override {
    BackendModelTest::SetUp();
    // The wire test builds its expected Basic authorization header from these same credentials.
    client_->setCredentialsProvider([] { return velmo::VLApiClient::Credentials{"max", "max-secret"}; });
    events_ = std::make_shared<Events>();
    adapter_ = eventsAdapter(events_);
  }

  std::shared_ptr<ThingModel> makeModel(OperationRequest request, OperationReading reading = {}) {
    auto model = std::make_shared<ThingModel>(std::move(request), std::move(reading));
    // Every model reports into the fixture's one adapter; tests that build several models remove
    // it afterwards so earlier models add no events.
    model->kind.addObserver(adapter_);
    return model;
  }

  void runToEnd(ThingModel& model, const KindCall& call = {}) {
    // start must return an operation; pump then runs until an observer marks finished, and fails
    // the test if that never happens.
    ASSERT_TRUE(model.kind.start(model.shared_from_this(), call).operation);
    ASSERT_TRUE(pump([&] { return events_->finished; }));
  }

  std::shared_ptr<Events> events_;
  kit::DVOperationObserverAdapterPtr adapter_;
};

// ---- the request on the wire ----

struct WireCase {
  const char* name;
  OperationRequest request;
  std::string pathArgument;
  // nullopt leaves the kind's own options in force; a value replaces them.
  std::optional<std::uint32_t> callOptions;
  std::optional<json> parameters;
  const char* method;
  const char* path;  // as the stand-in decodes it
  const char* query;
  std::optional<json> body;
  bool authorized;
};

TEST_F(OperationKindTest, SendsWhatTheKindDescribesWithTheCallsOwnParts) {
  // A GET with the default language gets "language=de" as its query and a POST gets it as a JSON
  // body, while kNone drops it; the path argument "7?x=1" is encoded, so the server sees the path
  // /v1/things/7?x=1 with an empty query.
  const std::vector<WireCase> cases = {
      {"a GET carries the language as its query", {.method = kit::DVHttpMethodGet, .path = "things"}, "", std::nullopt,
       std::nullopt, "GET", "/v1/things", "language=de", std::nullopt, false},
      {"the path argument is percent-encoded, so it adds no query of its own",
       {.method = kit::DVHttpMethodGet, .path = "things/{}", .language = LanguageParameter::kNone}, "7?x=1", std::nullopt,
       std::nullopt, "GET", "/v1/things/7?x=1", "", std::nullopt, false},
      {"the language query follows the path's own, with Basic authorization",
       {.method = kit::DVHttpMethodDelete,
        .path = "things?id=3",
        .options = kit::DVOperationOptionBasicAuthorization,
        .language = LanguageParameter::kQuery},
       "", std::nullopt, std::nullopt, "DELETE", "/v1/things", "id=3&language=de", std::nullopt, true},
      {"a POST whose target writes no body sends the language as the body",
       {.method = kit::DVHttpMethodPost, .path = "things"}, "", std::nullopt, std::nullopt, "POST", "/v1/things", "",
       json{{"language", "de"}}, false},
      {"a POST without language sends the call's parameters",
       {.method = kit::DVHttpMethodPost, .path = "things", .language = LanguageParameter::kNone}, "", std::nullopt,
       json{{"Name", "lamp"}}, "POST", "/v1/things", "", json{{"Name", "lamp"}}, false},
      {"the call's options replace the kind's",
       {.method = kit::DVHttpMethodGet, .path = "things", .options = kit::DVOperationOptionBasicAuthorization}, "",
       kit::DVOperationOptionNone, std::nullopt, "GET", "/v1/things", "language=de", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests and events are reset for each case, so each case expects exactly one request and a
    // fresh event list.
    server_->clearRequests();
    *events_ = Events{};
    auto model = makeModel(c.request);
    KindCall call{.request = {.pathArgument = c.pathArgument, .options = c.callOptions,
                              .parameters = c.parameters ? &*c.parameters : nullptr}};
    runToEnd(*model, call);
    // Detached so that the next case's model is the only one reporting to the adapter.
    model->kind.removeObserver(adapter_);

    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, c.method);
    EXPECT_EQ(requests[0].path, c.path);
    EXPECT_EQ(requests[0].query, c.query);
    if (c.body) {
      EXPECT_EQ(bodyOf(requests[0]), *c.body);
    }
    // Only the DELETE case expects the header; the last case sets Basic on the kind but passes
    // DVOperationOptionNone in the call, so no header is sent.
    EXPECT_EQ(requests[0].header("Authorization"),
              c.authorized ? std::optional<std::string>(standin::BackendStandin::basicAuthorization("max", "max-secret"))
                           : std::nullopt);
  }
}

// ---- the reader ----

TEST_F(OperationKindTest, AnAcceptedReplySucceedsInsideTheProgressBracket) {
  server_->script("GET", "things", reply(R"({"Name": "lamp"})"));
  auto name = std::make_shared<std::string>();
  auto model = makeModel({.method = kit::DVHttpMethodGet, .path = "things"},
                         {.reader = [name](const OperationReply& reply, kit::DVOptionalError&) {
                            *name = reply.data.value("Name", "");
                            return true;
                          },
                          .reportsProgress = true});
  runToEnd(*model);
  // With reportsProgress the reader runs between progress 0 and 100, and both are heard before
  // success.
  EXPECT_EQ(events_->list, (std::vector<std::string>{"start", "progress 0", "progress 100", "success"}));
  EXPECT_EQ(events_->status, 200);
  EXPECT_EQ(*name, "lamp");
  EXPECT_FALSE(model->kind.isRunning());
}

TEST_F(OperationKindTest, AReaderRefusalFailsWithStatus1000AndItsLogLine) {
  server_->script("GET", "things", reply(R"({"Name": 7})"));
  auto model = makeModel({.method = kit::DVHttpMethodGet, .path = "things"},
                         {.reader = [](const OperationReply&, kit::DVOptionalError& error) {
                            // The refusal's domain becomes the failure's domain, while status and
                            // code are both DVOperationStatusRejected and the log gets "domain:
                            // reply refused: reason".
                            error = velmo::refusal("ThingModel", "the name is not a text");
                            return false;
                          },
                          .reportsProgress = true});
  platform::LogCapture log;
  runToEnd(*model);
  // No closing progress for a refused reply.
  EXPECT_EQ(events_->list, (std::vector<std::string>{"start", "progress 0", "failure"}));
  EXPECT_EQ(events_->status, kit::DVOperationStatusRejected);
  ASSERT_TRUE(events_->error);
  EXPECT_EQ(events_->error->domain, "ThingModel");
  EXPECT_EQ(events_->error->code, kit::DVOperationStatusRejected);
  EXPECT_TRUE(log.contains("ThingModel: reply refused: the name is not a text"));
  EXPECT_FALSE(model->kind.isRunning());
}

TEST_F(OperationKindTest, ASuccessNeedingARead) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> heard;
  };
  const std::vector<Case> cases = {
      // A 2xx without a JSON body never reaches the reader: it is refused.
      {"without a body", "", {"start", "failure"}},
      // The reader's value is swapped in before the observers hear; the follow-up runs after them.
      {"with a body it accepts", R"({"Name": "lamp"})", {"start", "applied", "success", "after"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    *events_ = Events{};
    // Scripted again in each case, since each case needs a different body for the same route.
    server_->script("GET", "things", reply(c.body));
    auto model = makeModel({.method = kit::DVHttpMethodGet, .path = "things"},
                           {.reader =
                                [events = events_](const OperationReply& reply, kit::DVOptionalError&) {
                                  // applyOnSuccess only queues the block, and the kind runs it
                                  // before telling the observers, which puts "applied" ahead of
                                  // "success".
                                  reply.applyOnSuccess([events] { events->list.push_back("applied"); });
                                  return true;
                                },
                            .successNeedsRead = true,
                            .refusalDomain = "ThingModel",
                            .unreadReason = "the reply carries no thing"});
    // The follow-up runs after the observers, so "after" is always last on success.
    model->kind.setAfterSuccess([events = events_] { events->list.push_back("after"); });
    platform::LogCapture log;
    runToEnd(*model);
    model->kind.removeObserver(adapter_);
    EXPECT_EQ(events_->list, c.heard);
    if (c.body.empty()) {
      EXPECT_EQ(events_->status, kit::DVOperationStatusRejected);
      EXPECT_TRUE(log.contains("ThingModel: reply refused: the reply carries no thing"));
    }
  }
}

// ---- the stale-reply rule ----

TEST_F(OperationKindTest, AStaleReplyIsHandledByTheKindsPolicy) {
  struct Case {
    const char* name;
    StaleReply policy;
    bool ofAnotherOperation;  // else no operation, and the model no longer wants the reply
    bool readerRuns;
    bool accepted;
    std::vector<std::int32_t> progress;
  };
  const std::vector<Case> cases = {
      {"no rule reads every reply", StaleReply::kRead, true, true, true, {0, 100}},
      {"ignored: accepted unread", StaleReply::kIgnore, true, false, true, {0, 100}},
      {"refused with the kind's error", StaleReply::kRefuse, true, false, false, {0}},
      {"the model's own rule ignores too", StaleReply::kIgnore, false, false, true, {0, 100}},
  };
  // An operation that is not the kind's running one (the kind runs none).
  auto other = kit::DVJsonRequestOperation::requestOperationWithRequest({}, {}, {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reads = std::make_shared<int>(0);
    auto model = makeModel(
        {.method = kit::DVHttpMethodGet, .path = "things"},
        {.reader = [reads](const OperationReply&, kit::DVOptionalError&) { return ++*reads, true; },
         .reportsProgress = true,
         .stale = c.policy,
         .staleError = kit::DVError{"ThingModel", kit::DVOperationStatusRejected, "replaced", json::object()},
         .stillWanted = [wanted = c.ofAnotherOperation] { return wanted; }});
    std::vector<std::int32_t> progress;
    const std::function<void(std::int32_t)> progressBlock = [&](std::int32_t percent) { progress.push_back(percent); };
    const json data = json::object();
    const platform::http::HeaderMap headers;
    kit::DVOptionalError error;
    // Called directly, with no request started, so the kind runs no operation and `other` counts
    // as stale: kRead still runs the reader with progress 0 and 100, kIgnore accepts with the same
    // progress but no read, and kRefuse returns staleError after progress 0 only.
    const bool accepted = OperationKind::read(
        {&model->kind}, {kThingOperation, 200, data, headers, c.ofAnotherOperation ? other.get() : nullptr, progressBlock},
        error);
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(*reads, c.readerRuns ? 1 : 0);
    EXPECT_EQ(progress, c.progress);
    if (!c.accepted) {
      ASSERT_TRUE(error);
      // The refusal hands back staleError itself, identified here by its description.
      EXPECT_EQ(error->localizedDescription, "replaced");
    }
    model->kind.removeObserver(adapter_);
  }
}

TEST_F(OperationKindTest, TheRunningOperationsReplyIsCurrent) {
  server_->script("GET", "things", reply("{}"));
  auto current = std::make_shared<std::optional<bool>>();
  std::shared_ptr<ThingModel> model;
  model = makeModel({.method = kit::DVHttpMethodGet, .path = "things"},
                    {.reader =
                         [current, &model](const OperationReply& reply, kit::DVOptionalError&) {
                           *current = !model->kind.isStale(reply.operation);
                           return true;
                         },
                     .stale = StaleReply::kRefuse});
  runToEnd(*model);
  EXPECT_TRUE(events_->list.back() == "success");
  ASSERT_TRUE(current->has_value());
  EXPECT_TRUE(**current);
}

TEST_F(OperationKindTest, ANameOfNoKindGetsTheCallersAnswer) {
  auto model = makeModel({.method = kit::DVHttpMethodGet, .path = "things"},
                         {.reader = [](const OperationReply&, kit::DVOptionalError&) { return false; }});
  const json data = json::object();
  const platform::http::HeaderMap headers;
  const std::function<void(std::int32_t)> noProgress;
  kit::DVOptionalError error;
  const std::string other = "otherOperation";
  // For a name no kind owns, read returns whatever the caller's last argument says.
  EXPECT_TRUE(OperationKind::read({&model->kind}, {other, 200, data, headers, nullptr, noProgress}, error, true));
  EXPECT_FALSE(OperationKind::read({&model->kind}, {other, 200, data, headers, nullptr, noProgress}, error, false));
  const std::string own = kThingOperation;
  // For the kind's own name the reader's false decides, even when the caller passes true.
  EXPECT_FALSE(OperationKind::read({&model->kind}, {own, 200, data, headers, nullptr, noProgress}, error, true));
  model->kind.removeObserver(adapter_);
}

// ---- one at a time ----

TEST_F(OperationKindTest, AStartWhileOneRunsIsRefusedWithItsLogLine) {
  testsupport::HeldReply slow;  // the first runs until the second was refused
  server_->script("GET", "things", slow.reply("{}"));
  auto model = makeModel({.method = kit::DVHttpMethodGet, .path = "things"});
  platform::LogCapture log;
  // start reports the operation and whether it was refused; a refused start gets back the running
  // operation and not a new one.
  auto first = model->kind.start(model);
  ASSERT_TRUE(first.operation);
  EXPECT_FALSE(first.refused);
  // The refusal writes the call's refusalLogLine to the log.
  auto second = model->kind.start(model, {.refusalLogLine = "Operation in progress, denied."});
  EXPECT_TRUE(second.refused);
  EXPECT_EQ(second.operation, first.operation);
  EXPECT_TRUE(log.contains("Operation in progress, denied."));
  slow.release();

  ASSERT_TRUE(pump([&] { return events_->finished; }));
  // Waits until the HTTP session is idle and the main queue is drained, so nothing from the first
  // run is still pending before the restart.
  pump([&] { return platform::http::HttpSession::shared().activeCount() == 0; });
  platform::MainQueue::shared().runPending();
  EXPECT_EQ(events_->list, (std::vector<std::string>{"start", "success"}));
  // The refused start sent no request of its own.
  EXPECT_EQ(requestsTo("GET", "things").size(), 1u);
  // Free again once it ended.
  *events_ = Events{};
  runToEnd(*model);
  EXPECT_EQ(requestsTo("GET", "things").size(), 2u);
}

}  // namespace
