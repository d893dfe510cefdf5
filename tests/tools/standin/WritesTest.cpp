#include "StandinTestSupport.h"

#include <algorithm>
#include <functional>
#include <ctime>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

#include "tools/standin/StandinMedia.h"

namespace standin::testing {
namespace {

// A complete advert that passes every check. Id 0 asks for a new advert, and the attributes map
// each attribute id to its text. The private phone number is what its contact type needs, as the
// "phone contact without phone" case shows.
Json validAdvert() {
  return Json{{"Id", 0},
              {"Title", "Helle Wohnung am See"},
              {"Description", "Schöne Wohnung mit Balkon und Seesicht"},
              {"Price", 1850.0},
              {"ContactType", 3},
              {"CategoryId", 4101},
              {"Language", "de"},
              {"Attributes", {{"208", "6"}, {"207", "15219"}, {"1", "1850.000000"}, {"28", "3.5"}}},
              {"UserId", 42},
              {"ContactAddress",
               {{"FirstName", "Max"}, {"LastName", "Muster"}, {"Street", "Seestrasse 1"}, {"ZIP", "8001"},
                {"City", "Zürich"}, {"PhoneMobile", ""}, {"PhonePrivate", "044 123 45 67"}, {"CountryCode", "ch"},
                {"Gender", 1}, {"Longitude", 0}, {"Latitude", 0}}}};
}

// Walks one advert through its life as its owner and checks that another member is refused at the
// owner-only steps.
TEST_F(StandinTest, InsertUpdateActivateDeactivateDelete) {
  Client max = memberClient(kMemberMax);
  const Reply inserted = max.post("/v1/advertdetails/insert", validAdvert());
  ASSERT_EQ(inserted.status, 201) << inserted.body;
  const Json advert = inserted.json();
  const int id = advert["Id"];
  // An advert inserted without a State is kept as a draft, state 6.
  EXPECT_EQ(advert["State"], 6);
  EXPECT_EQ(advert["User"]["Id"], 42);
  // The store holds the state code "zh" for this advert.
  EXPECT_EQ(store().advert(id)->stateCode, "zh");

  Json changed = validAdvert();
  changed["Id"] = id;
  changed["Title"] = "Sehr helle Wohnung am See";
  const Reply updated = max.post("/v1/advertdetails/update", changed);
  ASSERT_EQ(updated.status, 200) << updated.body;
  // Read back through the plain signed client, since fetching an advert's details needs no member
  // login.
  EXPECT_EQ(client().get("/v1/advertdetails/" + std::to_string(id)).json()["Title"], "Sehr helle Wohnung am See");

  Client anna = memberClient(kMemberAnna);
  // Anna is not the owner, so both the update and the activation get 403.
  EXPECT_EQ(anna.post("/v1/advertdetails/update", changed).status, 403);
  EXPECT_EQ(anna.send("POST", "/v1/advertdetails/activate?advertId=" + std::to_string(id)).status, 403);

  // A draft is not found by searches until it is activated.
  Json search = {{"CategoryId", 4101}, {"ResultRows", "1000"}, {"ResultStart", 0}};
  // Searches the category with room for 1000 rows and reports whether the advert's id is among
  // ObjectIds.
  auto found = [&] {
    const Json ids = client().post("/v1/search", search).json()["ObjectIds"];
    return std::find(ids.begin(), ids.end(), Json(id)) != ids.end();
  };
  EXPECT_FALSE(found());
  const Reply activated = max.send("POST", "/v1/advertdetails/activate?advertId=" + std::to_string(id));
  EXPECT_EQ(activated.status, 200);
  // The advert as it now stands: online for 30 days from now.
  EXPECT_EQ(activated.json().value("Id", 0), id);
  EXPECT_EQ(activated.json().value("State", 0), 10);
  // Expiring is 30 days after fixedToday, at the same hour.
  EXPECT_EQ(activated.json().value("Expiring", ""), "2026-04-01T10:00:00");
  EXPECT_TRUE(found());
  const Reply deactivated = max.send("POST", "/v1/advertdetails/deactivate?advertId=" + std::to_string(id));
  EXPECT_EQ(deactivated.status, 200);
  // Deactivation answers 200 with an empty body, while activation returns the advert.
  EXPECT_TRUE(deactivated.body.empty());
  EXPECT_FALSE(found());
  // After a deactivation the store shows state 2, and the search no longer finds the advert.
  EXPECT_EQ(store().advert(id)->state, 2);

  // Made a favourite first, so the check after deletion shows the favourite went with the advert.
  ASSERT_EQ(max.send("PUT", "/v1/favorites/" + std::to_string(id)).status, 200);
  EXPECT_EQ(anna.send("DELETE", "/v1/advertdetails?advertId=" + std::to_string(id) + "&language=de").status, 403);
  EXPECT_EQ(max.send("DELETE", "/v1/advertdetails?advertId=" + std::to_string(id) + "&language=de").status, 200);
  EXPECT_EQ(client().get("/v1/advertdetails/" + std::to_string(id)).status, 404);
  const auto favourites = store().favoriteIds(42);
  EXPECT_EQ(std::count(favourites.begin(), favourites.end(), id), 0);
  // Deleting an advert that is already gone gives 404.
  EXPECT_EQ(max.send("DELETE", "/v1/advertdetails?advertId=" + std::to_string(id)).status, 404);
}

// The sample adverts' dates count from the day the data is made: posted in the weeks before it, the
// online and paused ones online until days after it, the expired ones ended before it. An activation,
// also of an expired advert, runs the advert for 30 days from then.
TEST_F(StandinTest, SampleDatesCountFromTodayAndAnActivationRunsThirtyDays) {
  using std::chrono::hours;
  const auto today = fixedToday();
  // Parses the store's ISO-like dates as UTC; timegm, unlike mktime, ignores the local time zone.
  const auto date = [](const std::string& text) {
    std::tm tm{};
    EXPECT_TRUE(strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm)) << text;
    return std::chrono::system_clock::from_time_t(timegm(&tm));
  };
  std::map<int, int> states;
  int expiredOfMax = 0;
  for (const int id : store().advertIds()) {
    const auto advert = store().advert(id);
    ASSERT_TRUE(advert);
    SCOPED_TRACE(id);
    ++states[advert->state];
    const auto posted = date(advert->posted), expiring = date(advert->expiring);
    // Every sample advert was posted between 70 days and one day before fixedToday.
    EXPECT_LT(posted, today - hours(24));
    EXPECT_GT(posted, today - hours(24 * 70));
    EXPECT_LE(date(advert->modified), today) << "changed before the day";
    // State 1 adverts are the expired ones. Every other state must run at least one and at most 32
    // days past fixedToday.
    if (advert->state == 1) {
      EXPECT_LT(expiring, today - hours(24)) << "expired before the day";
      EXPECT_GT(expiring, posted);
      // Keeps the last expired advert of Max's met in the loop, to activate it below.
      if (advert->userId == kMemberMax.id) expiredOfMax = id;
    } else {
      EXPECT_GT(expiring, today + hours(24)) << "online until days after the day";
      EXPECT_LE(expiring, today + hours(24 * 32));
    }
  }
  // Of all the sample adverts, 13 are in state 1, 17 in state 2 and 276 in state 10.
  EXPECT_EQ(states, (std::map<int, int>{{1, 13}, {2, 17}, {10, 276}})) << "the fixed adverts online too";
  ASSERT_GT(expiredOfMax, 0);

