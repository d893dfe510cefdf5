/*
 * Implements the start-up report, hit counts, a search of result ids, the search history, a place
 * lookup and a scripted demo, plus the parser shared by every command that takes search options.
 * Each back-end command starts one asynchronous model request and records its end in an Outcome
 * through an observer adapter. It then blocks in waitFor on the main queue, holding a cancel that
 * reaches the running operation. Only a succeeded outcome lets it read the model and print;
 * otherwise fail prints one line and returns 1. Searches all go through the stored default-list
 * search row, which runSearch clears, fills from SearchOptions, saves and adds to the history
 * before it fetches ids.
 */
#include "tools/cli/Commands.h"

#include "tools/cli/Args.h"
#include "tools/cli/FilterQuery.h"

#include <algorithm>
#include <iomanip>
#include <map>
#include <sstream>

#include "app/toolbox/LocalizationHelper.h"
#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/counts/VLSearchCounts.h"
#include "velmo/models/geo/VLLocationList.h"
#include "velmo/models/history/VLSearchHistoryList.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace cli {

namespace {

// Reads from the shared localization, so the text follows the language chosen at start-up.
std::string text(std::string_view key) {
  return kit::DVLocalization::sharedLocalization().localizedTextForKey(key);
}

// ':' or ';' as it follows a word in the language.
std::string mark(char c) { return kit::DVLocalization::sharedLocalization().highPunctuation(c); }

// Falls back to "#" and the id when there is no category object or it has no name. A name from the
// databases goes through printable.
std::string categoryName(const std::shared_ptr<velmo::VLCategory>& category, std::int32_t id) {
  if (category) {
    if (auto name = category->name()) return printable(*name);
  }
  return "#" + std::to_string(id);
}

int fail(std::ostream& err, const std::string& what, const Outcome& outcome) {
  err << "kivano-cli: " << what << " failed: " << describeFailure(outcome) << "\n";
  // Status 1 marks a failed run, distinct from the 2 of a usage error.
  return 1;
}

// One count request on the given counts object, waited for on the main queue.
Outcome requestCounts(velmo::VLSearchCounts& counts, std::int32_t categoryId) {
  Outcome outcome;
  auto operation = counts.asyncGetSearchCountsForCategoryId(velmo::CategoryId(categoryId), recordingAdapter(outcome));
  // No operation started, so no observer call will come. Marking the outcome finished, with
  // succeeded still false, makes the caller report a failure at once instead of waiting out the
  // time-out.
  if (!operation) {
    outcome.finished = true;
    return outcome;
  }
  // The cancel holds the operation weakly: it can stop the request when the wait gives up, and it
  // does nothing once the request has ended.
  waitFor(outcome, cancelOperation(operation));
  return outcome;
}

// The "default" list's search: row 1, made on first use.
std::shared_ptr<velmo::VLSearchParameters> defaultSearch() {
  // The stored row is reused when there is one, so every search made here shares that single row.
  auto search = velmo::VLSearchParameters::getById(velmo::VLSearchParameters::kDefaultListSearchId);
  if (search) return search;
  search = velmo::VLSearchParameters::create();
  search->setId(velmo::VLSearchParameters::kDefaultListSearchId);
  // A false result from clear() is taken to mean that the row's insert lost.
  if (search->clear()) return search;
  // Another process on the same folder created the row first (its insert won): the stored row is it.
  if (auto stored = velmo::VLSearchParameters::getById(velmo::VLSearchParameters::kDefaultListSearchId))
    return stored;
  return search;
}

// Runs the search's result-id request from the start, as the results screen does after a new search.
Outcome fetchIds(const std::shared_ptr<velmo::VLSearchParameters>& search) {
  using S = velmo::VLSearchParameters;
  Outcome outcome;
  // The observer is registered before the request starts, so its end cannot be missed. It stays
  // registered until this function returns, which is after the wait.
  auto observation = observeOutcome(search, &S::addObserverForGetAdvertDetailIdsOperation,
                                    &S::removeObserverForGetAdvertDetailIdsOperation, outcome);
  // A request that does not start finishes the outcome without success, and waitFor then returns
  // at once.
  if (!search->asyncGetAdvertDetailIds()) outcome.finished = true;
  waitFor(outcome, cancelRunning(search, &S::getAdvertDetailIdsOperation));
  return outcome;
}

// The current member's search history, as the API client keeps it.
std::shared_ptr<velmo::VLSearchHistoryList> searchHistory() {
  auto client = velmo::VLApiClient::apiClient();
  // Without an API client there is no history; callers treat null as none.
  return client ? client->searchHistoryList() : nullptr;
}

}  // namespace

