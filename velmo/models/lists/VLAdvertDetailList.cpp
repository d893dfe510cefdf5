#include "velmo/models/lists/VLAdvertDetailList.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "kit/db/DVDatabase.h"
#include "platform/FlatJson.h"
#include "platform/Log.h"
#include "platform/ThreadCheck.h"
#include "velmo/client/OperationKind.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/adverts/AdvertCachePurge.h"
#include "velmo/models/adverts/AdvertReplyReader.h"
#include "velmo/models/history/VLSearchHistoryEntry.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

using nlohmann::json;

namespace {

constexpr std::int32_t kDefaultPageSize = 20;

kit::DVSqlValue offsetValue(const std::int32_t& offset) { return kit::DVSqlValue(offset); }

std::int32_t offsetFromValue(const kit::DVSqlValue& value) {
  // The column is declared BLOB; rows of ours hold an integer, older rows may hold its text.
  if (value.type() == kit::DVSqlValue::Type::Blob && value.blob()) {
    const std::string text(value.blob()->begin(), value.blob()->end());
    return static_cast<std::int32_t>(std::atoll(text.c_str()));
  }
  return static_cast<std::int32_t>(value.integerValue());
}

}  // namespace

VLAdvertDetailList::VLAdvertDetailList()
    : observers_(kit::DVOperationObserverCollection::observerCollection()),
      pageDocument_(std::make_shared<platform::FlatJson>()) {}
VLAdvertDetailList::~VLAdvertDetailList() = default;

VLAdvertDetailList::Ptr VLAdvertDetailList::listWithId(std::int32_t listId, const std::string& name) {
  if (auto stored = getById(listId)) return stored;
  auto list = create();
  list->setId(listId);
  {
    std::lock_guard lock(list->fieldsMutex());
    list->fields_.name = name;
    list->fields_.searchParameterId = listId;
  }
  if (list->insertOrUpdate()) return list;
  if (auto stored = getById(listId)) return stored;
  return dbQueue() ? list : nullptr;
}

VLAdvertDetailList::Fields VLAdvertDetailList::fields() const {
  std::lock_guard lock(fieldsMutex());
  return fields_;
}

void VLAdvertDetailList::setFields(Fields fields) {
  std::lock_guard lock(fieldsMutex());
  fields_ = std::move(fields);
}

std::string VLAdvertDetailList::name() const { return fields().name; }
void VLAdvertDetailList::setName(std::string name) {
  std::lock_guard lock(fieldsMutex());
  fields_.name = std::move(name);
}
std::int32_t VLAdvertDetailList::pageSize() const { return fields().pageSize; }
std::int32_t VLAdvertDetailList::searchParameterId() const { return fields().searchParameterId; }
std::int32_t VLAdvertDetailList::offset() const { return fields().offset; }
std::int32_t VLAdvertDetailList::totalCount() { return searchParameters()->totalCount(); }

std::shared_ptr<VLSearchParameters> VLAdvertDetailList::searchParameters() {
  {
    std::lock_guard lock(objectsMutex_);
    if (searchParameters_) return searchParameters_;
  }
  const std::int32_t searchId = searchParameterId() != 0 ? searchParameterId() : id();
  auto search = VLSearchParameters::getById(searchId);
  if (!search) {
    search = VLSearchParameters::create();
    search->setId(searchId);
    search->set__totalCount(-1);
    if (!search->insertOrUpdate()) {
      if (auto stored = VLSearchParameters::getById(searchId)) search = std::move(stored);
    }
  }
  std::lock_guard lock(objectsMutex_);
  if (!searchParameters_) searchParameters_ = std::move(search);
  return searchParameters_;
}

void VLAdvertDetailList::setSearchParameters(std::shared_ptr<VLSearchParameters> search) {
  if (search) {
    std::lock_guard lock(fieldsMutex());
    fields_.searchParameterId = search->id();
  }
  std::lock_guard lock(objectsMutex_);
  searchParameters_ = std::move(search);
}

std::int32_t VLAdvertDetailList::listPageSize() const {
  auto client = modelContext()->apiClient();
  const std::int32_t size = client ? client->advertListPageSize() : kDefaultPageSize;
  return size > 0 ? size : kDefaultPageSize;
}

// ---- paging ----

std::vector<std::int32_t> VLAdvertDetailList::nextPageIds() {
  return searchParameters()->resultAdvertIdsFrom(static_cast<std::size_t>(std::max(0, offset())),
                                                 static_cast<std::size_t>(listPageSize()));
}

