#include "velmo/context/VLContext.h"

#include <nlohmann/json.hpp>

#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ThreadCheck.h"
#include "velmo/models/history/VLSearchHistoryList.h"
#include "velmo/models/adverts/AdvertReplyReader.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/lists/VLAdvertDetailHistoryList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/models/searchjobs/VLSearchJobList.h"

namespace velmo {

namespace detail {

// The own adverts of the member who leaves: the fetch that runs is cancelled, so its reply is dropped,
// and the list with its search is reset and saved, so the next member never sees them.
class OwnAdvertsAtLogout final : public VLMember::LogoutParticipant {
 public:
  explicit OwnAdvertsAtLogout(std::weak_ptr<VLContext> context) : context_(std::move(context)) {}

  void memberWillLogOut(MemberId) override {
    auto context = context_.lock();
    if (!context) return;
    auto list = context->advertDetailLoggedMemberList();
    if (!list) return;
    list->asynCancelGetAdvertDetails();
    list->resetAndSave();
  }

 private:
  const std::weak_ptr<VLContext> context_;
};

}  // namespace detail

std::shared_ptr<VLContext> VLContext::create() { return std::shared_ptr<VLContext>(new VLContext()); }

std::shared_ptr<VLContext> VLContext::current() { return std::dynamic_pointer_cast<VLContext>(ModelContext::installed()); }

void VLContext::setCurrent(std::shared_ptr<VLContext> context) { ModelContext::install(std::move(context)); }

VLContext::VLContext()
    : databaseManager_(std::make_unique<kit::DVDatabaseManager>()),
      localization_(std::make_unique<kit::DVLocalization>(
          [manager = databaseManager_.get()] { return manager->textResourcesDatabaseQueue(); })) {}

VLContext::~VLContext() = default;

kit::DVDatabaseManager& VLContext::databaseManager() const { return *databaseManager_; }

kit::DVLocalization& VLContext::localization() const { return *localization_; }

void VLContext::didSetApiClient(const std::shared_ptr<VLApiClient>& client) {
  client->setLists(weak_from_this());
  std::shared_ptr<VLMember> madeBefore;
  {
    std::lock_guard lock(mutex_);
    madeBefore = member_;
  }
  // The member exists from here on: every Basic-authorized request and every per-member list asks it.
  if (madeBefore)
    madeBefore->installInClient(*client);
  else
    currentMember();
}

std::int32_t VLContext::currentMemberId() const {
  auto client = apiClient();
  return client ? client->currentMemberId() : 0;
}

std::shared_ptr<VLSearchHistoryList> VLContext::searchHistoryList() {
  KIVANO_ASSERT_MAIN_THREAD();
  const MemberId memberId(currentMemberId());
  {
    std::lock_guard lock(mutex_);
    if (searchHistoryList_ && searchHistoryList_->memberId() == memberId) return searchHistoryList_;
  }
  // Loaded outside the lock: the list reads its rows.
  auto list = VLSearchHistoryList::initForMemberId(memberId);
  std::lock_guard lock(mutex_);
  searchHistoryList_ = list;
  return list;
}

std::shared_ptr<VLMember> VLContext::currentMember() {
  std::lock_guard lock(mutex_);
  if (!member_) {
    // Made once: it loads the saved profile and becomes the client's source of credentials and of the
    // member id.
    member_ = VLMember::create();
    if (auto client = apiClient()) member_->installInClient(*client);
    ownAdvertsAtLogout_ = std::make_shared<detail::OwnAdvertsAtLogout>(weak_from_this());
    member_->addLogoutParticipant(ownAdvertsAtLogout_);
  }
  return member_;
}
std::shared_ptr<VLAdvertDetailList> VLContext::advertList(std::int32_t listId, const char* name) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto& slot = advertLists_[static_cast<std::size_t>(listId - 1)];
  if (!slot) slot = VLAdvertDetailList::listWithId(listId, name);
  return slot;
}

std::shared_ptr<VLAdvertDetailList> VLContext::advertDetailList() {
  return advertList(VLAdvertDetailList::kDefaultListId, "default");
}
std::shared_ptr<VLAdvertDetailList> VLContext::advertDetailMemberList() {
  return advertList(VLAdvertDetailList::kMemberListId, "member");
}
std::shared_ptr<VLAdvertDetailList> VLContext::advertDetailLoggedMemberList() {
  return advertList(VLAdvertDetailList::kLoggedMemberListId, "loggedmember");
}

std::shared_ptr<VLAdvertDetailHistoryList> VLContext::advertDetailHistoryList() {
  KIVANO_ASSERT_MAIN_THREAD();
  const std::int32_t memberId = currentMemberId();
  if (!advertDetailHistoryList_ || advertDetailHistoryList_->memberId() != memberId) {
    advertDetailHistoryList_ = VLAdvertDetailHistoryList::initForMemberId(memberId);
  }
  return advertDetailHistoryList_;
}

std::shared_ptr<VLAdvertDetailFavoriteList> VLContext::advertDetailFavoriteList() {
  KIVANO_ASSERT_MAIN_THREAD();
  auto member = currentMember();
  const MemberId memberId(currentMemberId());
  {
    std::lock_guard lock(mutex_);
    if (favoriteList_ && favoriteList_->memberId() == memberId) return favoriteList_;
  }
  // Loaded outside the lock: the list reads its rows. The list of a member who left stays as it was
  // (its operations were cancelled at the log-out) until nobody holds it.
  auto list = VLAdvertDetailFavoriteList::initForMemberId(memberId, member);
  // The stored adverts, their dates, and the advert reader for the elements the merge takes.
  list->setAdvertStore({
      .find = [](AdvertId id, kit::DVDatabase& db) -> std::optional<VLAdvertDetailFavoriteList::AdvertStore::Stored> {
        auto advert = VLAdvertDetail::getById(id.value(), db);
        if (!advert) return std::nullopt;
        return VLAdvertDetailFavoriteList::AdvertStore::Stored{advert->modified()};
      },
      // A favourite's advert object is read as a list page reads its elements. The records take the
      // values at once: they are the server's current values even if the merge is later rolled back.
      .read = [](const nlohmann::json& element, bool, kit::DVDatabase& db) {
        auto read = AdvertReplyReader::readIntoDb(element, nullptr, db, true);
        if (!read) return false;
        AdvertReplyReader::apply(*read);
        return true;
      },
      .isStored = [](AdvertId id) { return VLAdvertDetail::getById(id.value()) != nullptr; },
  });
  member->addLogoutParticipant(list);
  std::lock_guard lock(mutex_);
  favoriteList_ = list;
  return list;
}
std::shared_ptr<VLSearchJobList> VLContext::searchJobList() {
  KIVANO_ASSERT_MAIN_THREAD();
  auto member = currentMember();
  std::lock_guard lock(mutex_);
  if (!searchJobList_) {
    // Made once: it is bound to no member, every query uses the current member's id.
    searchJobList_ = VLSearchJobList::create(member);
    member->addLogoutParticipant(searchJobList_);
  }
  return searchJobList_;
}

}  // namespace velmo
