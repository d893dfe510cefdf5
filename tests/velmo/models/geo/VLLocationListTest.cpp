/*
 * Tests VLLocationList's zip lookup against the fixture's local server, and VLLocation's JSON
 * reader on its own. Each lookup test starts asyncGetLocationsWithZip and waits for the recording
 * observer to count one more terminal event, which is a success, failure or cancel. The tests
 * cover the query string the list builds, how a reply becomes locations, and that a failed reply
 * keeps the earlier list. They also show that a new lookup cancels the running one without a late
 * callback clearing the newer operation.
 */
#include "velmo/models/geo/VLLocationList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/http/HttpSession.h"
#include "tests/support/backend/BackendModelFixture.h"
#include "tests/support/Patience.h"

namespace {

using namespace std::chrono_literals;
using modeltest::BackendModelTest;
using modeltest::Heard;
using modeltest::recordingAdapter;
using nlohmann::json;
using velmo::VLLocation;
using velmo::VLLocationList;

// Latitude arrives as text and Longitude as a number, so this one reply exercises both accepted
// forms. The test expects both to come out as strings.
constexpr const char* kLugano =
    R"([{"Id":6900,"CountryCode":"CH","DistrictId":2105,"StateId":21,"ZipCode":"6900","Latitude":"46.0037",)"
    R"("Longitude":8.9511,"IsPreferred":true,"Name":"Lugano"}])";

class VLLocationListTest : public BackendModelTest {
 protected:
  void SetUp() override {
    BackendModelTest::SetUp();
    list_ = VLLocationList::create();
    heard_ = std::make_shared<Heard>();
    adapter_ = recordingAdapter(heard_);
    list_->addObserverForGetLocationsOperation(adapter_);
  }
  void TearDown() override {
    list_->removeObserverForGetLocationsOperation(adapter_);
    BackendModelTest::TearDown();
  }

  // Starts a lookup and pumps until its outcome arrived.
  void lookUp(const std::string& zip) {
    // Counting before starting makes the wait end on this lookup's outcome even when earlier
    // lookups already produced events. A cancel counts too, so a cancelled lookup also ends the
    // wait.
    const int before = terminalCount();
    list_->asyncGetLocationsWithZip(zip);
    ASSERT_TRUE(pump([&] { return terminalCount() > before; }));
  }
  int terminalCount() const {
    // The sum rises by exactly one per finished lookup, whichever way it ended.
    return heard_->countOf("success") + heard_->countOf("failure") + heard_->countOf("cancel");
  }
  std::vector<standin::RecordedRequest> lookups() const { return requestsTo("GET", "geo/locations"); }
  // Scans all recorded lookups rather than the last one, because requests on different connections
  // can reach the server in any order.
  bool sawQuery(const std::string& query) const {
    for (const auto& request : lookups())
      if (request.query == query) return true;
    return false;
  }

