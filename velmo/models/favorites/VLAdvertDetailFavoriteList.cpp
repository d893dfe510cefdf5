#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "platform/DataFolderLock.h"
#include "platform/FlatJson.h"
#include "platform/Log.h"
#include "platform/SafeJson.h"
#include "platform/ThreadCheck.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/json/JsonReader.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

using nlohmann::json;

namespace {

constexpr const char* kDomain = "VLAdvertDetailFavoriteList";
constexpr const char* kTooDeep = "the favourites reply has an entry nested too deeply to read";

// The advert access of a process without advert records: nothing is stored, and an element counts as
// read when it names an advert.
VLAdvertDetailFavoriteList::AdvertStore defaultAdvertStore() {
  return {
      .find = [](AdvertId, kit::DVDatabase&) -> std::optional<VLAdvertDetailFavoriteList::AdvertStore::Stored> {
        return std::nullopt;
      },
      .read = [](const json& element, bool, kit::DVDatabase&) {
        JsonReader reader(element);
        return reader.int32("Id") > 0 && reader.ok();
      },
      .isStored = [](AdvertId) { return true; },
  };
}

std::optional<std::int32_t> elementId(const json& element) {
  if (!element.is_object()) return std::nullopt;
  auto it = element.find("Id");
  if (it == element.end()) return std::nullopt;
  auto id = JsonReader::toInt32(*it);
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

// A reply's elements, one at a time, in order: parsed from its text each when it is read and freed after
// it (the tree of a list at the bound takes several times its text), or taken from a tree that came whole.
class ReplyElements {
 public:
  // None when the reply is no array.
  static std::optional<ReplyElements> of(const OperationReply& reply) {
    ReplyElements elements;
    if (reply.text) {
      if (!platform::jsonArrayElementTexts(*reply.text, elements.texts_)) return std::nullopt;
    } else if (reply.data.is_array()) {
      elements.tree_ = &reply.data;
    } else {
      return std::nullopt;
    }
    return elements;
  }

  std::size_t size() const { return tree_ ? tree_->size() : texts_.size(); }

  // `visit(element)` for each element while it returns true; false when an element could not be parsed
  // (nested too deeply: the text as a whole is well-formed).
  template <class Visit>
  bool forEach(Visit&& visit) const {
    if (tree_) {
      for (const auto& element : *tree_)
        if (!visit(element)) return true;
      return true;
    }
    for (const auto text : texts_) {
      const json element = platform::parseJson(text, platform::kMaxJsonDepth - 1);
      if (element.is_discarded()) return false;
      if (!visit(element)) return true;
    }
    return true;
  }

  // `visit(id)` with each element's advert id (none when unreadable) while it returns true; a text's
  // element is read flat, its id alone taken out of it.
  template <class Visit>
  bool forEachId(Visit&& visit) const {
    if (tree_ || texts_.empty()) return forEach([&](const json& element) { return visit(elementId(element)); });
    platform::FlatJson flat;
    for (const auto text : texts_) {
      std::optional<std::int32_t> id;
      if (flat.read(text, platform::kMaxJsonDepth - 1)) {
        const auto* value = flat.root().is_object() ? flat.root().find("Id") : nullptr;
        if (value) id = elementId(json{{"Id", platform::toLibraryJson(*value)}});
      } else {
        // What the flat reader leaves to the library (a number beyond a double, say) is read whole.
        const json element = platform::parseJson(text, platform::kMaxJsonDepth - 1);
        if (element.is_discarded()) return false;
        id = elementId(element);
      }
      if (!visit(id)) return true;
    }
    return true;
  }

 private:
  const json* tree_ = nullptr;
  std::vector<std::string_view> texts_;
};

// An adapter in front of the kind's own that hands the observers `target` instead of what the
// operation reports (the screens want the advert, not the list).
kit::DVOperationObserverAdapterPtr retargeted(const kit::DVOperationObserverAdapterPtr& inner,
                                         std::shared_ptr<kit::DVOperationTarget> target) {
  return kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      [inner] { inner->startBlock()(); },
      [inner](std::int32_t type, std::int32_t percent) { inner->progressBlock()(type, percent); },
      [inner, target](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status) {
        inner->successBlock()(target, status);
      },
      [inner, target](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status, const kit::DVOptionalError& error) {
        inner->failureBlock()(target, status, error);
      },
      [inner] { inner->cancellationBlock()(); });
}

}  // namespace

