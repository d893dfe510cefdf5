#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/db/DVColumns.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "velmo/client/OperationKind.h"
#include "kit/operations/DVOperationDelegates.h"
#include "velmo/models/base/TypedId.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"

namespace velmo {

class VLAddress;
class VLAdvertDetailAttribute;
class VLCategory;
class VLPicture;
class VLUser;

// Publication state of an advert; 0 (no reply read yet) has no name.
enum VLAdvertState : std::int32_t {
  VLAdvertStateExpired = 1,
  VLAdvertStateInactive = 2,
  VLAdvertStateInReview = 5,
  VLAdvertStateDraft = 6,
  VLAdvertStateActive = 10,
};

enum VLAdvertType : std::int32_t {
  VLAdvertTypeUnknown = 0,
  VLAdvertTypeSell = 1,
  VLAdvertTypeBuy = 2,
  VLAdvertTypeForFree = 3,
  VLAdvertTypeSearchForFree = 4,
  VLAdvertTypeExchange = 5,
  VLAdvertTypeOfferForRent = 6,
  VLAdvertTypeSearchForRent = 7,
  VLAdvertTypeOfferNegotiation = 8,
  VLAdvertTypeOfferHighestBidder = 9,
  VLAdvertTypeOfferHighestNegotiation = 10,
};

// A bit set: bit 4 has no name (the screens treat it like the form).
enum VLContactType : std::int32_t {
  VLContactTypeForm = 1,
  VLContactTypePhone = 2,
  VLContactTypeFormAndPhone = 3,
};

// An advert as the device keeps it: one row of "VLAdvertDetails" keyed by the advert's server id, with
// its pictures, attribute values, seller and contact address in tables of their own.
//
// Reply readers change a record on the reply queue while screens read it on the main thread: the stored
// fields are one value guarded by the record's mutex (getters copy), and the derived objects are guarded
// by a second mutex that is never held while the database is used.
//
// The record owns its six back-end operations (fetch, save, activate, deactivate, delete and the dormant
// post): their start and observer methods run on the main thread, their replies are read on the reply
// queue.
class VLAdvertDetail : public VLBaseUserDataEntity<VLAdvertDetail>,
                       public kit::DVSerializationDelegate,
                       public kit::DVDeserializationDelegate {
 public:
  using Ptr = std::shared_ptr<VLAdvertDetail>;
  using AttributeList = std::vector<std::shared_ptr<VLAdvertDetailAttribute>>;
  using PictureList = std::vector<std::shared_ptr<VLPicture>>;

  static constexpr std::int32_t kSkgAttributeId = 183;

  struct Fields {
    std::int32_t addressId = 0;
    std::optional<std::string> externalUrl;
    bool isFullyPopulated = false;
    std::optional<std::string> abstractString;
    std::int32_t type = 0;
    std::optional<std::string> description;
    std::optional<kit::DVDate> expiring;
    std::optional<std::string> location;
    std::optional<kit::DVDate> modified;
    std::optional<std::string> title;
    std::optional<kit::DVDate> posted;
    std::optional<std::string> thumbnail;
    std::int32_t categoryId = 0;
    double price = 0;
    std::int32_t userId = 0;
    std::optional<std::vector<std::int32_t>> productIds;
    std::optional<std::map<std::string, std::string>> advertDetailLinks;  // language code -> web page
    std::int32_t state = 0;
    std::optional<std::string> externalCode;
    std::optional<std::string> language;
    std::int32_t contactType = 0;
    std::int32_t hits = 0;
    bool operator==(const Fields&) const = default;
  };

  VLAdvertDetail();
  ~VLAdvertDetail() override;
  static Ptr create() { return std::make_shared<VLAdvertDetail>(); }

  // The advert of the identity cache, else of the stored row, else a new record with that id, stored at
  // once (every other column empty, state 0, not fully populated). Null only before the database set-up.
  static Ptr advertDetailWithId(AdvertId id);
  // Id -> advert for the ids that have a row, in one query; cached instances are preferred and the ones
  // built here are entered in the cache. An empty list is an empty answer.
  static std::map<std::int32_t, Ptr> advertsWithAdvertIds(const std::vector<std::int32_t>& ids);
  static std::map<std::int32_t, Ptr> advertsWithAdvertIds(const std::vector<std::int32_t>& ids, kit::DVDatabase& db);
  // The same adverts in the order of the ids (each once; ids without a row left out).
  static std::vector<Ptr> advertsByAdvertIds(const std::vector<std::int32_t>& ids);
  // As advertsByAdvertIds, and each advert's seller, address, attribute values and pictures read with
  // it: one connection, one query per table, instead of one connection per getter. Objects an advert
  // already holds are kept.
  static std::vector<Ptr> advertsWithRelatedObjects(const std::vector<std::int32_t>& ids);

  Fields fields() const;
  void setFields(Fields fields);

  std::int32_t addressId() const;
  std::optional<std::string> externalUrl() const;
  bool isFullyPopulated() const;
  std::optional<std::string> abstractString() const;
  std::int32_t type() const;
  std::optional<std::string> description() const;
  std::optional<kit::DVDate> expiring() const;
  std::optional<std::string> location() const;
  std::optional<kit::DVDate> modified() const;
  std::optional<std::string> title() const;
  std::optional<kit::DVDate> posted() const;
  std::optional<std::string> thumbnail() const;
  std::int32_t categoryId() const;
  double price() const;
  std::int32_t userId() const;
  std::optional<std::vector<std::int32_t>> productIds() const;
  std::optional<std::map<std::string, std::string>> advertDetailLinks() const;
  std::int32_t state() const;
  std::optional<std::string> externalCode() const;
  std::optional<std::string> language() const;
  std::int32_t contactType() const;
  std::int32_t hits() const;

  void setAddressId(std::int32_t value);
  void setExternalUrl(std::optional<std::string> value);
  void setIsFullyPopulated(bool value);
  void setAbstractString(std::optional<std::string> value);
  void setType(std::int32_t value);
  void setDescription(std::optional<std::string> value);
  void setExpiring(std::optional<kit::DVDate> value);
  void setLocation(std::optional<std::string> value);
  void setModified(std::optional<kit::DVDate> value);
  void setTitle(std::optional<std::string> value);
  void setPosted(std::optional<kit::DVDate> value);
  void setThumbnail(std::optional<std::string> value);
  void setCategoryId(std::int32_t value);
  void setPrice(double value);
  void setUserId(std::int32_t value);
  void setProductIds(std::optional<std::vector<std::int32_t>> value);
  void setAdvertDetailLinks(std::optional<std::map<std::string, std::string>> value);
  void setState(std::int32_t value);
  void setExternalCode(std::optional<std::string> value);
  void setLanguage(std::optional<std::string> value);
  void setContactType(std::int32_t value);
  void setHits(std::int32_t value);

  // Derived objects, each loaded on first use and held.
  std::shared_ptr<VLUser> user();
  std::shared_ptr<VLCategory> category();
  void setCategory(std::shared_ptr<VLCategory> category);
  std::shared_ptr<VLAddress> address();
  void setAddress(std::shared_ptr<VLAddress> address);
  // Loaded from the store once (rows in id order); after that the held array is what counts, even when
  // an editor emptied it. Replacing the rows (a reply read) drops it.
  AttributeList attributes();
  void setAttributes(AttributeList attributes);
  // Every picture row of the advert, loaded once.
  PictureList pictures();
  void setPictures(PictureList pictures);
  // The pictures of one size, in the order of pictures(), computed once and kept until the rows are
  // replaced.
  PictureList picturesOriginal();
  PictureList picturesLarge();
  PictureList picturesMedium();
  PictureList picturesSmall();
  PictureList picturesTiny();
  // The web page for the app's current language; null when there is none.
  std::optional<std::string> detailLink() const;
  // True when a value of attribute 183 is present, whatever its value.
  bool isSKGValidated();

  // Forgets the held seller, address, category, attribute values and pictures, so the next use reads
  // the rows again. For whoever replaces the advert's rows.
  void dropHeldObjects();
  // Takes the objects a reply read just wrote, in one step: the held arrays (and every per-size array)
  // are replaced, not merged; the category is read again on next use.
  // nullopt keeps what is held (the reply did not carry it).
  void replaceHeldObjects(std::optional<std::shared_ptr<VLUser>> user, std::optional<std::shared_ptr<VLAddress>> address,
                          std::optional<AttributeList> attributes, std::optional<PictureList> pictures);

  // ---- operations ----
  static constexpr const char* kGetAdvertDetailOperation = "getAdvertDetailOperation";
  static constexpr const char* kSaveAdvertOperation = "kSaveAdvertOperationName";
  static constexpr const char* kActivateAdvertOperation = "kActivateAdvertOperationName";
  static constexpr const char* kDeactivateAdvertOperation = "kDeactivateAdvertOperationName";
  static constexpr const char* kDeleteAdvertOperation = "kDeleteAdvertOperationName";
  static constexpr const char* kPostAdvertOperation = "kPostAdvertOperationName";
  static constexpr const char* kRefusalLogLine = "Operation in progress, denied.";
  static constexpr std::uint32_t kAuthorized = kit::DVOperationOptionBasicAuthorization;

  // GET "advertdetails/<id>" with the language. The running operation; null when one of the kind runs
  // (nothing sent, the refusal logged) or before the API client's set-up.
  kit::DVJsonRequestOperationPtr asyncGetAdvertDetail();
  // POST "advertdetails/insert" (id <= 0) or "advertdetails/update" with the save body, authorized.
  // An insert carries the advert's insert key as "Idempotency-Key".
  void asyncSaveAdvert();
  // Made at the advert's first insert and sent with every insert of it: an insert sent again after its
  // reply was lost (a dropped connection, the deadline, a restart) is answered by a back-end that keeps
  // the key with the advert the first one made, instead of a second advert. Kept with the form's draft.
  static constexpr const char* kInsertKeyHeader = "Idempotency-Key";
  std::string insertKey() const;
  void setInsertKey(std::string key);
  // The key, made now when the advert has none yet (a form kept before its first insert).
  std::string ensureInsertKey();
  // POST "advertdetails/activate?advertId=<id>" / "advertdetails/deactivate?advertId=<id>", no body.
  void asyncActivateAdvert();
  void asyncDeactivateAdvert();
  // DELETE "advertdetails?advertId=<id>&language=<code>". The record and its rows stay.
  void asyncDeleteAdvert();
  // POST "adverts?type=2&resolve=true" with the save body; nothing starts it.
  void asyncPostAdvert();

  void addObserverForGetAdvertDetailOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForGetAdvertDetailOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForSaveAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForSaveAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForActivateAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForActivateAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForDeactivateAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForDeactivateAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForDeleteAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForDeleteAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForPostAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForPostAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);

