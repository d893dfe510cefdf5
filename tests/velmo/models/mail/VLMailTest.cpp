#include "velmo/models/mail/VLMail.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/backend/BackendModelFixture.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/member/VLMember.h"

namespace {

using modeltest::BackendModelTest;
using modeltest::Heard;
using modeltest::recordingAdapter;
using nlohmann::json;
using velmo::AdvertId;
using velmo::VLMail;
using velmo::VLMailContent;

class VLMailTest : public BackendModelTest {
 protected:
  void SetUp() override {
    BackendModelTest::SetUp();
    heard_ = std::make_shared<Heard>();
    adapter_ = recordingAdapter(heard_);
    ASSERT_FALSE(server_->store().advertIds().empty());
    advertId_ = server_->store().advertIds().front();
  }

  // Tests that expect an Authorization header call this first. It runs a full login and asserts
  // isLoggedIn, because typed credentials alone do not count.
  void logIn() {
    auto member = client_->currentMember();
    ASSERT_TRUE(member);
    member->setUsername(std::string(standin::kMemberMax.username));
    member->setPassword(std::string(standin::kMemberMax.password));
    auto heard = std::make_shared<Heard>();
    auto adapter = recordingAdapter(heard);
    member->addObserverForLoginOperation(adapter);
    member->asyncLogin();
    ASSERT_TRUE(pump([&] { return heard->finished(); }));
    // The login observer is removed once the login finished, so later operations are not recorded
    // into it.
    member->removeObserverForLoginOperation(adapter);
    ASSERT_TRUE(member->isLoggedIn());
  }

  // Every text field is set and selfCopy is true, so the expected body lists each key the content
  // can produce.
  VLMailContent content() const {
    VLMailContent c;
    c.sendername = "Max Muster";
    c.senderEMail = "max@example.ch";
    c.message = "Is the bike still for sale?";
    c.advertId = AdvertId(advertId_);
    c.selfCopy = true;
    return c;
  }

  // Sends the mail and pumps until its outcome arrived.
  void sendAndWait(const std::shared_ptr<VLMail>& mail) {
    // The observer must be attached before asyncSendMail, or the start event would be missed. It
    // is removed after the outcome so the adapter does not stay on this mail.
    mail->addObserverForSendMailOperation(adapter_);
    ASSERT_TRUE(mail->asyncSendMail());
    ASSERT_TRUE(pump([&] { return heard_->finished(); }));
    mail->removeObserverForSendMailOperation(adapter_);
  }

