/*
 * Checks how VLSearchParameters turns a search into its query-string identity and reads it back,
 * how it stores itself in the user database and reloads, what rewind, reset and clear keep, how
 * result ids are inserted, removed and paged into storage, and how its JSON body is shaped. Most
 * tests use the SearchDatabaseTest fixture, whose newSearch, userSql, userText and userCount work
 * on the test database. Calling dropSearchCaches before getById makes the load read the stored row
 * instead of handing back the object already in memory. fillEveryCriterion gives every field a
 * non-default value, so a round trip that loses any field shows up.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "tests/velmo/models/search/SearchTestFixture.h"
#include "velmo/models/masterdata/VLCategory.h"

using velmo::VLSearchParameters;
using nlohmann::json;

namespace {

using SearchParametersTest = SearchDatabaseTest;

// Sets every criterion and the three paging counters to non-default values. The filter id is the
// search's own id, which is the one-filter-row-per-search rule that EachSearchHasItsOwnFilterRow
// checks.
void fillEveryCriterion(VLSearchParameters& s) {
  s.setCategoryId(113);
  s.setLanguage("fr");
  s.setSearchText("Golf");
  s.setSearchLocation("Bern");
  s.setSearchDistance(20);
  s.setSortField("pri");
  s.setSortOrder(false);
  s.setWithImagesOnly(true);
  s.setMemberId(5);
  s.setUsername("seller");
  s.setAdvertType(3);
  s.setStateCode("be");
  s.setUseLanguageFilter(true);
  s.setAttributeFilterId(s.id());
  s.setResultAdvertIds(std::vector<std::int32_t>{1, 2, 3});
  s.set__resultStart(3);
  s.set__totalCount(50);
  s.set__resultRows(77);
}

}  // namespace

// A new search pages 1000 rows from 0 with a total of 0, has no id list, and sorts descending. Its
// identity always carries alng and so, even before any criterion is set.
TEST_F(SearchParametersTest, NewSearchDefaultsAndIdentity) {
  auto search = VLSearchParameters::create();
  EXPECT_EQ(search->resultRows(), 1000);
  EXPECT_EQ(search->resultStart(), 0);
  EXPECT_EQ(search->totalCount(), 0);
  EXPECT_FALSE(search->resultAdvertIds());
  EXPECT_FALSE(search->sortOrder());

  search->setCategoryId(2);
  // Descending order is written "so=b" and the default language is "de". A category id of 0 is
  // left out, which is why it only appears here once it is set.
  EXPECT_EQ(search->toString(), "alng=de&cid=2&so=b");

  // The language is read from the current localization when the search is created, so a new search
  // made after the switch carries the new alng.
  kit::DVLocalization::sharedLocalization().setCurrentLanguage(3);
  EXPECT_EQ(VLSearchParameters::create()->toString(), "alng=fr&so=b");
}

// Keys come out in alphabetical order, not in the order they were set. Switches are written
// differently: wio as 1 and ualf as true. Ascending order is written as so=a. The result ids and
// the paging counters never appear.
TEST_F(SearchParametersTest, IdentityWritesEveryCriterionSortedAndNoPaging) {
  auto search = newSearch(1);
  fillEveryCriterion(*search);
  search->setSortOrder(true);
  const std::string identity =
      "alng=fr&aty=3&cid=113&fts=Golf&loc=Bern&mid=5&sct=be&sdc=20&sf=pri&so=a&sun=seller&ualf=true&wio=1";
  EXPECT_EQ(search->toString(), identity);
  // Where the results' paging stands is no part of the search: a list paged on names the same search.
  search->set__resultStart(54);
  search->set__resultRows(20);
  EXPECT_EQ(search->toString(), identity);
}

// identityOf strips whole pi and ps items from a stored text and keeps every other item in its
// stored order. A text with nothing else, such as "pi=3", becomes empty. A key must match exactly,
// so psx stays, and so does an escaped "pi%3D3" inside an fts value.
TEST_F(SearchParametersTest, StoredIdentitiesOfEarlierVersionsLoseOnlyTheirPaging) {
  const struct {
    const char* stored;
    const char* identity;
  } cases[] = {
      {"aidl=3104,3202&alng=de&cid=113&ps=1000&so=b", "aidl=3104,3202&alng=de&cid=113&so=b"},
      {"alng=de&cid=410&pi=54&ps=1000&sf=dat&so=b", "alng=de&cid=410&sf=dat&so=b"},
      {"alng=de&cid=410&sf=dat&so=b", "alng=de&cid=410&sf=dat&so=b"},
      {"pi=3", ""},
      // Only the keys themselves: a text that merely contains them stays.
      {"fts=pi%3D3&psx=1&so=a", "fts=pi%3D3&psx=1&so=a"},
  };
  for (const auto& c : cases) EXPECT_EQ(VLSearchParameters::identityOf(c.stored), c.identity) << c.stored;
  // Read back, an earlier version's text gives the search it named.
  auto search = newSearch(1);
  // fromString skips the paging keys (see "paging never changes" below), so this stored text reads
  // back as exactly its identity.
  search->fromString("alng=de&cid=410&pi=54&ps=1000&sf=dat&so=b");
  EXPECT_EQ(search->toString(), "alng=de&cid=410&sf=dat&so=b");
}

// Every text field is percent-encoded in the identity. Underscore and comma are escaped too,
// because the attribute-filter items use them as separators. UTF-8 text is escaped byte by byte.
// After decoding, both the field values and the identity must come back unchanged.
TEST_F(SearchParametersTest, EscapedTextsSurviveTheRoundTrip) {
  struct Case {
    const char* text;
    const char* fts;  // the "fts" item the identity carries
  };
  const Case cases[] = {
      {"a b", "fts=a%20b"},
      {"Haus & Garten", "fts=Haus%20%26%20Garten"},
      {"x=y", "fts=x%3Dy"},
      {"a,b", "fts=a%2Cb"},
      {"a_b", "fts=a%5Fb"},
      {"Zürich", "fts=Z%C3%BCrich"},
  };
  for (const auto& c : cases) {
    auto search = VLSearchParameters::create();
    search->setSearchText(c.text);
    search->setSearchLocation(c.text);
    search->setUsername(std::string("Hans ") + c.text);  // a user name with a blank
    search->setSortField(c.text);
    search->setStateCode(c.text);
    const std::string identity = search->toString();
    EXPECT_NE(identity.find(c.fts), std::string::npos) << identity;

    // A fresh search is used so that only fromString can set the fields being checked.
    auto back = VLSearchParameters::create();
    back->fromString(identity);
    EXPECT_EQ(back->searchText(), c.text);
    EXPECT_EQ(back->searchLocation(), c.text);
    EXPECT_EQ(back->username(), std::string("Hans ") + c.text);
    EXPECT_EQ(back->sortField(), c.text);
    EXPECT_EQ(back->stateCode(), c.text);
    EXPECT_EQ(back->toString(), identity);
  }
}

// Each case gets a fresh saved search 1, changes it in prepare, applies a query, and checks the
// fields. Absent keys leave fields as they were, and unknown keys are ignored. An empty so or "a"
// means ascending, and any other value means descending. Numbers are read from their leading
// digits. A query that is not well formed as a whole (here, an unescaped blank) applies nothing. A
// single bad pair, by contrast, is skipped on its own.
TEST_F(SearchParametersTest, FromStringTable) {
  struct Case {
    const char* name;
    const char* query;
    void (*prepare)(VLSearchParameters&);
    void (*check)(VLSearchParameters&);
  };
  const Case cases[] = {
      {"no so keeps the order", "cid=4", [](VLSearchParameters& s) { s.setSortOrder(true); },
       [](VLSearchParameters& s) {
         EXPECT_TRUE(s.sortOrder());
         EXPECT_EQ(s.categoryId(), 4);
       }},
      {"empty so is ascending", "so=", [](VLSearchParameters&) {},
       [](VLSearchParameters& s) { EXPECT_TRUE(s.sortOrder()); }},
      {"so=a ascending", "so=a", [](VLSearchParameters&) {},
       [](VLSearchParameters& s) { EXPECT_TRUE(s.sortOrder()); }},
      {"any other so descending", "so=x", [](VLSearchParameters& s) { s.setSortOrder(true); },
       [](VLSearchParameters& s) { EXPECT_FALSE(s.sortOrder()); }},
      {"paging never changes", "pi=40&ps=20&cid=2",
       [](VLSearchParameters& s) {
         s.set__resultStart(7);
         s.set__resultRows(1000);
       },
       [](VLSearchParameters& s) {
         EXPECT_EQ(s.resultStart(), 7);
         EXPECT_EQ(s.resultRows(), 1000);
         EXPECT_EQ(s.categoryId(), 2);
       }},
      {"leading number", "cid=12abc&sdc=x&mid=-3&aty=3", [](VLSearchParameters& s) { s.setSearchDistance(9); },
       [](VLSearchParameters& s) {
         EXPECT_EQ(s.categoryId(), 12);
         EXPECT_EQ(s.searchDistance(), 0);
         EXPECT_EQ(s.memberId(), -3);
         EXPECT_EQ(s.advertType(), 3);
       }},
      {"switches", "wio=1&ualf=true", [](VLSearchParameters&) {},
       [](VLSearchParameters& s) {
         EXPECT_TRUE(s.withImagesOnly());
         EXPECT_TRUE(s.useLanguageFilter());
       }},
      {"switches off", "wio=0&ualf=no",
       [](VLSearchParameters& s) {
         s.setWithImagesOnly(true);
         s.setUseLanguageFilter(true);
       },
       [](VLSearchParameters& s) {
         EXPECT_FALSE(s.withImagesOnly());
         EXPECT_FALSE(s.useLanguageFilter());
       }},
      {"unknown keys ignored", "zzz=1&cid=5&foo=bar", [](VLSearchParameters&) {},
       [](VLSearchParameters& s) { EXPECT_EQ(s.categoryId(), 5); }},
      {"absent keys keep fields", "cid=5",
       [](VLSearchParameters& s) {
         s.setSearchText("kept");
         s.setLanguage("it");
       },
       [](VLSearchParameters& s) {
         EXPECT_EQ(s.searchText(), "kept");
         EXPECT_EQ(s.language(), "it");
       }},
      {"not a query applies nothing", "cid=5&fts=a b", [](VLSearchParameters& s) { s.setCategoryId(1); },
       [](VLSearchParameters& s) { EXPECT_EQ(s.categoryId(), 1); }},
      {"malformed pairs skipped", "cid=5=6&fts&loc=Bern", [](VLSearchParameters& s) { s.setCategoryId(1); },
       [](VLSearchParameters& s) {
         EXPECT_EQ(s.categoryId(), 1);
         EXPECT_FALSE(s.searchText());
         EXPECT_EQ(s.searchLocation(), "Bern");
       }},
      {"malformed filter items skipped", "aidl=abc,3202,99999,&aral=31_5,31_x_3,9999_1_2,29_100_200,31_10_20&amid=x_3901",
       [](VLSearchParameters&) {},
       [](VLSearchParameters& s) {
         auto filter = s.attributeFilter();
         EXPECT_EQ(filter->attributeIds(), (velmo::VLAttributeIdLists{{32, {3202}}}));
         EXPECT_EQ(filter->attributeRanges(), (velmo::VLAttributeRanges{{31, 10, 20}}));
         EXPECT_FALSE(filter->attributeOrIds());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Caches are dropped before each case so that newSearch(1) does not bring over anything the
    // previous case changed.
    dropSearchCaches();
    auto search = newSearch(1);
    c.prepare(*search);
    search->fromString(c.query);
    c.check(*search);
  }
}

// This is the stored text of a saved search with two attribute ids. They come back grouped under
// their attributes, 31 and 32, in attribute order. The ps item is read, ignored, and missing from
// the identity.
TEST_F(SearchParametersTest, FromStringReadsTheStoredFormOfASavedSearch) {
  auto search = newSearch(1);
  search->fromString("aidl=3104,3202&alng=de&cid=113&ps=1000&so=b");
  EXPECT_EQ(search->categoryId(), 113);
  EXPECT_EQ(search->language(), "de");
  EXPECT_EQ(search->attributeFilter()->attributeIds(), (velmo::VLAttributeIdLists{{31, {3104}}, {32, {3202}}}));
  EXPECT_EQ(search->toString(), "aidl=3104,3202&alng=de&cid=113&so=b");
}

// Rewind, reset and clear each save the search, and the reloaded row must match memory. All three
// set start to 0 and total to -1, meaning unknown. They take rows from the client's prefetch
// setting and keep the member id, the language and the filter id. Rewind also keeps the sort, the
// category, the images-only switch and the attribute filters. Reset drops those and returns to
// ascending order. Clear drops the texts, distance, advert type, state, user name and language
// filter as well.
TEST_F(SearchParametersTest, RestartsSetExactlyTheirFieldsAndSave) {
  // The result rows come from the client's paging setting.
  context_.withClient("http://127.0.0.1:9/v1/");
  enum Kind { Rewind, Reset, Clear };
  for (Kind kind : {Rewind, Reset, Clear}) {
    SCOPED_TRACE(kind);
    // The cases use search ids 21, 22 and 23, so no case reloads another case's row.
    const std::int32_t searchId = 21 + kind;
    auto search = newSearch(searchId);
    fillEveryCriterion(*search);
    search->attributeFilter()->setAndAttributeEntry(entry(3202), true);
    ASSERT_TRUE(search->attributeFilter()->save());
    ASSERT_TRUE(search->save());
    // The prefetch is changed to 500 after saving, so finding 500 afterwards shows that each
    // restart reads the client setting at call time.
    context_.client()->setAdvertDetailIdsToPrefetch(500);

    const bool saved = kind == Rewind ? search->rewind() : kind == Reset ? search->reset() : search->clear();
    EXPECT_TRUE(saved);
    dropSearchCaches();
    auto loaded = VLSearchParameters::getById(searchId);
    ASSERT_TRUE(loaded);
    // Getting a different pointer proves the values checked next come from the stored row, not
    // from the object in memory.
    ASSERT_NE(loaded, search);

    for (const auto& s : {search, loaded}) {
      EXPECT_EQ(s->resultStart(), 0);
      EXPECT_EQ(s->totalCount(), -1);
      EXPECT_EQ(s->resultRows(), 500);
      EXPECT_EQ(s->memberId(), 5);
      EXPECT_EQ(s->language(), "fr");
      EXPECT_EQ(s->attributeFilterId(), searchId);
      const bool keepsSort = kind == Rewind;
      EXPECT_EQ(s->sortField(), keepsSort ? std::optional<std::string>("pri") : std::nullopt);
      EXPECT_EQ(s->sortOrder(), !keepsSort);
      EXPECT_EQ(s->categoryId(), keepsSort ? 113 : 0);
      EXPECT_EQ(s->withImagesOnly(), keepsSort);
      const bool keepsTexts = kind != Clear;
      EXPECT_EQ(s->searchText(), keepsTexts ? std::optional<std::string>("Golf") : std::nullopt);
      EXPECT_EQ(s->searchLocation(), keepsTexts ? std::optional<std::string>("Bern") : std::nullopt);
      EXPECT_EQ(s->searchDistance(), keepsTexts ? 20 : 0);
      EXPECT_EQ(s->advertType(), keepsTexts ? 3 : 0);
      EXPECT_EQ(s->stateCode(), keepsTexts ? std::optional<std::string>("be") : std::nullopt);
      EXPECT_EQ(s->username(), keepsTexts ? std::optional<std::string>("seller") : std::nullopt);
      EXPECT_EQ(s->useLanguageFilter(), keepsTexts);
      EXPECT_EQ(s->attributeFilter()->hasAttributeFilters(), kind == Rewind);
    }
    // Memory keeps "no ids"; the stored blob holds null and a reload gives an empty array.
    EXPECT_FALSE(search->resultAdvertIds());
    EXPECT_EQ(loaded->resultAdvertIds(), std::vector<std::int32_t>{});
    EXPECT_EQ(userText("SELECT CAST(resultAdvertIds AS TEXT) FROM VLSearchParameters WHERE id = " +
                       std::to_string(searchId)),
              "null");
  }
}

// Every criterion, the ids, and the total survive a save and a reload. The ids are stored as JSON
// text. A second getById with caches in place returns the same object.
TEST_F(SearchParametersTest, StoredRowRoundTripsEveryField) {
  auto search = newSearch(16);
  fillEveryCriterion(*search);
  ASSERT_TRUE(search->save());
  EXPECT_EQ(userText("SELECT CAST(resultAdvertIds AS TEXT) FROM VLSearchParameters WHERE id = 16"), "[1,2,3]");
  dropSearchCaches();
  auto loaded = VLSearchParameters::getById(16);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->toString(), search->toString());
  EXPECT_EQ(loaded->toDictionary(), search->toDictionary());
  EXPECT_EQ(loaded->resultAdvertIds(), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(loaded->totalCount(), 50);
  EXPECT_EQ(VLSearchParameters::getById(16), loaded);
}

// The id blob is a JSON array of 32-bit integers, and a missing list encodes to something that
// decodes back to nullopt. Empty or broken JSON, a string or fraction element, a value beyond 32
// bits, or an object all decode to nullopt rather than to part of a list.
TEST_F(SearchParametersTest, IdBlobCoding) {
  using Ids = std::optional<std::vector<std::int32_t>>;
  EXPECT_EQ(VLSearchParameters::decodeAdvertIds(VLSearchParameters::encodeAdvertIds(Ids{{5, -1, 7}})), (Ids{{5, -1, 7}}));
  EXPECT_EQ(VLSearchParameters::decodeAdvertIds(VLSearchParameters::encodeAdvertIds(std::nullopt)), std::nullopt);
  auto blob = [](const std::string& text) { return std::optional<kit::DVBlob>(kit::DVBlob(text.begin(), text.end())); };
  for (const char* bad : {"", "{", "[1,\"2\"]", "[1.5]", "[99999999999]", "{\"a\":1}"}) {
    EXPECT_EQ(VLSearchParameters::decodeAdvertIds(blob(bad)), std::nullopt) << bad;
  }
  EXPECT_EQ(VLSearchParameters::decodeAdvertIds(std::nullopt), std::nullopt);
}

// Only some keys are always present in the body. SearchDistance and AdvertType are sent even at 0,
// but a zero CategoryId and MemberId are left out. ResultRows is sent as a string and ResultStart
// as a number. AttributeFilter is always present, with its three lists null when empty.
TEST_F(SearchParametersTest, JsonBodyPresenceRules) {
  auto search = VLSearchParameters::create();
  json body = search->toDictionary();
  EXPECT_EQ(body, json::parse(R"({"SearchDistance":0,"SortOrder":false,"Language":"de","WithImagesOnly":false,
      "AdvertType":0,"ResultRows":"1000","ResultStart":0,
      "AttributeFilter":{"AttributeOrIds":null,"AttributeTexts":null,"AttributeRanges":null}})"));

  // Empty strings are treated differently. SearchText and Language are still sent as "", but an
  // empty SortField, Username or StateCode is left out of the body.
  search->setSearchText("");
  search->setLanguage("");
  search->setSortField("");
  search->setUsername("");
  search->setStateCode("");
  body = search->toDictionary();
  EXPECT_EQ(body["SearchText"], "");
  EXPECT_EQ(body["Language"], "");
  EXPECT_FALSE(body.contains("SortField"));
  EXPECT_FALSE(body.contains("Username"));
  EXPECT_FALSE(body.contains("StateCode"));

  fillEveryCriterion(*search);
  body = search->toDictionary();
  EXPECT_EQ(body["CategoryId"], 113);
  EXPECT_EQ(body["SearchText"], "Golf");
  EXPECT_EQ(body["SearchLocation"], "Bern");
  EXPECT_EQ(body["SearchDistance"], 20);
  EXPECT_EQ(body["SortField"], "pri");
  EXPECT_EQ(body["SortOrder"], false);
  EXPECT_EQ(body["Language"], "fr");
  EXPECT_EQ(body["WithImagesOnly"], true);
  EXPECT_EQ(body["MemberId"], 5);
  EXPECT_EQ(body["Username"], "seller");
  EXPECT_EQ(body["AdvertType"], 3);
  EXPECT_EQ(body["StateCode"], "be");
  EXPECT_EQ(body["UseLanguageFilter"], true);
  EXPECT_EQ(body["ResultRows"], "77");
  EXPECT_EQ(body["ResultStart"], 3);
}

// Reset leaves the total at -1 and the start at 0. Three new ids then make both counters 3, so the
// counters follow the list length rather than adding to an unknown total.
TEST_F(SearchParametersTest, InsertAdvertIdKeepsCountersHonest) {
  auto search = newSearch(3);
  ASSERT_TRUE(search->reset());  // total unknown, as when the own-adverts list is rebuilt
  for (std::int32_t id : {10, 11, 12}) search->insertAdvertIdToList(velmo::AdvertId(id));
  EXPECT_EQ(search->resultAdvertIds(), (std::vector<std::int32_t>{10, 11, 12}));
  EXPECT_EQ(search->totalCount(), 3);
  EXPECT_EQ(search->resultStart(), 3);

  // Existing comment covers the move: the list keeps one entry per id, and both counters stay at
  // 3.
  search->insertAdvertIdToList(velmo::AdvertId(10));  // held: moves to the end, counters stay
  EXPECT_EQ(search->resultAdvertIds(), (std::vector<std::int32_t>{11, 12, 10}));
  EXPECT_EQ(search->totalCount(), 3);
  EXPECT_EQ(search->resultStart(), 3);
}

class RemoveAdvertTest : public SearchDatabaseTest {
 protected:
  void SetUp() override {
    SearchDatabaseTest::SetUp();
    // Adverts 100 and 101 share seller 7 and address 1; advert 102 has seller 8 and address 2.
    ASSERT_TRUE(userSql(
        "INSERT INTO VLUsers (id, username) VALUES (7, 'shared'), (8, 'own');"
        "INSERT INTO VLAddresses (id, city) VALUES (1, 'Bern'), (2, 'Thun');"
        "INSERT INTO VLAdvertDetails (id, userId, addressId, title) VALUES (100, 7, 1, 'a'), (101, 7, 1, 'b'),"
        " (102, 8, 2, 'c');"
        "INSERT INTO VLAdvertDetailAttributes (advertDetailId, attributeId) VALUES (100, 1), (101, 1), (102, 1);"
        "INSERT INTO VLPictures (advertDetailId, size) VALUES (100, 1), (102, 1);"));
    // Search 3 is saved with its list and counters agreeing (three ids, total 3, start 3), so each
    // removal's decrement is visible.
    search_ = newSearch(3);
    search_->setResultAdvertIds(std::vector<std::int32_t>{100, 101, 102});
    search_->set__totalCount(3);
    search_->set__resultStart(3);
    ASSERT_TRUE(search_->save());
  }
  // Counts the rows of a table that match a raw WHERE clause written by the test.
  std::int64_t rows(const std::string& table, const std::string& where) {
    return userCount("SELECT COUNT(*) FROM " + table + " WHERE " + where);
  }
  std::shared_ptr<VLSearchParameters> search_;
};

// Removing advert 100 deletes its detail, attribute and picture rows. Its seller 7 and address 1
// stay while advert 101 still uses them. Once 101 goes too, both are deleted, while seller 8 of
// advert 102 is left alone. Each removal drops the id from the list and lowers total and start by
// one. The reload shows that the shorter list was saved.
TEST_F(RemoveAdvertTest, DeletesTheAdvertAndOnlyUnsharedSideRows) {
  EXPECT_TRUE(search_->removeAdvertFromList(velmo::AdvertId(100)));
  EXPECT_EQ(rows("VLAdvertDetails", "id = 100"), 0);
  EXPECT_EQ(rows("VLAdvertDetailAttributes", "advertDetailId = 100"), 0);
  EXPECT_EQ(rows("VLPictures", "advertDetailId = 100"), 0);
  EXPECT_EQ(rows("VLUsers", "id = 7"), 1) << "advert 101 still has this seller";
  EXPECT_EQ(rows("VLAddresses", "id = 1"), 1);
  EXPECT_EQ(rows("VLAdvertDetailAttributes", "advertDetailId = 101"), 1);
  EXPECT_EQ(search_->resultAdvertIds(), (std::vector<std::int32_t>{101, 102}));
  EXPECT_EQ(search_->totalCount(), 2);
  EXPECT_EQ(search_->resultStart(), 2);

  EXPECT_TRUE(search_->removeAdvertFromList(velmo::AdvertId(101)));
  EXPECT_EQ(rows("VLUsers", "id = 7"), 0);
  EXPECT_EQ(rows("VLAddresses", "id = 1"), 0);
  EXPECT_EQ(rows("VLUsers", "id = 8"), 1);

  dropSearchCaches();
  auto loaded = VLSearchParameters::getById(3);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->resultAdvertIds(), (std::vector<std::int32_t>{102}));
  EXPECT_EQ(loaded->totalCount(), 1);
}

// Removing an id that is not in the list still succeeds and changes nothing.
TEST_F(RemoveAdvertTest, AnAbsentIdLeavesTheCountersAlone) {
  EXPECT_TRUE(search_->removeAdvertFromList(velmo::AdvertId(555)));
  EXPECT_EQ(search_->resultAdvertIds(), (std::vector<std::int32_t>{100, 101, 102}));
  EXPECT_EQ(search_->totalCount(), 3);
  EXPECT_EQ(search_->resultStart(), 3);

  // When total and start are already 0, removing a held id leaves them at 0; they do not go
  // negative.
  search_->setResultAdvertIds(std::vector<std::int32_t>{100});
  search_->set__totalCount(0);
  search_->set__resultStart(0);
  EXPECT_TRUE(search_->removeAdvertFromList(velmo::AdvertId(100)));
  EXPECT_EQ(search_->totalCount(), 0);
  EXPECT_EQ(search_->resultStart(), 0);
}

// Dropping VLUsers makes the removal fail partway through. It returns false and logs an error.
// Every row of advert 102, as well as the list and the total in memory, must stay as before. So
// the database steps succeed or fail together, and memory changes only after they succeed.
TEST_F(RemoveAdvertTest, AFailedDeleteRollsEverythingBack) {
  ASSERT_TRUE(userSql("DROP TABLE VLUsers"));
  platform::LogCapture log;
  EXPECT_FALSE(search_->removeAdvertFromList(velmo::AdvertId(102)));
  EXPECT_TRUE(log.contains("Error: ")) << log.joined();
  EXPECT_EQ(rows("VLAdvertDetails", "id = 102"), 1);
  EXPECT_EQ(rows("VLPictures", "advertDetailId = 102"), 1);
  EXPECT_EQ(rows("VLAdvertDetailAttributes", "advertDetailId = 102"), 1);
  EXPECT_EQ(rows("VLAddresses", "id = 2"), 1);
  EXPECT_EQ(search_->resultAdvertIds(), (std::vector<std::int32_t>{100, 101, 102}));
  EXPECT_EQ(search_->totalCount(), 3);
}

// Searches 1, 3 and 16 each have their own filter row, keyed by the search id. Resetting 3 and
// clearing 16 must not touch the filter saved for 1. Afterwards all three filter rows exist.
TEST_F(SearchParametersTest, EachSearchHasItsOwnFilterRow) {
  auto results = newSearch(1);
  auto own = newSearch(3);
  auto insertion = newSearch(16);
  ASSERT_TRUE(results->save());
  results->attributeFilter()->setAndAttributeEntry(entry(3202), true);
  ASSERT_TRUE(results->attributeFilter()->save());

  EXPECT_NE(own->attributeFilter(), results->attributeFilter());
  EXPECT_TRUE(own->reset());
  EXPECT_TRUE(insertion->clear());
  EXPECT_TRUE(results->hasAttributeFilters());

  dropSearchCaches();
  auto reloaded = VLSearchParameters::getById(1);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->attributeFilter()->id(), 1);
  EXPECT_EQ(reloaded->attributeFilter()->attributeIds(), (velmo::VLAttributeIdLists{{32, {3202}}}));
  EXPECT_EQ(userCount("SELECT COUNT(*) FROM VLAttributeSearchParameters WHERE id IN (1, 3, 16)"), 3);
}

// A filter saved by create() without an id stands for the old shared row. On load, search 1 takes
// over its contents under its own id, 1.
TEST_F(SearchParametersTest, AFilterStoredUnderTheSharedRowIsTakenOver) {
  // A database written when every list search used filter row 0.
  auto legacy = velmo::VLAttributeSearchParameters::create();
  legacy->setAttributeIds(velmo::VLAttributeIdLists{{32, {3201}}});
  ASSERT_TRUE(legacy->save());
  auto search = newSearch(1);
  ASSERT_TRUE(search->save());
  dropSearchCaches();

  auto loaded = VLSearchParameters::getById(1);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->attributeFilter()->attributeIds(), (velmo::VLAttributeIdLists{{32, {3201}}}));
  EXPECT_EQ(loaded->attributeFilter()->id(), 1);
}

// Two unsaved searches do not share a filter, so a filter read by fromString into one never shows
// up in the other.
TEST_F(SearchParametersTest, AnUnsavedSearchKeepsAPrivateFilter) {
  auto a = VLSearchParameters::create();
  auto b = VLSearchParameters::create();
  a->fromString("aidl=3202");
  EXPECT_NE(a->attributeFilter(), b->attributeFilter());
  EXPECT_FALSE(b->hasAttributeFilters());
  EXPECT_EQ(a->toString(), "aidl=3202&alng=de&so=b");
}

// The category is looked up from categoryId each time it is asked for. An id of 0, or one not
// found in the master data, gives no category.
TEST_F(SearchParametersTest, CategoryIsLoadedById) {
  auto search = VLSearchParameters::create();
  EXPECT_FALSE(search->category());
  search->setCategoryId(113);
  ASSERT_TRUE(search->category());
  EXPECT_EQ(search->category()->id(), 113);
  search->setCategoryId(987654);
  EXPECT_FALSE(search->category());
}

// Search texts and filters may come from the server's search jobs: bytes that are not UTF-8 must not
// make saving or describing the search throw.
TEST_F(SearchParametersTest, InvalidUtf8NeverThrowsOutOfSavingOrDescribing) {
  // "%FF" decodes to a byte that is not valid UTF-8, so the filter item is rejected and no filters
  // remain. The invalid search text must still save and be described without an exception.
  auto search = newSearch(2);
  search->setSearchText(std::string("Ve\xFFlo"));
  search->attributeFilter()->fromString("atxl", "77_%FF");
  EXPECT_FALSE(search->attributeFilter()->hasAttributeFilters());
  EXPECT_NO_THROW(EXPECT_TRUE(search->save()));
  EXPECT_NO_THROW((void)search->description());
}

// The reply queue writes the paging values while the main thread makes text forms.
TEST_F(SearchParametersTest, PagingValuesAreSafeToWriteFromAnotherThread) {
  auto search = newSearch(1);
  // The filter is fetched once before the writer starts, so the reads below race only with the
  // paging writes.
  search->attributeFilter();
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      // List lengths cycle from 0 to 49, so readers see lists that both grow and shrink while they
      // are being read.
      search->setResultAdvertIds(std::vector<std::int32_t>(static_cast<size_t>(i % 50), i));
      search->set__resultStart(i);
      search->set__totalCount(i * 2);
    }
    done = true;
  });
  int reads = 0;
  // The loop reads at least ten times and keeps reading until the writer is done. The writer's
  // last iteration sets the start to 1999.
  while (!done || reads < 10) {
    EXPECT_FALSE(search->toString().empty());
    EXPECT_TRUE(search->toDictionary().contains("ResultStart"));
    (void)search->resultAdvertIds();
    ++reads;
  }
  writer.join();
  EXPECT_EQ(search->resultStart(), 1999);
}

namespace {

// Reads a result-id reply into the search as the request's reader does, without a request.
bool readIdReply(VLSearchParameters& search, std::int32_t first, int count, std::int32_t total) {
  // The reply has the server's shape: ObjectIds are the consecutive ids from first onward, with
  // TotalCount beside them. It goes through the same deserializer a real reply uses, with status
  // 200, and returns the deserializer's result.
  json ids = json::array();
  for (int i = 0; i < count; ++i) ids.push_back(first + i);
  kit::DVOptionalError error;
  return search.deserializeForOperationNamed(VLSearchParameters::kGetAdvertDetailIdsOperation, 200,
                                             json{{"ObjectIds", ids}, {"TotalCount", total}}, {}, nullptr, error,
                                             nullptr);
}

// Builds the ids first .. first+count-1; for example, idRange(200, 3) gives 200, 201, 202.
std::vector<std::int32_t> idRange(std::int32_t first, int count) {
  std::vector<std::int32_t> ids;
  for (int i = 0; i < count; ++i) ids.push_back(first + i);
  return ids;
}

}  // namespace

// Each reply adds one page row to SearchResultIdPages and updates _resultStart and _totalCount in
// the search row. The row's own id column keeps the null written by the rewind. Loading joins the
// pages in the order they were written, 100..102 then 200..202.
TEST_F(SearchParametersTest, PagesOfIdsAreStoredBesideTheRowAndReadBackInOrder) {
  auto search = newSearch(21);
  ASSERT_TRUE(search->rewind());
  ASSERT_TRUE(readIdReply(*search, 100, 3, 9));
  ASSERT_TRUE(readIdReply(*search, 200, 3, 9));
  // The row keeps the ids of its last full write; each reply added one page and the paging columns.
  EXPECT_EQ(userText("SELECT CAST(resultAdvertIds AS TEXT) FROM VLSearchParameters WHERE id = 21"), "null");
  EXPECT_EQ(userCount("SELECT count(*) FROM SearchResultIdPages WHERE searchId = 21"), 2);
  EXPECT_EQ(userCount("SELECT _resultStart FROM VLSearchParameters WHERE id = 21"), 6);
  EXPECT_EQ(userCount("SELECT _totalCount FROM VLSearchParameters WHERE id = 21"), 9);

  // This is shared_ptr::reset, which releases the object; it is not the search's own reset().
  // getById then has to read from the database.
  search.reset();  // nobody holds it: the next load reads the rows
  auto loaded = VLSearchParameters::getById(21);
  ASSERT_TRUE(loaded);
  std::vector<std::int32_t> expected = idRange(100, 3);
  for (std::int32_t id : idRange(200, 3)) expected.push_back(id);
  EXPECT_EQ(loaded->resultAdvertIds(), expected);
  EXPECT_EQ(loaded->resultStart(), 6);

  // Paging on from the loaded object appends again; the last reply, empty, ends the paging.
  ASSERT_TRUE(readIdReply(*loaded, 300, 3, 9));
  // An empty reply ends the paging. The reload holds all nine ids, the last page's 302 comes last,
  // and the total is still 9.
  ASSERT_TRUE(readIdReply(*loaded, 0, 0, 9));
  loaded.reset();
  auto again = VLSearchParameters::getById(21);
  ASSERT_TRUE(again && again->resultAdvertIds());
  EXPECT_EQ(again->resultAdvertIds()->size(), 9u);
  EXPECT_EQ(again->resultAdvertIds()->back(), 302);
  EXPECT_EQ(again->totalCount(), 9);
}

// Each case starts search 22 with two stored pages (100, 101 and 200, 201) and then makes a
// change. After the change, the whole list must be written into the row, and a reload must give
// exactly that list. In the last case, a reply after ids were set in memory must store the full
// list, 5, 300, 301, not only its own page.
TEST_F(SearchParametersTest, AFullSaveFoldsThePagesIntoTheRow) {
  struct Case {
    const char* name;
    std::function<void(VLSearchParameters&)> change;
    std::optional<std::vector<std::int32_t>> expected;
  };
  const std::vector<Case> cases{
      {"rewind", [](VLSearchParameters& s) { ASSERT_TRUE(s.rewind()); }, std::vector<std::int32_t>{}},
      {"insert",
       [](VLSearchParameters& s) {
         s.insertAdvertIdToList(velmo::AdvertId(7));
         ASSERT_TRUE(s.insertOrUpdate());
       },
       std::vector<std::int32_t>{100, 101, 200, 201, 7}},
      {"remove", [](VLSearchParameters& s) { ASSERT_TRUE(s.removeAdvertFromList(velmo::AdvertId(101))); },
       std::vector<std::int32_t>{100, 200, 201}},
      // Ids set in memory and not saved: the next reply stores everything, not just its page.
      {"unsaved ids then a reply",
       [](VLSearchParameters& s) {
         s.setResultAdvertIds(std::vector<std::int32_t>{5});
         ASSERT_TRUE(readIdReply(s, 300, 2, 9));
       },
       std::vector<std::int32_t>{5, 300, 301}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto search = newSearch(22);
    ASSERT_TRUE(search->rewind());
    ASSERT_TRUE(readIdReply(*search, 100, 2, 9));
    ASSERT_TRUE(readIdReply(*search, 200, 2, 9));
    c.change(*search);
    // A missing list compares here as empty, because after a rewind memory holds no list while the
    // reload gives an empty array.
    EXPECT_EQ(search->resultAdvertIds().value_or(std::vector<std::int32_t>{}), c.expected);
    // shared_ptr::reset again; the object is released before the reload.
    search.reset();
    dropSearchCaches();
    auto loaded = VLSearchParameters::getById(22);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->resultAdvertIds(), c.expected);
    // Deleting the search row lets the next case begin with no row 22 and no pages. The final
    // count shows the pages went with the row.
    ASSERT_TRUE(loaded->deleteEntity());
    dropSearchCaches();
  }
  // Deleting a search takes its pages with it.
  EXPECT_EQ(userCount("SELECT count(*) FROM SearchResultIdPages WHERE searchId = 22"), 0);
}