VLAdvertDetailFavoriteList::Ptr VLAdvertDetailFavoriteList::initForMemberId(MemberId memberId,
                                                                            std::weak_ptr<VLMember> member) {
  auto list = std::make_shared<VLAdvertDetailFavoriteList>(memberId, std::move(member));
  std::weak_ptr<VLAdvertDetailFavoriteList> weak = list;
  list->fetch_.setHooks({
      .success =
          [weak](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) {
            auto self = weak.lock();
            if (!self) return;
            bool merged = false;
            {
              std::lock_guard lock(self->mutex_);
              merged = self->mergedTicket_ && *self->mergedTicket_ == self->fetchTicket_ &&
                       self->fetchGeneration_.isCurrent(self->fetchTicket_);
              self->mergedTicket_.reset();
            }
            if (!merged) return;
            // The merge committed on the reply queue; the rows are the new list, read apart and
            // swapped in here in one step.
            auto fresh = VLAdvertDetailFavoriteEntry::getAllForHistoryId(self->identifier_);
            {
              std::lock_guard lock(self->mutex_);
              self->entries_ = std::move(fresh);
            }
            self->setMemberCount();
          },
      .failure = {},
      .cancellation = {},
  });
  return list;
}

VLAdvertDetailFavoriteList::VLAdvertDetailFavoriteList(MemberId memberId, std::weak_ptr<VLMember> member)
    : memberId_(memberId),
      identifier_(VLBaseHistoryEntry::historyIdentifier(VLBaseHistoryEntry::kFavoritesWord, memberId.value())),
      member_(std::move(member)),
      entries_(VLAdvertDetailFavoriteEntry::getAllForHistoryId(identifier_)),
      advertStore_(defaultAdvertStore()),
      fetch_(kGetAdvertDetailFavoritesOperation,
             {.method = kit::DVHttpMethodGet,
              .path = "favorites",
              .options = kit::DVOperationOptionBasicAuthorization,
              .readOnly = true},
             {.reader = [this](const OperationReply& reply, kit::DVOptionalError& error) { return readFavorites(reply, error); },
              .readsText = true,
              .stale = StaleReply::kIgnore,
              .stillWanted =
                  [this] {
                    ReplyGeneration::Ticket ticket = 0;
                    {
                      std::lock_guard lock(mutex_);
                      ticket = fetchTicket_;
                    }
                    return fetchGeneration_.isCurrent(ticket) && memberStillHere();
                  },
              .successNeedsRead = true,
              .refusalDomain = kDomain,
              .unreadReason = "the favourites reply carries no list"}),
      removeAll_(kRemoveAllFavoritesOperation,
                 {.method = kit::DVHttpMethodDelete,
                  .path = "favorites",
                  .options = kit::DVOperationOptionBasicAuthorization,
                  .language = LanguageParameter::kQuery}) {}

void VLAdvertDetailFavoriteList::setAdvertStore(AdvertStore store) {
  auto defaults = defaultAdvertStore();
  if (!store.find) store.find = defaults.find;
  if (!store.read) store.read = defaults.read;
  if (!store.isStored) store.isStored = defaults.isStored;
  std::lock_guard lock(mutex_);
  advertStore_ = std::move(store);
}

VLAdvertDetailFavoriteList::AdvertStore VLAdvertDetailFavoriteList::advertStore() const {
  std::lock_guard lock(mutex_);
  return advertStore_;
}

// ---- reading ----

