#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/db/DVDatabase.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationDelegates.h"
#include "velmo/client/OperationKind.h"
#include "velmo/client/OperationSupport.h"
#include "velmo/models/base/TypedId.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteEntry.h"
#include "velmo/models/member/VLMember.h"

namespace velmo {

// The favourite adverts of one member, newest first, at most 9999, stored as history rows
// "advertdetailfavorites_<memberId>" and kept in step with the back-end: an add or removal goes to the
// server first and changes the device only once it is accepted; a fetch makes the device equal to the
// server (the server wins).
//
//   auto favorites = VLAdvertDetailFavoriteList::initForMemberId(member->memberId(), member);
//   favorites->addObserverForAddAdvertDetailFavoriteOperation(adapter);
//   favorites->asyncAddToFavorites(AdvertId(7));       // PUT favorites/7
//   favorites->asyncUpdateFavorites();                 // GET favorites, then the merge
//
// Main thread, except the merge, which runs on the reply queue inside its own transaction and whose
// outcome is swapped in on the main thread. Entries are read as copies.
class VLAdvertDetailFavoriteList : public kit::DVTextDeserializationDelegate,
                                   public VLMember::LogoutParticipant,
                                   public std::enable_shared_from_this<VLAdvertDetailFavoriteList> {
 public:
  using Ptr = std::shared_ptr<VLAdvertDetailFavoriteList>;
  using EntryPtr = VLAdvertDetailFavoriteEntry::Ptr;
  static constexpr std::int32_t kMaximumEntries = 9999;
  static constexpr const char* kGetAdvertDetailFavoritesOperation = "getAdvertDetailFavoritesOperation";
  static constexpr const char* kAddAdvertDetailFavoriteOperation = "AddAdvertDetailFavoriteOperation";
  static constexpr const char* kRemoveAdvertDetailFavoriteOperation = "RemoveAdvertDetailFavoriteOperation";
  static constexpr const char* kRemoveAllFavoritesOperation = "RemoveAllFavoritesOperation";

  // How the merge reaches the stored adverts: whether one is stored (and its "Modified"), and the
  // reading of a reply element into the stored or a new advert, on the merge's connection.
  struct AdvertStore {
    struct Stored {
      std::optional<kit::DVDate> modified;
    };
    std::function<std::optional<Stored>(AdvertId, kit::DVDatabase&)> find;
    // True when the element was read and stored. `stored` tells a re-read from a first read.
    std::function<bool(const nlohmann::json& element, bool stored, kit::DVDatabase&)> read;
    // Whether the advert is stored (for the favourites screen).
    std::function<bool(AdvertId)> isStored;
  };

  // Loads the member's rows. The member is told the count after every accepted change; it may be null.
  static Ptr initForMemberId(MemberId memberId, std::weak_ptr<VLMember> member = {});
  VLAdvertDetailFavoriteList(MemberId memberId, std::weak_ptr<VLMember> member);

  // Replaces the default advert access (which knows no stored advert and takes every element that
  // carries a positive "Id"). Set before the first fetch.
  void setAdvertStore(AdvertStore store);

  MemberId memberId() const { return memberId_; }
  const std::string& identifier() const { return identifier_; }
  std::vector<EntryPtr> favoriteEntries() const;
  std::int32_t count() const;
  // The device keeps the newest kMaximumEntries favourites: when it holds that many, the member's older
  // ones (if any) are held on the server only.
  bool isFull() const { return count() >= kMaximumEntries; }
  bool contains(AdvertId advertId) const { return find(advertId) != nullptr; }
  EntryPtr find(AdvertId advertId) const;
  std::set<std::int32_t> favoriteIdsAsSet() const;
  // "1,2,3"; "" when empty.
  std::string favoriteIdsAsString() const;
  // The ids of the favourites whose advert is stored, newest first. Reads only: an entry whose advert
  // is missing is left out, and the next fetch repairs the store.
  std::vector<AdvertId> favoritesSortedByAdditionDateDesc() const;

  // GET "favorites": starts the fetch or answers the running one. Its reply replaces the stored rows,
  // each advert once, in the back-end's order.
  kit::DVJsonRequestOperationPtr asyncUpdateFavorites();
  void asyncCancelUpdateFavorites();
  // PUT "favorites/<id>". The observers hear `advert` (the list when null) as the target. An advert
  // already a favourite is moved to the front at once, the observers hear success 200 before this
  // returns, and the answer is null. A repeat for an advert whose add runs answers that operation;
  // adds of different adverts run side by side.
  kit::DVJsonRequestOperationPtr asyncAddToFavorites(AdvertId advertId, std::shared_ptr<kit::DVOperationTarget> advert = nullptr);
  // DELETE "favorites/<id>", also for an advert that is not a favourite; one per advert as for the add.
  kit::DVJsonRequestOperationPtr asyncRemoveFromFavorites(AdvertId advertId,
                                                     std::shared_ptr<kit::DVOperationTarget> advert = nullptr);
  // DELETE "favorites?language=..".
  kit::DVJsonRequestOperationPtr asyncRemoveAllFavorites();
  // Cancels every running operation and makes replies still on their way stale.
  void cancelAllOperations();

  // Local changes on the device only; false when the row could not be written (entries unchanged). Each
  // starts from the stored rows as they are now (another process sharing the data folder may have changed
  // them), under the data folder's lock and in one transaction, and leaves the list equal to them. An
  // advert has one row at most.
  bool addToFavorites(AdvertId advertId);
  bool removeFromFavorites(AdvertId advertId);
  bool clearFavorites();
  // The same on a connection the caller holds (inside its transaction; the caller takes the folder's lock).
  bool addToFavoritesInDb(AdvertId advertId, kit::DVDatabase& db);
  bool removeFromFavoritesInDb(AdvertId advertId, kit::DVDatabase& db);
  bool clearFavoritesInDb(kit::DVDatabase& db);

  void addObserverForGetAdvertDetailFavoritesOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForGetAdvertDetailFavoritesOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForAddAdvertDetailFavoriteOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForAddAdvertDetailFavoriteOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForRemoveAdvertDetailFavoriteOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForRemoveAdvertDetailFavoriteOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForRemoveAllFavoritesOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForRemoveAllFavoritesOperation(const kit::DVOperationObserverAdapterPtr& observer);

  kit::DVJsonRequestOperationPtr getAdvertDetailFavoritesOperation() const { return fetch_.operation(); }
  kit::DVJsonRequestOperationPtr addAdvertDetailFavoriteOperation(AdvertId advertId) const;
  kit::DVJsonRequestOperationPtr removeAdvertDetailFavoriteOperation(AdvertId advertId) const;
  kit::DVJsonRequestOperationPtr removeAllFavoritesOperation() const { return removeAll_.operation(); }

  // The fetch's merge; every other reply (an add's PUT with a body, say) is taken as it is.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                    const platform::http::HeaderMap& responseHeaders,
                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override;

  // The fetch's reply as text: its elements are parsed one at a time, so the reply is held once, as text.
  bool deserializeTextForOperationNamed(const std::string& operationName, std::int32_t status, std::string_view text,
                                        const platform::http::HeaderMap& responseHeaders,
                                        kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                        const std::function<void(std::int32_t percent)>& progressBlock) override;

  // Log-out of this list's member: the running operations go, then the rows and entries.
  void memberWillLogOut(MemberId leaving) override;

 private:
  using Entries = std::vector<EntryPtr>;
  // The local changes on a working copy; the caller swaps the copy in when they succeed.
  bool addTo(Entries& entries, AdvertId advertId, kit::DVDatabase& db) const;
  static bool removeFrom(Entries& entries, AdvertId advertId, kit::DVDatabase& db);
  static bool removeEntry(Entries& entries, const EntryPtr& entry, kit::DVDatabase& db);
  // Puts the entries in the order of `newestFirst` (the ids of a reply), rewriting the dates of their rows
  // when the order differs; entries it does not name keep their place after those it does.
  static void followOrder(Entries& entries, const std::vector<AdvertId>& newestFirst, kit::DVDatabase& db);
  template <class Change>
  bool changeInOwnConnection(Change change);
  template <class Change>
  bool changeInDb(kit::DVDatabase& db, Change change);
  void reloadEntries(kit::DVDatabaseQueue& queue);
  void setMemberCount();
  OperationKind& perAdvertOperation(bool add, AdvertId advertId);
  bool readFavorites(const OperationReply& reply, kit::DVOptionalError& error);
  kit::DVJsonRequestOperationPtr startPerAdvert(bool add, AdvertId advertId, std::shared_ptr<kit::DVOperationTarget> advert);
  bool memberStillHere() const;
  AdvertStore advertStore() const;

  const MemberId memberId_;
  const std::string identifier_;
  const std::weak_ptr<VLMember> member_;

  mutable std::mutex mutex_;
  Entries entries_;
  AdvertStore advertStore_;

  // A reply of a cancelled fetch, or one for a member who has since left, changes nothing.
  OperationKind fetch_;
  OperationKind removeAll_;
  const kit::DVOperationObserverCollectionPtr addCollection_ = kit::DVOperationObserverCollection::observerCollection();
  const kit::DVOperationObserverCollectionPtr removeCollection_ = kit::DVOperationObserverCollection::observerCollection();
  std::map<std::int32_t, std::unique_ptr<OperationKind>> adds_;
  std::map<std::int32_t, std::unique_ptr<OperationKind>> removes_;

  // The fetch's ticket: taken at its start, made stale by cancellation and log-out.
  ReplyGeneration fetchGeneration_;
  ReplyGeneration::Ticket fetchTicket_ = 0;
  // Set by the reader when its merge committed for that ticket; the main thread then swaps in the rows.
  std::optional<ReplyGeneration::Ticket> mergedTicket_;
};

}  // namespace velmo
