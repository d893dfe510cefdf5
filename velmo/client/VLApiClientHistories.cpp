// The client's per-member lists.

#include "velmo/client/VLApiClient.h"

namespace velmo {

// The provider is stored under membersMutex_, the same mutex that guards lists_, so it can be
// replaced while requests on other threads ask for the member id.
void VLApiClient::setMemberIdProvider(MemberIdProvider provider) {
  std::lock_guard lock(membersMutex_);
  memberIdProvider_ = std::move(provider);
}

// The provider is copied under the lock and called outside it. std::mutex is not recursive, so a
// provider that calls back into the client's locked methods would otherwise deadlock.
std::int32_t VLApiClient::currentMemberId() const {
  MemberIdProvider provider;
  {
    std::lock_guard lock(membersMutex_);
    provider = memberIdProvider_;
  }
  // With no provider set, the id is 0.
  return provider ? provider() : 0;
}

// The lists are held weakly: the client does not keep its provider alive, and once the provider is
// gone every accessor below gives null.
void VLApiClient::setLists(std::weak_ptr<Lists> lists) {
  std::lock_guard lock(membersMutex_);
  lists_ = std::move(lists);
}

namespace {
// The lists are locked from the weak pointer under the mutex, but the getter runs outside it. A
// getter such as VLContext::advertDetailHistoryList calls currentMemberId, which takes
// membersMutex_ again.
template <class R>
std::shared_ptr<R> fromLists(std::mutex& mutex, const std::weak_ptr<VLApiClient::Lists>& weak,
                             std::shared_ptr<R> (VLApiClient::Lists::*getter)()) {
  std::shared_ptr<VLApiClient::Lists> lists;
  {
    std::lock_guard lock(mutex);
    lists = weak.lock();
  }
  return lists ? ((*lists).*getter)() : nullptr;
}
}  // namespace

std::shared_ptr<VLSearchHistoryList> VLApiClient::searchHistoryList() {
  return fromLists(membersMutex_, lists_, &Lists::searchHistoryList);
}
std::shared_ptr<VLMember> VLApiClient::currentMember() {
  return fromLists(membersMutex_, lists_, &Lists::currentMember);
}
std::shared_ptr<VLAdvertDetailList> VLApiClient::advertDetailList() {
  return fromLists(membersMutex_, lists_, &Lists::advertDetailList);
}
std::shared_ptr<VLAdvertDetailList> VLApiClient::advertDetailMemberList() {
  return fromLists(membersMutex_, lists_, &Lists::advertDetailMemberList);
}
std::shared_ptr<VLAdvertDetailList> VLApiClient::advertDetailLoggedMemberList() {
  return fromLists(membersMutex_, lists_, &Lists::advertDetailLoggedMemberList);
}
std::shared_ptr<VLAdvertDetailHistoryList> VLApiClient::advertDetailHistoryList() {
  return fromLists(membersMutex_, lists_, &Lists::advertDetailHistoryList);
}
std::shared_ptr<VLAdvertDetailFavoriteList> VLApiClient::advertDetailFavoriteList() {
  return fromLists(membersMutex_, lists_, &Lists::advertDetailFavoriteList);
}
std::shared_ptr<VLSearchJobList> VLApiClient::searchJobList() {
  return fromLists(membersMutex_, lists_, &Lists::searchJobList);
}

}  // namespace velmo