bool VLAdvertDetailList::hasMoreUnfetchedAdverts() {
  auto search = searchParameters();
  const std::int32_t total = search->totalCount();
  const std::int32_t read = offset();
  if (total == -1 || !search->hasResultAdvertIds()) return true;
  if (isLoggedMemberList()) return read == 0;
  return total > read;
}

template <class F>
void VLAdvertDetailList::forEachObserver(F&& call) {
  auto list = observers_->observersForOperationNamed(kGetAdvertDetailsOperation);
  if (!list) return;
  for (const auto& observer : *list) {
    if (observer) call(observer);
  }
}

kit::DVJsonRequestOperationPtr VLAdvertDetailList::asyncGetAdvertDetails() {
  KIVANO_ASSERT_MAIN_THREAD();
  std::lock_guard lock(lock_);
  if (idsOperation_) return idsOperation_;
  if (pageOperation_) return pageOperation_;
  // A fetch whose page was asked for ahead continues the fetch that asked: its request reports to it.
  const bool continues = aheadIsNextPage();
  const auto ticket = continues ? ahead_.ticket : generation_.next();
  if (!continues) dropAhead();
  if (isLoggedMemberList()) {
    startPageRequest(ticket);
    return pageOperation_;
  }
  auto search = searchParameters();
  const bool idsNeeded = search->isIdsPrefetchRequiredFor(offset(), listPageSize()) ||
                         (nextPageIds().empty() && search->hasMoreObjectIdsToFetch());
  if (idsNeeded) {
    dropAhead();
    startIdsRequest(continues ? generation_.next() : ticket);
    return nullptr;
  }
  if (!hasMoreUnfetchedAdverts()) return nullptr;
  startPageRequest(ticket);
  return pageOperation_;
}

void VLAdvertDetailList::setReadAhead(bool on) {
  KIVANO_ASSERT_MAIN_THREAD();
  readAhead_ = on;
}

bool VLAdvertDetailList::aheadIsNextPage() {
  return ahead_.operation && !ahead_.operation->isCancelled() && generation_.isCurrent(ahead_.ticket) &&
         ahead_.offset == offset() && ahead_.ids == nextPageIds();
}

void VLAdvertDetailList::dropAhead() {
  // Its reply, if it came, is thrown away unread; the observers never heard of it.
  if (auto operation = std::exchange(ahead_, AheadPage{}).operation) operation->cancel();
}

// The ids request belongs to the search, whose observers hear every ids request by name; each fetch
// registers an adapter of its own that acts only on the outcome of its own request (a cancelled
// predecessor's late cancellation must not end the fetch that replaced it).
void VLAdvertDetailList::startIdsRequest(ReplyGeneration::Ticket ticket) {
  auto search = searchParameters();
  struct State {
    kit::DVJsonRequestOperationPtr operation;
    kit::DVOperationObserverAdapterPtr adapter;
    bool ended = false;
  };
  auto state = std::make_shared<State>();
  std::weak_ptr<VLAdvertDetailList> weakList = std::static_pointer_cast<VLAdvertDetailList>(weak_from_this().lock());
  std::weak_ptr<VLSearchParameters> weakSearch = search;
  // Ends this fetch's ids request once: unregisters the adapter; true when the fetch is still current.
  auto end = [state, weakList, weakSearch, ticket]() -> std::shared_ptr<VLAdvertDetailList> {
    state->ended = true;
    // The adapter's callbacks hold this state: the state lets go of the adapter here, or the two would
    // keep each other (and the request with its reply) for the life of the process. The callback that
    // ends the fetch runs on a copy the caller holds until it returns.
    const auto adapter = std::exchange(state->adapter, nullptr);
    if (auto s = weakSearch.lock()) s->removeObserverForGetAdvertDetailIdsOperation(adapter);
    auto list = weakList.lock();
    if (!list || !list->generation_.isCurrent(ticket)) return nullptr;
    list->idsOperation_.reset();
    return list;
  };
  // Whether a callback reports this fetch's own request: a cancellation only when that request was
  // cancelled; an outcome only once the search has let go of it (it clears its slot before telling
  // anyone), so the outcome of an older request arriving meanwhile is not taken for it.
  auto mine = [state, weakSearch](bool cancellation) {
    if (state->ended || !state->operation) return false;
    if (cancellation) return state->operation->isCancelled();
    auto search = weakSearch.lock();
    return !state->operation->isCancelled() && search && search->getAdvertDetailIdsOperation() != state->operation;
  };
  state->adapter = kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      [weakList, ticket] {
        auto list = weakList.lock();
        if (list && list->generation_.isCurrent(ticket))
          list->forEachObserver([](const auto& o) { if (o->startBlock()) o->startBlock()(); });
      },
      nullptr,
      [state, end, mine, ticket](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status) {
        if (!mine(false)) return;
        auto list = end();
        if (!list) return;
        list->purgeIfPending();
        // A search without hits has no page to ask for: the fetch ends here, as a page of nothing would.
        if (list->nextPageIds().empty()) {
          list->forEachObserver([&](const auto& o) { kit::DVJsonRequestOperation::notifyAboutSuccess(o, list, status); });
          return;
        }
        list->startPageRequest(ticket);
      },
      [state, end, mine, weakList](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status,
                                   const kit::DVOptionalError& error) {
        if (!mine(false)) return;
        end();
        if (auto list = weakList.lock())
          list->forEachObserver([&](const auto& o) { kit::DVJsonRequestOperation::notifyAboutFailure(o, target, status, error); });
      },
      [state, end, mine, weakList] {
        if (!mine(true)) return;
        if (auto list = end()) {
          if (list->pageOperation_) list->pageOperation_->cancel();
          list->pageOperation_.reset();
        }
        if (auto list = weakList.lock())
          list->forEachObserver([](const auto& o) { kit::DVJsonRequestOperation::notifyAboutCancellationToAdapter(o); });
      });
  search->addObserverForGetAdvertDetailIdsOperation(state->adapter);
  state->operation = search->asyncGetAdvertDetailIds();
  idsOperation_ = state->operation;
  if (!state->operation) {
    // No request could be made (no client): nothing will call back.
    search->removeObserverForGetAdvertDetailIdsOperation(std::exchange(state->adapter, nullptr));
  }
}

