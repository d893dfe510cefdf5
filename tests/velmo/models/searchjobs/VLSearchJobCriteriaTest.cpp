/*
 * Checks how a VLSearchJob turns its search into a map of label-to-value summary rows, using the
 * master data that SearchDatabaseTest provides. Jobs come from jobOf, which edits a fresh search
 * and its attribute filter, or from jobWithQuery, which reads a raw query text through
 * readDictionary. The table test compares each case's whole row map. Further tests switch the
 * language, remove master data to show that rows without data are dropped, and dump the user
 * database before and after to show that building the summary writes nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/velmo/models/search/SearchTestFixture.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/searchjobs/VLSearchJob.h"

namespace {

using velmo::MemberId;
using velmo::VLAttributeIdLists;
using velmo::VLAttributeSearchParameters;
using velmo::VLRange;
using velmo::VLSearchJob;
using velmo::VLSearchParameters;
using Rows = std::map<std::string, std::string>;

// Expected maps are built by lambdas that run only inside the test loop, so every label is looked
// up in whatever language is current at that moment.
std::string text(const char* key) { return kit::DVLocalization::sharedLocalization().localizedTextForKey(key); }

// Adds job builders and a database dump to the search fixture; all helpers are static and keep no
// state between tests.
class SearchJobCriteriaTest : public SearchDatabaseTest {
 protected:
  // A job of the search that `build` sets up on a detached search and filter.
  static VLSearchJob::Ptr jobOf(const std::function<void(VLSearchParameters&, VLAttributeSearchParameters&)>& build) {
    // The search is never inserted here, and the callback gets this search's own attributeFilter,
    // so both kinds of edit land on the objects the job serializes.
    auto search = VLSearchParameters::create();
    build(*search, *search->attributeFilter());
    // Each job built this way is named "job" and belongs to member 42.
    return VLSearchJob::searchJobWithName("job", search, MemberId(42));
  }

  static VLSearchJob::Ptr jobWithQuery(const std::string& query) {
    auto job = std::make_shared<VLSearchJob>();
    // EXPECT_TRUE records a failed read but still returns the job, so the test goes on with
    // whatever the dictionary left in it.
    EXPECT_TRUE(job->readDictionary({{"Id", 5}, {"SearchParameters", query}}, 0, 42));
    return job;
  }

  // Every row of every table of the user database, each value in SQLite's quoted form (type and bytes).
  static std::vector<std::string> userDatabaseDump() {
    std::vector<std::string> dump;
    auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
    queue->inDatabase([&](kit::DVDatabase& db) {
      std::vector<std::string> tables;
      // Tables are read from sqlite_master in name order, so the dump lists them in a fixed
      // sequence.
      auto names = db.executeQuery("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
      while (names && names->next()) tables.push_back(names->stringForColumnIndex(0).value_or(""));
      for (const auto& table : tables) {
        std::vector<std::string> columns;
        auto info = db.executeQuery("SELECT name FROM pragma_table_info(?)", kit::DVSqlArguments{kit::DVSqlValue(table)});
        while (info && info->next()) columns.push_back(info->stringForColumnIndex(0).value_or(""));
        std::string select = "SELECT '" + table + "'";
        // quote() keeps each value's SQLite type in the text, so the integer 1 and the text '1'
        // give different lines; '|' separates the columns.
        for (const auto& column : columns) select += " || '|' || quote(\"" + column + "\")";
        auto rows = db.executeQuery(select + " FROM \"" + table + "\"");
        // An ASSERT inside the lambda returns only from the lambda: the failure is recorded and
        // the dump ends early.
        ASSERT_TRUE(rows) << table;
        std::vector<std::string> lines;
        while (rows->next()) lines.push_back(rows->stringForColumnIndex(0).value_or(""));
        // Sorting makes the comparison ignore the order in which rows are stored; the count line
        // that follows still catches lost or duplicated rows.
        std::sort(lines.begin(), lines.end());
        dump.push_back(table + ": " + std::to_string(lines.size()) + " rows");
        dump.insert(dump.end(), lines.begin(), lines.end());
      }
    });
    return dump;
  }
};

TEST_F(SearchJobCriteriaTest, SummaryRowsTable) {
  struct Case {
    const char* name;
    std::function<void(VLSearchParameters&, VLAttributeSearchParameters&)> build;
    std::function<Rows()> expected;
  };
  // The "empty search" case keeps one category row reading "in all categories", but an unknown
  // category id removes even that row. A range bound of 0 counts as absent: {0, 500000} shows only
  // "to 500000" and {2.5, 0} shows only "from 2.5".
  const std::vector<Case> cases = {
      {"empty search", [](auto&, auto&) {},
       [] { return Rows{{text("apps.category"), text("apps.inallcategories")}}; }},
      {"category path from the top down",
       [](auto& s, auto&) { s.setCategoryId(4101); },
       [] { return Rows{{text("apps.category"), "Immobilien > Mieten > Wohnungen"}}; }},
      {"top category alone", [](auto& s, auto&) { s.setCategoryId(4); },
       [] { return Rows{{text("apps.category"), "Autos"}}; }},
      {"unknown category gives no category row", [](auto& s, auto&) { s.setCategoryId(987654); },
       [] { return Rows{}; }},
      {"search term", [](auto& s, auto&) { s.setSearchText("Golf GTI, rot & schnell"); },
       [] {
         return Rows{{text("apps.category"), text("apps.inallcategories")},
                     {text("apps.search.term"), "Golf GTI, rot & schnell"}};
       }},
      {"blank term and place give no rows",
       [](auto& s, auto&) {
         s.setSearchText(" \t ");
         s.setSearchLocation("\xC2\xA0");
       },
       [] { return Rows{{text("apps.category"), text("apps.inallcategories")}}; }},
      {"place with radius",
       [](auto& s, auto&) {
         s.setSearchLocation("Zürich");
         s.setSearchDistance(10);
       },
       [] {
         return Rows{{text("apps.category"), text("apps.inallcategories")}, {text("apps.location"), "Zürich (10 km)"}};
       }},
      {"place without radius", [](auto& s, auto&) { s.setSearchLocation("Bern"); },
       [] {
         // A location with no distance set still shows a radius, as "(0 km)".
         return Rows{{text("apps.category"), text("apps.inallcategories")}, {text("apps.location"), "Bern (0 km)"}};
       }},
      {"range from 0 to 500000",
       [](auto&, auto& f) { f.numericRange(range(3500), VLRange{0, 500000, false}); },
       [] {
         return Rows{{text("apps.category"), text("apps.inallcategories")},
                     {"Kilometerstand", text("apps.to") + " 500000"}};
       }},
      {"range from 100 to 200",
       [](auto&, auto& f) { f.numericRange(range(31), VLRange{100, 200, false}); },
       [] {
         return Rows{{text("apps.category"), text("apps.inallcategories")},
                     {"Wohnfläche", "100 " + text("apps.to") + " 200"}};
       }},
      {"range from 2.5 without an upper bound",
       [](auto&, auto& f) { f.numericRange(range(2800), VLRange{2.5, 0, false}); },
       [] {
         return Rows{{text("apps.category"), text("apps.inallcategories")}, {"Zimmer", text("apps.from") + " 2.5"}};
       }},
      {"two OR entries joined in list order",
       [](auto&, auto& f) {
         // The entries are set as 3902 then 3901, yet the row reads "80%, 100%", so the joined
         // order does not follow the order of the set calls.
         f.setAttributeEntry(entry(3902), true);
         f.setAttributeEntry(entry(3901), true);
       },
       [] {
         return Rows{{text("apps.category"), text("apps.inallcategories")}, {"Arbeitspensum", "80%, 100%"}};
       }},
      {"several AND entries of one attribute joined",
       [](auto&, auto& f) {
         f.setAttributeEntry(entry(3201), true);
         f.setAttributeEntry(entry(3202), true);
       },
       [] {
         return Rows{{text("apps.category"), text("apps.inallcategories")}, {"Treibstoff", "Benzin, Diesel"}};
       }},
      {"everything together; text filters add no row",
       [](auto& s, auto& f) {
         // Ten settings give six rows: the image-only flag and the text attribute "ACME" add none,
         // and each entry and the range add one row under their attribute's label.
         s.setCategoryId(113);
         s.setSearchText("Audi");
         s.setSearchLocation("Basel");
         s.setSearchDistance(25);
         s.setWithImagesOnly(true);
         f.setAttributeEntry(entry(3001), true);
         f.setAttributeEntry(entry(3101), true);
         f.attribute(attribute(40), std::string("ACME"));
         f.numericRange(range(834), VLRange{1000, 25000, false});
       },
       [] {
         return Rows{{text("apps.category"), "Autos > Personenwagen"},
                     {text("apps.search.term"), "Audi"},
                     {text("apps.location"), "Basel (25 km)"},
                     {"Marke", "Audi"},
                     {"Modell", "A3"},
                     {"Preis", "1000 " + text("apps.to") + " 25000"}};
       }},
  };
  for (const auto& c : cases) {
    const auto job = jobOf(c.build);
    // On failure the message names the case and prints the job's stored search text, or an empty
    // text if it has none.
    EXPECT_EQ(job->createSearchCriteriaDictionary(), c.expected()) << c.name << ": " << job->searchParameters().value_or("");
  }
}

TEST_F(SearchJobCriteriaTest, TextsFollowTheLanguage) {
  // Language 2 gives the English labels and category names expected below.
  kit::DVLocalization::sharedLocalization().setCurrentLanguage(2);
  const auto job = jobOf([](auto& s, auto& f) {
    s.setCategoryId(4101);
    f.setAttributeEntry(entry(3901), true);
  });
  EXPECT_EQ(job->createSearchCriteriaDictionary(),
            (Rows{{"Category", "Real estate > Rent > Flats"}, {"Workload", "100%"}}));
}

TEST_F(SearchJobCriteriaTest, RowsWhoseDataIsMissingAreLeftOut) {
  // A range that no attribute uses has no label; an OR entry that is gone leaves the other name.
  auto master = velmo::VLNumericRange::dbQueue();
  // The inserted range row has a label only through an attribute, and no attribute uses it, so the
  // query naming it yields just the category row.
  ASSERT_TRUE(master->withDatabase([](kit::DVDatabase& db) {
    return db.executeUpdate("INSERT INTO VLNumericRanges (id, maxValue, minValue, stepValue) VALUES (?, 10, 0, 1)",
                            kit::DVSqlArguments{kit::DVSqlValue(9999)});
  }));
  EXPECT_EQ(jobWithQuery("aral=9999_1_5")->createSearchCriteriaDictionary(),
            (Rows{{text("apps.category"), text("apps.inallcategories")}}));

  // The job is read before the entry is deleted. forgetRecords runs before the summary is built,
  // and the summary then keeps only the remaining entry's name.
  const auto job = jobWithQuery("amid=39_3901_3903");
  ASSERT_TRUE(master->withDatabase(
      [](kit::DVDatabase& db) { return db.executeUpdate("DELETE FROM VLAttributeEntries WHERE id = ?", {kit::DVSqlValue(3903)}); }));
  context_.forgetRecords();
  EXPECT_EQ(job->createSearchCriteriaDictionary(),
            (Rows{{text("apps.category"), text("apps.inallcategories")}, {"Arbeitspensum", "100%"}}));

  // Only an empty OR list: no attribute row.
  EXPECT_EQ(jobWithQuery("amid=39_77777")->createSearchCriteriaDictionary(),
            (Rows{{text("apps.category"), text("apps.inallcategories")}}));
  // No search text at all reads as the empty search.
  EXPECT_EQ(std::make_shared<VLSearchJob>()->createSearchCriteriaDictionary(),
            (Rows{{text("apps.category"), text("apps.inallcategories")}}));
}

// Stores the default list search with a filter of its own, then builds an unrelated job's summary,
// and checks that neither the database nor these objects changed.
TEST_F(SearchJobCriteriaTest, ComputingTheSummaryChangesNothing) {
  // The user's current search with a filter of its own, stored.
  auto current = VLSearchParameters::getById(VLSearchParameters::kDefaultListSearchId);
  // The default list search may not exist yet in the fixture, so it is created under the fixture's
  // id when missing.
  if (!current) current = newSearch(VLSearchParameters::kDefaultListSearchId);
  current->setCategoryId(4);
  current->setSearchText("Kombi");
  auto currentFilter = current->attributeFilter();
  currentFilter->setAttributeEntry(entry(3202), true);
  currentFilter->numericRange(range(3500), VLRange{0, 100000, false});
  // Both the filter and the search are stored before the snapshots are taken, so the dump includes
  // their rows.
  ASSERT_TRUE(currentFilter->insertOrUpdate());
  ASSERT_TRUE(current->insertOrUpdate());
  const auto filterBefore = currentFilter->toDictionary();
  const auto searchBefore = current->toString();
  const auto dumpBefore = userDatabaseDump();

  const auto job = jobOf([](auto& s, auto& f) {
    s.setCategoryId(4101);
    s.setSearchLocation("Zug");
    f.setAttributeEntry(entry(3901), true);
    f.setAttributeEntry(entry(3201), true);
    f.numericRange(range(31), VLRange{50, 0, false});
  });
  // Five rows: the category path, the location "Zug (0 km)", one row for each of the two entries'
  // attributes, and "from 50" for the range.
  EXPECT_EQ(job->createSearchCriteriaDictionary().size(), 5u);

  EXPECT_EQ(userDatabaseDump(), dumpBefore);
  EXPECT_EQ(currentFilter->toDictionary(), filterBefore);
  EXPECT_EQ(current->toString(), searchBefore);
  // These compare shared pointers, so getById must hand back the very same objects, not reloaded
  // copies.
  EXPECT_EQ(VLSearchParameters::getById(VLSearchParameters::kDefaultListSearchId), current);
  EXPECT_EQ(velmo::VLAttributeSearchParameters::getById(VLSearchParameters::kDefaultListSearchId), currentFilter);
}

}  // namespace
