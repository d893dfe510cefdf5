#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVModelOperation.h"
#include "kit/operations/DVOperationTypes.h"

namespace velmo {

// Where a request carries the app's language.
enum class LanguageParameter {
  kNone,
  // {"language": ISO code, or null before a language is chosen} as the parameters: the query of a
  // GET or DELETE, the body of a POST or PUT whose target writes no body of its own.
  kParameter,
  // "language=ISO code" (empty before a language is chosen) appended to the path's query.
  kQuery,
};

// The parts of a back-end request that never change between calls of one kind.
struct OperationRequest {
  std::int32_t method = kit::DVHttpMethodGet;
  // Relative to the base URL; may hold a query. One "{}" in it is filled by each call's path argument,
  // percent-encoded, so an id or a typed text cannot add path segments or parameters of its own.
  std::string path{};
  std::uint32_t options = kit::DVOperationOptionNone;
  LanguageParameter language = LanguageParameter::kParameter;
  // A multipart POST of image files (the call's images) with the parameters as its JSON part, instead
  // of a JSON request.
  bool uploadsImages = false;
  // It changes nothing on the back-end (a search, the counts, a page of adverts, whatever its method):
  // the HTTP layer may send it on a kept-alive connection, and again on a new one when that closed before
  // the reply (platform::http::HttpRequest::repeatable). Every other request is a write, sent once on a new
  // connection, unless its call says the back-end acts on it once however often it comes.
  bool readOnly = false;

  // What one call adds.
  struct Call {
    std::string pathArgument{};
    // Replaces the description's options for this call (Basic authorization only when logged in).
    std::optional<std::uint32_t> options{};
    // Parameters besides the language; null sends none.
    const nlohmann::json* parameters = nullptr;
    // The files of an image upload, each paired with the parameters' entry at its index.
    const std::vector<std::string>* images = nullptr;
    // Headers of this call besides the client's own; null sends none.
    const platform::http::HeaderMap* headers = nullptr;
    // The back-end acts on this call once however often it arrives: it carries an insert key that the
    // back-end keeps with what it made ("Idempotency-Key"). The HTTP layer may then send it again, as a read.
    bool repeatable = false;
  };

  // The path with the call's argument and, for kQuery, the language.
  std::string pathFor(const Call& call) const;
  // The parameters with, for kParameter, the language.
  nlohmann::json parametersFor(const Call& call) const;

  // A new operation of this request through the API client, not started; null before the client's
  // set-up. For requests that keep no slot (counts, list pages, seeding); kinds go through OperationKind.
  kit::DVJsonRequestOperationPtr operation(const std::string& name, std::shared_ptr<kit::DVOperationTarget> target,
                                           const Call& call, kit::DVOperationObserverAdapterPtr adapter) const;
};

// One reply as a kind's reader sees it (on the reply queue).
struct OperationReply {
  OperationReply(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                 const platform::http::HeaderMap& headers, kit::DVJsonRequestOperation* operation,
                 const std::function<void(std::int32_t percent)>& progressBlock)
      : operationName(operationName), status(status), data(data), headers(headers), operation(operation),
        progressBlock(progressBlock) {}

  const std::string& operationName;
  std::int32_t status;
  const nlohmann::json& data;
  const platform::http::HeaderMap& headers;
  kit::DVJsonRequestOperation* operation;
  const std::function<void(std::int32_t percent)>& progressBlock;
  // The reply's unparsed text, for a kind that reads its text (`data` is then null).
  std::optional<std::string_view> text{};

  void progress(std::int32_t percent) const {
    if (progressBlock) progressBlock(percent);
  }
  // Work to do on the main thread when this reply's operation succeeds, before the slot clears and the
  // observers hear of it: how a reader whose value belongs to the main thread swaps it in.
  void applyOnSuccess(std::function<void()> apply) const { applied = std::move(apply); }