void VLAdvertDetailList::startPageRequest(ReplyGeneration::Ticket ticket) {
  auto self = std::static_pointer_cast<VLAdvertDetailList>(weak_from_this().lock());
  if (!self) return;
  std::vector<std::int32_t> ids;
  if (!isLoggedMemberList()) ids = nextPageIds();
  {
    std::lock_guard lock(pageMutex_);
    page_ = PageRequest{};
    page_.ticket = ticket;
    page_.ids = ids;
  }
  kit::DVJsonRequestOperationPtr operation;
  if (aheadIsNextPage() && ahead_.ticket == ticket) {
    operation = std::exchange(ahead_, AheadPage{}).operation;
  } else {
    dropAhead();
    operation = makePageRequest(ticket, ids);
  }
  pageOperation_ = operation;
  if (!operation) return;
  // The page after this one goes out as soon as this one's reply came, so that it is on its way while
  // this one's reply is read.
  if (readAhead_ && !isLoggedMemberList()) {
    const std::size_t start = static_cast<std::size_t>(std::max(0, offset())) + ids.size();
    auto aheadIds = ids.empty() ? std::vector<std::int32_t>{}
                                : searchParameters()->resultAdvertIdsFrom(start, static_cast<std::size_t>(listPageSize()));
    if (!aheadIds.empty()) {
      AheadPage ahead{.ticket = ticket,
                      .offset = static_cast<std::int32_t>(start),
                      .ids = std::move(aheadIds),
                      .operation = nullptr};
      ahead.operation = makePageRequest(ticket, ahead.ids);
      if (ahead.operation) {
        operation->sendAheadAfterReply(ahead.operation);
        ahead_ = std::move(ahead);
      }
    }
  }
  operation->start();
}

