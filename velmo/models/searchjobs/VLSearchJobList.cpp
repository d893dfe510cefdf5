/*
 * Keeps the signed-in member's search jobs in the local store in step with the back-end through
 * five operation kinds: a fetch, a post, a put, a delete of one job and a delete of all jobs. Each
 * public async method returns the operation of its kind that is already running, or starts a new
 * one. Success hooks, some set once in create and some per call, update the member's job count and
 * remove the stored rows of deletes. The fetch reply goes through deserializeForOperationNamed to
 * readSearchJobs, which rewrites the member's rows in one transaction. The mutex guards the ticket
 * and member id recorded when a fetch starts, which the reply check and the reader compare
 * against.
 */
#include "velmo/models/searchjobs/VLSearchJobList.h"

#include <unordered_set>

#include <nlohmann/json.hpp>

#include "platform/ThreadCheck.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/json/JsonReader.h"
#include "velmo/modelcontext/ModelContext.h"
#include "velmo/models/history/KeptInsertKeys.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace velmo {

using nlohmann::json;

namespace {

// Error domain of every refusal made here.
constexpr const char* kDomain = "VLSearchJobList";

// An adapter in front of the kind's own that hands the observers other targets than the operation's.
kit::DVOperationObserverAdapterPtr retargeted(const kit::DVOperationObserverAdapterPtr& inner,
                                         std::shared_ptr<kit::DVOperationTarget> onSuccess,
                                         std::shared_ptr<kit::DVOperationTarget> onFailure) {
  // Start, progress and cancellation pass straight through to the inner adapter; success and
  // failure drop the operation's own target and hand the inner blocks onSuccess or onFailure
  // instead.
  return kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      [inner] { inner->startBlock()(); },
      [inner](std::int32_t type, std::int32_t percent) { inner->progressBlock()(type, percent); },
      [inner, onSuccess](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status) {
        inner->successBlock()(onSuccess, status);
      },
      [inner, onFailure](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status, const kit::DVOptionalError& error) {
        inner->failureBlock()(onFailure, status, error);
      },
      [inner] { inner->cancellationBlock()(); });
}

}  // namespace

// The hooks capture the list weakly: the list owns its operation kinds, which own the hooks, so a
// strong capture would keep the list alive forever.
VLSearchJobList::Ptr VLSearchJobList::create(std::weak_ptr<VLMember> member) {
  auto list = std::make_shared<VLSearchJobList>(std::move(member));
  std::weak_ptr<VLSearchJobList> weak = list;
  auto setCount = [weak](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) {
    if (auto self = weak.lock()) self->setMemberCount();
  };
  // The fetch's success hook is set once here, while add_ and remove_ get fresh hooks on every
  // call.
  list->fetch_.setHooks({.success = setCount, .failure = {}, .cancellation = {}});
  list->removeAll_.setHooks({.success =
                                 [weak](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) {
                                   if (auto self = weak.lock()) {
                                     // Uses the member signed in when the delete succeeds, not the
                                     // one signed in when it was sent.
                                     VLSearchJob::deleteAllSearchJobsWithUserId(MemberId(currentMemberId()));
                                     self->setMemberCount();
                                   }
                                 },
                             .failure = {},
                             .cancellation = {}});
  return list;
}

namespace {

// Every change carries the language in its query; its body, when it has one, is the job.
OperationRequest jobRequest(std::int32_t method, std::string path) {
  return {.method = method,
          .path = std::move(path),
          .options = kit::DVOperationOptionBasicAuthorization,
          .language = LanguageParameter::kQuery};
}

OperationReading jobReading() {
  return {.successNeedsBody = true, .refusalDomain = kDomain, .unreadReason = "the reply carries no search job"};
}

}  // namespace

