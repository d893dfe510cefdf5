/*
 * Drives VLFeedback against the fixture's local server. Each test fills the feedback's fields,
 * calls asyncSendFeedback, and pumps until the recording observer hears an outcome. It then checks
 * the request the server recorded, the feedback the server stored, and the status the observer
 * saw. A fixed clock makes the "Created" value predictable. SetUp registers the observer and
 * TearDown removes it. Tests that replace feedback_ and adapter_ register the new adapter_ on the
 * new feedback_, so TearDown's removal matches the last registration.
 */
#include "velmo/models/feedback/VLFeedback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "tests/support/backend/BackendModelFixture.h"
#include "tools/standin/StandinStore.h"

namespace {

using modeltest::BackendModelTest;
using modeltest::Heard;
using modeltest::recordingAdapter;
using nlohmann::json;
using velmo::VLFeedback;

// 1 March 2015, 09:05:00 GMT.
std::chrono::system_clock::time_point firstOfMarch2015() {
  // Built from whole calendar days plus hours and minutes on system_clock, so the instant is exact
  // in UTC whatever the machine's time zone. The first test expects this instant formatted in its
  // "Created" field.
  return std::chrono::sys_days{std::chrono::year{2015} / 3 / 1} + std::chrono::hours{9} + std::chrono::minutes{5};
}

class VLFeedbackTest : public BackendModelTest {
 protected:
  void SetUp() override {
    BackendModelTest::SetUp();
    heard_ = std::make_shared<Heard>();
    adapter_ = recordingAdapter(heard_);
    // The factory takes a callable clock; returning a fixed instant makes every sent body carry
    // the same "Created" text.
    feedback_ = VLFeedback::create([] { return firstOfMarch2015(); });
    feedback_->addObserverForSendFeedbackOperation(adapter_);
    // These fields feed the first test's expected body. Tests that recreate feedback_ set only
    // rating, so their text fields stay null.
    feedback_->rating = 4;
    feedback_->message = "Super app";
    feedback_->apiVersion = "1.0";
    feedback_->userAgent = "Kivano/1.0 (Linux)";
    feedback_->deviceId = "device-1";
  }
  void TearDown() override {
    feedback_->removeObserverForSendFeedbackOperation(adapter_);
    BackendModelTest::TearDown();
  }

  // gtest's ASSERT in a void helper only returns from the helper, so a failed send lets the
  // calling test go on and fail its own checks on heard_.
  void sendAndWait() {
    ASSERT_TRUE(feedback_->asyncSendFeedback());
    ASSERT_TRUE(pump([&] { return heard_->finished(); }));
  }