kit::DVJsonRequestOperationPtr VLAdvertDetailList::makePageRequest(ReplyGeneration::Ticket ticket,
                                                                   const std::vector<std::int32_t>& ids) {
  auto self = std::static_pointer_cast<VLAdvertDetailList>(weak_from_this().lock());
  if (!self) return nullptr;
  std::weak_ptr<VLAdvertDetailList> weakList = self;
  auto isCurrent = [weakList, ticket] {
    auto list = weakList.lock();
    return list && list->generation_.isCurrent(ticket) ? list : nullptr;
  };
  auto adapter = kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      [weakList] {
        if (auto list = weakList.lock())
          list->forEachObserver([](const auto& o) { if (o->startBlock()) o->startBlock()(); });
      },
      [weakList](std::int32_t type, std::int32_t percent) {
        if (auto list = weakList.lock())
          list->forEachObserver([&](const auto& o) { kit::DVJsonRequestOperation::notifyAboutProgress(o, type, percent); });
      },
      [weakList, isCurrent, ticket](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status) {
        if (auto list = isCurrent(); list && !list->pageEnded(ticket)) {
          // A 2xx without a body never reached the reader: no page was read, and the offset stays.
          const auto error = refusal("VLAdvertDetailList", "the reply carries no adverts");
          list->forEachObserver([&](const auto& o) {
            kit::DVJsonRequestOperation::notifyAboutFailure(o, target, kit::DVOperationStatusRejected, error);
          });
          return;
        }
        if (auto list = weakList.lock())
          list->forEachObserver([&](const auto& o) { kit::DVJsonRequestOperation::notifyAboutSuccess(o, target, status); });
      },
      [weakList, isCurrent](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status,
                            const kit::DVOptionalError& error) {
        if (auto list = isCurrent()) list->pageOperation_.reset();
        if (auto list = weakList.lock())
          list->forEachObserver([&](const auto& o) { kit::DVJsonRequestOperation::notifyAboutFailure(o, target, status, error); });
      },
      [weakList, isCurrent] {
        if (auto list = isCurrent()) {
          list->pageOperation_.reset();
          if (list->idsOperation_) list->idsOperation_->cancel();
          list->idsOperation_.reset();
        }
        if (auto list = weakList.lock())
          list->forEachObserver([](const auto& o) { kit::DVJsonRequestOperation::notifyAboutCancellationToAdapter(o); });
      });

  // The page of ids goes as the list's body, which replaces the language parameters.
  static const OperationRequest pageRequest{
      .method = kit::DVHttpMethodPost, .path = "advertdetails", .readOnly = true};
  static const OperationRequest ownAdvertsRequest{
      .method = kit::DVHttpMethodGet,
      .path = "Members/{}/Adverts",
      .options = kit::DVOperationOptionBasicAuthorization,
      .readOnly = true};
  kit::DVJsonRequestOperationPtr operation;
  if (isLoggedMemberList()) {
    auto client = modelContext()->apiClient();
    const std::int32_t memberId = client ? client->currentMemberId() : 0;
    operation = ownAdvertsRequest.operation(kGetAdvertDetailsOperation, self,
                                            {.pathArgument = std::to_string(memberId)}, adapter);
  } else {
    {
      std::lock_guard lock(pageMutex_);
      requestIds_ = ids;
    }
    operation = pageRequest.operation(kGetAdvertDetailsOperation, self, {}, adapter);
  }
  // A page is read once, advert by advert, and dropped: no tree of the library's values for it.
  if (operation) operation->setFlatDocument(pageDocument_);
  return operation;
}

// The end of a page on the main thread: the screens' view of the list changes here, in one step.
bool VLAdvertDetailList::pageEnded(ReplyGeneration::Ticket ticket) {
  pageOperation_.reset();
  PageRequest page;
  {
    std::lock_guard lock(pageMutex_);
    if (page_.ticket != ticket || !page_.read) return false;
    page = page_;
  }
  {
    std::lock_guard lock(fieldsMutex());
    fields_.offset = page.newOffset;
  }
  purgeIfPending();
  if (isLoggedMemberList()) {
    auto search = searchParameters();
    const auto count = static_cast<std::int32_t>(page.ownAdvertIds.size());
    search->setResultAdvertIds(page.ownAdvertIds);
    search->set__totalCount(count);
    search->set__resultStart(count);
    search->insertOrUpdate();
    // Own adverts that are gone from the reply are purged; the ones in it stay, whatever holds them.
    AdvertCachePurge::deleteAdvertsOnlyInThisDetailList(id(), {page.ownAdvertIds.begin(), page.ownAdvertIds.end()});
  }
  return true;
}

void VLAdvertDetailList::asynCancelGetAdvertDetails() {
  KIVANO_ASSERT_MAIN_THREAD();
  generation_.invalidate();
  dropAhead();
  if (idsOperation_) idsOperation_->cancel();
  idsOperation_.reset();
  if (pageOperation_) pageOperation_->cancel();
  pageOperation_.reset();
}

kit::DVJsonRequestOperationPtr VLAdvertDetailList::getAdvertDetailsOperation() const { return pageOperation_; }
kit::DVJsonRequestOperationPtr VLAdvertDetailList::getAdvertDetailsIdsOperation() const { return idsOperation_; }

void VLAdvertDetailList::addObserverForGetAdvertDetailsOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  observers_->addObserver(observer, kGetAdvertDetailsOperation);
}