  // Cases that loop replace both heard_ and adapter_, so each send's events are counted on their
  // own.
  std::shared_ptr<Heard> heard_;
  kit::DVOperationObserverAdapterPtr adapter_;
  int advertId_ = 0;
};

TEST_F(VLMailTest, EachTypePostsTheContentToItsPath) {
  struct Case {
    velmo::VLMailType type;
    const char* path;
    const char* kind;
  };
  for (const Case& c : {Case{velmo::VLMailTypeContactUs, "mails/contactus", "contactus"},
                        Case{velmo::VLMailTypeContactOwner, "mails/contactowner", "contactowner"},
                        Case{velmo::VLMailTypeAbuseWarning, "mails/abusewarning", "abusewarning"}}) {
    SCOPED_TRACE(c.path);
    // Requests are cleared each case so requestsTo sees only this type's single POST.
    server_->clearRequests();
    heard_ = std::make_shared<Heard>();
    adapter_ = recordingAdapter(heard_);
    auto mail = VLMail::mailWithType(c.type, content());
    sendAndWait(mail);
    EXPECT_TRUE(heard_->succeeded());
    EXPECT_EQ(heard_->status, 200);
    EXPECT_EQ(heard_->events.front(), "start");

    const auto sent = requestsTo("POST", c.path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "");
    // Language comes from the current localization, which is German by default here.
    EXPECT_EQ(bodyOf(sent[0]), (json{{"Sendername", "Max Muster"},
                                     {"SenderEMail", "max@example.ch"},
                                     {"Message", "Is the bike still for sale?"},
                                     {"AdvertId", advertId_},
                                     {"Language", "de"},
                                     {"SelfCopy", true}}));
    const auto mails = server_->store().mails();
    ASSERT_FALSE(mails.empty());
    EXPECT_EQ(mails.back().kind, c.kind);
  }
}

TEST_F(VLMailTest, ContactOwnerCarriesAuthorizationOnlyWhileLoggedIn) {
  // The logged-out case must run first, since logIn is not undone before the loop ends.
  for (bool loggedIn : {false, true}) {
    SCOPED_TRACE(loggedIn ? "logged in" : "logged out");
    if (loggedIn) logIn();
    server_->clearRequests();
    heard_ = std::make_shared<Heard>();
    adapter_ = recordingAdapter(heard_);
    sendAndWait(VLMail::mailWithType(velmo::VLMailTypeContactOwner, content()));
    EXPECT_TRUE(heard_->succeeded());
    const auto sent = requestsTo("POST", "mails/contactowner");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].hasHeader("Authorization"), loggedIn);
    if (loggedIn) {
      EXPECT_EQ(sent[0].header("Authorization"),
                standin::BackendStandin::basicAuthorization(standin::kMemberMax.username, standin::kMemberMax.password));
      EXPECT_EQ(server_->store().mails().back().memberId, standin::kMemberMax.id);
    }
  }
}

TEST_F(VLMailTest, TypedCredentialsWithoutALogInSendNoAuthorization) {
  auto member = client_->currentMember();
  member->setUsername(std::string(standin::kMemberMax.username));
  member->setPassword(std::string(standin::kMemberMax.password));
  // Credentials are present but no login ran, so the header's absence shows it depends on the
  // login state.
  ASSERT_FALSE(member->isLoggedIn());
  sendAndWait(VLMail::mailWithType(velmo::VLMailTypeContactOwner, content()));
  const auto sent = requestsTo("POST", "mails/contactowner");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].hasHeader("Authorization"));
}

// Even while logged in, an abuse warning carries no header: only contact-owner mails do.
TEST_F(VLMailTest, OtherTypesNeverCarryAuthorization) {
  logIn();
  sendAndWait(VLMail::mailWithType(velmo::VLMailTypeAbuseWarning, content()));
  const auto sent = requestsTo("POST", "mails/abusewarning");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].hasHeader("Authorization"));
}

TEST_F(VLMailTest, NullTextsLeaveTheirKeysOut) {
  VLMailContent c;
  c.message = "Hello";
  const json body = c.toDictionary();
  // Unset texts leave their keys out, while AdvertId 0 and SelfCopy false are still written.
  EXPECT_EQ(body, (json{{"Message", "Hello"}, {"AdvertId", 0}, {"Language", "de"}, {"SelfCopy", false}}));

  // Language follows the current localization. After setCurrentLanguage(3) the body says "fr".
  kit::DVLocalization::sharedLocalization().setCurrentLanguage(3);
  EXPECT_EQ(c.toDictionary()["Language"], "fr");
}

TEST_F(VLMailTest, AnUnknownTypeSendsNothing) {
  // Types 0, 4 and -1 lie outside the three known ones, so asyncSendMail returns an empty result
  // for each.
  for (std::int32_t type : {0, 4, -1}) {
    auto mail = VLMail::mailWithType(type, content());
    mail->addObserverForSendMailOperation(adapter_);
    EXPECT_FALSE(mail->asyncSendMail()) << type;
  }
  // A send starts its transfer at once; drained as at the end of a test: none in flight, the reply
  // queue idle, its outcomes run.
  ASSERT_TRUE(pump([] { return platform::http::HttpSession::shared().activeCount() == 0; }));
  // The empty sync waits for any reply handling already queued, and runPending runs the main-queue
  // callbacks. Only after both do an empty event list and a zero request count prove nothing was
  // sent.
  kit::DVJsonRequestOperation::responseQueue().sync([] {});
  platform::MainQueue::shared().runPending();
  EXPECT_TRUE(heard_->events.empty());
  EXPECT_EQ(server_->requestCount(), 0u);
}

