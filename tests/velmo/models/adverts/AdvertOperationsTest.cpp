#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "tests/velmo/models/adverts/AdvertTestFixture.h"
#include "tests/support/backend/BackendModelFixture.h"
#include "tools/standin/StandinStore.h"

using namespace velmo;
using modeltest::Heard;
using modeltest::recordingAdapter;
using nlohmann::json;

namespace {

// Fixture adding a signed-in member to the back-end fixture; the operations read both providers
// when they build a request.
class AdvertOperationsTest : public modeltest::BackendModelTest {
 protected:
  void SetUp() override {
    BackendModelTest::SetUp();
    // These credentials produce the Authorization header the save test compares against
    // basicAuthorization("max", "max-secret").
    client_->setCredentialsProvider([] { return VLApiClient::Credentials{"max", "max-secret"}; });
    // Member id 42 is what the insert body carries as UserId, not the advert's own user id.
    client_->setMemberIdProvider([] { return 42; });
  }

  // Builds an advert without an id, so a save goes to advertdetails/insert (the body then has Id
  // 0); setting an id, as the validation test does, sends it to advertdetails/update.
  static VLAdvertDetail::Ptr newAdvert() {
    auto advert = VLAdvertDetail::create();
    advert->setTitle("Helle Wohnung am See mit Balkon");
    advert->setDescription("Schöne Wohnung mit Balkon und Seesicht");
    advert->setLanguage("de");
    advert->setCategoryId(11);
    advert->setContactType(VLContactTypeForm);
    advert->setPrice(1850);
    advert->setUserId(55);  // another seller: the body names the signed-in member instead
    auto address = VLAddress::create();
    // Designated initializers must follow the field struct's declaration order; Gender 2 is
    // checked again under ContactAddress in the insert body.
    address->setFields({.city = "Zürich", .countryCode = "ch", .gender = 2, .firstname = "Anna", .lastname = "Muster",
                        .phoneMobile = {}, .phonePrivate = "044 123 45 67", .street = "Seestrasse 1", .zip = "8001",
                        .longitude = 8.54, .latitude = 47.37});
    advert->setAddress(address);
    return advert;
  }
};

TEST_F(AdvertOperationsTest, FetchReadsTheAdvertAndASecondFetchSendsNothing) {
  auto advert = VLAdvertDetail::advertDetailWithId(AdvertId(5001));
  ASSERT_TRUE(advert);
  auto heard = std::make_shared<Heard>();
  advert->addObserverForGetAdvertDetailOperation(recordingAdapter(heard));
  platform::LogCapture log;
  auto first = advert->asyncGetAdvertDetail();
  ASSERT_TRUE(first);
  // While the first fetch holds the operation slot, a second call returns null and logs the denial
  // instead of queuing.
  EXPECT_FALSE(advert->asyncGetAdvertDetail()) << "refused while the first runs";
  EXPECT_TRUE(log.contains("Operation in progress, denied."));
  // The test stops here if pump reports that the observer never finished.
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  EXPECT_TRUE(heard->succeeded());
  EXPECT_EQ(heard->status, 200);
  // One start event: the refused call notified no observer.
  EXPECT_EQ(heard->countOf("start"), 1);

  const auto gets = requestsTo("GET", "advertdetails/5001");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].query, "language=de");
  // Fetching an advert needs no signed-in member, so no Authorization header is sent.
  EXPECT_FALSE(gets[0].hasHeader("Authorization"));
  EXPECT_TRUE(advert->isFullyPopulated());
  EXPECT_TRUE(advert->title());
  // The finished operation clears its slot, so a later fetch is accepted again.
  EXPECT_FALSE(advert->getAdvertDetailOperation()) << "the slot is clear";
}