void VLAdvertDetailList::removeObserverForGetAdvertDetailsOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  observers_->removeObserver(observer, kGetAdvertDetailsOperation);
}

json VLAdvertDetailList::serializeForOperationNamed(const std::string&, kit::DVJsonRequestOperation*, kit::DVOptionalError*,
                                                    const std::function<void(std::int32_t percent)>&) {
  std::lock_guard lock(pageMutex_);
  return json{{"List", requestIds_}};
}

bool VLAdvertDetailList::deserializeForOperationNamed(const std::string&, std::int32_t, const json& data,
                                                      const platform::http::HeaderMap&, kit::DVJsonRequestOperation*,
                                                      kit::DVOptionalError& error,
                                                      const std::function<void(std::int32_t percent)>& progressBlock) {
  return readPage(data, error, progressBlock);
}

bool VLAdvertDetailList::deserializeFlatForOperationNamed(const std::string&, std::int32_t,
                                                          const platform::FlatJsonValue& data,
                                                          const platform::http::HeaderMap&, kit::DVJsonRequestOperation*,
                                                          kit::DVOptionalError& error,
                                                          const std::function<void(std::int32_t percent)>& progressBlock) {
  return readPage(data, error, progressBlock);
}

template <class Json>
bool VLAdvertDetailList::readPage(const Json& data, kit::DVOptionalError& error,
                                  const std::function<void(std::int32_t percent)>& progressBlock) {
  PageRequest page;
  {
    std::lock_guard lock(pageMutex_);
    page = page_;
  }
  if (!generation_.isCurrent(page.ticket)) {
    error = refusal("VLAdvertDetailList", "the page belongs to a fetch that was cancelled or replaced");
    return false;
  }
  if (!data.is_array()) {
    error = refusal("VLAdvertDetailList", "the page is not a JSON array");
    return false;
  }
  auto queue = dbQueue();
  if (!queue) {
    error = refusal("VLAdvertDetailList", "no user database");
    return false;
  }
  const bool ownAdverts = isLoggedMemberList();
  const std::int32_t listId = id();
  const std::int32_t newOffset = ownAdverts ? 0 : offset() + static_cast<std::int32_t>(page.ids.size());
  std::vector<AdvertReplyReader::Read> reads;
  reads.reserve(data.size());
  std::vector<std::int32_t> ownIds;
  bool unreadable = false, stale = false;
  const bool committed = queue->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    const auto count = data.size();
    std::size_t index = 0;
    for (const auto& element : data) {
      ++index;
      std::string why;
      if (auto read = AdvertReplyReader::readIntoDb(element, nullptr, db, true, &why)) {
        if (ownAdverts && std::find(ownIds.begin(), ownIds.end(), read->advertId) == ownIds.end())
          ownIds.push_back(read->advertId);
        reads.push_back(std::move(*read));
      } else {
        platform::log("Advert " + std::to_string(index) + " of the page skipped: " + why);
      }
      if (progressBlock) progressBlock(static_cast<std::int32_t>(static_cast<double>(index) * 100.0 / static_cast<double>(count)));
    }
    // A list of nothing but unreadable adverts is no page; the offset stays and the fetch fails.
    if (count > 0 && reads.empty()) {
      unreadable = true;
      rollback = true;
      return;
    }
    // The fetch was cancelled meanwhile (list 3: the member logged out): nothing of the reply stays.
    if (!generation_.isCurrent(page.ticket)) {
      stale = true;
      rollback = true;
      return;
    }
    const std::int32_t storedOffset = ownAdverts ? static_cast<std::int32_t>(ownIds.size()) : newOffset;
    if (!db.executeUpdate("UPDATE VLAdvertDetailLists SET offset = ? WHERE id = ?",
                          kit::DVSqlArguments{kit::DVSqlValue(storedOffset), kit::DVSqlValue(listId)})) {
      rollback = true;
    }
  });
  if (unreadable || stale || !committed) {
    error = refusal("VLAdvertDetailList", unreadable ? "the page has no readable advert"
                                          : stale    ? "the page belongs to a fetch that was cancelled or replaced"
                                                     : "the page could not be stored");
    return false;
  }
  std::vector<VLAdvertDetail::Ptr> adverts;
  adverts.reserve(reads.size());
  for (auto& read : reads) {
    AdvertReplyReader::apply(read);
    adverts.push_back(read.advert);
  }
  std::lock_guard lock(pageMutex_);
  if (page_.ticket != page.ticket) return true;
  page_.adverts = std::move(adverts);
  page_.read = true;
  page_.newOffset = ownAdverts ? static_cast<std::int32_t>(ownIds.size()) : newOffset;
  page_.ownAdvertIds = std::move(ownIds);
  return true;
}