  Client max = memberClient(kMemberMax);
  // Activating an expired advert runs it 30 days from fixedToday, as for a fresh draft. The reply,
  // the store and a detail fetch must all agree.
  const Reply activated = max.send("POST", "/v1/advertdetails/activate?advertId=" + std::to_string(expiredOfMax));
  ASSERT_EQ(activated.status, 200) << activated.body;
  EXPECT_EQ(activated.json().value("State", 0), 10);
  EXPECT_EQ(activated.json().value("Expiring", ""), "2026-04-01T10:00:00");
  EXPECT_EQ(store().advert(expiredOfMax)->expiring, "2026-04-01T10:00:00");
  EXPECT_EQ(client().get("/v1/advertdetails/" + std::to_string(expiredOfMax)).json().value("Expiring", ""),
            "2026-04-01T10:00:00");
}

// One invalid variant of validAdvert and the validation map expected for it. The map gives its
// State, the bit sets of advert and contact errors, whether the contact type holds, and the ids of
// the attributes in error.
struct ValidationCase {
  const char* name;
  std::function<void(Json&)> change;
  int state;
  int advertErrors;
  int contactErrors;
  bool contactTypeValid;
  std::vector<int> attributeErrors;
  // As a draft: saved (and refused with the map above when it is activated), or refused at once with
  // these advert errors (the draft needs a category and a title, and no text that is there but empty).
  bool draftSaved;
  int draftAdvertErrors;
};

// An advert sent to go online (state 10) is checked whole; a draft only for the draft minimums, and
// whole when it is activated.
// The same search body sent again after each change answers what the store holds then, as a body the
// stand-in has not seen before does.
TEST_F(StandinTest, ARepeatedSearchAnswersTheStoreAsItIsNow) {
  Client max = memberClient(kMemberMax);
  // A query for a word no sample advert has, so only the advert inserted below can match.
  const std::string body = Json{{"CategoryId", 4101}, {"SearchText", "Leuchtturmblick"}, {"ResultRows", "1000"}, {"ResultStart", 0}}.dump();
  int fresh = 0;
  auto search = [&](const std::string& text) {
    const Reply reply = client().send("POST", "/v1/search", text);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json();
  };
  // The same query in bytes never sent before: computed afresh.
  auto answeredNow = [&] { return search(body + std::string(static_cast<std::size_t>(++fresh), ' ')); };
  // Asked twice before any change, the query finds nothing both times.
  EXPECT_EQ(search(body)["TotalCount"], 0);
  EXPECT_EQ(search(body)["TotalCount"], 0);

  Json advert = validAdvert();
  advert["Title"] = "Wohnung mit Leuchtturmblick";
  // The inserted advert is a draft and is not found yet; the steps then toggle whether it matches.
  const Reply inserted = max.post("/v1/advertdetails/insert", advert);
  ASSERT_EQ(inserted.status, 201) << inserted.body;
  const int id = inserted.json()["Id"];
  const struct Step {
    const char* what;
    std::function<int()> change;
    int found;
  } steps[] = {
      {"activated", [&] { return max.send("POST", "/v1/advertdetails/activate?advertId=" + std::to_string(id)).status; }, 1},
      {"renamed", [&] {
         advert["Id"] = id;
         advert["Title"] = "Wohnung mit Bergsicht";
         return max.post("/v1/advertdetails/update", advert).status;
       }, 0},
      {"named back", [&] {
         advert["Title"] = "Wohnung mit Leuchtturmblick";
         return max.post("/v1/advertdetails/update", advert).status;
       }, 1},
      {"deactivated", [&] { return max.send("POST", "/v1/advertdetails/deactivate?advertId=" + std::to_string(id)).status; }, 0},
      {"activated again", [&] { return max.send("POST", "/v1/advertdetails/activate?advertId=" + std::to_string(id)).status; }, 1},
      {"deleted", [&] { return max.send("DELETE", "/v1/advertdetails?advertId=" + std::to_string(id)).status; }, 0},
  };
  // Each step must succeed. The same body must then give the new count and equal an answer to
  // bytes never sent, so an answer kept from before the change would fail.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_EQ(step.change(), 200);
    const Json again = search(body);
    EXPECT_EQ(again["TotalCount"], step.found);
    EXPECT_EQ(again, answeredNow());
  }
}