  // The running operation of each kind; null when none runs.
  kit::DVJsonRequestOperationPtr getAdvertDetailOperation() const;
  kit::DVJsonRequestOperationPtr saveAdvertOperation() const;
  kit::DVJsonRequestOperationPtr activateAdvertOperation() const;
  kit::DVJsonRequestOperationPtr deactivateAdvertOperation() const;
  kit::DVJsonRequestOperationPtr deleteAdvertOperation() const;
  kit::DVJsonRequestOperationPtr postAdvertOperation() const;

  // The save body: "Id", "Title", "Description", "Price", "ContactType", "CategoryId", "Language",
  // "Attributes" (the pairs of every value), "UserId" (the signed-in member, not the seller) and
  // "ContactAddress". A null text is sent as JSON null.
  nlohmann::json advertDetailToDictionary();
  // The body for save and post; null for activate, deactivate and delete.
  nlohmann::json serializeForOperationNamed(const std::string& operationName, kit::DVJsonRequestOperation* operation,
                                            kit::DVOptionalError* error,
                                            const std::function<void(std::int32_t percent)>& progressBlock) override;
  // Reads an advert reply (statuses 200 and 201). The body is read only when it is this advert: its
  // "Id" equals the record's id, or the record is new and this is the insert's reply; any other body
  // (a short answer to activate, deactivate or update) is ignored and the reply accepted, except for
  // the fetch, which refuses it.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                    const platform::http::HeaderMap& responseHeaders,
                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override;