TEST_F(AdvertOperationsTest, SaveOfANewAdvertPostsTheBodyAuthorizedAndTakesTheReplyId) {
  auto advert = newAdvert();
  // State 6 in the reply is read back as VLAdvertStateDraft, and Id 500 becomes the advert's id.
  json saved = {{"Id", 500}, {"Title", "Helle Wohnung am See mit Balkon"}, {"State", 6}};
  server_->script("POST", "advertdetails/insert", reply(saved.dump(), 201));
  auto heard = std::make_shared<Heard>();
  advert->addObserverForSaveAdvertOperation(recordingAdapter(heard));
  platform::LogCapture log;
  advert->asyncSaveAdvert();
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  EXPECT_TRUE(heard->succeeded());
  EXPECT_EQ(heard->status, 201);

  const auto posts = requestsTo("POST", "advertdetails/insert");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].query, "");
  EXPECT_EQ(posts[0].header("Authorization"), standin::BackendStandin::basicAuthorization("max", "max-secret"));
  const json body = bodyOf(posts[0]);
  std::vector<std::string> keys;
  // nlohmann::json keeps object keys sorted, so the collected list is alphabetical and the
  // comparison checks the exact key set, with no extra or missing key.
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Attributes", "CategoryId", "ContactAddress", "ContactType", "Description",
                                            "Id", "Language", "Price", "Title", "UserId"}));
  // The member id provider wins over the advert's UserId of 55.
  EXPECT_EQ(body["UserId"], 42);
  EXPECT_EQ(body["Id"], 0);
  EXPECT_EQ(body["ContactAddress"]["Gender"], 2);
  EXPECT_EQ(advert->id(), 500);
  EXPECT_EQ(advert->state(), VLAdvertStateDraft);
  EXPECT_FALSE(log.contains("Advert {")) << "the model writes the body to the request channel only";
}

using AdvertOperationsKeptAliveTest = modeltest::KeptAlive<AdvertOperationsTest>;

// The connection drops after the back-end stored the insert, before its reply. The insert carries its key,
// which the back-end keeps with the advert it made, so the HTTP layer sends it again by itself: the save
// succeeds with the advert the first one made, and there is one advert.
TEST_F(AdvertOperationsKeptAliveTest, AnInsertWhoseReplyWasLostIsSentAgainUnderItsKeyAndMakesOneAdvert) {
  // A first request opens the connection that the insert goes out on.
  auto fetched = VLAdvertDetail::advertDetailWithId(AdvertId(5001));
  // The fetch leaves a kept-alive connection open, so the insert goes out on a reused connection.
  auto fetch = std::make_shared<Heard>();
  fetched->addObserverForGetAdvertDetailOperation(recordingAdapter(fetch));
  fetched->asyncGetAdvertDetail();
  ASSERT_TRUE(pump([&] { return fetch->finished(); }));
  // Counts the adverts the store holds for the member, so growth of exactly one can be checked.
  const auto ownAdverts = [&] { return server_->store().memberAdvertsJson(standin::kMemberMax.id).size(); };
  const auto before = ownAdverts();

  standin::ScriptedReply lost;
  lost.fault = standin::Fault::CloseConnection;
  lost.afterOwnHandling = true;
  lost.times = 1;
  server_->script("POST", "advertdetails/insert", lost);
  auto advert = newAdvert();
  auto saved = std::make_shared<Heard>();
  advert->addObserverForSaveAdvertOperation(recordingAdapter(saved));
  advert->asyncSaveAdvert();
  ASSERT_TRUE(pump([&] { return saved->finished(); }));
  EXPECT_TRUE(saved->succeeded());
  EXPECT_EQ(saved->countOf("failure"), 0);
  const auto inserts = requestsTo("POST", "advertdetails/insert");
  ASSERT_EQ(inserts.size(), 2u) << "the lost one and the one sent again";
  // The insert key header must be present and non-empty for the back-end to match a resend to the
  // advert it already made.
  const auto key = inserts[0].header(VLAdvertDetail::kInsertKeyHeader);
  ASSERT_TRUE(key && !key->empty());
  // Same key on the resend: the back-end answers with the first advert instead of making another.
  EXPECT_EQ(inserts[1].header(VLAdvertDetail::kInsertKeyHeader), key);
  EXPECT_EQ(ownAdverts(), before + 1) << "one advert";
  ASSERT_GT(advert->id(), 0);
  const auto stored = server_->store().advert(advert->id());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->userId, standin::kMemberMax.id);
}

