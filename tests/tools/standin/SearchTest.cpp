#include "StandinTestSupport.h"

#include <algorithm>
#include <random>
#include <set>
#include <nlohmann/json.hpp>

namespace standin::testing {
namespace {

// ResultRows goes out as text and ResultStart as a number. Later tests show that SortOrder false
// sorts descending and true ascending.
Json searchBody(int categoryId, int start, int rows) {
  return Json{{"CategoryId", categoryId}, {"SearchDistance", 0}, {"SortOrder", false}, {"Language", "de"},
              {"WithImagesOnly", false}, {"AdvertType", 0}, {"ResultRows", std::to_string(rows)},
              {"ResultStart", start}, {"AttributeFilter", {{"AttributeOrIds", nullptr}}}};
}

// The ids come back in the reply's order, so callers can check both order and paging.
std::vector<int> ids(const Json& reply) {
  std::vector<int> out;
  for (const auto& id : reply["ObjectIds"]) out.push_back(id.get<int>());
  return out;
}

// Pages through category 16 seven ids at a time. Every page must report the TotalCount of the
// first, the set check rules out repeats, and the collected ids must add up to that total.
TEST_F(StandinTest, PagingThroughACategoryReturnsEveryIdOnce) {
  std::vector<int> seen;
  int total = -1;
  // The start runs 0, 7, …, 994, so at most 1001 ids are collected. The loop stops earlier at the
  // first empty page.
  for (int start = 0; start < 1000; start += 7) {
    const Json reply = client().post("/v1/search", searchBody(16, start, 7)).json();
    ASSERT_TRUE(reply.is_object());
    if (total < 0) total = reply["TotalCount"];
    EXPECT_EQ(reply["TotalCount"], total);
    const auto page = ids(reply);
    if (page.empty()) break;
    EXPECT_LE(page.size(), 7u);
    seen.insert(seen.end(), page.begin(), page.end());
  }
  ASSERT_GT(total, 20);
  EXPECT_EQ(static_cast<int>(seen.size()), total);
  EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), seen.size());
  // Everything found lies below category 16 and is active.
  const auto& subtree = store().catalogue().subtree(16);
  for (int id : seen) {
    const auto advert = store().advert(id);
    ASSERT_TRUE(advert);
    EXPECT_TRUE(subtree.count(advert->categoryId)) << id;
    EXPECT_EQ(advert->state, 10);
  }
  // The same count as the category's descendants hold.
  int expected = 0;
  // The total is counted again straight from the store: active adverts whose category lies in the
  // subtree.
  for (int id : store().advertIds()) {
    const auto advert = store().advert(id);
    expected += advert->state == 10 && subtree.count(advert->categoryId);
  }
  EXPECT_EQ(total, expected);
}

// In the AND list an advert must carry every listed entry.
TEST_F(StandinTest, AttributeEntryFilterReturnsOnlyCarriers) {
  Json body = searchBody(113, 0, 1000);
  body["AttributeFilter"]["AttributeIds"] = {{"List", {3001}}};  // make Audi
  const Json reply = client().post("/v1/search", body).json();
  const auto found = ids(reply);
  ASSERT_FALSE(found.empty());
  // With 1000 rows asked, every match fits on one page, so TotalCount must equal the number of ids
  // returned.
  EXPECT_EQ(reply["TotalCount"], static_cast<int>(found.size()));
  for (int id : found) {
    const auto advert = store().advert(id);
    EXPECT_TRUE(std::any_of(advert->values.begin(), advert->values.end(), [](auto& v) { return v.entryId == 3001; })) << id;
  }
  const Json all = client().post("/v1/search", searchBody(113, 0, 1000)).json();
  // The filter has to narrow the plain category search, or the check above would prove nothing.
  EXPECT_LT(found.size(), all["ObjectIds"].size());
  // Two entries of one attribute in the AND list: nothing carries both makes.
  body["AttributeFilter"]["AttributeIds"] = {{"List", {3001, 3002}}};
  EXPECT_EQ(client().post("/v1/search", body).json()["TotalCount"], 0);
}