// A reply of a cancelled fetch, or for a member who has since left, changes nothing.
VLSearchJobList::VLSearchJobList(std::weak_ptr<VLMember> member)
    : member_(std::move(member)),
      fetch_(kGetSearchJobsOperation,
             {.method = kit::DVHttpMethodGet,
              .path = "searchjobs",
              .options = kit::DVOperationOptionBasicAuthorization,
              .readOnly = true},
             {.reader = [this](const OperationReply& reply, kit::DVOptionalError& error) { return readSearchJobs(reply, error); },
              .stale = StaleReply::kIgnore,
              .stillWanted =
                  [this] {
                    // The ticket and member id are copied under the lock and compared outside it.
                    // A reply is wanted only while fetchGeneration_ still accepts the ticket taken
                    // at start and the same member is signed in. For example, a fetch started for
                    // member 7 whose reply arrives after member 9 signed in is ignored.
                    ReplyGeneration::Ticket ticket = 0;
                    std::int32_t memberId = 0;
                    {
                      std::lock_guard lock(mutex_);
                      ticket = fetchTicket_;
                      memberId = fetchMemberId_;
                    }
                    return fetchGeneration_.isCurrent(ticket) && currentMemberId() == memberId;
                  },
              .successNeedsRead = true,
              .refusalDomain = kDomain,
              .unreadReason = "the search-job reply carries no list"}),
      // The job reads the reply of its post and put; one without a body leaves it unsaved (id 0) or stale.
      add_(kAddSearchJobOperation, jobRequest(kit::DVHttpMethodPost, "searchjobs"), jobReading()),
      update_(kUpdateSearchJobOperation, jobRequest(kit::DVHttpMethodPut, "searchjobs"), jobReading()),
      remove_(kRemoveSearchJobOperation, jobRequest(kit::DVHttpMethodDelete, "searchjobs/{}")),
      removeAll_(kRemoveAllSearchJobsOperation, jobRequest(kit::DVHttpMethodDelete, "searchjobs")) {}

// Without an API client the id is 0, so every query then looks up jobs stored under member 0.
std::int32_t VLSearchJobList::currentMemberId() {
  auto client = modelContext()->apiClient();
  return client ? client->currentMemberId() : 0;
}

// The count is written only while the member object is alive and still the signed-in one, so one
// member's count never lands on another.
void VLSearchJobList::setMemberCount() {
  auto member = member_.lock();
  if (member && member->id() == currentMemberId()) member->setSearchJobsCount(count());
}

std::vector<VLSearchJob::Ptr> VLSearchJobList::searchJobsSortedByDateCreatedDesc() const {
  return VLSearchJob::searchJobsWithUserId(MemberId(currentMemberId()));
}

std::int32_t VLSearchJobList::count() const {
  return static_cast<std::int32_t>(searchJobsSortedByDateCreatedDesc().size());
}

// Compares identities, not raw strings: two query strings that identityOf maps to the same value
// match, and a stored job without parameters never matches.
bool VLSearchJobList::contains(const std::string& searchQueryString) const {
  // Jobs saved by earlier versions name the paging too: the same search all the same.
  const std::string identity = VLSearchParameters::identityOf(searchQueryString);
  for (const auto& job : searchJobsSortedByDateCreatedDesc())
    if (auto text = job->searchParameters(); text && VLSearchParameters::identityOf(*text) == identity) return true;
  return false;
}

kit::DVJsonRequestOperationPtr VLSearchJobList::asyncUpdateSearchJobs() {
  KIVANO_ASSERT_MAIN_THREAD();
  // A running fetch is returned without taking a new ticket, so its reply stays wanted.
  if (auto running = fetch_.operation()) return running;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the start so the reply check and readSearchJobs see this fetch's ticket and
    // member.
    fetchTicket_ = fetchGeneration_.next();
    fetchMemberId_ = currentMemberId();
  }
  return fetch_.start(shared_from_this()).operation;
}

