// The client's per-member lists.

#include "velmo/client/VLApiClient.h"
#include "velmo/models/history/VLSearchHistoryList.h"

namespace velmo {

void VLApiClient::setMemberIdProvider(MemberIdProvider provider) {
  std::lock_guard lock(membersMutex_);
  memberIdProvider_ = std::move(provider);
}

std::int32_t VLApiClient::currentMemberId() const {
  MemberIdProvider provider;
  {
    std::lock_guard lock(membersMutex_);
    provider = memberIdProvider_;
  }
  return provider ? provider() : 0;
}

std::shared_ptr<VLSearchHistoryList> VLApiClient::searchHistoryList() {
  const std::int32_t memberId = currentMemberId();
  {
    std::lock_guard lock(membersMutex_);
    if (searchHistoryList_ && searchHistoryList_->memberId() == memberId) return searchHistoryList_;
  }
  // Loaded outside the lock: the list reads its rows.
  auto list = VLSearchHistoryList::initForMemberId(memberId);
  std::lock_guard lock(membersMutex_);
  searchHistoryList_ = list;
  return list;
}

}  // namespace velmo