  std::shared_ptr<Heard> heard_;
  kit::DVOperationObserverAdapterPtr adapter_;
  std::shared_ptr<VLFeedback> feedback_;
};

TEST_F(VLFeedbackTest, PostsTheBodyWithoutQueryString) {
  // The member id provider supplies "UserId". The send still carries no Authorization header, as
  // checked below.
  client_->setMemberIdProvider([] { return 42; });
  sendAndWait();
  EXPECT_TRUE(heard_->succeeded());
  EXPECT_EQ(heard_->status, 200);

  const auto sent = requestsTo("POST", "feedback");
  ASSERT_EQ(sent.size(), 1u);
  // All data travels in the JSON body, never as query parameters.
  EXPECT_EQ(sent[0].query, "");
  EXPECT_FALSE(sent[0].hasHeader("Authorization"));
  const json expected = {{"Channel", 2},
                         {"Rating", 4},
                         {"UserId", 42},
                         {"Message", "Super app"},
                         {"Language", "de"},
                         {"ApiVersion", "1.0"},
                         {"UserAgent", "Kivano/1.0 (Linux)"},
                         {"DeviceId", "device-1"},
                         {"Created", "Sun, 01 Mar 2015 09:05:00 GMT"}};
  EXPECT_EQ(bodyOf(sent[0]), expected);  // no "EMail": it is null
  // The server stores what it decoded, so equality with the expected object shows the body arrived
  // unchanged.
  ASSERT_EQ(server_->store().feedback().size(), 1u);
  EXPECT_EQ(server_->store().feedback()[0], expected);
}

TEST_F(VLFeedbackTest, TheBodyFollowsTheFields) {
  struct Case {
    const char* name;
    std::function<void(VLFeedback&)> change;
    std::function<void(const json&)> check;
  };
  // Each case starts from a fresh VLFeedback with only rating set, so every text field is null
  // unless the case's change sets it.
  const std::vector<Case> cases = {
      {"tablet channel", [](VLFeedback& f) { f.channel = velmo::ClientChannelTablet; },
       [](const json& b) { EXPECT_EQ(b["Channel"], 5); }},
      {"e-mail given", [](VLFeedback& f) { f.eMail = "max@example.ch"; },
       [](const json& b) { EXPECT_EQ(b["EMail"], "max@example.ch"); }},
      {"every text null",
       [](VLFeedback& f) { f.message = f.apiVersion = f.userAgent = f.deviceId = std::nullopt; },
       [](const json& b) {
         for (const char* key : {"Message", "EMail", "ApiVersion", "UserAgent", "DeviceId"})
           EXPECT_FALSE(b.contains(key)) << key;
         EXPECT_EQ(b["Rating"], 4);
         EXPECT_EQ(b["UserId"], 0);  // nobody signed in
       }},
      {"Italian", [](VLFeedback&) { kit::DVLocalization::sharedLocalization().setCurrentLanguage(4); },
       [](const json& b) { EXPECT_EQ(b["Language"], "it"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The Italian case changes the shared localization singleton. Resetting it each round keeps
    // one case from leaking its language into the next, whatever their order.
    kit::DVLocalization::sharedLocalization().setCurrentLanguage(1);
    // Clearing recorded requests lets requestsTo return only this case's single POST.
    server_->clearRequests();
    heard_ = std::make_shared<Heard>();
    adapter_ = recordingAdapter(heard_);
    feedback_ = VLFeedback::create([] { return firstOfMarch2015(); });
    feedback_->rating = 4;
    feedback_->addObserverForSendFeedbackOperation(adapter_);
    // The change runs after the observer is attached and before sending, so it can touch fields or
    // global state that the body reads at send time.
    c.change(*feedback_);
    sendAndWait();
    EXPECT_TRUE(heard_->succeeded());
    const auto sent = requestsTo("POST", "feedback");
    ASSERT_EQ(sent.size(), 1u);
    c.check(bodyOf(sent[0]));
  }
}

// A second call while an operation is running returns that same operation. It starts no new one,
// so only one "start" and one request occur.
TEST_F(VLFeedbackTest, ASecondSendWhileTheFirstRunsReturnsTheFirst) {
  server_->script("POST", "feedback", reply("{}"));
  const auto first = feedback_->asyncSendFeedback();
  const auto second = feedback_->asyncSendFeedback();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  ASSERT_TRUE(pump([&] { return heard_->finished(); }));
  EXPECT_EQ(heard_->countOf("start"), 1);
  EXPECT_EQ(requestsTo("POST", "feedback").size(), 1u);
  // Once the operation finishes, the slot is cleared, so a later call could start anew.
  EXPECT_FALSE(feedback_->sendFeedbackOperation());
}

// Only the HTTP status decides success. Empty, object and Id-carrying bodies all succeed at 2xx,
// and a valid JSON body still fails at 500.
TEST_F(VLFeedbackTest, RepliesDecideOnlyByTheirStatus) {
  struct Case {
    const char* name;
    int status;
    const char* body;
    bool success;
  };
  for (const Case& c : {Case{"empty", 200, "", true}, Case{"object", 200, "{}", true},
                        Case{"created", 201, R"({"Id":3})", true}, Case{"server error", 500, "{}", false}}) {
    SCOPED_TRACE(c.name);
    // The script is set before creating each new feedback, so every send gets this case's reply.
    server_->script("POST", "feedback", reply(c.body, c.status));
    heard_ = std::make_shared<Heard>();
    adapter_ = recordingAdapter(heard_);
    feedback_ = VLFeedback::create([] { return firstOfMarch2015(); });
    feedback_->addObserverForSendFeedbackOperation(adapter_);
    sendAndWait();
    EXPECT_EQ(heard_->succeeded(), c.success);
    EXPECT_EQ(heard_->status, c.status);
  }
}

}  // namespace