kit::DVJsonRequestOperationPtr VLSearchJobList::asyncAddSearchJob(const VLSearchJob::Ptr& job) {
  KIVANO_ASSERT_MAIN_THREAD();
  // A running post is returned whichever job it carries; this job is then not sent.
  if (auto running = add_.operation()) return running;
  if (!job) return nullptr;
  auto list = shared_from_this();
  std::shared_ptr<kit::DVOperationTarget> self = list;
  // body and headers are locals passed by pointer, so they are valid only while start runs.
  const json body = job->toDictionary();
  // The post of the same search under the same name carries one key until one of them is known to have
  // been saved: a retry after a lost reply gets the job the lost one made, not a second.
  const MemberId member(currentMemberId());
  const std::string what = insertDescription(*job);
  const platform::http::HeaderMap headers{{KeptInsertKeys::kHeader, KeptInsertKeys::keyFor(member, what)}};
  std::weak_ptr<VLSearchJobList> weak = list;
  // Reset on each post so that success forgets the key of this post's own member and description.
  add_.setHooks({.success =
                     [weak, member, what](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) {
                       KeptInsertKeys::forget(member, what);
                       if (auto self = weak.lock()) self->setMemberCount();
                     },
                 .failure = {},
                 .cancellation = {}});
  return add_
      .start(job, {.request = {.parameters = &body, .headers = &headers, .repeatable = true},
                   .adapter =
                       [&](const kit::DVOperationObserverAdapterPtr& adapter) {
                         // Observers of the post receive the list, not the job, as the target of
                         // both success and failure.
                         return retargeted(adapter, self, self);
                       }})
      .operation;
}

std::string VLSearchJobList::insertDescription(const VLSearchJob& job) {
  // For a job named "Home" this gives "searchjob", "Home" and the identity of its parameters on
  // three lines; a missing name or missing parameters give an empty line.
  return "searchjob\n" + job.name().value_or("") + "\n" +
         VLSearchParameters::identityOf(job.searchParameters().value_or(""));
}

bool VLSearchJobList::insertKeyIsKept(const VLSearchJob::Ptr& job) const {
  // A null job has no kept key.
  return job && KeptInsertKeys::isKept(MemberId(currentMemberId()), insertDescription(*job));
}

kit::DVJsonRequestOperationPtr VLSearchJobList::asyncUpdateSearchJob(const VLSearchJob::Ptr& job) {
  KIVANO_ASSERT_MAIN_THREAD();
  if (auto running = update_.operation()) return running;
  if (!job) return nullptr;
  const json body = job->toDictionary();
  // The put has no hooks and no insert key; its observers get the job as the operation's own
  // target.
  return update_.start(job, {.request = {.parameters = &body}}).operation;
}

kit::DVJsonRequestOperationPtr VLSearchJobList::asyncRemoveSearchJob(const VLSearchJob::Ptr& job) {
  KIVANO_ASSERT_MAIN_THREAD();
  if (auto running = remove_.operation()) return running;
  if (!job) return nullptr;
  auto self = shared_from_this();
  std::weak_ptr<VLSearchJobList> weak = self;
  // The row goes only once the back-end accepted the delete.
  remove_.setHooks({.success =
                        [weak, job](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) {
                          // The stored row is deleted even if the list is gone by then.
                          job->deleteEntity();
                          if (auto list = weak.lock()) list->setMemberCount();
                        },
                    .failure = {},
                    .cancellation = {}});
  return remove_
      .start(self, {.request = {.pathArgument = std::to_string(job->id())},
                    .adapter = [&](const kit::DVOperationObserverAdapterPtr& adapter) { return retargeted(adapter, job, self); }})
      .operation;
}

kit::DVJsonRequestOperationPtr VLSearchJobList::asyncRemoveAllSearchJobs() {
  KIVANO_ASSERT_MAIN_THREAD();
  if (auto running = removeAll_.operation()) return running;
  return removeAll_.start(shared_from_this()).operation;
}

void VLSearchJobList::cancelAllOperations() {
  // Moving the generation first makes stillWanted false for a reply of the fetch that is being
  // cancelled.
  fetchGeneration_.invalidate();
  fetch_.cancel();
  add_.cancel();
  update_.cancel();
  remove_.cancel();
  removeAll_.cancel();
}

