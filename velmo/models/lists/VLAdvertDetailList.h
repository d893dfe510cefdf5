#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationDelegates.h"
#include "kit/operations/DVOperationObserverAdapter.h"
#include "kit/operations/DVOperationObserverCollection.h"
#include "velmo/client/OperationSupport.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "kit/db/DVColumns.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"

namespace platform {
class FlatJson;
}  // namespace platform

namespace velmo {

class VLSearchParameters;
class VLSearchHistoryEntry;

// A named, stored list of adverts filled a page at a time ("VLAdvertDetailLists"). Lists 1 "default"
// and 2 "member" page through their search (result ids by POST "search", then POST "advertdetails"
// with the next page's ids); list 3 "loggedmember" holds every own advert of the signed-in member
// (GET "Members/<id>/Adverts"), rebuilt from each reply. Each list's search row has the list's id.
//
// Main thread, except the reply reader (reply queue), which only writes rows and swaps records; what
// the screens read of the list (offset, result ids) changes on the main thread, when the fetch ends.
class VLAdvertDetailList : public VLBaseUserDataEntity<VLAdvertDetailList>,
                           public kit::DVSerializationDelegate,
                           public kit::DVFlatDeserializationDelegate {
 public:
  using Ptr = std::shared_ptr<VLAdvertDetailList>;

  static constexpr std::int32_t kDefaultListId = 1;
  static constexpr std::int32_t kMemberListId = 2;
  static constexpr std::int32_t kLoggedMemberListId = 3;
  static constexpr const char* kGetAdvertDetailsOperation = "getAdvertDetailsOperation";

  VLAdvertDetailList();
  ~VLAdvertDetailList() override;
  static Ptr create() { return std::make_shared<VLAdvertDetailList>(); }
  // The stored list with that id, or a new one with the name and the search row of the same id,
  // stored at once. Null before the database set-up.
  static Ptr listWithId(std::int32_t listId, const std::string& name);

  std::string name() const;
  void setName(std::string name);
  std::int32_t pageSize() const;
  std::int32_t searchParameterId() const;
  // How many result ids have had their page read.
  std::int32_t offset() const;
  std::int32_t totalCount();
  // The bound search, loaded (or made and stored) on first use.
  std::shared_ptr<VLSearchParameters> searchParameters();
  void setSearchParameters(std::shared_ptr<VLSearchParameters> search);

  // Starts the fetch of the next page, or returns the request of the fetch that runs (nothing sent).
  // Null while the ids are fetched first, and when there is nothing more to fetch (then no observer
  // hears anything).
  kit::DVJsonRequestOperationPtr asyncGetAdvertDetails();
  // Cancels both requests of the running fetch and forgets them; their late callbacks only reach the
  // observers, so a fetch started right after is not disturbed.
  void asynCancelGetAdvertDetails();
  // Whether the caller will ask for the page after the next one as soon as the next one ended (a
  // command paging through a result): the request of that page then goes out with the next one's and
  // its reply is kept until it is asked for, so its round trip overlaps the reading of the page before.
  // Off by default: a screen asks for a page only when it scrolls there. Main thread.
  void setReadAhead(bool on);
  // True while the result is not read to its end (always before the total is known).
  bool hasMoreUnfetchedAdverts();
  // The stored advert of the result id at that index; null when the index is outside the ids held or
  // the advert is not stored.
  VLAdvertDetail::Ptr advertAtIndex(std::int32_t index);
  // The part of the result read so far, one entry per result position, so entry i is advertAtIndex(i);
  // null where the advert is not stored (an element of its page that could not be read).
  std::vector<VLAdvertDetail::Ptr> adverts();
  // The same from result position `first` on (entry i is advertAtIndex(first + i)): a reader that pages
  // on reads only what each page added.
  std::vector<VLAdvertDetail::Ptr> advertsFrom(std::size_t first);

  // Start the paging again keeping (rewind) or resetting the search criteria; the adverts nothing else
  // names are purged once the search's new result ids are known (when they arrive, or at the end of the
  // next page), so that adverts the new result holds again stay stored and are not written anew. A
  // running fetch is not touched (cancel first).
  void rewindAndSave();
  void resetAndSave();
  // The search, its attribute filter and the list row in one transaction.
  void save();
  // resetAndSave, then the search takes the query string, then save.
  void configureFromQueryString(const std::string& query);
  template <class SearchJob>
  void configureFromSearchJob(const SearchJob& job) {
    configureFromQueryString(job.searchParameters().value_or(std::string()));
  }
  void configureFromSEarchHistoryEntry(const VLSearchHistoryEntry& entry);

  void addObserverForGetAdvertDetailsOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForGetAdvertDetailsOperation(const kit::DVOperationObserverAdapterPtr& observer);
  const kit::DVOperationObserverCollectionPtr& getAdvertDetailsOperationObserverCollection() const { return observers_; }
  kit::DVJsonRequestOperationPtr getAdvertDetailsOperation() const;
  kit::DVJsonRequestOperationPtr getAdvertDetailsIdsOperation() const;

  // {"List": the ids of the page being requested}.
  nlohmann::json serializeForOperationNamed(const std::string& operationName, kit::DVJsonRequestOperation* operation,
                                            kit::DVOptionalError* error,
                                            const std::function<void(std::int32_t percent)>& progressBlock) override;
  // Reads a page (or list 3's own adverts) in one transaction: an element that cannot be read is
  // skipped, the others are stored. Refused when it belongs to a fetch that was cancelled or replaced.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                    const platform::http::HeaderMap& responseHeaders,
                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override;
  // The same for a page read flat: a page's reply is read into the list's own flat document, and each
  // advert straight from it.
  bool deserializeFlatForOperationNamed(const std::string& operationName, std::int32_t status,
                                        const platform::FlatJsonValue& data,
                                        const platform::http::HeaderMap& responseHeaders,
                                        kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                        const std::function<void(std::int32_t percent)>& progressBlock) override;

  std::string description();

  // Entity protocol: the rest is made from the columns.
  static std::string tableName() { return "VLAdvertDetailLists"; }

 private:
  struct Fields {
    std::string name;
    std::int32_t pageSize = 0;
    std::int32_t searchParameterId = 0;
    std::int32_t offset = 0;
  };
  // The page request of one fetch: what it asked for, and what its reader produced.
  struct PageRequest {
    ReplyGeneration::Ticket ticket = 0;
    std::vector<std::int32_t> ids;
    bool read = false;
    std::int32_t newOffset = 0;
    std::vector<std::int32_t> ownAdvertIds;  // list 3: the reply's adverts in reply order
    // The page's records, held until the next page starts: whoever shows the page reads them right
    // after it ended, from memory instead of back from the database.
    std::vector<VLAdvertDetail::Ptr> adverts;
  };

  friend class kit::DVEntity<VLAdvertDetailList>;
  // Keyed by the list's fixed id, written with the row.
  static const kit::DVColumns<Fields>& columns();
  Fields fields() const;
  void setFields(Fields fields);
  std::int32_t listPageSize() const;
  // Ids of the next page: at most a page, never past the ids held.
  std::vector<std::int32_t> nextPageIds();
  bool isLoggedMemberList() const { return id() == kLoggedMemberListId; }
  void startIdsRequest(ReplyGeneration::Ticket ticket);
  void startPageRequest(ReplyGeneration::Ticket ticket);
  // The request of a page of these ids, its outcome reported to the fetch of `ticket`.
  kit::DVJsonRequestOperationPtr makePageRequest(ReplyGeneration::Ticket ticket, const std::vector<std::int32_t>& ids);
  // Whether the request sent ahead asks for exactly the next page of the current fetch.
  bool aheadIsNextPage();
  void dropAhead();
  // False when the page's reply was not read (a success without a body).
  bool pageEnded(ReplyGeneration::Ticket ticket);
  void restart(bool reset);
  // The purge a restart left for later, keeping the result ids the search holds now. Main thread.
  void purgeIfPending();
  template <class F>
  void forEachObserver(F&& call);
  // The reader of both kinds of page value.
  template <class Json>
  bool readPage(const Json& data, kit::DVOptionalError& error, const std::function<void(std::int32_t percent)>& progressBlock);

  Fields fields_;
  mutable std::mutex objectsMutex_;
  std::shared_ptr<VLSearchParameters> searchParameters_;

  // The fetch: taken by asyncGetAdvertDetails only.
  std::recursive_mutex lock_;
  ReplyGeneration generation_;
  kit::DVOperationObserverCollectionPtr observers_;
  kit::DVJsonRequestOperationPtr idsOperation_;
  kit::DVJsonRequestOperationPtr pageOperation_;
  bool purgePending_ = false;
  // The next page's request, sent ahead (setReadAhead) for the fetch of `ticket`; main thread.
  struct AheadPage {
    ReplyGeneration::Ticket ticket = 0;
    std::int32_t offset = 0;
    std::vector<std::int32_t> ids;
    kit::DVJsonRequestOperationPtr operation;
  };
  bool readAhead_ = false;
  AheadPage ahead_;
  // Every page reply of this list is read into this document, one after another on the reply queue: its
  // memory serves each page in turn.
  std::shared_ptr<platform::FlatJson> pageDocument_;
  // Shared with the reply queue.
  mutable std::mutex pageMutex_;
  PageRequest page_;
  std::vector<std::int32_t> requestIds_;  // the body of the page request being made
};

}  // namespace velmo