bool parseSearchOptions(const std::vector<std::string>& words, SearchOptions& options, std::string& error,
                        bool allowOthers, std::vector<std::string>* others) {
  // An option given twice with two values would be settled by the last one without a word.
  std::map<std::string, std::string> givenAs;  // option: the word that gave its value first
  // Sets a single-valued option. Repeating it with the same value is accepted; a different value
  // is an error naming both words, e.g. --text a --text b gives "--text a and --text b contradict
  // each other". The first word is recorded only while the field is still empty.
  auto take = [&](auto& field, const auto& value, const std::string& option, const std::string& word) {
    if (field && *field != value) {
      error = option + " " + printable(givenAs[option]) + " and " + option + " " + printable(word) +
              " contradict each other";
      return false;
    }
    if (!field) givenAs[option] = word;
    field = value;
    return true;
  };
  std::optional<std::string> filter;
  for (size_t k = 0; k < words.size(); ++k) {
    const auto& a = words[k];
    // Consumes the following word as the value and moves k past it, so a value such as "--asc" is
    // never read as an option. It returns false when the option is the last word.
    auto next = [&](std::string& into) {
      if (k + 1 >= words.size()) return false;
      into = words[++k];
      return true;
    };
    std::string v;
    if (a == "--text") {
      // The comma expression sets the error and returns false in one statement.
      if (!next(v)) return error = "--text needs a text", false;
      if (!take(options.text, v, a, v)) return false;
    } else if (a == "--category") {
      auto n = next(v) ? Args::toInt(v, 0) : std::nullopt;
      if (!n) return error = "--category needs a category id", false;
      if (!take(options.category, *n, a, v)) return false;
    } else if (a == "--sort") {
      if (!next(v)) return error = "--sort needs a field (rel, pri, dat, km)", false;
      if (!take(options.sortField, v, a, v)) return false;
    } else if (a == "--asc" || a == "--desc") {
      // Only --asc against --desc clashes; giving the same one twice is accepted.
      if (options.ascending && *options.ascending != (a == "--asc"))
        return error = "--asc and --desc contradict each other", false;
      options.ascending = a == "--asc";
    } else if (a == "--where") {
      if (!next(v)) return error = "--where needs a zip code or a city", false;
      if (!take(options.where, v, a, v)) return false;
    } else if (a == "--radius") {
      auto n = next(v) ? Args::toInt(v, 0) : std::nullopt;
      if (!n) return error = "--radius needs kilometres", false;
      if (!take(options.radius, *n, a, v)) return false;
    } else if (a == "--filter") {
      if (!next(v)) return error = "--filter needs a query string", false;
      if (!take(filter, v, a, v)) return false;
    } else if (allowOthers && others) {
      others->push_back(a);
    } else {
      return error = "unknown search option " + a, false;
    }
  }
  // Without a filter there is nothing more to check.
  if (!filter) return true;
  // Read whole before anything is searched or saved: an item the search cannot read would otherwise be
  // left out and the search run without it.
  const auto query = FilterQuery::read(*filter, error);
  if (!query) return false;
  // A criterion that an option sets as well, to another value, would be settled by the filter silently.
  const struct {
    const char* key;
    const char* option;
    std::optional<std::string> given;
  } shared[] = {
      {"cid", "--category", options.category ? std::optional(std::to_string(*options.category)) : std::nullopt},
      {"fts", "--text", options.text},
      {"loc", "--where", options.where},
      {"sdc", "--radius", options.radius ? std::optional(std::to_string(*options.radius)) : std::nullopt},
      {"sf", "--sort", options.sortField},
      {"so", options.ascending.value_or(true) ? "--asc" : "--desc",
       options.ascending ? std::optional<std::string>(*options.ascending ? "a" : "b") : std::nullopt},
  };
  // A clash needs both sides present and different. For example, --category 5 with --filter cid=7
  // fails, while --category 5 with cid=5, or a filter without cid, passes.
  for (const auto& [key, option, given] : shared) {
    const auto read = query->criteria.find(key);
    if (given && read != query->criteria.end() && read->second != *given) {
      // For the sort order the option name already states the value, so only the filter side is
      // printed: --desc with so=a gives "--desc and --filter so=a contradict each other".
      error = std::string(option) + (std::string(key) == "so" ? "" : " " + printable(*given)) + " and --filter " +
              key + "=" + printable(read->second) + " contradict each other";
      return false;
    }
  }
  // The query is kept as FilterQuery returned it, and only after it was read whole and agreed with
  // every given option.
  options.filter = query->query;
  return true;
}