void VLSearchJobList::memberWillLogOut(MemberId leaving) {
  cancelAllOperations();
  // Runs after the cancel, so no late reply writes the leaving member's jobs back.
  VLSearchJob::deleteAllSearchJobsWithUserId(leaving);
}

bool VLSearchJobList::deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const json& data,
                                                   const platform::http::HeaderMap& headers,
                                                   kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                                   const std::function<void(std::int32_t)>& progressBlock) {
  // Only fetch_ is offered for reading; replies with any other operation name are not read here.
  return OperationKind::read({&fetch_}, {operationName, status, data, headers, operation, progressBlock}, error, true);
}

bool VLSearchJobList::readSearchJobs(const OperationReply& reply, kit::DVOptionalError& error) {
  const json& data = reply.data;
  auto progress = [&](std::int32_t percent) { reply.progress(percent); };
  std::int32_t memberId = 0;
  {
    std::lock_guard lock(mutex_);
    // Rows are stored under the member the fetch was started for, not the member signed in now.
    memberId = fetchMemberId_;
  }
  std::unordered_set<std::int32_t> replyIds;
  // The whole reply is checked before any row is touched. An empty array passes, and the
  // transaction then deletes every stored job of the member.
  bool shapeOk = data.is_array();
  if (shapeOk) {
    for (const auto& map : data) {
      const auto id = map.is_object() && map.contains("Id") ? JsonReader::toInt32(map["Id"]) : std::nullopt;
      if (!id || *id <= 0) {
        shapeOk = false;
        break;
      }
      replyIds.insert(*id);
    }
  }
  if (!shapeOk) {
    error = refusal(kDomain, "the search-job reply is not a list of jobs with a positive \"Id\"");
    return false;
  }
  auto queue = VLSearchJob::dbQueue();
  // Without a database queue nothing is read, and the reply is refused.
  if (!queue) {
    error = refusal(kDomain, "the user database is not set up");
    return false;
  }
  // Read before the transaction, so it holds the member's rows as they were before this reply.
  const auto stored = VLSearchJob::searchJobsWithUserId(MemberId(memberId));
  progress(0);
  bool failed = false, leftBehind = false;
  // Stored jobs missing from the reply are deleted first; a failed delete stops the storing loop
  // before its first job. Progress rises per stored job: with four jobs it reports 25, 50, 75 and
  // 100.
  const bool committed = queue->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    for (const auto& job : stored) {
      if (replyIds.count(job->id())) continue;
      if (!job->deleteInDb(db)) failed = true;
    }
    const double total = static_cast<double>(data.size());
    std::size_t done = 0;
    for (const auto& map : data) {
      if (failed) break;
      // The value is present, since the shape check accepted every element's "Id".
      const std::int32_t id = *JsonReader::toInt32(map["Id"]);
      auto job = VLSearchJob::getById(id, db);
      // A job not yet stored starts as a fresh object and takes the reply's id.
      if (!job) job = std::make_shared<VLSearchJob>();
      if (!job->readAndStoreInDb(map, id, memberId, db)) failed = true;
      ++done;
      progress(static_cast<std::int32_t>(static_cast<double>(done) / total * 100.0));
    }
    // Checked last, inside the transaction, so a fetch that became stale while its rows were
    // written rolls back all of them.
    if (fetch_.isStale(reply.operation)) leftBehind = true;
    rollback = failed || leftBehind;
  });
  progress(100);
  // A stale reply leaves the store as it was and reports no error.
  if (leftBehind) return true;
  if (failed || !committed) {
    // The deleted jobs are in the cache no more; the next read takes them from the rows again.
    VLSearchJob::sharedCache().removeAllObjects();
    error = refusal(kDomain, "the search jobs could not be stored");
    return false;
  }
  return true;
}

}  // namespace velmo