std::vector<VLAdvertDetailFavoriteList::EntryPtr> VLAdvertDetailFavoriteList::favoriteEntries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::int32_t VLAdvertDetailFavoriteList::count() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::int32_t>(entries_.size());
}

VLAdvertDetailFavoriteList::EntryPtr VLAdvertDetailFavoriteList::find(AdvertId advertId) const {
  std::lock_guard lock(mutex_);
  for (const auto& entry : entries_)
    if (entry->advertDetailId() == advertId) return entry;
  return nullptr;
}

std::set<std::int32_t> VLAdvertDetailFavoriteList::favoriteIdsAsSet() const {
  std::set<std::int32_t> ids;
  for (const auto& entry : favoriteEntries()) ids.insert(entry->advertDetailId().value());
  return ids;
}

std::string VLAdvertDetailFavoriteList::favoriteIdsAsString() const {
  std::string text;
  for (const auto& entry : favoriteEntries()) {
    if (!text.empty()) text += ",";
    text += std::to_string(entry->advertDetailId().value());
  }
  return text;
}

std::vector<AdvertId> VLAdvertDetailFavoriteList::favoritesSortedByAdditionDateDesc() const {
  const auto store = advertStore();
  std::vector<AdvertId> ids;
  for (const auto& entry : favoriteEntries()) {
    const AdvertId id = entry->advertDetailId();
    if (store.isStored(id)) ids.push_back(id);
  }
  return ids;
}

// ---- local changes ----

bool VLAdvertDetailFavoriteList::addTo(Entries& entries, AdvertId advertId, kit::DVDatabase& db) const {
  const kit::DVDate now = kit::DVDateOf(std::chrono::system_clock::now());
  auto it = std::find_if(entries.begin(), entries.end(), [&](const EntryPtr& e) { return e->advertDetailId() == advertId; });
  if (it != entries.end()) {
    EntryPtr entry = *it;
    const auto before = entry->dateModified();
    entry->setDateModified(now);
    if (!entry->insertOrUpdateInDb(db)) {
      entry->setDateModified(before);
      return false;
    }
    entries.erase(it);
    entries.insert(entries.begin(), entry);
    return true;
  }
  auto entry = VLAdvertDetailFavoriteEntry::initWithAdvertDetailId(advertId);
  entry->setDateModified(now);
  entry->setHistoryId(identifier_);
  if (!entry->insertOrUpdateInDb(db)) return false;
  entries.insert(entries.begin(), entry);
  if (entries.size() > static_cast<std::size_t>(kMaximumEntries))
    return removeFrom(entries, entries.back()->advertDetailId(), db);
  return true;
}

bool VLAdvertDetailFavoriteList::removeFrom(Entries& entries, AdvertId advertId, kit::DVDatabase& db) {
  // Every row of the advert: a folder written before the rows were kept one per advert may hold two.
  for (const auto& entry : Entries(entries))
    if (entry->advertDetailId() == advertId && !removeEntry(entries, entry, db)) return false;
  return true;
}

bool VLAdvertDetailFavoriteList::removeEntry(Entries& entries, const EntryPtr& entry, kit::DVDatabase& db) {
  if (!entry->deleteInDb(db)) return false;
  entries.erase(std::remove(entries.begin(), entries.end(), entry), entries.end());
  return true;
}