// Each case is sent twice. Sent to go online, it is refused whole with the full map and writes
// nothing. Sent as a draft, it is either refused at once or saved and then refused with the same
// map on activation. For example, a short title gives 2|8, that is 10, online; as a draft it is
// saved, and activating it gives 10 again. An empty title adds 256 online, and its draft is
// refused with 256 alone.
TEST_F(StandinTest, InvalidAdvertsGetTheValidationMap) {
  const ValidationCase cases[] = {
      {"short title", [](Json& a) { a["Title"] = "Wohnung"; }, 6, 2 | 8, 0, true, {}, true, 0},
      {"empty title", [](Json& a) { a["Title"] = ""; }, 6, 2 | 8 | 256, 0, true, {}, false, 256},
      {"two-word description", [](Json& a) { a["Description"] = "Schöne Wohnung"; }, 6, 1024, 0, true, {}, true, 0},
      {"empty description", [](Json& a) { a["Description"] = ""; }, 6, 1024 | 16384, 0, true, {}, false, 16384},
      {"unknown language", [](Json& a) { a["Language"] = "es"; }, 6, 1, 0, true, {}, false, 1},
      {"no price type", [](Json& a) { a["Attributes"].erase("207"); }, 6, 32768, 0, true, {207}, true, 0},
      {"entry of another attribute", [](Json& a) { a["Attributes"]["208"] = "15219"; }, 6, 0, 0, true, {208}, false, 0},
      {"number that is not one", [](Json& a) { a["Attributes"]["28"] = "drei"; }, 6, 0, 0, true, {28}, false, 0},
      {"five-digit Swiss zip", [](Json& a) { a["ContactAddress"]["ZIP"] = "80010"; }, 6, 0, 16, true, {}, true, 0},
      {"no city or country", [](Json& a) {
         a["ContactAddress"]["City"] = "";
         a["ContactAddress"]["CountryCode"] = "";
       }, 6, 0, 1 | 64, true, {}, true, 0},
      {"phone contact without phone", [](Json& a) { a["ContactAddress"]["PhonePrivate"] = ""; }, 6, 0, 0, false, {},
       true, 0},
      {"no category", [](Json& a) { a["CategoryId"] = 0; }, 3, 0, 0, true, {}, false, 0},
      {"no address", [](Json& a) { a.erase("ContactAddress"); }, 5, 0, 1 | 8 | 64, false, {}, true, 0},
      {"only a category and a title", [](Json& a) { a = Json{{"CategoryId", a["CategoryId"]}, {"Title", "Velo"}}; }, 5,
       2 | 8 | 1024 | 1 | 32768, 1 | 8 | 64, false, {1, 207, 208}, true, 0},
  };
  Client max = memberClient(kMemberMax);
  // Compares every field of a validation map. Location errors are 0 in all these cases, and the
  // attribute errors are the list of ids in the order given.
  auto expectMap = [](const Reply& reply, const ValidationCase& c) {
    const Json map = reply.json();
    EXPECT_EQ(map["State"], c.state);
    EXPECT_EQ(map["AdvertValidationError"], c.advertErrors);
    EXPECT_EQ(map["AddressContactValidationError"], c.contactErrors);
    EXPECT_EQ(map["AddressLocationValidationError"], 0);
    EXPECT_EQ(map["ContactTypeValid"], c.contactTypeValid);
    EXPECT_EQ(map["AttributeGroupValidationErrors"], Json(c.attributeErrors));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json advert = validAdvert();
    c.change(advert);
    // Counted before each send, to show that a refused insert adds no advert.
    const std::size_t before = store().advertIds().size();
    Json online = advert;
    // State 10 asks for the advert to go online at once, which brings on the whole check.
    online["State"] = 10;
    const Reply whole = max.post("/v1/advertdetails/insert", online);
    ASSERT_EQ(whole.status, 400) << whole.body;
    expectMap(whole, c);
    EXPECT_EQ(store().advertIds().size(), before);  // nothing half-written

    const Reply draft = max.post("/v1/advertdetails/insert", advert);
    // Cases that break a draft minimum are refused even as drafts, with only the draft's advert
    // errors.
    if (!c.draftSaved) {
      ASSERT_EQ(draft.status, 400) << draft.body;
      EXPECT_EQ(draft.json()["AdvertValidationError"], c.draftAdvertErrors);
      EXPECT_EQ(store().advertIds().size(), before);
      continue;
    }
    ASSERT_EQ(draft.status, 201) << draft.body;
    const int id = draft.json()["Id"];
    EXPECT_EQ(draft.json()["State"], 6);
    const Reply activated = max.send("POST", "/v1/advertdetails/activate?advertId=" + std::to_string(id));
    ASSERT_EQ(activated.status, 400) << activated.body;
    expectMap(activated, c);
    EXPECT_EQ(store().advert(id)->state, 6) << "the draft stays a draft";
    // Deleted so the next case starts from the same store.
    EXPECT_EQ(max.send("DELETE", "/v1/advertdetails?advertId=" + std::to_string(id)).status, 200);
  }
}