// Makes no back-end call. It prints the data folder, then the user version that detectNewVersion
// reports for each of the three database files in it, then the language.
int runInit(std::ostream& out, std::ostream&) {
  auto& manager = kit::DVDatabaseManager::sharedDatabaseManager();
  const auto folder = kit::DVDatabaseManager::applicationDocumentsDirectory();
  out << "data folder: " << folder.string() << "\n";
  for (const char* name : {"velmo.sqlite", "userdata.sqlite", "textresources.sqlite"}) {
    const auto path = folder / name;
    // The width of 22 lines the versions up in one column after the file names.
    out << "  " << std::left << std::setw(22) << name << "user version " << manager.detectNewVersion(path)
        << "\n";
  }
  out << "language: " << kit::DVLocalization::sharedLocalization().appLanguageIsoString().value_or("-")
      << "\n";
  return 0;
}

int runCounts(std::optional<std::int32_t> category, std::ostream& out, std::ostream& err) {
  auto counts = std::make_shared<velmo::VLSearchCounts>();
  // Without a category it asks for 0, the same id runDemo uses for its all-category counts.
  auto outcome = requestCounts(*counts, category.value_or(0));
  if (!outcome.succeeded) return fail(err, "the hit-count request", outcome);
  for (const auto& entry : counts->allCategoriesSortedByCountDesc(true)) {
    // An entry without a category object prints as id 0 with the name "#0".
    const auto id = entry.category() ? entry.category()->id() : 0;
    out << std::setw(6) << id << "  " << std::left << std::setw(32) << categoryName(entry.category(), id)
        << std::right << std::setw(8) << entry.count() << "\n";
  }
  out << "total: " << counts->totalCount() << "\n";
  return 0;
}

// Only the options that were given are set; runSearch clears the search first. The filter is
// applied last, on top of the options. parseSearchOptions has already refused a filter that
// disagrees with a given option.
void applySearchOptions(velmo::VLSearchParameters& search, const SearchOptions& options) {
  // Clearing a search keeps its member and language, which the form never sets: only a filter that names
  // them sets them, for its own search, not for every later one.
  search.setMemberId(0);
  search.setLanguage(std::nullopt);
  if (options.text) search.setSearchText(*options.text);
  if (options.category) search.setCategoryId(*options.category);
  if (options.sortField) search.setSortField(*options.sortField);
  if (options.ascending) search.setSortOrder(*options.ascending);
  if (options.where) search.setSearchLocation(*options.where);
  if (options.radius) search.setSearchDistance(*options.radius);
  if (options.filter) search.fromString(*options.filter);
}

int runSearch(const SearchOptions& options, std::ostream& out, std::ostream& err) {
  auto search = defaultSearch();
  // A new search from the form: the criteria of the last one are cleared first.
  search->clear();
  applySearchOptions(*search, options);
  // A failed save ends the run with status 1 before any history entry is made or any request is
  // sent.
  if (!search->save()) {
    err << "kivano-cli: the search could not be stored\n";
    return 1;
  }
  // The history receives the search's query string. Without an API client nothing is added, and
  // the search still runs.
  if (auto history = searchHistory()) history->addToHistory(search->toString());
  // Rewinding makes the id request run from the start, as fetchIds describes.
  search->rewind();

  auto outcome = fetchIds(search);
  if (!outcome.succeeded) return fail(err, "the search", outcome);
  // A succeeded request that holds no ids prints only the total.
  const auto ids = search->resultAdvertIds().value_or(std::vector<std::int32_t>{});
  out << "total: " << search->totalCount() << "\n";
  for (auto id : ids) out << id << "\n";
  return 0;
}