void VLAdvertDetailFavoriteList::followOrder(Entries& entries, const std::vector<AdvertId>& newestFirst,
                                             kit::DVDatabase& db) {
  // Each id read once; the first entry of an id is the one the reply's order places.
  std::unordered_map<std::int32_t, EntryPtr> byId;
  byId.reserve(entries.size());
  for (const auto& entry : entries)
    if (entry) byId.emplace(entry->advertDetailId().value(), entry);
  Entries ordered;
  ordered.reserve(entries.size());
  std::unordered_set<const VLAdvertDetailFavoriteEntry*> placed;
  placed.reserve(entries.size());
  for (const AdvertId id : newestFirst) {
    auto it = byId.find(id.value());
    if (it != byId.end() && placed.insert(it->second.get()).second) ordered.push_back(it->second);
  }
  for (const auto& entry : entries)
    if (placed.insert(entry.get()).second) ordered.push_back(entry);
  if (ordered == entries) return;
  // A millisecond apart, newest first: the rows are read back in the order of their dates.
  const kit::DVDate now = kit::DVDateOf(std::chrono::system_clock::now());
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const auto before = ordered[i]->dateModified();
    ordered[i]->setDateModified(now - std::chrono::milliseconds(static_cast<std::int64_t>(i)));
    if (!ordered[i]->insertOrUpdateInDb(db)) ordered[i]->setDateModified(before);
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const EntryPtr& a, const EntryPtr& b) {
    return a->dateModified().value_or(kit::DVDate{}) > b->dateModified().value_or(kit::DVDate{});
  });
  entries = std::move(ordered);
}

// Every change starts from the rows as they are now, not from the list's copy: another process sharing
// the data folder (the app beside kivano-cli) may have added or removed favourites since. The working
// rows follow the stored ones step by step (a step changes them only after its row was written), so they
// are swapped in whatever the outcome.
template <class Change>
bool VLAdvertDetailFavoriteList::changeInDb(kit::DVDatabase& db, Change change) {
  Entries working = VLAdvertDetailFavoriteEntry::getAllForHistoryId(identifier_, db);
  const bool ok = change(working, db);
  std::lock_guard lock(mutex_);
  entries_ = std::move(working);
  return ok;
}

// The rows are read and changed in one write transaction, under the data folder's lock that the
// processes sharing the folder take for such a read-check-write.
template <class Change>
bool VLAdvertDetailFavoriteList::changeInOwnConnection(Change change) {
  platform::DataFolderLock folder;
  auto queue = VLAdvertDetailFavoriteEntry::dbQueue();
  if (!queue) return false;
  bool ok = false;
  const bool committed =
      queue->inTransactionWithResult([&](kit::DVDatabase& db, bool&) { ok = changeInDb(db, change); });
  if (!committed) reloadEntries(*queue);
  return committed && ok;
}

void VLAdvertDetailFavoriteList::reloadEntries(kit::DVDatabaseQueue& queue) {
  Entries stored;
  queue.inDatabase([&](kit::DVDatabase& db) { stored = VLAdvertDetailFavoriteEntry::getAllForHistoryId(identifier_, db); });
  std::lock_guard lock(mutex_);
  entries_ = std::move(stored);
}

bool VLAdvertDetailFavoriteList::addToFavorites(AdvertId advertId) {
  return changeInOwnConnection([&](Entries& e, kit::DVDatabase& db) { return addTo(e, advertId, db); });
}
bool VLAdvertDetailFavoriteList::removeFromFavorites(AdvertId advertId) {
  return changeInOwnConnection([&](Entries& e, kit::DVDatabase& db) { return removeFrom(e, advertId, db); });
}
bool VLAdvertDetailFavoriteList::clearFavorites() {
  platform::DataFolderLock folder;
  auto queue = VLAdvertDetailFavoriteEntry::dbQueue();
  if (!queue) return false;
  return queue->withDatabase([&](kit::DVDatabase& db) { return clearFavoritesInDb(db); });
}
bool VLAdvertDetailFavoriteList::addToFavoritesInDb(AdvertId advertId, kit::DVDatabase& db) {
  return changeInDb(db, [&](Entries& e, kit::DVDatabase& conn) { return addTo(e, advertId, conn); });
}
bool VLAdvertDetailFavoriteList::removeFromFavoritesInDb(AdvertId advertId, kit::DVDatabase& db) {
  return changeInDb(db, [&](Entries& e, kit::DVDatabase& conn) { return removeFrom(e, advertId, conn); });
}
bool VLAdvertDetailFavoriteList::clearFavoritesInDb(kit::DVDatabase& db) {
  if (!VLBaseHistoryEntry::deleteAllForHistoryId(identifier_, db)) return false;
  std::lock_guard lock(mutex_);
  entries_.clear();
  return true;
}

