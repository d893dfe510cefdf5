#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// What `--filter` gives: a search in its query-string form ("cid=113&aral=834_1 000_&aidl=3001"), read
// whole. Every key is one the search's query string knows and every item one it reads as it stands: a
// number the form of its key takes, an entry, attribute or range the catalogue has, a bound read as the
// search form reads a typed number. Blanks around the text, its items and their values do not count.
struct FilterQuery {
  // The text in the form the search reads back without losing anything: numbers as plain decimals,
  // texts percent-encoded, the paging keys "pi" and "ps" (which no search reads) left out.
  std::string query;
  // The criteria that the search form's options set too, by key ("cid", "fts", "loc", "sdc", "sf",
  // "so"), each as it was read: numbers as decimals, texts decoded, the order "a" or "b".
  std::map<std::string, std::string> criteria;

  // Nullopt with a line naming the first item that cannot be read and why.
  static std::optional<FilterQuery> read(std::string_view text, std::string& error);
};

}  // namespace cli