int runHistory(std::ostream& out, std::ostream& err) {
  auto history = searchHistory();
  if (!history) {
    err << "kivano-cli: no search history\n";
    return 1;
  }
  for (const auto& entry : history->searchesSortedByHistoryDateDesc())
    out << printable(entry->searchQueryString().value_or("")) << "\n";
  return 0;
}

int runPlaces(const std::string& zip, std::ostream& out, std::ostream& err) {
  auto list = std::make_shared<velmo::VLLocationList>();
  Outcome outcome;
  {
    using L = velmo::VLLocationList;
    // The observation lives only inside the braces, so it is removed once the wait ends and before
    // the list is read.
    auto observation = observeOutcome(list, &L::addObserverForGetLocationsOperation,
                                      &L::removeObserverForGetLocationsOperation, outcome);
    // The start's result is not checked here. An empty zip, which would start nothing, is already
    // refused by the places command.
    list->asyncGetLocationsWithZip(zip);
    waitFor(outcome, cancelRunning(list, &L::getLocationsOperation));
  }
  if (!outcome.succeeded) return fail(err, "the place lookup", outcome);
  // A list without locations prints nothing. Zip and name each pass through printable.
  for (const auto& place : list->locations().value_or(std::vector<velmo::VLLocation>{}))
    out << printable(place.zipCode.value_or("")) << " " << printable(place.name.value_or("")) << "\n";
  return 0;
}

int runDemo(std::ostream& out, std::ostream& err) {
  out << "Kivano — " << text("apps.search") << " ("
      << kit::DVLocalization::sharedLocalization().appLanguageIsoString().value_or("-") << ")\n\n";

  // The home screen's rows: rent and buy from the counts below real estate, the rest from all categories.
  auto counts = std::make_shared<velmo::VLSearchCounts>();
  // Both requests fill the same counts object, so the rows below read category ids and the total
  // from one place. If either request fails, the demo ends with status 1.
  for (std::int32_t category : {16, 0}) {
    auto outcome = requestCounts(*counts, category);
    if (!outcome.succeeded) return fail(err, "the hit-count request", outcome);
  }
  struct Row {
    const char* key;
    std::int32_t count;
  };
  // The last row subtracts category 16's count from the overall total.
  const Row rows[] = {
      {"apps.home.realestate.rent", counts->countForCategoryId(velmo::CategoryId(410))},
      {"apps.home.realestate.buy", counts->countForCategoryId(velmo::CategoryId(438))},
      {"apps.home.cars", counts->countForCategoryId(velmo::CategoryId(4))},
      {"apps.home.jobs", counts->countForCategoryId(velmo::CategoryId(14))},
      {"apps.home.inallcategories", counts->totalCount() - counts->countForCategoryId(velmo::CategoryId(16))},
  };
  for (const auto& row : rows)
    out << "  " << std::left << std::setw(34) << text(row.key) << std::right << std::setw(7) << row.count
        << "\n";

  SearchOptions keyword;
  keyword.text = "Wohnung";
  out << "\n" << text("apps.keyword") << mark(':') << " \"" << *keyword.text << "\"\n";
  std::ostringstream ids;
  // runSearch's own lines go into a string stream that is never printed, so only the summary below
  // reaches out. A failing search ends the demo with that search's status.
  if (int status = runSearch(keyword, ids, err); status != 0) return status;
  // This is the same stored row runSearch just filled, now holding the new total and result ids.
  auto search = defaultSearch();
  out << "  " << search->totalCount() << " " << text("apps.hits") << mark(';') << " " << text("apps.advertid") << mark(':');
  const auto held = search->resultAdvertIds().value_or(std::vector<std::int32_t>{});
  // At most ten ids are shown, followed by an ellipsis when more were returned.
  for (size_t i = 0; i < held.size() && i < 10; ++i) out << " " << held[i];
  if (held.size() > 10) out << " …";
  out << "\n";

  out << "\n" << text("apps.location") << " 80" << mark(':') << "\n";
  // The place lookup's status becomes the demo's status.
  return runPlaces("80", out, err);
}

}  // namespace cli