// An OR list matches an advert carrying either entry. The range given under Id 3500 is checked
// against the advert's value with attributeId 35. The text filter "meier" matching "Meier AG"
// shows that the match ignores case. If no company matches, the last loop checks nothing.
TEST_F(StandinTest, OrListRangesAndTextsFilter) {
  Json orBody = searchBody(113, 0, 1000);
  orBody["AttributeFilter"]["AttributeOrIds"] = {{"List", {3001, 3002}}};
  const auto either = ids(client().post("/v1/search", orBody).json());
  ASSERT_FALSE(either.empty());
  for (int id : either) {
    const auto a = store().advert(id);
    EXPECT_TRUE(std::any_of(a->values.begin(), a->values.end(), [](auto& v) { return v.entryId == 3001 || v.entryId == 3002; }));
  }

  Json rangeBody = searchBody(113, 0, 1000);
  rangeBody["AttributeFilter"]["AttributeRanges"] = Json::array({{{"Id", 3500}, {"From", 0}, {"To", 100000}}});
  const auto cheap = ids(client().post("/v1/search", rangeBody).json());
  ASSERT_FALSE(cheap.empty());
  for (int id : cheap) {
    const auto a = store().advert(id);
    auto km = std::find_if(a->values.begin(), a->values.end(), [](auto& v) { return v.attributeId == 35; });
    ASSERT_NE(km, a->values.end());
    EXPECT_LE(*km->number, 100000);
  }

  Json textBody = searchBody(14, 0, 1000);
  textBody["AttributeFilter"]["AttributeTexts"] = Json::array({{{"Id", 77}, {"Text", "meier"}}});
  const auto companies = ids(client().post("/v1/search", textBody).json());
  for (int id : companies) {
    const auto a = store().advert(id);
    auto company = std::find_if(a->values.begin(), a->values.end(), [](auto& v) { return v.attributeId == 40; });
    ASSERT_NE(company, a->values.end());
    EXPECT_EQ(*company->text, "Meier AG");
  }
}

// An ascending price sort must be non-decreasing at every step; the descending one is only checked
// at its ends. An unknown place gives a total of 0. An upper-case search text still finds the
// mixed-case description, and the state code "TI" matches the stored "ti". Searching by MemberId
// 55 and by that Username must give the same ids.
TEST_F(StandinTest, SortPlaceTextMemberAndTypeFilters) {
  Json sorted = searchBody(0, 0, 1000);
  sorted["SortField"] = "pri";
  sorted["SortOrder"] = true;
  const auto byPrice = ids(client().post("/v1/search", sorted).json());
  ASSERT_GT(byPrice.size(), 100u);
  for (std::size_t i = 1; i < byPrice.size(); ++i) {
    EXPECT_LE(store().advert(byPrice[i - 1])->price, store().advert(byPrice[i])->price);
  }
  sorted["SortOrder"] = false;
  const auto descending = ids(client().post("/v1/search", sorted).json());
  EXPECT_GE(store().advert(descending.front())->price, store().advert(descending.back())->price);

  Json near = searchBody(0, 0, 1000);
  near["SearchLocation"] = "8001";
  near["SearchDistance"] = 30;
  const auto nearZurich = ids(client().post("/v1/search", near).json());
  ASSERT_FALSE(nearZurich.empty());
  for (int id : nearZurich) {
    const std::string zip = store().advert(id)->zip;
    EXPECT_TRUE(zip == "8001" || zip == "8004" || zip == "8050" || zip == "8400" || zip == "5400" || zip == "6300" ||
                zip == "8500" || zip == "8200" || zip == "5000")
        << zip;
  }
  near["SearchLocation"] = "Atlantis";
  EXPECT_EQ(client().post("/v1/search", near).json()["TotalCount"], 0);

  Json text = searchBody(0, 0, 1000);
  text["SearchText"] = "SEESICHT";
  const auto withView = ids(client().post("/v1/search", text).json());
  ASSERT_FALSE(withView.empty());
  for (int id : withView) EXPECT_NE(store().advert(id)->description.find("Seesicht"), std::string::npos);

  Json mine = searchBody(0, 0, 1000);
  mine["MemberId"] = 55;
  for (int id : ids(client().post("/v1/search", mine).json())) EXPECT_EQ(store().advert(id)->userId, 55);
  Json byName = searchBody(0, 0, 1000);
  byName["Username"] = "anna";
  EXPECT_EQ(client().post("/v1/search", byName).json()["ObjectIds"], client().post("/v1/search", mine).json()["ObjectIds"]);

  Json rent = searchBody(16, 0, 1000);
  rent["AdvertType"] = 6;
  for (int id : ids(client().post("/v1/search", rent).json())) EXPECT_EQ(store().advert(id)->type, 6);
  Json canton = searchBody(0, 0, 1000);
  canton["StateCode"] = "TI";
  for (int id : ids(client().post("/v1/search", canton).json())) EXPECT_EQ(store().advert(id)->stateCode, "ti");
  Json pictures = searchBody(0, 0, 1000);
  pictures["WithImagesOnly"] = true;
  for (int id : ids(client().post("/v1/search", pictures).json())) EXPECT_FALSE(store().advert(id)->pictures.empty());
}