// A car (category 113) takes a title like any other advert: it is saved, goes online, and goes online
// again after a pause.
TEST_F(StandinTest, ACarAdvertWithItsTitleGoesOnlineAndOnlineAgain) {
  Client max = memberClient(kMemberMax);
  Json car = validAdvert();
  car["CategoryId"] = 113;
  car["Title"] = "Audi A4 Avant gepflegt";
  // Category 113 with its own attributes in place of the flat's.
  car["Attributes"] = {{"208", "1"}, {"207", "15219"}, {"1", "18500.000000"}, {"30", "3001"}};
  const Reply inserted = max.post("/v1/advertdetails/insert", car);
  ASSERT_EQ(inserted.status, 201) << inserted.body;
  const int id = inserted.json()["Id"];
  EXPECT_EQ(store().advert(id)->state, 6);
  const std::string activate = "/v1/advertdetails/activate?advertId=" + std::to_string(id);
  const Reply activated = max.send("POST", activate);
  EXPECT_EQ(activated.status, 200) << activated.body;
  EXPECT_EQ(store().advert(id)->state, 10);
  // Paused, then activated again, which must again reach state 10.
  ASSERT_EQ(max.send("POST", "/v1/advertdetails/deactivate?advertId=" + std::to_string(id)).status, 200);
  const Reply again = max.send("POST", activate);
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(store().advert(id)->state, 10);

  // Sent straight online as a second advert, it is saved whole and keeps its title.
  car["State"] = 10;
  const Reply online = max.post("/v1/advertdetails/insert", car);
  ASSERT_EQ(online.status, 201) << online.body;
  EXPECT_EQ(online.json()["Title"], "Audi A4 Avant gepflegt");
}