void VLAdvertDetailFavoriteList::setMemberCount() {
  auto member = member_.lock();
  if (member && member->id() == memberId_.value()) member->setFavoritesCount(count());
}

bool VLAdvertDetailFavoriteList::memberStillHere() const {
  auto client = modelContext()->apiClient();
  return !client || client->currentMemberId() == memberId_.value();
}

// ---- back-end operations ----

kit::DVJsonRequestOperationPtr VLAdvertDetailFavoriteList::asyncUpdateFavorites() {
  KIVANO_ASSERT_MAIN_THREAD();
  if (auto running = fetch_.operation()) return running;
  {
    std::lock_guard lock(mutex_);
    fetchTicket_ = fetchGeneration_.next();
    mergedTicket_.reset();
  }
  return fetch_.start(shared_from_this()).operation;
}

void VLAdvertDetailFavoriteList::asyncCancelUpdateFavorites() {
  fetchGeneration_.invalidate();
  fetch_.cancel();
}

// One kind per advert, so that adds (or removals) of different adverts run side by side; the kinds of
// one sort share their observers.
OperationKind& VLAdvertDetailFavoriteList::perAdvertOperation(bool add, AdvertId advertId) {
  auto& slot = (add ? adds_ : removes_)[advertId.value()];
  if (!slot) {
    slot = std::make_unique<OperationKind>(
        add ? kAddAdvertDetailFavoriteOperation : kRemoveAdvertDetailFavoriteOperation,
        OperationRequest{.method = add ? kit::DVHttpMethodPut : kit::DVHttpMethodDelete,
                         .path = "favorites/{}",
                         .options = kit::DVOperationOptionBasicAuthorization,
                         .language = LanguageParameter::kNone},
        OperationReading{}, add ? addCollection_ : removeCollection_);
  }
  return *slot;
}

kit::DVJsonRequestOperationPtr VLAdvertDetailFavoriteList::startPerAdvert(bool add, AdvertId advertId,
                                                                     std::shared_ptr<kit::DVOperationTarget> advert) {
  KIVANO_ASSERT_MAIN_THREAD();
  const std::string idText = std::to_string(advertId.value());
  const char* name = add ? kAddAdvertDetailFavoriteOperation : kRemoveAdvertDetailFavoriteOperation;
  const auto& collection = add ? addCollection_ : removeCollection_;
  platform::log(std::string(add ? "adding " : "removing ") + idText);
  auto self = shared_from_this();
  std::shared_ptr<kit::DVOperationTarget> target = advert ? std::move(advert) : std::static_pointer_cast<kit::DVOperationTarget>(self);

  if (add) {
    // Already a favourite in the stored rows (read now: another process may have removed it): nothing to
    // tell the server; it only moves to the front.
    bool stored = false;
    changeInOwnConnection([&](Entries& rows, kit::DVDatabase& db) {
      stored = std::any_of(rows.begin(), rows.end(), [&](const EntryPtr& e) { return e->advertDetailId() == advertId; });
      return !stored || addTo(rows, advertId, db);
    });
    if (stored) {
      if (auto observers = collection->observersForOperationNamed(name))
        for (const auto& observer : *observers) kit::DVJsonRequestOperation::notifyAboutSuccess(observer, target, 200);
      return nullptr;
    }
  }

  auto& operation = perAdvertOperation(add, advertId);
  if (auto running = operation.operation()) return running;
  std::weak_ptr<VLAdvertDetailFavoriteList> weak = self;
  operation.setHooks({
      .success =
          [weak, add, advertId, idText](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) {
            auto list = weak.lock();
            if (!list) return;
            platform::log(std::string(add ? "added " : "removed ") + idText);
            if (add)
              list->addToFavorites(advertId);
            else
              list->removeFromFavorites(advertId);
            list->setMemberCount();
          },
      .failure = {},
      .cancellation = {},
  });
  return operation
      .start(self, {.request = {.pathArgument = idText},
                    .adapter = [&](const kit::DVOperationObserverAdapterPtr& adapter) { return retargeted(adapter, target); }})
      .operation;
}