// The active adverts in the order a search promises, worked out with a plain sort: the key's direction,
// equal keys by id ascending.
std::vector<int> plainSort(StandinStore& store, const std::string& field, bool ascending) {
  struct Row {
    int id;
    std::string posted;
    double number;
  };
  std::vector<Row> rows;
  for (int id : store.advertIds()) {
    const auto a = store.advert(id);
    if (a->state != 10) continue;
    double number = 0;
    // Each advert gets one number as its key. "km" takes the last value with attributeId 35 that
    // has a number, so adverts without mileage sort with key 0.
    if (field == "pri") {
      number = a->price;
    } else if (field == "rel") {
      number = a->hits;
    } else if (field == "km") {
      for (const auto& v : a->values)
        if (v.attributeId == 35 && v.number) number = *v.number;
    }
    rows.push_back({id, a->posted, number});
  }
  // Any other field, including "" and "xyz", sorts by the posted text compared character by
  // character.
  const bool byDate = field != "pri" && field != "rel" && field != "km";
  std::sort(rows.begin(), rows.end(), [&](const Row& x, const Row& y) {
    // Unequal keys follow the requested direction. Equal keys always fall back to ascending id,
    // whatever the direction. So two adverts priced 100 with ids 9 and 4 come out 4 then 9 either
    // way.
    if (byDate ? x.posted != y.posted : x.number != y.number) {
      const bool less = byDate ? x.posted < y.posted : x.number < y.number;
      return ascending ? less : !less;
    }
    return x.id < y.id;
  });
  std::vector<int> out;
  for (const auto& row : rows) out.push_back(row.id);
  return out;
}

// Equal neighbours under the key: the cases where the id decides.
int ties(StandinStore& store, const std::string& field, const std::vector<int>& order) {
  // Counts neighbouring pairs with equal keys in the given order. Mileage ties are not counted.
  int n = 0;
  for (std::size_t i = 1; i < order.size(); ++i) {
    const auto x = store.advert(order[i - 1]), y = store.advert(order[i]);
    if (field == "pri") n += x->price == y->price;
    if (field == "rel") n += x->hits == y->hits;
    if (field == "dat") n += x->posted == y->posted;
  }
  return n;
}