// Each value as the advert's "Attributes" reply gives it back: attribute, entry, text.
std::vector<std::tuple<int, int, std::string>> valuesOf(const Json& advert) {
  std::vector<std::tuple<int, int, std::string>> values;
  // The entry id defaults to 0 and the text to empty when the reply leaves them out, so a
  // text-only value compares as entry 0.
  for (const auto& value : advert["Attributes"])
    values.emplace_back(value["AttributeId"].get<int>(), value.value("AttributeEntryId", 0),
                        value.value("InputText", ""));
  return values;
}

// A multiple choice arrives as its entries' ids joined by "," and is held as one value per entry; a
// colour (type 5) names its entry by the entry's id, or is a text of its own.
TEST_F(StandinTest, AMultipleChoiceKeepsEveryEntryAndAColourItsEntryOrItsText) {
  Client max = memberClient(kMemberMax);
  Json car = validAdvert();
  car["CategoryId"] = 113;
  car["Title"] = "Audi A4 Avant gepflegt";
  car["Attributes"] = {
      {"208", "1"}, {"207", "15219"}, {"30", "3001"}, {"32", "3202,3201,3202"}, {"34", "3401"}};
  const Reply inserted = max.post("/v1/advertdetails/insert", car);
  ASSERT_EQ(inserted.status, 201) << inserted.body;
  const int id = inserted.json()["Id"];
  const auto fetched = client().get("/v1/advertdetails/" + std::to_string(id)).json();
  const auto values = valuesOf(fetched);
  const std::vector<std::tuple<int, int, std::string>> fuels = {{32, 3202, ""}, {32, 3201, ""}};
  std::vector<std::tuple<int, int, std::string>> heldFuels;
  std::copy_if(values.begin(), values.end(), std::back_inserter(heldFuels),
               [](const auto& v) { return std::get<0>(v) == 32; });
  // The entries are held in the order first named, with the repeated 3202 dropped: 3202, then
  // 3201.
  EXPECT_EQ(heldFuels, fuels) << "one value per entry, the one named twice once";
  // A colour given by entry id keeps both the entry id and that id as its text.
  EXPECT_NE(std::find(values.begin(), values.end(), std::tuple<int, int, std::string>{34, 3401, "3401"}),
            values.end())
      << fetched["Attributes"].dump();

  car["Id"] = id;
  // A colour text that is no entry id is kept as text with entry 0, and a single new entry
  // replaces the earlier list.
  car["Attributes"]["34"] = "Blau";
  car["Attributes"]["32"] = "3203";
  ASSERT_EQ(max.post("/v1/advertdetails/update", car).status, 200);
  const auto updated = valuesOf(client().get("/v1/advertdetails/" + std::to_string(id)).json());
  EXPECT_NE(std::find(updated.begin(), updated.end(), std::tuple<int, int, std::string>{34, 0, "Blau"}),
            updated.end());
  EXPECT_EQ(std::count_if(updated.begin(), updated.end(), [](const auto& v) { return std::get<0>(v) == 32; }),
            1);

  // A list naming something that is not an entry of the attribute is refused whole.
  for (const char* list : {"3202,3301", "3202,", ",3202", "3202;3201", ""}) {
    SCOPED_TRACE(list);
    car["Attributes"]["32"] = list;
    const Reply refused = max.post("/v1/advertdetails/update", car);
    ASSERT_EQ(refused.status, 400) << refused.body;
    EXPECT_EQ(refused.json()["AttributeGroupValidationErrors"], Json::array({32}));
  }
}