// Every reply to the insert is lost, also the one to the insert sent again on a new connection: the failure
// is reported and the insert was sent no more than twice; the member's own retry lands on the advert the
// first insert made.
TEST_F(AdvertOperationsKeptAliveTest, AnInsertWhoseRepliesAreAllLostFailsAndItsRetryMakesNoSecondAdvert) {
  auto fetched = VLAdvertDetail::advertDetailWithId(AdvertId(5001));
  auto fetch = std::make_shared<Heard>();
  fetched->addObserverForGetAdvertDetailOperation(recordingAdapter(fetch));
  fetched->asyncGetAdvertDetail();
  ASSERT_TRUE(pump([&] { return fetch->finished(); }));
  const auto ownAdverts = [&] { return server_->store().memberAdvertsJson(standin::kMemberMax.id).size(); };
  const auto before = ownAdverts();

  standin::ScriptedReply lost;
  lost.fault = standin::Fault::CloseConnection;
  lost.afterOwnHandling = true;
  // No times limit: every insert reply is dropped until clearScript below.
  server_->script("POST", "advertdetails/insert", lost);
  auto advert = newAdvert();
  auto first = std::make_shared<Heard>();
  advert->addObserverForSaveAdvertOperation(recordingAdapter(first));
  advert->asyncSaveAdvert();
  ASSERT_TRUE(pump([&] { return first->finished(); }));
  EXPECT_FALSE(first->succeeded());
  // Status 0: no HTTP reply was read.
  EXPECT_EQ(first->status, 0);
  ASSERT_TRUE(first->error);
  EXPECT_EQ(first->error->code, platform::http::kHttpErrorNetworkConnectionLost);
  // The HTTP layer resends a keyed insert once, then reports the loss.
  EXPECT_EQ(requestsTo("POST", "advertdetails/insert").size(), 2u) << "sent again once, on a new connection";
  EXPECT_EQ(ownAdverts(), before + 1) << "the back-end stored it";
  // The advert stays without an id, so the next save is again an insert.
  EXPECT_EQ(advert->id(), 0) << "the app never heard of its id";

  server_->clearScript("POST", "advertdetails/insert");
  auto retry = std::make_shared<Heard>();
  advert->addObserverForSaveAdvertOperation(recordingAdapter(retry));
  advert->asyncSaveAdvert();
  ASSERT_TRUE(pump([&] { return retry->finished(); }));
  EXPECT_TRUE(retry->succeeded());
  EXPECT_EQ(retry->status, 201);
  const auto inserts = requestsTo("POST", "advertdetails/insert");
  ASSERT_EQ(inserts.size(), 3u);
  const auto key = inserts[0].header(VLAdvertDetail::kInsertKeyHeader);
  ASSERT_TRUE(key && !key->empty());
  // The advert keeps one key across its failed save and the member's retry, which is why the retry
  // lands on the stored advert.
  for (const auto& insert : inserts)
    EXPECT_EQ(insert.header(VLAdvertDetail::kInsertKeyHeader), key) << "one key for the advert's inserts";
  EXPECT_EQ(ownAdverts(), before + 1) << "the retry made no second advert";
  EXPECT_GT(advert->id(), 0);
  const auto stored = server_->store().advert(advert->id());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->userId, standin::kMemberMax.id);
}

// A write without a key (an update, an activation) goes out on a new connection of its own, which the back-end
// has not idled out: when its reply is lost all the same, it is sent once and the failure says so.
TEST_F(AdvertOperationsKeptAliveTest, AWriteWithoutAKeyWhoseReplyWasLostIsSentOnceAndReportedLost) {
  auto advert = VLAdvertDetail::advertDetailWithId(AdvertId(5001));
  auto fetch = std::make_shared<Heard>();
  advert->addObserverForGetAdvertDetailOperation(recordingAdapter(fetch));
  advert->asyncGetAdvertDetail();
  ASSERT_TRUE(pump([&] { return fetch->finished(); }));
  // The fetch must succeed before the deactivate is sent.
  ASSERT_TRUE(fetch->succeeded());

  standin::ScriptedReply lost;
  lost.fault = standin::Fault::CloseConnection;
  lost.afterOwnHandling = true;
  lost.times = 1;
  // Deactivate carries no insert key, so one lost reply is enough to fail it.
  server_->script("POST", "advertdetails/deactivate", lost);
  auto heard = std::make_shared<Heard>();
  advert->addObserverForDeactivateAdvertOperation(recordingAdapter(heard));
  advert->asyncDeactivateAdvert();
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  EXPECT_FALSE(heard->succeeded());
  EXPECT_EQ(heard->status, 0);
  ASSERT_TRUE(heard->error);
  EXPECT_EQ(heard->error->code, platform::http::kHttpErrorNetworkConnectionLost);
  // The error text states that the request was not sent again, so callers can tell it might have
  // reached the back-end.
  EXPECT_NE(heard->error->localizedDescription.find("not sent again"), std::string::npos)
      << heard->error->localizedDescription;
  EXPECT_EQ(requestsTo("POST", "advertdetails/deactivate").size(), 1u) << "sent once";
}

