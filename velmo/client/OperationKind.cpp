/*
 * Builds the requests of one back-end operation kind and puts the reading of its replies into the
 * success path. OperationRequest combines a fixed request description with per-call data to
 * produce the path, the parameters and an unstarted operation through VLApiClient.
 * OperationKind::start wraps the observer adapter so that each terminal callback first takes what
 * read recorded for that operation from the shared Reads table. read runs on the reply queue: it
 * applies the stale rule and the reader, then records acceptance and any main-thread work. A
 * success that lacks a required read or body is turned into a refusal before the observers hear of
 * it.
 */
#include "velmo/client/OperationKind.h"

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "kit/localization/DVLocalization.h"
#include "platform/http/HttpClient.h"
#include "velmo/client/OperationSupport.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

using nlohmann::json;

// Only the first "{}" is filled, with the argument passed through HttpClient::percentEscape. The
// language goes after "?" or, when the path already has a query, after "&": "search?q=x" with "de"
// becomes "search?q=x&language=de". With no language chosen, it becomes "language=" with an empty
// value.
std::string OperationRequest::pathFor(const Call& call) const {
  std::string built = path;
  if (auto slot = built.find("{}"); slot != std::string::npos)
    built.replace(slot, 2, platform::http::HttpClient::percentEscape(call.pathArgument));
  if (language == LanguageParameter::kQuery) {
    const auto iso = modelContext()->localization().appLanguageIsoString();
    built += built.find('?') == std::string::npos ? "?" : "&";
    built += "language=" + platform::http::HttpClient::percentEscape(iso.value_or(std::string()));
  }
  return built;
}

// For kParameter, parameters that are not an object (an array, say) are dropped in favour of an
// empty object. languageParameters() is then merged in, its keys replacing equal keys.
json OperationRequest::parametersFor(const Call& call) const {
  if (language != LanguageParameter::kParameter) return call.parameters ? *call.parameters : json();
  json parameters = call.parameters && call.parameters->is_object() ? *call.parameters : json::object();
  parameters.update(languageParameters());
  return parameters;
}

// The call's options replace the description's. Before the client's set-up made is null, and then
// no repeatable flag is set and null is returned.
kit::DVJsonRequestOperationPtr OperationRequest::operation(const std::string& name,
                                                           std::shared_ptr<kit::DVOperationTarget> target,
                                                           const Call& call,
                                                           kit::DVOperationObserverAdapterPtr adapter) const {
  if (uploadsImages)
    return VLApiClient::uploadImageFileOperationNamed(name, std::move(target), pathFor(call),
                                                      call.options.value_or(options), std::move(adapter),
                                                      call.images ? *call.images : std::vector<std::string>{},
                                                      parametersFor(call));
  auto made = VLApiClient::operationNamed(name, std::move(target), method, pathFor(call),
                                         call.options.value_or(options),
                                         call.headers ? std::optional(*call.headers) : std::nullopt,
                                         parametersFor(call), std::move(adapter));
  if (made && (readOnly || call.repeatable)) made->mutableRequest().repeatable = true;
  return made;
}

namespace {

// A success without JSON has an empty body (or one space); any other body of a success parsed.
bool carriesBody(const kit::DVJsonRequestOperationPtr& operation) {
  // A missing operation or response counts as no body, and so does a body made only of spaces,
  // tabs and line breaks.
  if (!operation) return false;
  const auto response = operation->sharedResponse();
  return response && response->body.find_first_not_of(" \t\r\n") != std::string::npos;
}

}  // namespace

// What the readers accepted, per operation, until the operation's terminal callback takes it.
struct OperationKind::Reads {
  // accepted is set when the reader accepted the reply, or when a stale reply was ignored under
  // successNeedsRead; apply is the reader's main-thread work, run just before the observers hear
  // of the success.
  struct Entry {
    bool accepted = false;
    std::function<void()> apply;
  };

  std::mutex mutex;
  // Keyed by the operation's address, used only as a key. The terminal callbacks remove the entry,
  // so the map holds only operations still in flight.
  std::map<const kit::DVJsonRequestOperation*, Entry> entries;
  std::function<void()> afterSuccess;

  // Removing the entry means each entry is used at most once. An operation with no entry gets
  // accepted false and no apply.
  Entry take(const kit::DVJsonRequestOperation* operation) {
    std::lock_guard lock(mutex);
    auto it = entries.find(operation);
    if (it == entries.end()) return {};
    Entry entry = std::move(it->second);
    entries.erase(it);
    return entry;
  }

  // Returns a copy so the caller runs it outside the lock; a callback that calls setAfterSuccess
  // would otherwise block on this same non-recursive mutex.
  std::function<void()> currentAfterSuccess() {
    std::lock_guard lock(mutex);
    return afterSuccess;
  }
};

// Reads is shared so the callbacks can hold it weakly. Once the kind is gone, they find an empty
// entry instead of touching freed memory.
OperationKind::OperationKind(std::string operationName, OperationRequest request, Reading reading,
                             kit::DVOperationObserverCollectionPtr collection)
    : kit::DVModelOperation(std::move(operationName), std::move(collection)),
      request_(std::move(request)),
      reading_(std::move(reading)),
      reads_(std::make_shared<Reads>()) {}

OperationKind::~OperationKind() = default;