// Favourites and search jobs belong to the member who sends the request; Anna's user id is 55.
TEST_F(StandinTest, FavouritesAndSearchJobs) {
  Client anna = memberClient(kMemberAnna);
  // Clears Anna's favourites first, so the counts below start from none.
  ASSERT_EQ(anna.send("DELETE", "/v1/favorites?language=de").status, 200);
  // Two distinct sample adverts: the fourth and fifth ids in the store.
  const int a = store().advertIds()[3], b = store().advertIds()[4];
  EXPECT_EQ(anna.send("PUT", "/v1/favorites/" + std::to_string(a)).status, 200);
  EXPECT_EQ(anna.send("PUT", "/v1/favorites/" + std::to_string(b)).status, 200);
  // Adding the same advert again still answers 200 and keeps a single entry, so the list has two.
  EXPECT_EQ(anna.send("PUT", "/v1/favorites/" + std::to_string(b)).status, 200);  // twice is once
  Json list = anna.get("/v1/favorites?language=de").json();
  ASSERT_EQ(list.size(), 2u);
  // The favourites list gives adverts without their attributes.
  EXPECT_FALSE(list[0].contains("Attributes"));
  EXPECT_EQ(anna.send("DELETE", "/v1/favorites/" + std::to_string(a)).status, 200);
  // Removing a favourite that is no longer there gives 404.
  EXPECT_EQ(anna.send("DELETE", "/v1/favorites/" + std::to_string(a)).status, 404);
  EXPECT_EQ(store().favoriteIds(55), std::vector<int>{b});

  const Reply posted = anna.post("/v1/searchjobs?language=de",
                                 Json{{"Id", 0}, {"UserId", 55}, {"Name", "Golf Diesel"},
                                      {"SearchParameters", "aidl=3104,3202&cid=113"}, {"IsEnabled", true}});
  ASSERT_EQ(posted.status, 200) << posted.body;
  const Json job = posted.json();
  EXPECT_GT(job["Id"].get<int>(), 0);
  EXPECT_EQ(job["UserId"], 55);
  EXPECT_EQ(job["EMail"], "anna@example.invalid");
  Json change = job;
  change["IsEnabled"] = false;
  const Reply put = anna.send("PUT", "/v1/searchjobs?language=de", change.dump());
  ASSERT_EQ(put.status, 200);
  EXPECT_EQ(put.json()["IsEnabled"], false);
  EXPECT_EQ(put.json()["Name"], "Golf Diesel");
  Client max = memberClient(kMemberMax);
  // Max may not change Anna's job (403), and deleting it as Max finds nothing of his (404).
  EXPECT_EQ(max.send("PUT", "/v1/searchjobs?language=de", change.dump()).status, 403);
  EXPECT_EQ(max.send("DELETE", "/v1/searchjobs/" + std::to_string(job["Id"].get<int>()) + "?language=de").status, 404);
  // Anna has two jobs: the one just made and one she already had.
  EXPECT_EQ(anna.get("/v1/searchjobs?language=de").json().size(), 2u);
  EXPECT_EQ(anna.send("DELETE", "/v1/searchjobs/" + std::to_string(job["Id"].get<int>()) + "?language=de").status, 200);
  EXPECT_EQ(anna.get("/v1/searchjobs").json().size(), 1u);
  // Deleting without an id removes all of Anna's jobs, while Max's two remain.
  EXPECT_EQ(anna.send("DELETE", "/v1/searchjobs?language=de").status, 200);
  EXPECT_TRUE(anna.get("/v1/searchjobs").json().empty());
  EXPECT_EQ(max.get("/v1/searchjobs").json().size(), 2u);  // other members untouched
  // A job with an empty Name is refused with 400.
  EXPECT_EQ(anna.post("/v1/searchjobs", Json{{"Name", ""}, {"SearchParameters", "x"}}).status, 400);
}

// Sends a multipart picture request for one advert with the client's signed and member headers.
// Each item is name, content, file name and content type.
httplib::Result upload(Client& client, int advertId, const httplib::MultipartFormDataItems& items) {
  return client.raw().Post(("/v1/pictures?advertid=" + std::to_string(advertId)).c_str(), client.headers(), items);
}