  VLLocationList::Ptr list_;
  std::shared_ptr<Heard> heard_;
  kit::DVOperationObserverAdapterPtr adapter_;
};

TEST_F(VLLocationListTest, ItalianLookupOf6900) {
  // With language 4 the query carries "language=it", as checked below.
  kit::DVLocalization::sharedLocalization().setCurrentLanguage(4);
  server_->script("GET", "geo/locations", reply(kLugano));
  lookUp("6900");

  ASSERT_EQ(lookups().size(), 1u);
  // Each query in these tests puts countryCode=ch first, then the escaped zip text, then the
  // current language.
  EXPECT_EQ(lookups()[0].query, "countryCode=ch&zip=6900&language=it");
  EXPECT_EQ(heard_->events.front(), "start");
  EXPECT_TRUE(heard_->succeeded());
  EXPECT_EQ(heard_->status, 200);
  // The operation slot is empty once the lookup has finished.
  EXPECT_FALSE(list_->getLocationsOperation());

  const auto places = list_->locations();
  ASSERT_TRUE(places);
  ASSERT_EQ(places->size(), 1u);
  const VLLocation& lugano = places->front();
  EXPECT_EQ(lugano.id, 6900);
  EXPECT_EQ(lugano.countryCode, "CH");
  EXPECT_EQ(lugano.districtId, 2105);
  EXPECT_EQ(lugano.stateId, 21);
  EXPECT_EQ(lugano.zipCode, "6900");
  EXPECT_EQ(lugano.latitude, "46.0037");
  EXPECT_EQ(lugano.longitude, "8.9511");
  EXPECT_TRUE(lugano.isPreferred);
  EXPECT_EQ(lugano.name, "Lugano");
}

// No reply is scripted, so the server answers from its own data. Every returned place must be
// Swiss and have a zip starting with the text looked up.
TEST_F(VLLocationListTest, TheStandInsOwnPlacesMatchTheZip) {
  lookUp("6900");
  ASSERT_TRUE(heard_->succeeded());
  const auto places = list_->locations();
  ASSERT_TRUE(places);
  EXPECT_FALSE(places->empty());
  for (const auto& place : *places) {
    EXPECT_EQ(place.countryCode, "CH");
    // rfind with start position 0 can only match at the beginning, so this is a prefix test.
    // "<null>" makes a missing zip visible in the failure message.
    EXPECT_TRUE(place.zipCode && place.zipCode->rfind("6900", 0) == 0) << place.zipCode.value_or("<null>");
  }
}

// The text is percent-encoded as one value. "&" and "=" cannot add a second countryCode. "ü" goes
// as its UTF-8 bytes, a space as %20 rather than "+", and "#" and "?" are escaped too.
TEST_F(VLLocationListTest, TheTextGoesEncodedAndCannotAddParameters) {
  server_->script("GET", "geo/locations", reply("[]"));
  struct Case {
    const char* text;
    const char* query;
  };
  const Case cases[] = {
      {"1000&countryCode=de", "countryCode=ch&zip=1000%26countryCode%3Dde&language=de"},
      {"Zürich", "countryCode=ch&zip=Z%C3%BCrich&language=de"},
      {"St. Gallen", "countryCode=ch&zip=St.%20Gallen&language=de"},
      {"a#b?c", "countryCode=ch&zip=a%23b%3Fc&language=de"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Clearing before each case makes lookups()[0] this case's request.
    server_->clearRequests();
    lookUp(c.text);
    ASSERT_EQ(lookups().size(), 1u);
    EXPECT_EQ(lookups()[0].query, c.query);
  }
}

// An empty string and nullopt both start nothing. Neither sends, and neither replaces the current
// operation or the places of the earlier lookup.
TEST_F(VLLocationListTest, AnEmptyTextStartsNothing) {
  server_->script("GET", "geo/locations", reply(kLugano));
  lookUp("6900");
  // The first lookup's transfer counts until its completion returned on the network thread.
  platform::MainQueue::shared().runUntil([] { return platform::http::HttpSession::shared().activeCount() == 0; }, testsupport::kPatienceSeconds);
  server_->clearRequests();
  list_->asyncGetLocationsWithZip(std::string());
  list_->asyncGetLocationsWithZip(std::nullopt);
  // A started lookup would be in flight at once: the session counts it before sending.
  EXPECT_EQ(platform::http::HttpSession::shared().activeCount(), 0u);
  EXPECT_FALSE(list_->getLocationsOperation());
  ASSERT_TRUE(list_->locations());
  // The single Lugano place from the first lookup is still there.
  EXPECT_EQ(list_->locations()->size(), 1u);
}

TEST_F(VLLocationListTest, AnEmptyArrayGivesNoPlaces) {
  server_->script("GET", "geo/locations", reply("[]"));
  // Before any lookup, locations() is null. After an empty array it is present but empty, which
  // tells "never looked up" apart from "nothing found".
  EXPECT_FALSE(list_->locations());
  lookUp("9999");
  ASSERT_TRUE(list_->locations());
  EXPECT_TRUE(list_->locations()->empty());
}

// Each bad reply makes one more failure and leaves the places from the first, successful lookup
// untouched.
TEST_F(VLLocationListTest, BadRepliesFailAndKeepTheEarlierPlaces) {
  server_->script("GET", "geo/locations", reply(kLugano));
  lookUp("6900");
  struct Case {
    const char* name;
    int status;
    const char* body;
    // The status the observer reports. For each unreadable 200 reply it is 1000, not 200, and for
    // the server error it is the server's 500.
    std::int32_t expected;
  };
  const Case cases[] = {
      {"object instead of array", 200, R"({"Id":1})", 1000},
      {"element not an object", 200, R"([{"Id":1,"Name":"A"}, 7])", 1000},
      {"text id that is not a number", 200, R"([{"Id":"1a"}])", 1000},
      {"numeric name", 200, R"([{"Id":1,"Name":5}])", 1000},
      {"text flag", 200, R"([{"Id":1,"IsPreferred":"yes"}])", 1000},
      {"server error", 500, R"({"Message":"down"})", 500},
      // Never read: a success would show "no place" where the lookup failed.
      {"empty success", 200, "", 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->script("GET", "geo/locations", reply(c.body, c.status));
    // Taken before the lookup so each case adds exactly one failure.
    const int failures = heard_->countOf("failure");
    lookUp("6900");
    EXPECT_EQ(heard_->countOf("failure"), failures + 1);
    EXPECT_EQ(heard_->status, c.expected);
    ASSERT_TRUE(list_->locations());
    ASSERT_EQ(list_->locations()->size(), 1u);
    EXPECT_EQ(list_->locations()->front().name, "Lugano");
  }
}

TEST_F(VLLocationListTest, ANewLookupCancelsTheRunningOneAndItsLateCallbackLeavesTheNewOneAlone) {
  auto slow = reply(kLugano);
  // The delay keeps the first lookup running when the second starts.
  slow.delay = 300ms;
  server_->script("GET", "geo/locations", slow);

  list_->asyncGetLocationsWithZip("69");
  auto first = list_->getLocationsOperation();
  ASSERT_TRUE(first);
  list_->asyncGetLocationsWithZip("690");
  auto second = list_->getLocationsOperation();
  ASSERT_TRUE(second);
  // The second call makes a new operation and marks the first cancelled at once, before any
  // pumping.
  EXPECT_NE(first, second);
  EXPECT_TRUE(first->isCancelled());

  // The first one's cancellation arrives while the second still runs: the slot keeps the second.
  ASSERT_TRUE(pump([&] { return heard_->countOf("cancel") == 1; }));
  // The first operation's late cancellation did not clear the slot, which still holds the second.
  EXPECT_EQ(list_->getLocationsOperation(), second);

  // So a third text still cancels the second.
  server_->script("GET", "geo/locations", reply(kLugano));
  list_->asyncGetLocationsWithZip("6900");
  // Cancellation is immediate on the call, before any pumping.
  EXPECT_TRUE(second->isCancelled());
  ASSERT_TRUE(pump([&] { return heard_->succeeded(); }));
  // Three starts, the two earlier lookups cancelled, and only the last succeeded.
  EXPECT_EQ(heard_->countOf("start"), 3);
  EXPECT_EQ(heard_->countOf("cancel"), 2);
  EXPECT_EQ(heard_->countOf("success"), 1);
  // After the final success the slot is empty and the places are from the last reply.
  EXPECT_FALSE(list_->getLocationsOperation());
  ASSERT_TRUE(list_->locations());
  EXPECT_EQ(list_->locations()->size(), 1u);
  // Requests travel on several connections: which one the server saw last says nothing.
  EXPECT_TRUE(sawQuery("countryCode=ch&zip=6900&language=de"));
}

// Both lookups are slowed, so the first is still in flight when the second cancels it and only one
// success is heard.
TEST_F(VLLocationListTest, TwoQuickLookupsDeliverOnlyTheSecondReply) {
  auto slow = reply(kLugano);
  slow.delay = 150ms;
  server_->script("GET", "geo/locations", slow);
  list_->asyncGetLocationsWithZip("6900");
  list_->asyncGetLocationsWithZip("6901");
  ASSERT_TRUE(pump([&] { return heard_->succeeded(); }));
  // start, start, then the first's cancellation before the second's outcome.
  EXPECT_EQ(heard_->events.front(), "start");
  EXPECT_EQ(heard_->countOf("start"), 2);
  EXPECT_EQ(heard_->countOf("cancel"), 1);
  EXPECT_EQ(heard_->countOf("success"), 1);
  ASSERT_TRUE(list_->locations());
  EXPECT_EQ(list_->locations()->front().name, "Lugano");
  // The second text was sent, whatever order the server saw the requests in.
  EXPECT_TRUE(sawQuery("countryCode=ch&zip=6901&language=de"));
}

// deserializeLocationFromDict runs directly on parsed JSON, with no server involved.
TEST(VLLocationTest, ReadingOnePlace) {
  VLLocation place;
  ASSERT_TRUE(place.deserializeLocationFromDict(json::parse(
      R"({"Id":1,"CountryCode":"CH","DistrictId":2,"StateId":3,"ZipCode":"8001","Latitude":47.37,)"
      R"("Longitude":"8.54","IsPreferred":false,"Name":"Zürich"})")));
  // A numeric Latitude is stored as its text, and a text Longitude is kept as given.
  EXPECT_EQ(place.latitude, "47.37");
  EXPECT_EQ(place.longitude, "8.54");
  EXPECT_EQ(place.name, "Zürich");

  // Missing keys and JSON null give 0, false and null; every field is replaced.
  ASSERT_TRUE(place.deserializeLocationFromDict(json::parse(R"({"Id":null,"IsPreferred":null,"Name":null})")));
  EXPECT_EQ(place.id, 0);
  EXPECT_EQ(place.districtId, 0);
  EXPECT_FALSE(place.isPreferred);
  EXPECT_FALSE(place.name);
  EXPECT_FALSE(place.zipCode);
  EXPECT_FALSE(place.latitude);

  // Ids as decimal text and zip codes as numbers are read like the other readers read them.
  ASSERT_TRUE(
      place.deserializeLocationFromDict(json::parse(R"({"Id":"6900","StateId":"-1","ZipCode":6900})")));
  // Text "6900" reads as the number, "-1" shows that signed ids are accepted, and a numeric zip
  // becomes text.
  EXPECT_EQ(place.id, 6900);
  EXPECT_EQ(place.stateId, -1);
  EXPECT_EQ(place.zipCode, "6900");

  // A wrong type leaves the record as it was.
  place.name = "kept";
  // Each input is rejected: a fractional id, 4294967296 (2^32, beyond 32 bits), a boolean
  // latitude, top levels that are not objects, text ids that are fractional, empty or too large,
  // and a fractional zip.
  for (const char* bad :
       {R"({"Id":1.5})", R"({"StateId":4294967296})", R"({"Latitude":true})", R"("x")", "[]",
        R"({"Id":"1.5"})", R"({"Id":""})", R"({"Id":"4294967296"})", R"({"ZipCode":69.5})"})
    EXPECT_FALSE(place.deserializeLocationFromDict(json::parse(bad))) << bad;
  // None of the rejected inputs changed the record.
  EXPECT_EQ(place.name, "kept");
}

}  // namespace
