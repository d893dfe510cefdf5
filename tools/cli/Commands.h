#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/cli/CliSession.h"

namespace velmo {
class VLSearchParameters;
}

namespace cli {

struct SearchOptions {
  std::optional<std::string> text;
  std::optional<std::int32_t> category;
  std::optional<std::string> sortField;
  std::optional<bool> ascending;
  std::optional<std::string> where;
  std::optional<std::int32_t> radius;
  // A search in its query-string form, e.g. "aidl=3104" or "cid=113&aral=834_1000_", as the search reads
  // it back (parseSearchOptions has read it whole).
  std::optional<std::string> filter;
};

// The search form's options ("--text T --category N ..."); with `allowOthers` unknown words are left
// for the caller (commands that take more than the search). False with a message: also for an option
// given twice with two values, a --filter item that cannot be read, and a --filter criterion that an
// option sets to another value.
bool parseSearchOptions(const std::vector<std::string>& words, SearchOptions& options, std::string& error,
                        bool allowOthers, std::vector<std::string>* others = nullptr);

// Writes the form's criteria into a search, which the caller cleared first (the member and the language,
// which clearing keeps, are set here).
void applySearchOptions(velmo::VLSearchParameters& search, const SearchOptions& options);

// Each command prints its result to `out` and returns the process exit status; a failure writes one
// line to `err`.
int runInit(std::ostream& out, std::ostream& err);
int runCounts(std::optional<std::int32_t> category, std::ostream& out, std::ostream& err);
int runSearch(const SearchOptions& options, std::ostream& out, std::ostream& err);
int runHistory(std::ostream& out, std::ostream& err);
int runPlaces(const std::string& zip, std::ostream& out, std::ostream& err);
// The home screen's counts, a keyword search and a place lookup, as a short report.
int runDemo(std::ostream& out, std::ostream& err);

}  // namespace cli