TEST_F(StandinTest, PictureUploadReplacesThePicturesOfTheAdvert) {
  Client max = memberClient(kMemberMax);
  const int id = max.post("/v1/advertdetails/insert", validAdvert()).json()["Id"];
  const std::string jpeg = makeSampleJpeg(7);
  // Eight signature bytes and a short tail, enough to be kept as a PNG, as the stored content type
  // below shows.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
  // The model lists each new picture with Id 0, the name of the part that holds its file, and its
  // slot as a string. The second name carries a path.
  const Json model = Json::array({{{"Id", 0}, {"ImageName", "a.JPG"}, {"SortOrder", "1"}},
                                  {{"Id", 0}, {"ImageName", "../../b.png"}, {"SortOrder", "2"}}});
  auto result = upload(max, id, {{"a.JPG", jpeg, "a.JPG", "image/jpeg"},
                                 {"../../b.png", png, "../../b.png", "image/png"},
                                 {"model", model.dump(2), "", ""}});
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200) << result->body;
  // The reply holds one entry per picture, each a list whose first element has the picture's Id
  // and its SortOrder as a number.
  const Json reply = Json::parse(result->body);
  ASSERT_EQ(reply.size(), 2u);
  EXPECT_EQ(reply[0][0]["SortOrder"], 1);
  const int first = reply[0][0]["Id"], second = reply[1][0]["Id"];
  // The stored data is the uploaded bytes unchanged, and the content type follows the part.
  EXPECT_EQ(store().picture(first, 1)->second, jpeg);
  EXPECT_EQ(store().picture(second, 1)->first, "image/png");
  // The stored name is only a label: nothing was written next to the data folder.
  EXPECT_FALSE(std::filesystem::exists("b.png"));

  const auto recorded = server().requests().back();
  ASSERT_EQ(recorded.parts.size(), 3u);
  EXPECT_TRUE(recorded.hasHeader("Authorization"));
  // Each part is kept whole, the picture's bytes (zeros among them) included.
  const auto photo = std::find_if(recorded.parts.begin(), recorded.parts.end(),
                                  [](const RecordedPart& part) { return part.name == "a.JPG"; });
  ASSERT_NE(photo, recorded.parts.end());
  EXPECT_EQ(photo->filename, "a.JPG");
  EXPECT_EQ(photo->contentType, "image/jpeg");
  EXPECT_EQ(photo->content, jpeg);

  // Keep the second, drop the first.
  const Json keep = Json::array({{{"Id", second}, {"ImageName", nullptr}, {"SortOrder", "1"}}});
  result = upload(max, id, {{"model", keep.dump(), "", ""}});
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200) << result->body;
  EXPECT_EQ(store().advert(id)->pictures, (std::vector<std::pair<int, int>>{{second, 1}}));
  EXPECT_FALSE(store().picture(first, 1).has_value());

  struct Bad { const char* name; httplib::MultipartFormDataItems items; int status; };
  // Each malformed upload and the status it must get: the bitmap part gives 415, every other case
  // 400.
  const Bad bad[] = {
      {"no model", {{"a.jpg", jpeg, "a.jpg", "image/jpeg"}}, 400},
      {"model not JSON", {{"model", "{oops", "", ""}}, 400},
      {"model not a list", {{"model", "{}", "", ""}}, 400},
      {"missing file part", {{"model", R"([{"Id":0,"ImageName":"x.jpg","SortOrder":"1"}])", "", ""}}, 400},
      {"wrong picture type", {{"x.bmp", "BM", "x.bmp", "image/bmp"},
                              {"model", R"([{"Id":0,"ImageName":"x.bmp","SortOrder":"1"}])", "", ""}}, 415},
      {"unknown picture id", {{"model", R"([{"Id":123456,"ImageName":null,"SortOrder":"1"}])", "", ""}}, 400},
      {"bad sort order", {{"a.jpg", jpeg, "a.jpg", "image/jpeg"},
                          {"model", R"([{"Id":0,"ImageName":"a.jpg","SortOrder":"-1"}])", "", ""}}, 400},
  };
  for (const auto& c : bad) {
    auto r = upload(max, id, c.items);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->status, c.status) << c.name << " " << r->body;
    // Every error reply carries a JSON Message.
    EXPECT_TRUE(Json::parse(r->body, nullptr, false).contains("Message")) << c.name;
  }
  EXPECT_EQ(store().advert(id)->pictures, (std::vector<std::pair<int, int>>{{second, 1}}));  // unchanged by failures
  Client anna = memberClient(kMemberAnna);
  // Anna may not change the pictures of Max's advert.
  auto foreign = upload(anna, id, {{"model", "[]", "", ""}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
  // A plain JSON body that is not multipart is refused with 415.
  auto notMultipart = max.send("POST", "/v1/pictures?advertid=" + std::to_string(id), "[]");
  EXPECT_EQ(notMultipart.status, 415);
}

// Starts with three pictures in slots 1 to 3, then sends models that list only the slots to
// change; slots not named keep their picture.
TEST_F(StandinTest, PictureModelListsOnlyTheChangedSlots) {
  Client max = memberClient(kMemberMax);
  const int id = max.post("/v1/advertdetails/insert", validAdvert()).json()["Id"];
  const std::string jpeg = makeSampleJpeg(3);
  Json model = Json::array();
  httplib::MultipartFormDataItems items;
  for (int slot = 1; slot <= 3; ++slot) {
    const std::string name = "picture_" + std::to_string(slot) + ".jpg";
    model.push_back({{"Id", 0}, {"ImageName", name}, {"SortOrder", std::to_string(slot)}});
    items.push_back({name, jpeg, name, "image/jpeg"});
  }
  items.push_back({"model", model.dump(2), "", ""});
  auto result = upload(max, id, items);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200) << result->body;
  const auto stored = store().advert(id)->pictures;
  ASSERT_EQ(stored.size(), 3u);
  // The stored list is ordered by slot, so these are the pictures in slots 1, 2 and 3.
  const int p1 = stored[0].first, p2 = stored[1].first, p3 = stored[2].first;

  struct Step {
    const char* name;
    Json model;
    bool withFile;
    std::function<std::vector<std::pair<int, int>>(int newId)> expected;
  };
  // An empty model changes nothing. Naming p1 for slot 3 and p3 for slot 1 swaps them. Id 0 with a
  // null ImageName empties slot 2, while a new file fills slot 4.
  const Step steps[] = {
      {"nothing changed", Json::array(), false,
       [&](int) { return std::vector<std::pair<int, int>>{{p1, 1}, {p2, 2}, {p3, 3}}; }},
      {"swap 1 and 3",
       Json::array({{{"Id", p1}, {"ImageName", nullptr}, {"SortOrder", "3"}},
                    {{"Id", p3}, {"ImageName", nullptr}, {"SortOrder", "1"}}}),
       false, [&](int) { return std::vector<std::pair<int, int>>{{p3, 1}, {p2, 2}, {p1, 3}}; }},
      {"empty 2, add 4",
       Json::array({{{"Id", 0}, {"ImageName", "picture_4.jpg"}, {"SortOrder", "4"}},
                    {{"Id", 0}, {"ImageName", nullptr}, {"SortOrder", "2"}}}),
       true, [&](int newId) { return std::vector<std::pair<int, int>>{{p3, 1}, {p1, 3}, {newId, 4}}; }},
  };
  for (const Step& step : steps) {
    httplib::MultipartFormDataItems stepItems;
    if (step.withFile) stepItems.push_back({"picture_4.jpg", jpeg, "picture_4.jpg", "image/jpeg"});
    stepItems.push_back({"model", step.model.dump(2), "", ""});
    auto r = upload(max, id, stepItems);
    ASSERT_TRUE(r) << step.name;
    ASSERT_EQ(r->status, 200) << step.name << " " << r->body;
    const auto pictures = store().advert(id)->pictures;
    // The new picture sits in the highest slot, 4, so it is last in the stored list.
    const int newId = pictures.empty() ? 0 : pictures.back().first;
    EXPECT_EQ(pictures, step.expected(newId)) << step.name;
    // The reply has one entry per picture now held.
    EXPECT_EQ(Json::parse(r->body).size(), pictures.size()) << step.name;
  }
}

