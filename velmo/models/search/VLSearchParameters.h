#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/db/DVBaseEntity.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationDelegates.h"
#include "velmo/client/OperationKind.h"
#include "velmo/models/base/TypedId.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"

namespace velmo {

class VLCategory;

// One search: the criteria, the paging state of its result advert ids, its query-string identity
// (toString / fromString) and its JSON request form. Rows 1, 2 and 3 belong to the advert lists
// "default", "member" and "loggedmember"; row 16 holds the attribute choices of the insertion form.
//
// Reply readers write the paging values and the id array on the reply queue while screens read them on
// the main thread: every field is guarded by the record's mutex and getters return copies.
class VLSearchParameters : public VLBaseUserDataEntity<VLSearchParameters>,
                           public kit::DVSerializationDelegate,
                           public kit::DVDeserializationDelegate {
 public:
  using Ptr = std::shared_ptr<VLSearchParameters>;

  static constexpr std::int32_t kDefaultListSearchId = 1;
  static constexpr std::int32_t kMemberListSearchId = 2;
  static constexpr std::int32_t kLoggedMemberListSearchId = 3;
  static constexpr std::int32_t kInsertionSearchId = 16;

  // resultRows of a new or restarted search: the context's API client's advertDetailIdsToPrefetch; the
  // app's 1000 before the client's set-up.
  static std::int32_t advertDetailIdsToPrefetch();

  VLSearchParameters();
  static Ptr create() { return std::make_shared<VLSearchParameters>(); }

  // Paging values (written by this class and the result-id reply reader).
  std::int32_t resultRows() const;
  std::int32_t resultStart() const;
  std::int32_t totalCount() const;
  void set__resultRows(std::int32_t value);
  void set__resultStart(std::int32_t value);
  void set__totalCount(std::int32_t value);

  std::int32_t attributeFilterId() const;
  void setAttributeFilterId(std::int32_t value);
  std::int32_t categoryId() const;
  void setCategoryId(std::int32_t value);
  std::optional<std::string> language() const;
  void setLanguage(std::optional<std::string> value);
  std::optional<std::vector<std::int32_t>> resultAdvertIds() const;
  void setResultAdvertIds(std::optional<std::vector<std::int32_t>> value);
  // Whether ids are held (null until a result-id reply or a stored row brought some).
  bool hasResultAdvertIds() const;
  // The held ids from position start on, at most count of them (none past the end or while null):
  // a page's worth without copying a list that may hold thousands.
  std::vector<std::int32_t> resultAdvertIdsFrom(std::size_t start, std::size_t count) const;
  std::int32_t searchDistance() const;
  void setSearchDistance(std::int32_t value);
  std::optional<std::string> searchLocation() const;
  void setSearchLocation(std::optional<std::string> value);
  std::optional<std::string> searchText() const;
  void setSearchText(std::optional<std::string> value);
  std::optional<std::string> sortField() const;
  void setSortField(std::optional<std::string> value);
  bool sortOrder() const;
  void setSortOrder(bool ascending);
  bool withImagesOnly() const;
  void setWithImagesOnly(bool value);
  std::int32_t memberId() const;
  void setMemberId(std::int32_t value);
  std::optional<std::string> username() const;
  void setUsername(std::optional<std::string> value);
  std::int32_t advertType() const;
  void setAdvertType(std::int32_t value);
  std::optional<std::string> stateCode() const;
  void setStateCode(std::optional<std::string> value);
  bool useLanguageFilter() const;
  void setUseLanguageFilter(bool value);

  // The category of categoryId, loaded on every call; null when there is none (0 included).
  std::shared_ptr<VLCategory> category();
  // The search's own filter row, never null (see attributeFilter() in the .cpp for which row).
  std::shared_ptr<VLAttributeSearchParameters> attributeFilter();
  bool hasAttributeFilters();

  // Restart paging (ids null, total -1, start 0, resultRows from the client), keeping or clearing
  // criteria; each saves the row and answers the save's result.
  bool rewind();
  bool reset();
  bool clear();

  // Query-string identity: keys sorted case-insensitively, "key=value" joined by "&"; never null. It
  // names the criteria only: where the paging of the results stands is no part of which search it is.
  std::string toString();
  // A stored identity as toString writes it now: texts of earlier versions carry the paging keys "pi" and
  // "ps" as well, which go. Compare stored identities through this.
  static std::string identityOf(const std::string& query);
  // Applies a query-string form; absent keys keep their fields; nothing is saved.
  void fromString(const std::string& query);

  // JSON body of the result-id and hit-count requests.
  nlohmann::json toDictionary();

  // Appends an advert id (moving it to the end when held); counters grow only when the id is new.
  void insertAdvertIdToList(AdvertId advertId);
  // Deletes the advert's cached rows in one transaction, then drops the id and saves. False when the
  // transaction or the save failed; memory is unchanged when the transaction failed.
  bool removeAdvertFromList(AdvertId advertId);

  std::string description();

  // Entity protocol.
  static std::string tableName();
  static std::string sqlFormatStringForInsert();
  static std::string sqlFormatStringForUpdate();
  static Ptr instanceFromResultSet(kit::DVResultSet& row);
  kit::DVSqlParameters parametersForInsertOrUpdate() const override;
  kit::DVSqlArguments argumentsForUpdate() const override;

  // The result ids are stored page by page: a reply appends a row of its new ids beside the search's
  // row (and writes the paging columns) instead of writing the whole array again, so paging through
  // N hits costs O(N). A full save folds the pages back into "resultAdvertIds". Called by the entity
  // base after the row was written or deleted (in the same transaction) and after it was read.
  bool didStoreInDb(kit::DVDatabase& db, bool deleted);
  void didLoadFromDb(kit::DVDatabase& db);
  static constexpr const char* kResultIdPagesTable = "SearchResultIdPages";

  // Blob coding of the id array: UTF-8 JSON array of integers; JSON null for a null array.
  static kit::DVBlob encodeAdvertIds(const std::optional<std::vector<std::int32_t>>& ids);
  // Null for a NULL column, JSON null or a blob that is not an array of 32-bit integers.
  static std::optional<std::vector<std::int32_t>> decodeAdvertIds(const std::optional<kit::DVBlob>& blob);

  // ---- result ids (POST "search"); defined in VLSearchParametersResultIds.cpp ----
  static constexpr const char* kGetAdvertDetailIdsOperation = "getAdvertDetailIdsOperation";

  // Starts the request for the next resultRows ids from resultStart, or returns the one running (the
  // server sees one request). A request that was cancelled no longer counts as running, even before its
  // cancellation callback arrived. Null before the API client's set-up. Main thread.
  kit::DVJsonRequestOperationPtr asyncGetAdvertDetailIds();
  void addObserverForGetAdvertDetailIdsOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForGetAdvertDetailIdsOperation(const kit::DVOperationObserverAdapterPtr& observer);
  // The running request; null when none runs.
  kit::DVJsonRequestOperationPtr getAdvertDetailIdsOperation() const;
  const kit::DVOperationObserverCollectionPtr& getAdvertDetailIdsOperationObserverCollection() const;
  // The search's fan-out adapter; null before the first request.
  kit::DVOperationObserverAdapterPtr getAdvertDetailIdsOperationObserver() const;

  // True while more ids may come: no ids yet, an unknown total (-1), or fewer ids held than the total.
  bool hasMoreObjectIdsToFetch() const;
  // Whether ids must be fetched before the page at offset with pageSize adverts: always when none are
  // held or the total is unknown; otherwise when the page would reach the last id held and more may come.
  bool isIdsPrefetchRequiredFor(std::int32_t offset, std::int32_t pageSize) const;

  // The JSON body (toDictionary) for any operation name.
  nlohmann::json serializeForOperationNamed(const std::string& operationName, kit::DVJsonRequestOperation* operation,
                                            kit::DVOptionalError* error,
                                            const std::function<void(std::int32_t percent)>& progressBlock) override;
  // Reads the result-id reply (for "getAdvertDetailIdsOperation"; false for any other name).
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                    const platform::http::HeaderMap& responseHeaders,
                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override;
  // {"ObjectIds": [ids] or null, "TotalCount": n}: appends the ids, takes the total, sets resultStart
  // to the number held and saves (the answer is the save's). A reply that adds no ids ends the paging
  // (the total becomes the number held). A reply of another shape is refused and changes nothing; so
  // is the reply of a request that is no longer the running one.
  bool deserializeForGetAdvertDetailIdsOperation(std::int32_t status, const nlohmann::json& data,
                                                 const platform::http::HeaderMap& responseHeaders,
                                                 kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                                 const std::function<void(std::int32_t percent)>& progressBlock);

 private:
  struct Fields {
    std::int32_t resultRows = 0;
    std::int32_t resultStart = 0;
    std::int32_t totalCount = 0;
    std::int32_t attributeFilterId = 0;
    std::int32_t categoryId = 0;
    std::optional<std::string> language;
    std::optional<std::vector<std::int32_t>> resultAdvertIds;
    std::int32_t searchDistance = 0;
    std::optional<std::string> searchLocation;
    std::optional<std::string> searchText;
    std::optional<std::string> sortField;
    bool sortOrder = false;
    bool withImagesOnly = false;
    std::int32_t memberId = 0;
    std::optional<std::string> username;
    std::int32_t advertType = 0;
    std::optional<std::string> stateCode;
    bool useLanguageFilter = false;
  };
  enum class Restart { Rewind, Reset, Clear };
  bool restart(Restart kind);
  Fields snapshot() const;
  // The snapshot a row write stores; notes how many ids it holds.
  Fields storageSnapshot() const;
  bool readResultIds(const OperationReply& reply, kit::DVOptionalError& error);
  bool appendResultIdsPage(std::int32_t start, const std::vector<std::int32_t>& ids, std::int32_t totalCount,
                           std::int32_t resultStart);

  Fields fields_;
  // Guarded by fieldsMutex(). How many leading ids of the array are known to be stored (-1: unknown,
  // the next save writes the whole row), and how many the last row write took.
  std::int32_t storedIdCount_ = -1;
  mutable std::int32_t writtenIdCount_ = -1;
  // The result-id request: its slot, observers, request and reader.
  OperationKind getAdvertDetailIds_;
  // Guards the two kept objects; never held while fieldsMutex() is taken or the database is used.
  mutable std::mutex objectsMutex_;
  std::shared_ptr<VLAttributeSearchParameters> attributeFilter_;
  std::shared_ptr<VLCategory> category_;
};

}  // namespace velmo