// ---- reading the list ----

std::vector<VLAdvertDetail::Ptr> VLAdvertDetailList::adverts() { return advertsFrom(0); }

std::vector<VLAdvertDetail::Ptr> VLAdvertDetailList::advertsFrom(std::size_t first) {
  const auto read = static_cast<std::size_t>(std::max(0, offset()));
  if (first >= read) return {};
  const auto held = searchParameters()->resultAdvertIdsFrom(first, read - first);
  if (held.empty()) return {};
  // One entry per result position, as advertAtIndex gives them: a screen that hands this array and a
  // tapped row to the pager opens that row's advert. An advert that is not stored leaves a null.
  auto found = VLAdvertDetail::advertsWithAdvertIds(held);
  std::vector<VLAdvertDetail::Ptr> adverts;
  adverts.reserve(held.size());
  for (const std::int32_t advertId : held) {
    const auto it = found.find(advertId);
    adverts.push_back(it == found.end() ? nullptr : it->second);
  }
  return adverts;
}

VLAdvertDetail::Ptr VLAdvertDetailList::advertAtIndex(std::int32_t index) {
  if (index < 0) return nullptr;
  const auto held = searchParameters()->resultAdvertIdsFrom(static_cast<std::size_t>(index), 1);
  return held.empty() ? nullptr : VLAdvertDetail::getById(held.front());
}

// ---- restarting and saving ----

void VLAdvertDetailList::restart(bool reset) {
  dropAhead();
  auto search = searchParameters();
  if (reset) search->reset();
  else search->rewind();
  {
    std::lock_guard lock(fieldsMutex());
    fields_.offset = 0;
  }
  // Only the rows nothing names go; records still held elsewhere stay usable. The own adverts' list is
  // rebuilt from each reply, which purges by itself; the others purge once their new ids are known.
  if (isLoggedMemberList()) AdvertCachePurge::deleteAdvertsOnlyInThisDetailList(id());
  else purgePending_ = true;
  insertOrUpdate();
}

void VLAdvertDetailList::purgeIfPending() {
  KIVANO_ASSERT_MAIN_THREAD();
  if (!std::exchange(purgePending_, false)) return;
  const auto held = searchParameters()->resultAdvertIds().value_or(std::vector<std::int32_t>{});
  AdvertCachePurge::deleteAdvertsOnlyInThisDetailList(id(), {held.begin(), held.end()});
}

void VLAdvertDetailList::rewindAndSave() { restart(false); }
void VLAdvertDetailList::resetAndSave() { restart(true); }

void VLAdvertDetailList::save() {
  auto search = searchParameters();
  auto filter = search->attributeFilter();
  auto queue = dbQueue();
  if (!queue) return;
  queue->inTransaction([&](kit::DVDatabase& db, bool& rollback) {
    rollback = !search->insertOrUpdateInDb(db) || (filter && !filter->insertOrUpdateInDb(db)) || !insertOrUpdateInDb(db);
  });
}

void VLAdvertDetailList::configureFromQueryString(const std::string& query) {
  resetAndSave();
  searchParameters()->fromString(query);
  save();
}

void VLAdvertDetailList::configureFromSEarchHistoryEntry(const VLSearchHistoryEntry& entry) {
  configureFromQueryString(entry.searchQueryString().value_or(std::string()));
}

std::string VLAdvertDetailList::description() {
  const Fields f = fields();
  std::string text = "\n\nVLAdvertDetailList\n\tid: " + std::to_string(id()) + "\n\toffset: " + std::to_string(f.offset) +
                     "\n\tsearchParameterId: " + std::to_string(f.searchParameterId) +
                     "\n\tpageSize: " + std::to_string(f.pageSize);
  std::shared_ptr<VLSearchParameters> search;
  {
    std::lock_guard lock(objectsMutex_);
    search = searchParameters_;
  }
  if (search) text += search->description();
  return text;
}

// ---- entity protocol ----

const kit::DVColumns<VLAdvertDetailList::Fields>& VLAdvertDetailList::columns() {
  static const kit::DVColumns<Fields> columns{
      kit::IdColumn::Written,
      {
          {"offset", &Fields::offset, &offsetValue, &offsetFromValue},
          {"pageSize", &Fields::pageSize},
          {"searchParameterId", &Fields::searchParameterId},
          {"name", &Fields::name},
      }};
  return columns;
}

}  // namespace velmo
