/*
 * Walks category parent links to build paths, top-down hierarchies, ancestors and root types. It
 * also maps a category's root to a partner host and finds categories by id in lists. Every tree
 * query goes through ancestry, which returns the category and then its ancestors, nearest first;
 * callers reverse that chain, cut it, index into it, or take its last element as the root. Host
 * lookup tries the fixed root table first, and parses the advert's external link only when no root
 * matches.
 */
#include "app/toolbox/CategoryHelper.h"

#include <algorithm>
#include <set>

#include "app/toolbox/ArrayExtended.h"
#include "app/toolbox/Helper.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/counts/VLCategoryCount.h"
#include "velmo/models/masterdata/VLCategory.h"

namespace app {
namespace {

// The hosts of the marketplace and of its partner sites, by root category (0: the marketplace).
struct PartnerHost {
  std::int32_t rootId;
  const char* host;
};
// A root that is not listed here, such as 14, matches no entry, so its adverts fall back to the
// host of their external link.
constexpr PartnerHost kPartnerHosts[] = {
    {0, "www.example.test"}, {4, "auto.example.test"}, {11, "moto.example.test"}, {16, "immo.example.test"}};

// The category and its ancestors, nearest first, ending at a root or at a category met before.
std::vector<CategoryHelper::CategoryPtr> ancestry(const CategoryHelper::CategoryPtr& category) {
  std::vector<CategoryHelper::CategoryPtr> chain;
  if (!category) return chain;
  chain.push_back(category);
  // A repeat of either the object or the id stops the walk before that category is added, so the
  // chain never holds one twice. After a cycle, the last element is the category just before the
  // repeat.
  std::set<const velmo::VLCategory*> seen{category.get()};
  // Two objects can stand for one row (one from the cache, one read anew), so ids count as well.
  std::set<std::int32_t> seenIds{category->id()};
  for (auto current = category->parent(); current; current = current->parent()) {
    // insert(...).second is false when the element was already in the set.
    if (!seen.insert(current.get()).second || !seenIds.insert(current->id()).second) break;
    chain.push_back(current);
  }
  return chain;
}

std::optional<std::string> hostOf(const std::optional<std::string>& url) {
  if (Helper::isEmptyText(url)) return std::nullopt;
  std::string_view rest = *url;
  const auto scheme = rest.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // rfind finds the last '@', so everything up to it is dropped as user information.
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  // A bracketed address is returned from the bracket on, without being cut at a colon, because its
  // colons belong to the address.
  if (rest.empty() || rest.front() == '[') return rest.empty() ? std::nullopt : std::optional<std::string>(rest);
  rest = rest.substr(0, rest.find(':'));
  if (rest.empty()) return std::nullopt;
  return std::string(rest);
}

}  // namespace

std::optional<std::string> CategoryHelper::getPathOfCategory(const CategoryPtr& category, std::int32_t level) {
  if (!category) return std::nullopt;
  const auto chain = ancestry(category);
  // Example: for the chain [C, P, R] with level 2, taken is 2 and the path is "P > C"; with level
  // 0 it is "R > P > C".
  const std::size_t taken = level > 0 ? std::min(chain.size(), static_cast<std::size_t>(level)) : chain.size();
  std::string path;
  // i-- > 0 counts from taken-1 down to 0, so the top-most ancestor comes first.
  for (std::size_t i = taken; i-- > 0;) {
    path += chain[i]->name().value_or("");
    if (i > 0) path += " > ";
  }
  return path;
}

std::vector<CategoryHelper::CategoryPtr> CategoryHelper::hierarchyOfCategory(const CategoryPtr& category) {
  auto chain = ancestry(category);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

CategoryHelper::CategoryPtr CategoryHelper::getParentOfCategory(const CategoryPtr& category, std::int32_t level) {
  const auto chain = ancestry(category);
  if (chain.empty()) return nullptr;
  // chain[0] is the category itself, so level 1 gives its parent. Example: for [C, P, R], level 1
  // gives P, and level 5 or level 0 gives R.
  if (level <= 0 || static_cast<std::size_t>(level) >= chain.size()) return chain.back();
  return chain[static_cast<std::size_t>(level)];
}

std::int32_t CategoryHelper::getTypeOfRootCategoryOfCategory(const CategoryPtr& category) {
  auto root = getParentOfCategory(category, 0);
  if (!root) return 0;
  const std::int32_t id = root->id();
  // Any other root id gives 0.
  return id == 4 || id == 11 || id == 14 || id == 16 ? id : 0;
}

std::optional<std::string> CategoryHelper::getBaseURLFromCategory(const CategoryPtr& category,
                                                                  const std::optional<std::string>& externalUrl) {
  // "" means no category and differs from null, which only hostOf returns.
  if (!category) return "";
  auto root = getParentOfCategory(category, 0);
  const std::int32_t rootId = root ? root->id() : 0;
  for (const auto& partner : kPartnerHosts) {
    if (partner.rootId == rootId) return std::string(partner.host);
  }
  return hostOf(externalUrl);
}

std::optional<std::string> CategoryHelper::getBaseURLFromAdvert(const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
  if (!advert) return "";
  return getBaseURLFromCategory(advert->category(), advert->externalUrl());
}

std::vector<CategoryHelper::CategoryPtr> CategoryHelper::moveVariousCategoryToTheBottomWithinArray(
    const std::vector<CategoryPtr>& categories) {
  auto moved = categories;
  // Only an index below the size moves anything, so a missing id, whatever marker signals it,
  // leaves the copy unchanged.
  const auto index = indexOfCategoryId(velmo::CategoryId(kVariousCategoryId), moved);
  if (index < moved.size()) {
    ArrayExtended::moveObjectAtIndex(moved, static_cast<std::int32_t>(index), static_cast<std::int32_t>(moved.size()) - 1);
  }
  return moved;
}

std::size_t CategoryHelper::indexOfCategoryId(velmo::CategoryId categoryId, const std::vector<CategoryPtr>& categories) {
  return ArrayExtended::indexOfObjectById(categoryId.value(), categories);
}

std::size_t CategoryHelper::indexOfCategoryId(velmo::CategoryId categoryId,
                                              const std::vector<velmo::VLCategoryCount>& counts) {
  // An empty list reports kNoList rather than kNotFound.
  if (counts.empty()) return ArrayExtended::kNoList;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const auto& category = counts[i].category();
    // A count without a category compares as id -1.
    if ((category ? category->id() : -1) == categoryId.value()) return i;
  }
  return ArrayExtended::kNotFound;
}

}  // namespace app