void OperationKind::setAfterSuccess(std::function<void()> afterSuccess) {
  std::lock_guard lock(reads_->mutex);
  reads_->afterSuccess = std::move(afterSuccess);
}

// The reading fields are copied into locals so the callbacks capture values instead of this.
kit::DVModelOperation::StartResult OperationKind::start(std::shared_ptr<kit::DVOperationTarget> target, const Call& call) {
  std::weak_ptr<Reads> weakReads = reads_;
  const bool needsRead = reading_.successNeedsRead;
  const bool needsBody = reading_.successNeedsBody;
  const std::string domain = reading_.refusalDomain;
  const std::string unreadReason = reading_.unreadReason;
  const bool readsText = reading_.readsText;
  return kit::DVModelOperation::start(
      [&](const kit::DVOperationObserverAdapterPtr& inner) -> kit::DVJsonRequestOperationPtr {
        // The operation, known once it is made: the callbacks find what its reader accepted by it.
        auto reported = std::make_shared<const kit::DVJsonRequestOperation*>(nullptr);
        // Held weakly, so the callbacks do not own the operation they report on.
        auto reportedOperation = std::make_shared<std::weak_ptr<kit::DVJsonRequestOperation>>();
        auto adapter = kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
            [inner] { inner->startBlock()(); },
            [inner](std::int32_t type, std::int32_t percent) { inner->progressBlock()(type, percent); },
            [weakReads, inner, reported, reportedOperation, needsRead, needsBody, domain, unreadReason](
                const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status) {
              // Without Reads, the entry is empty, so a kind with successNeedsRead refuses the
              // success.
              auto reads = weakReads.lock();
              Reads::Entry entry = reads ? reads->take(*reported) : Reads::Entry{};
              // For example, a successNeedsRead kind that gets a 204 with no body never runs its
              // reader, finds no entry, and is failed with status Rejected and refusal(domain,
              // unreadReason). apply runs before successBlock so observers see the swapped value,
              // and afterSuccess runs after them.
              if ((needsRead && !entry.accepted) || (needsBody && !carriesBody(reportedOperation->lock()))) {
                inner->failureBlock()(target, kit::DVOperationStatusRejected, refusal(domain, unreadReason));
                return;
              }
              if (entry.apply) entry.apply();
              inner->successBlock()(target, status);
              if (reads)
                if (auto after = reads->currentAfterSuccess()) after();
            },
            [weakReads, inner, reported](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status,
                                         const kit::DVOptionalError& error) {
              // Failure and cancellation still take the entry, so a later operation created at the
              // same address cannot inherit an old acceptance.
              if (auto reads = weakReads.lock()) reads->take(*reported);
              inner->failureBlock()(target, status, error);
            },
            [weakReads, inner, reported] {
              if (auto reads = weakReads.lock()) reads->take(*reported);
              inner->cancellationBlock()();
            });
        // reported and reportedOperation are filled before the operation is returned to be
        // started, so every reply and callback can find it.
        auto operation = request_.operation(operationName(), target, call.request, call.adapter ? call.adapter(adapter) : adapter);
        if (operation && readsText) operation->setReadsText(true);
        *reported = operation.get();
        *reportedOperation = operation;
        return operation;
      },
      call.refusalLogLine);
}

// kRead never counts a reply as stale. A null operation skips the slot check and leaves only
// stillWanted, and an empty stillWanted counts as still wanted.
bool OperationKind::isStale(const kit::DVJsonRequestOperation* operation) const {
  if (reading_.stale == StaleReply::kRead) return false;
  if (operation && this->operation().get() != operation) return true;
  return reading_.stillWanted && !reading_.stillWanted();
}

// Under kIgnore a stale reply returns true and records acceptance, without any apply, only for
// successNeedsRead kinds. Under kRefuse it fails with staleError.
bool OperationKind::read(const OperationReply& reply, kit::DVOptionalError& error) {
  if (reading_.reportsProgress) reply.progress(0);
  if (isStale(reply.operation)) {
    if (reading_.stale == StaleReply::kIgnore) {
      // Ignored, not refused: a kind that wants its replies read still ends in success.
      if (reply.operation && reading_.successNeedsRead) {
        std::lock_guard lock(reads_->mutex);
        reads_->entries[reply.operation] = Reads::Entry{true, {}};
      }
      if (reading_.reportsProgress) reply.progress(100);
      return true;
    }
    error = reading_.staleError;
    return false;
  }
  const bool accepted = reading_.reader ? reading_.reader(reply, error) : true;
  if (!accepted) return false;
  // An accepted reply is recorded only when the kind needs a read or the reader queued work.
  // Because applied is mutable, it can be moved out of the const reply, which leaves the reply's
  // copy empty.
  if (reply.operation && (reading_.successNeedsRead || reply.applied)) {
    std::lock_guard lock(reads_->mutex);
    reads_->entries[reply.operation] = Reads::Entry{true, std::move(reply.applied)};
  }
  if (reading_.reportsProgress) reply.progress(100);
  return true;
}

// The first kind whose name matches reads the reply, and null entries are skipped. otherwise is
// the result only when no name matches.
bool OperationKind::read(std::initializer_list<OperationKind*> kinds, const OperationReply& reply,
                         kit::DVOptionalError& error, bool otherwise) {
  for (OperationKind* kind : kinds)
    if (kind && kind->operationName() == reply.operationName) return kind->read(reply, error);
  return otherwise;
}

}  // namespace velmo
