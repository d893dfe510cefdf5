#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class VLSearchParameters;

// One sort choice of a result list.
class SearchSortEntry {
 public:
  SearchSortEntry(std::optional<std::string> textKey, std::optional<std::string> sortField, bool isAscending)
      : textKey_(std::move(textKey)), sortField_(std::move(sortField)), isAscending_(isAscending) {}

  // Key of the label in the text database.
  const std::optional<std::string>& textKey() const { return textKey_; }
  // The sort field code a search sends ("pri" is the price).
  const std::optional<std::string>& sortField() const { return sortField_; }
  bool isAscending() const { return isAscending_; }
  // The default of the list it belongs to (every list produced for a search holds its own copies).
  bool isDefault() const { return isDefault_.load(); }
  void setIsDefault(bool value) { isDefault_.store(value); }

  std::string description() const;

 private:
  const std::optional<std::string> textKey_;
  const std::optional<std::string> sortField_;
  const bool isAscending_;
  std::atomic<bool> isDefault_{false};
};

// The sort options per category, read once from the master setting "jsonCategorySearchSortings" of
// module "clientMetadata". Category id 0 holds the list of every category without one of its own.
class CategorySearchSortings {
 public:
  using EntryPtr = std::shared_ptr<SearchSortEntry>;
  using Entries = std::vector<EntryPtr>;

  // The running context's one instance, filled from its master database on the first call; valid while
  // that context is installed.
  static CategorySearchSortings& sharedInstance();

  // Reads the option lists from the setting's JSON text. No text (or an empty one) leaves both
  // dictionaries null; a text that is not valid JSON leaves them empty.
  explicit CategorySearchSortings(const std::optional<std::string>& settingValue);
  CategorySearchSortings(const CategorySearchSortings&) = delete;
  CategorySearchSortings& operator=(const CategorySearchSortings&) = delete;

  // The options offered for the search, one marked as default; empty when there are none.
  Entries sortOptionsForSearchParameters(const VLSearchParameters& search) const;
  // The option the search currently uses, else the default option; null for an empty list.
  EntryPtr selectedEntryFor(const VLSearchParameters& search) const;

  const std::optional<std::map<std::int32_t, Entries>>& categoriesDictionary() const { return categoriesDictionary_; }
  const std::optional<std::map<std::string, std::map<bool, EntryPtr>>>& sortFieldDictionary() const {
    return sortFieldDictionary_;
  }

 private:
  std::optional<std::map<std::int32_t, Entries>> categoriesDictionary_;
  std::optional<std::map<std::string, std::map<bool, EntryPtr>>> sortFieldDictionary_;
};

}  // namespace velmo