TEST_F(VLMailTest, ASecondSendWhileTheFirstRunsSendsOnce) {
  server_->script("POST", "mails/abusewarning", reply("{}"));
  auto mail = VLMail::mailWithType(velmo::VLMailTypeAbuseWarning, content());
  mail->addObserverForSendMailOperation(adapter_);
  // The second call comes while the first is still running, so it returns the same operation and
  // no second request goes out.
  const auto first = mail->asyncSendMail();
  const auto second = mail->asyncSendMail();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  ASSERT_TRUE(pump([&] { return heard_->finished(); }));
  EXPECT_EQ(heard_->countOf("start"), 1);
  // Once the outcome was heard, the type's operation slot is cleared, which lets the next send
  // start anew.
  EXPECT_FALSE(mail->sendAbuseWarningEmailOperation());
  EXPECT_EQ(requestsTo("POST", "mails/abusewarning").size(), 1u);

  // Idle again: the next send goes out.
  const auto third = mail->asyncSendMail();
  ASSERT_TRUE(third);
  EXPECT_NE(third, first);
  // Both sends report to the same heard_, so the second success brings the count to 2.
  ASSERT_TRUE(pump([&] { return heard_->countOf("success") == 2; }));
}

TEST_F(VLMailTest, EveryTwoHundredReplyBodySucceeds) {
  struct Case {
    const char* name;
    standin::ScriptedReply reply;
  };
  standin::ScriptedReply emptyBody;
  emptyBody.body = "";
  // Empty, object, object with Success false and array bodies all succeed: the outcome rests on
  // the 200 status, not on the body's content.
  for (const Case& c : {Case{"empty body", emptyBody}, Case{"empty object", reply("{}")},
                        Case{"any object", reply(R"({"Success":false})")}, Case{"array", reply("[1]")}}) {
    SCOPED_TRACE(c.name);
    server_->script("POST", "mails/contactus", c.reply);
    heard_ = std::make_shared<Heard>();
    adapter_ = recordingAdapter(heard_);
    sendAndWait(VLMail::mailWithType(velmo::VLMailTypeContactUs, content()));
    EXPECT_TRUE(heard_->succeeded());
    EXPECT_EQ(heard_->status, 200);
  }
}

TEST_F(VLMailTest, AFailureReachesTheObserversWithTheBody) {
  server_->script("POST", "mails/contactus", reply(R"({"Message":"no"})", 500));
  auto mail = VLMail::mailWithType(velmo::VLMailTypeContactUs, content());
  sendAndWait(mail);
  ASSERT_EQ(heard_->countOf("failure"), 1);
  EXPECT_EQ(heard_->status, 500);
  ASSERT_TRUE(heard_->error);
  // The error carries the reply body parsed as JSON under kDVJsonBodyKey.
  EXPECT_EQ((*heard_->error->userInfo)[kit::kDVJsonBodyKey], (json{{"Message", "no"}}));
  // A failed send also clears its operation slot.
  EXPECT_FALSE(mail->sendContactUsEmailOperation());
}

TEST_F(VLMailTest, ObserversHearOnlyTheirMailsType) {
  auto mail = VLMail::mailWithType(velmo::VLMailTypeContactUs, content());
  auto otherHeard = std::make_shared<Heard>();
  auto other = recordingAdapter(otherHeard);
  // Observers are kept per type, so one added for abuse warnings hears nothing of a contact-us
  // send.
  mail->addObserverForAbuseWarningOperation(other);
  sendAndWait(mail);
  EXPECT_TRUE(heard_->succeeded());
  EXPECT_TRUE(otherHeard->events.empty());
}

}  // namespace