kit::DVJsonRequestOperationPtr VLAdvertDetailFavoriteList::asyncAddToFavorites(AdvertId advertId,
                                                                          std::shared_ptr<kit::DVOperationTarget> advert) {
  return startPerAdvert(true, advertId, std::move(advert));
}

kit::DVJsonRequestOperationPtr VLAdvertDetailFavoriteList::asyncRemoveFromFavorites(
    AdvertId advertId, std::shared_ptr<kit::DVOperationTarget> advert) {
  return startPerAdvert(false, advertId, std::move(advert));
}

kit::DVJsonRequestOperationPtr VLAdvertDetailFavoriteList::asyncRemoveAllFavorites() {
  KIVANO_ASSERT_MAIN_THREAD();
  if (auto running = removeAll_.operation()) return running;
  auto self = shared_from_this();
  std::weak_ptr<VLAdvertDetailFavoriteList> weak = self;
  removeAll_.setHooks({
      .success =
          [weak](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) {
            if (auto list = weak.lock()) {
              list->clearFavorites();
              list->setMemberCount();
            }
          },
      .failure = {},
      .cancellation = {},
  });
  return removeAll_.start(self).operation;
}

kit::DVJsonRequestOperationPtr VLAdvertDetailFavoriteList::addAdvertDetailFavoriteOperation(AdvertId advertId) const {
  auto it = adds_.find(advertId.value());
  return it == adds_.end() ? nullptr : it->second->operation();
}

kit::DVJsonRequestOperationPtr VLAdvertDetailFavoriteList::removeAdvertDetailFavoriteOperation(AdvertId advertId) const {
  auto it = removes_.find(advertId.value());
  return it == removes_.end() ? nullptr : it->second->operation();
}

void VLAdvertDetailFavoriteList::cancelAllOperations() {
  asyncCancelUpdateFavorites();
  removeAll_.cancel();
  for (auto& [id, operation] : adds_) operation->cancel();
  for (auto& [id, operation] : removes_) operation->cancel();
}

void VLAdvertDetailFavoriteList::memberWillLogOut(MemberId leaving) {
  if (leaving != memberId_) return;
  cancelAllOperations();
  clearFavorites();
}

// ---- observers ----

void VLAdvertDetailFavoriteList::addObserverForGetAdvertDetailFavoritesOperation(const kit::DVOperationObserverAdapterPtr& o) {
  fetch_.addObserver(o);
}
void VLAdvertDetailFavoriteList::removeObserverForGetAdvertDetailFavoritesOperation(
    const kit::DVOperationObserverAdapterPtr& o) {
  fetch_.removeObserver(o);
}
void VLAdvertDetailFavoriteList::addObserverForAddAdvertDetailFavoriteOperation(const kit::DVOperationObserverAdapterPtr& o) {
  addCollection_->addObserver(o, kAddAdvertDetailFavoriteOperation);
}
void VLAdvertDetailFavoriteList::removeObserverForAddAdvertDetailFavoriteOperation(
    const kit::DVOperationObserverAdapterPtr& o) {
  addCollection_->removeObserver(o, kAddAdvertDetailFavoriteOperation);
}
void VLAdvertDetailFavoriteList::addObserverForRemoveAdvertDetailFavoriteOperation(
    const kit::DVOperationObserverAdapterPtr& o) {
  removeCollection_->addObserver(o, kRemoveAdvertDetailFavoriteOperation);
}
void VLAdvertDetailFavoriteList::removeObserverForRemoveAdvertDetailFavoriteOperation(
    const kit::DVOperationObserverAdapterPtr& o) {
  removeCollection_->removeObserver(o, kRemoveAdvertDetailFavoriteOperation);
}
void VLAdvertDetailFavoriteList::addObserverForRemoveAllFavoritesOperation(const kit::DVOperationObserverAdapterPtr& o) {
  removeAll_.addObserver(o);
}
void VLAdvertDetailFavoriteList::removeObserverForRemoveAllFavoritesOperation(const kit::DVOperationObserverAdapterPtr& o) {
  removeAll_.removeObserver(o);
}