TEST_F(StandinTest, EverySortKeyGivesThePlainSortIncludingTiesAndAfterChanges) {
  struct Case {
    std::string field;
    bool ascending;
  };
  const std::vector<Case> cases = {{"dat", false}, {"dat", true}, {"pri", false}, {"pri", true}, {"km", false},
                                   {"km", true},   {"rel", false}, {"rel", true}, {"", false},   {"xyz", true}};
  // Calls the store's search directly, without HTTP, so only the ordering and paging are compared.
  auto searchAll = [&](const Case& c, int start, int rows) {
    SearchQuery query;
    query.sortField = c.field;
    query.sortAscending = c.ascending;
    query.resultStart = start;
    query.resultRows = rows;
    return store().search(query);
  };
  auto checkAll = [&](const char* stage) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(stage) + ": sort \"" + c.field + "\" " + (c.ascending ? "ascending" : "descending"));
      const auto expected = plainSort(store(), c.field, c.ascending);
      // 5000 rows is taken as room for every active advert. The ids must match the reference order
      // exactly.
      const auto all = searchAll(c, 0, 5000);
      EXPECT_EQ(all.totalCount, static_cast<int>(expected.size()));
      EXPECT_EQ(all.ids, expected);
      // A page from the middle is the same slice of that order.
      const auto page = searchAll(c, 7, 11);
      EXPECT_EQ(page.totalCount, static_cast<int>(expected.size()));
      ASSERT_GE(expected.size(), 18u);
      EXPECT_EQ(page.ids, std::vector<int>(expected.begin() + 7, expected.begin() + 18));
    }
  };
  // The sample data has equal keys for the id to break (most adverts carry no mileage).
  int tied = 0;
  // Ties are counted in ascending order only. If there were none, the id tie-break would go
  // untested.
  for (const char* field : {"dat", "pri", "rel"}) tied += ties(store(), field, plainSort(store(), field, true));
  EXPECT_GT(tied, 0);
  checkAll("as generated");

  // Changes replace an advert in every order: off and on again, and deleted.
  const auto byPrice = plainSort(store(), "pri", true);
  // Positions 3 and 40 in the price order need at least 41 active adverts. First is taken offline
  // and back online; second is deleted.
  const auto first = store().advert(byPrice[3]);
  const auto second = store().advert(byPrice[40]);
  ASSERT_EQ(store().setAdvertState(first->userId, first->id, false).status, 200);
  checkAll("one advert off");
  ASSERT_EQ(store().setAdvertState(first->userId, first->id, true).status, 200);
  checkAll("on again");
  ASSERT_EQ(store().deleteAdvert(second->userId, second->id).status, 200);
  checkAll("one deleted");
  // After the deletion exactly one active advert is gone from the reference order.
  EXPECT_EQ(plainSort(store(), "pri", true).size(), byPrice.size() - 1);
}

TEST_F(StandinTest, CountsAddUpToTheSearch) {
  // With only a CategoryId, the counts of children 410 and 438 must add up to the search total.
  const Json below = client().post("/v1/searchcounts", Json{{"CategoryId", 16}}).json();
  const Json total = client().post("/v1/search", searchBody(16, 0, 1)).json();
  EXPECT_EQ(below["410"].get<int>() + below["438"].get<int>(), total["TotalCount"].get<int>());
  // With a full search body, every key must be a category within subtree 16 and the counts must
  // sum to the total.
  const Json perCategory = client().post("/v1/searchcounts", searchBody(16, 0, 1)).json();
  int sum = 0;
  for (const auto& [key, count] : perCategory.items()) {
    EXPECT_TRUE(store().catalogue().subtree(16).count(std::stoi(key))) << key;
    sum += count.get<int>();
  }
  EXPECT_EQ(sum, total["TotalCount"].get<int>());
}

// The reply is written as text directly; it must stay the compact JSON a dump of the value gives.
TEST_F(StandinTest, SearchReplyIsCompactJsonWithIdsThenTotal) {
  // Three bodies: a full page, a start far past the end (empty ids) and a one-row search across
  // all categories.
  for (const Json& body : {searchBody(16, 0, 1000), searchBody(16, 100000, 10), searchBody(0, 0, 1)}) {
    const Reply reply = client().post("/v1/search", body);
    ASSERT_EQ(reply.status, 200);
    const Json parsed = reply.json();
    ASSERT_TRUE(parsed.is_object()) << reply.body;
    // nlohmann's default object keeps its keys sorted, so dump() gives compact text with ObjectIds
    // before TotalCount. The raw reply must match that text exactly.
    EXPECT_EQ(reply.body, parsed.dump());
    EXPECT_EQ(parsed.size(), 2u);
    EXPECT_TRUE(parsed["ObjectIds"].is_array());
    EXPECT_TRUE(parsed["TotalCount"].is_number_integer());
    EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
  }
}