#ifdef KIVANO_HAVE_LIBJPEG
}  // namespace
}  // namespace standin::testing
#include <cstdio>
#include <jpeglib.h>
#include <nlohmann/json.hpp>
namespace standin::testing {
namespace {
// Decodes each generated JPEG with libjpeg over three seeds and three widths. Each image must be
// blocks × 8 pixels wide, have one grey channel and decode without warnings.
TEST(StandinPictureTest, GeneratedJpegsDecode) {
  for (unsigned seed : {1u, 9001u, 123456u}) {
    for (int blocks : {1, 2, 8}) {
      const std::string data = makeSampleJpeg(seed, blocks);
      jpeg_decompress_struct info{};
      jpeg_error_mgr errors{};
      info.err = jpeg_std_error(&errors);
      jpeg_create_decompress(&info);
      // Reads straight from the string's bytes.
      jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
      ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
      jpeg_start_decompress(&info);
      EXPECT_EQ(info.output_width, static_cast<unsigned>(blocks * 8));
      EXPECT_EQ(info.output_components, 1);
      std::vector<unsigned char> row(info.output_width);
      unsigned char* rows[] = {row.data()};
      while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, rows, 1);
      jpeg_finish_decompress(&info);
      EXPECT_EQ(errors.num_warnings, 0) << seed << " " << blocks;
      // Frees libjpeg's state after each image.
      jpeg_destroy_decompress(&info);
    }
  }
}
#endif

}  // namespace
}  // namespace standin::testing