// ---- the merge ----

bool VLAdvertDetailFavoriteList::deserializeForOperationNamed(const std::string& operationName, std::int32_t status,
                                                              const json& data, const platform::http::HeaderMap& headers,
                                                              kit::DVJsonRequestOperation* operation,
                                                              kit::DVOptionalError& error,
                                                              const std::function<void(std::int32_t)>& progressBlock) {
  return OperationKind::read({&fetch_}, {operationName, status, data, headers, operation, progressBlock}, error, true);
}

bool VLAdvertDetailFavoriteList::deserializeTextForOperationNamed(
    const std::string& operationName, std::int32_t status, std::string_view text,
    const platform::http::HeaderMap& headers, kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
    const std::function<void(std::int32_t)>& progressBlock) {
  static const json none;
  OperationReply reply{operationName, status, none, headers, operation, progressBlock};
  reply.text = text;
  return OperationKind::read({&fetch_}, reply, error, true);
}

bool VLAdvertDetailFavoriteList::readFavorites(const OperationReply& reply, kit::DVOptionalError& error) {
  auto progress = [&](std::int32_t percent) { reply.progress(percent); };
  ReplyGeneration::Ticket ticket = 0;
  {
    std::lock_guard lock(mutex_);
    ticket = fetchTicket_;
  }
  auto elements = ReplyElements::of(reply);
  if (!elements) {
    error = refusal(kDomain, "the favourites reply is not a JSON array");
    return false;
  }
  auto queue = VLAdvertDetailFavoriteEntry::dbQueue();
  if (!queue) {
    error = refusal(kDomain, "the user database is not set up");
    return false;
  }
  const auto store = advertStore();
  const auto& formatter = VLApiClient::sharedApiDateFormatter();
  std::unordered_set<std::int32_t> replyIds;
  std::vector<AdvertId> replyOrder;
  bool unreadableId = false;
  const bool parsed = elements->forEachId([&](std::optional<std::int32_t> id) {
    // An entry without a readable advert id cannot be told apart from any favourite: taken with the
    // others, the list would lose every favourite it might have been.
    if (!id) return !(unreadableId = true);
    if (replyIds.insert(*id).second) replyOrder.emplace_back(*id);
    return true;
  });
  if (unreadableId) {
    error = refusal(kDomain, "the favourites reply has an entry without a readable \"Id\"");
    return false;
  }
  if (!parsed) {
    error = refusal(kDomain, kTooDeep);
    return false;
  }

  bool leftBehind = false, unreadable = false;
  // The stored rows as they are now, under the lock and in the transaction every change takes: the
  // back-end's list replaces them, each advert once.
  platform::DataFolderLock folder;
  const bool committed = queue->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    Entries working = VLAdvertDetailFavoriteEntry::getAllForHistoryId(identifier_, db);
    progress(0);
    // Each stored id is read once, then looked up by id: the list may be thousands long.
    std::unordered_map<std::int32_t, EntryPtr> held;
    held.reserve(working.size() + replyIds.size());
    {
      Entries remaining;
      remaining.reserve(working.size());
      for (auto& entry : working) {
        const std::int32_t id = entry->advertDetailId().value();
        const bool keep = replyIds.count(id) && held.emplace(id, entry).second;
        // A row that cannot be deleted stays, as the rows do.
        if (keep || !entry->deleteInDb(db)) remaining.push_back(std::move(entry));
      }
      working = std::move(remaining);
    }
    // Entries moved or added to the front, in the order they went there; `frontAt` tells an entry's
    // latest move, so that the list's order after the pass is these, latest first, then the others.
    Entries front;
    std::unordered_map<const VLAdvertDetailFavoriteEntry*, std::size_t> frontAt;
    const kit::DVDate now = kit::DVDateOf(std::chrono::system_clock::now());
    auto toFront = [&](AdvertId advertId) {
      auto it = held.find(advertId.value());
      if (it != held.end()) {
        const EntryPtr& entry = it->second;
        const auto before = entry->dateModified();
        entry->setDateModified(now);
        if (!entry->insertOrUpdateInDb(db)) {
          entry->setDateModified(before);
          return;
        }
        frontAt[entry.get()] = front.size();
        front.push_back(entry);
        return;
      }
      auto entry = VLAdvertDetailFavoriteEntry::initWithAdvertDetailId(advertId);
      entry->setDateModified(now);
      entry->setHistoryId(identifier_);
      if (!entry->insertOrUpdateInDb(db)) return;
      held.emplace(advertId.value(), entry);
      frontAt[entry.get()] = front.size();
      front.push_back(std::move(entry));
    };
    // The device keeps the newest kMaximumEntries of the reply (it lists them newest first); the older
    // ones are neither read nor kept, and stay on the server only.
    std::unordered_set<std::int32_t> taken;
    taken.reserve(std::min(replyIds.size(), static_cast<std::size_t>(kMaximumEntries)));
    const double total = static_cast<double>(elements->size());
    std::size_t done = 0;
    const bool read = elements->forEach([&](const json& element) {
      ++done;
      if (auto id = elementId(element)) {
        const AdvertId advertId(*id);
        if (taken.count(*id) || taken.size() < static_cast<std::size_t>(kMaximumEntries)) {
          std::optional<kit::DVDate> modified;
          if (auto text = JsonReader::toText(element.value("Modified", json()))) modified = formatter.dateFromString(*text);
          if (auto stored = store.find(advertId, db)) {
            if (stored->modified && modified && *stored->modified < *modified) store.read(element, true, db);
            if (!held.count(*id)) toFront(advertId);
          } else if (store.read(element, false, db)) {
            toFront(advertId);
          }
          if (held.count(*id)) taken.insert(*id);
        }
      }
      progress(static_cast<std::int32_t>(static_cast<double>(done) / total * 100.0));
      return true;
    });
    if (!read) {
      rollback = unreadable = true;
      return;
    }
    {
      // Past the bound: what the device held of the older favourites goes.
      std::unordered_set<const VLAdvertDetailFavoriteEntry*> dropped;
      for (const auto& [id, entry] : held)
        if (!taken.count(id) && entry->deleteInDb(db)) dropped.insert(entry.get());
      Entries ordered;
      ordered.reserve(front.size() + working.size());
      for (std::size_t i = front.size(); i-- > 0;)
        if (frontAt[front[i].get()] == i && !dropped.count(front[i].get())) ordered.push_back(front[i]);
      for (auto& entry : working)
        if (!frontAt.count(entry.get()) && !dropped.count(entry.get())) ordered.push_back(std::move(entry));
      working = std::move(ordered);
    }
    // The back-end lists the favourites newest first: the device takes that order, for the favourites it
    // had as for those it learns of here, so that every device shows the newest first.
    followOrder(working, replyOrder, db);
    progress(100);
    // The member may have logged out while the rows were written: nothing of it may stay.
    if (fetch_.isStale(reply.operation)) rollback = leftBehind = true;
  });
  if (leftBehind) return true;
  if (unreadable) {
    error = refusal(kDomain, kTooDeep);
    return false;
  }
  if (committed) {
    std::lock_guard lock(mutex_);
    mergedTicket_ = ticket;
  }
  return committed;
}

}  // namespace velmo