  mutable std::function<void()> applied;
};

// What a kind does with a reply of its operation once that operation is no longer the kind's running one
// (cancelled, or replaced by a new start) or the model's own check says the reply comes too late.
enum class StaleReply {
  kRead,    // no rule: every reply is read
  kIgnore,  // accepted, and nothing of it read
  kRefuse,  // refused with the kind's stale error
};

// How a kind reads its replies.
struct OperationReading {
  using Reader = std::function<bool(const OperationReply& reply, kit::DVOptionalError& error)>;
  // Null: every reply is accepted unread.
  Reader reader{};
  // The reader takes the reply's text (OperationReply::text) and parses it piece by piece, for a reply of
  // thousands of elements whose whole tree would cost several times the text; the model is then a
  // kit::DVTextDeserializationDelegate. A reply that comes as a tree all the same is read from `data`.
  bool readsText = false;
  // Progress 0 before the reader and 100 after a reply it accepted.
  bool reportsProgress = false;
  StaleReply stale = StaleReply::kRead;
  // The error of StaleReply::kRefuse.
  kit::DVOptionalError staleError{};
  // The model's own rule on top of the slot's (the member who asked has left); empty: none.
  std::function<bool()> stillWanted{};
  // A success whose reply the reader did not accept (a 2xx without a JSON body never reaches it) is
  // turned into a refusal (status 1000) of this domain and reason.
  bool successNeedsRead = false;
  // A success whose reply carried no JSON body is turned into the same refusal: for kinds whose reply
  // another object reads (a search job reads its own post and put), so the kind's reader never sees it.
  bool successNeedsBody = false;
  std::string refusalDomain{};
  std::string unreadReason{};
};

// What one start of a kind adds to the kind's request.
struct KindCall {
  OperationRequest::Call request{};
  // An adapter in front of the kind's own (one that hands the observers another target).
  std::function<kit::DVOperationObserverAdapterPtr(const kit::DVOperationObserverAdapterPtr& kindAdapter)> adapter{};
  // Written when the start is refused because one of the kind runs.
  std::string_view refusalLogLine{};
};

// One back-end operation kind of a model: the slot, the observers and the fan-out of
// kit::DVModelOperation, plus the request it sends and the reader of its reply. A model declares each
// kind once, as a member:
//
//   OperationKind fetch_{kGetSearchJobsOperation,
//                        {.method = kit::DVHttpMethodGet, .path = "searchjobs",
//                         .options = kit::DVOperationOptionBasicAuthorization},
//                        {.reader = [this](const OperationReply& r, kit::DVOptionalError& e) { return readJobs(r, e); },
//                         .stale = StaleReply::kIgnore}};
//
// starts it with only what differs per call (fetch_.start(self)), and reads replies with a one-line
// dispatch from its deserializeForOperationNamed (OperationKind::read({&fetch_, ...}, reply, error)).
// A reader captures its model's `this`: the kind is the model's member and only the model's own
// dispatch calls it, while the operation holds the model alive. Start, cancel and observe on the main
// thread; readers run on the reply queue.
class OperationKind : public kit::DVModelOperation {
 public:
  using Reader = OperationReading::Reader;
  using Reading = OperationReading;
  using Call = KindCall;

  OperationKind(std::string operationName, OperationRequest request, Reading reading = {},
                kit::DVOperationObserverCollectionPtr collection = kit::DVOperationObserverCollection::observerCollection());
  ~OperationKind();

  const OperationRequest& request() const { return request_; }

  // Runs after the observers heard of a success (the member's counts change only once the screens know).
  void setAfterSuccess(std::function<void()> afterSuccess);

  // Starts the kind's request for `target` (normally the model) unless one of the kind runs.
  StartResult start(std::shared_ptr<kit::DVOperationTarget> target, const Call& call = {});

  // The reply of `operation` comes too late under the kind's stale rule.
  bool isStale(const kit::DVJsonRequestOperation* operation) const;

  // Reads a reply with the kind's rules: the stale rule, the reader, the progress bracket.
  bool read(const OperationReply& reply, kit::DVOptionalError& error);
  // The reply read by the kind of its operation name; `otherwise` for a name none of them has.
  static bool read(std::initializer_list<OperationKind*> kinds, const OperationReply& reply, kit::DVOptionalError& error,
                   bool otherwise = false);

 private:
  struct Reads;
  const OperationRequest request_;
  const Reading reading_;
  std::shared_ptr<Reads> reads_;
};

}  // namespace velmo