TEST_F(AdvertOperationsTest, SaveRefusedWithValidationHandsTheBodyOn) {
  auto advert = newAdvert();
  // An id makes the save go to advertdetails/update.
  advert->setId(5001);
  const json validation = {{"State", 6}, {"AdvertValidationError", 258}, {"AttributeGroupValidationErrors", {207}}};
  // A 400 reply carrying validation codes, which the model does not act on itself.
  server_->script("POST", "advertdetails/update", reply(validation.dump(), 400));
  auto heard = std::make_shared<Heard>();
  advert->addObserverForSaveAdvertOperation(recordingAdapter(heard));
  advert->asyncSaveAdvert();
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  EXPECT_EQ(heard->countOf("failure"), 1);
  EXPECT_EQ(heard->status, 400);
  ASSERT_TRUE(heard->error);
  // The parsed 400 body is handed on unchanged in the error's userInfo under kDVJsonBodyKey.
  EXPECT_EQ((*heard->error->userInfo)[kit::kDVJsonBodyKey], validation);
  // A validation refusal is not resent.
  EXPECT_EQ(requestsTo("POST", "advertdetails/update").size(), 1u);
}

TEST_F(AdvertOperationsTest, ActivateWithAShortBodyChangesNothingAndDeleteSendsTheLanguage) {
  auto advert = VLAdvertDetail::advertDetailWithId(AdvertId(5001));
  advert->setTitle("kept");
  // Stores the advert locally, so getById can read "kept" back after the caches are dropped.
  ASSERT_TRUE(advert->insertOrUpdate());
  const auto before = advert->fields();
  // The activate reply holds only Success and no advert fields, so nothing is merged into the
  // model.
  server_->script("POST", "advertdetails/activate", reply(R"({"Success":true})"));
  server_->script("DELETE", "advertdetails", reply("", 200));
  auto activated = std::make_shared<Heard>();
  auto deleted = std::make_shared<Heard>();
  advert->addObserverForActivateAdvertOperation(recordingAdapter(activated));
  advert->addObserverForDeleteAdvertOperation(recordingAdapter(deleted));
  // Both operations start without waiting: each has its own slot, so neither is refused.
  advert->asyncActivateAdvert();
  advert->asyncDeleteAdvert();
  ASSERT_TRUE(pump([&] { return activated->finished() && deleted->finished(); }));
  EXPECT_TRUE(activated->succeeded());
  EXPECT_TRUE(deleted->succeeded());
  // The short activate reply left every field as it was.
  EXPECT_TRUE(advert->fields() == before);
  // Drops the in-memory adverts so getById reads the stored copy, proving nothing was overwritten
  // in storage.
  adverttest::dropAdvertCaches();
  EXPECT_EQ(VLAdvertDetail::getById(5001)->title(), "kept");

  const auto activate = requestsTo("POST", "advertdetails/activate");
  ASSERT_EQ(activate.size(), 1u);
  // Activate sends the id in the query and an empty body, but still signed in.
  EXPECT_EQ(activate[0].query, "advertId=5001");
  EXPECT_TRUE(activate[0].body.empty());
  EXPECT_TRUE(activate[0].hasHeader("Authorization"));
  const auto removal = requestsTo("DELETE", "advertdetails");
  ASSERT_EQ(removal.size(), 1u);
  // Delete sends the advert id followed by the language in its query.
  EXPECT_EQ(removal[0].query, "advertId=5001&language=de");
}

}  // namespace
