#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationDelegates.h"
#include "velmo/client/OperationKind.h"
#include "velmo/client/OperationSupport.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/models/searchjobs/VLSearchJob.h"

namespace velmo {

// The signed-in member's search jobs kept in step with the back-end: the table "VLSearchJobs" mirrors
// the member's jobs on the server. A fetch replaces the mirror in one transaction; a post, put or
// delete changes it only after the back-end accepted it. Every query uses the current member's id.
//
//   auto jobs = VLSearchJobList::create(member);
//   jobs->addObserverForUpdateSearchJobsOperation(adapter);
//   jobs->asyncUpdateSearchJobs();              // then jobs->searchJobsSortedByDateCreatedDesc()
//
// Main thread; the fetch reply is read on the reply queue.
class VLSearchJobList : public kit::DVDeserializationDelegate,
                        public VLMember::LogoutParticipant,
                        public std::enable_shared_from_this<VLSearchJobList> {
 public:
  using Ptr = std::shared_ptr<VLSearchJobList>;
  static constexpr const char* kGetSearchJobsOperation = "kGetSearchJobsOperation";
  static constexpr const char* kAddSearchJobOperation = "kAddSearchJobOperation";
  static constexpr const char* kUpdateSearchJobOperation = "kUpdateSearchJobOperation";
  static constexpr const char* kRemoveSearchJobOperation = "kRemoveSearchJobOperation";
  static constexpr const char* kRemoveAllSearchJobsOperation = "kRemoveAllSearchJobsOperation";

  static Ptr create(std::weak_ptr<VLMember> member);
  explicit VLSearchJobList(std::weak_ptr<VLMember> member);

  std::vector<VLSearchJob::Ptr> searchJobsSortedByDateCreatedDesc() const;
  std::int32_t count() const;
  // Exact comparison with the stored jobs' query strings.
  bool contains(const std::string& searchQueryString) const;

  // Each answers the operation of its kind: the started one, or the one already running. A post carries
  // the insert key kept for its name and search (KeptInsertKeys) until one such post succeeded.
  kit::DVJsonRequestOperationPtr asyncUpdateSearchJobs();
  kit::DVJsonRequestOperationPtr asyncAddSearchJob(const VLSearchJob::Ptr& job);
  kit::DVJsonRequestOperationPtr asyncUpdateSearchJob(const VLSearchJob::Ptr& job);
  kit::DVJsonRequestOperationPtr asyncRemoveSearchJob(const VLSearchJob::Ptr& job);
  kit::DVJsonRequestOperationPtr asyncRemoveAllSearchJobs();
  void cancelAllOperations();
  // Whether the insert key of the job's post is kept on the device now: only then does the same post,
  // sent again after a reply that never came, get the job the first one made instead of a second.
  bool insertKeyIsKept(const VLSearchJob::Ptr& job) const;

  void addObserverForUpdateSearchJobsOperation(const kit::DVOperationObserverAdapterPtr& o) { fetch_.addObserver(o); }
  void removeObserverForUpdateSearchJobsOperation(const kit::DVOperationObserverAdapterPtr& o) { fetch_.removeObserver(o); }
  void addObserverForAddSearchJobOperation(const kit::DVOperationObserverAdapterPtr& o) { add_.addObserver(o); }
  void removeObserverForAddSearchJobOperation(const kit::DVOperationObserverAdapterPtr& o) { add_.removeObserver(o); }
  void addObserverForUpdateJobsOperation(const kit::DVOperationObserverAdapterPtr& o) { update_.addObserver(o); }
  void removeObserverForUpdateJobsOperation(const kit::DVOperationObserverAdapterPtr& o) { update_.removeObserver(o); }
  void addObserverForRemoveSearchJobOperation(const kit::DVOperationObserverAdapterPtr& o) { remove_.addObserver(o); }
  void removeObserverForRemoveSearchJobOperation(const kit::DVOperationObserverAdapterPtr& o) { remove_.removeObserver(o); }
  void addObserverForRemoveAllSearchJobsOperation(const kit::DVOperationObserverAdapterPtr& o) { removeAll_.addObserver(o); }
  void removeObserverForRemoveAllSearchJobsOperation(const kit::DVOperationObserverAdapterPtr& o) {
    removeAll_.removeObserver(o);
  }

  kit::DVJsonRequestOperationPtr updateSearchJobsOperation() const { return fetch_.operation(); }

  // The fetch's mirror; true for every other name. Refuses (1000, nothing changed) a reply that is not
  // an array of objects with a positive "Id", and ignores one for a member who has since left.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                    const platform::http::HeaderMap& responseHeaders,
                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override;

  void memberWillLogOut(MemberId leaving) override;

 private:
  static std::int32_t currentMemberId();
  // What the insert key of the job's post is kept for: its name and its search.
  static std::string insertDescription(const VLSearchJob& job);
  void setMemberCount();
  bool readSearchJobs(const OperationReply& reply, kit::DVOptionalError& error);

  const std::weak_ptr<VLMember> member_;
  OperationKind fetch_;
  OperationKind add_;
  OperationKind update_;
  OperationKind remove_;
  OperationKind removeAll_;

  mutable std::mutex mutex_;
  ReplyGeneration fetchGeneration_;
  ReplyGeneration::Ticket fetchTicket_ = 0;
  std::int32_t fetchMemberId_ = 0;
};

}  // namespace velmo