  // The cache purge of an advert list (see AdvertCachePurge). The second argument is not used.
  static bool deleteAdvertsOnlyInThisDetailList(std::int32_t listId, const std::vector<std::int32_t>& idsToDelete = {});

  // Writes the advert to the log, one line per field and per attribute value.
  void debugPrint();

  // Entity protocol: the rest is made from the columns.
  static std::string tableName() { return "VLAdvertDetails"; }
  // Keyed by the back-end's advert id, written with the row.
  static const kit::DVColumns<Fields>& columns();

 private:
  PictureList picturesOfSize(std::int32_t size);
  Ptr self();
  // Starts a kind for this advert; the path argument fills the kind's "{}".
  void startKind(OperationKind& kind, const std::string& pathArgument = {});
  // The reader of every kind: the advert of a fetch, save or post reply; a short answer elsewhere.
  bool readAdvertReply(const OperationReply& reply, kit::DVOptionalError& error);
  // `needsAdvert`: the reply must carry the advert (a fetch, a save); an empty body is refused.
  OperationKind::Reading advertReading(bool needsAdvert = false) {
    return {.reader = [this](const OperationReply& reply, kit::DVOptionalError& error) { return readAdvertReply(reply, error); },
            .successNeedsRead = needsAdvert,
            .refusalDomain = "VLAdvertDetail",
            .unreadReason = "the reply carries no advert"};
  }
  // Takes the given objects for whatever the advert does not hold yet.
  void adoptUnheldObjects(std::shared_ptr<VLUser> user, std::shared_ptr<VLAddress> address, AttributeList attributes,
                          PictureList pictures);

  Fields fields_;

  mutable std::mutex objectsMutex_;
  std::shared_ptr<VLUser> user_;
  std::shared_ptr<VLCategory> category_;
  std::shared_ptr<VLAddress> address_;
  bool attributesLoaded_ = false;
  AttributeList attributes_;
  bool picturesLoaded_ = false;
  PictureList pictures_;
  std::map<std::int32_t, PictureList> picturesBySize_;
  std::string insertKey_;

  // The six kinds, made at their first use (a start, an observer, a reply): a list hands a pager hundreds
  // of records to show one, and making every record's kinds was a third of the cost of reading them.
  struct Kinds;
  Kinds& kinds();
  std::once_flag kindsOnce_;
  std::unique_ptr<Kinds> kinds_;
  // Set once the kinds are made, for the getters of running operations on any thread.
  std::atomic<const Kinds*> madeKinds_{nullptr};
};

}  // namespace velmo