// Whether a body was sent before, once or often, and whatever came between, its reply is the store's
// answer at that moment, byte for byte: a run of the app's three kinds of search, each body sent again
// and again among others never sent before, more of them than the stand-in remembers, with the store
// changed along the way.
TEST_F(StandinTest, ASearchSentAgainIsAnsweredAsTheStoreIsNowByteForByte) {
  // Six bodies: the three kinds of search, each at 20 and 1000 rows.
  std::vector<Json> repeated;
  for (int rows : {20, 1000}) {
    repeated.push_back(searchBody(16, 0, rows));
    Json filtered = searchBody(113, 0, rows);
    filtered["SortField"] = "pri";
    filtered["SortOrder"] = true;
    filtered["AttributeFilter"] = {{"AttributeIds", {{"List", {3001}}}},
                                   {"AttributeRanges", Json::array({{{"Id", 3500}, {"From", 0}, {"To", 150000}}})}};
    repeated.push_back(filtered);
    Json text = searchBody(0, 0, rows);
    text["SearchText"] = "wohnung";
    repeated.push_back(text);
  }
  // The reply the store's search gives now, written as a dump of its value.
  auto expected = [&](const Json& body) {
    SearchQuery query;
    std::string error;
    EXPECT_TRUE(StandinStore::parseSearch(body, query, error)) << error;
    const SearchResult result = store().search(query);
    return Json{{"ObjectIds", result.ids}, {"TotalCount", result.totalCount}}.dump();
  };
  // The fixed seed makes the run of bodies repeatable.
  std::mt19937 random(7);
  int fresh = 0;
  for (int i = 0; i < 2000; ++i) {
    Json body = repeated[random() % repeated.size()];
    // Half of them a body not sent before: rows beyond what the store holds, so the same answer.
    if (random() % 2 == 0) body["ResultRows"] = std::to_string(5000 + fresh++);
    const std::string text = body.dump();
    const Reply reply = client().send("POST", "/v1/search", text);
    ASSERT_EQ(reply.status, 200) << text;
    ASSERT_EQ(reply.contentType, "application/json; charset=utf-8");
    ASSERT_EQ(reply.body, expected(body)) << "request " << i << ": " << text;
    // At i = 200, 600, 1000, 1400 and 1800 an advert from the results of repeated body 0, 1, 2, 3
    // and 4 goes offline. Later replies must then leave it out.
    if (i % 400 == 200) {
      // An advert that one of the searches finds goes offline: what was answered before is no longer
      // the answer.
      const Json found = Json::parse(expected(repeated[static_cast<std::size_t>(i / 400) % repeated.size()]))["ObjectIds"];
      ASSERT_FALSE(found.empty());
      const auto advert = store().advert(found[random() % found.size()].get<int>());
      ASSERT_EQ(store().setAdvertState(advert->userId, advert->id, false).status, 200);
    }
  }
}

// ResultRows given as the number 5 gives five ids. A start past the end gives no ids but still the
// full positive total.
TEST_F(StandinTest, SearchAcceptsResultRowsAsTextOrNumberAndNullIds) {
  Json body = searchBody(0, 0, 5);
  body["ResultRows"] = 5;
  EXPECT_EQ(client().post("/v1/search", body).json()["ObjectIds"].size(), 5u);
  body["ResultStart"] = 100000;
  const Json past = client().post("/v1/search", body).json();
  EXPECT_TRUE(past["ObjectIds"].empty());
  EXPECT_GT(past["TotalCount"].get<int>(), 0);
}

TEST_F(StandinTest, PlaceLookup) {
  // An exact Swiss zip gives one place and the prefix "80" at least three. Another country code or
  // an empty zip gives an empty list.
  const Json lugano = client().get("/v1/geo/locations?countryCode=ch&zip=6900&language=it").json();
  ASSERT_EQ(lugano.size(), 1u);
  EXPECT_EQ(lugano[0]["Name"], "Lugano");
  EXPECT_EQ(lugano[0]["ZipCode"], "6900");
  EXPECT_GE(client().get("/v1/geo/locations?countryCode=ch&zip=80&language=de").json().size(), 3u);
  EXPECT_TRUE(client().get("/v1/geo/locations?countryCode=de&zip=8001").json().empty());
  EXPECT_TRUE(client().get("/v1/geo/locations?countryCode=ch&zip=").json().empty());
}

}  // namespace
}  // namespace standin::testing
