#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "platform/FlatJson.h"
#include "platform/SerialQueue.h"
#include "platform/http/HttpSession.h"
#include "platform/http/HttpTypes.h"

namespace platform::http {

// One HTTP request whose reply is expected to be JSON. It runs on the session's driving thread and
// calls exactly one completion, success or failure, on the completion queue chosen by its owner.
//
// Success: a 2xx reply whose content type is "application/json", "text/json" or "text/javascript"
// and whose body parses to an object or an array (the JSON is handed over), or a 2xx reply with an
// empty body or a body of one space (no JSON). Everything else fails: another status, another content
// type, a body that does not parse, a transport error, a cancellation. The failure completion still
// receives the JSON parsed from the body when it parses.
class JsonRequestOperation : public std::enable_shared_from_this<JsonRequestOperation> {
 public:
  using Success = std::function<void(JsonRequestOperation& operation, const HttpRequest& request,
                                     const HttpResponse& response, const std::optional<nlohmann::json>& json)>;
  using Failure = std::function<void(JsonRequestOperation& operation, const HttpRequest& request,
                                     const HttpResponse& response, const HttpError& error,
                                     const std::optional<nlohmann::json>& json)>;
  // Progress of the transfer, called on the thread that drives it (sent/received, expected or -1).
  using Progress = std::function<void(std::int64_t done, std::int64_t expected)>;

  explicit JsonRequestOperation(HttpRequest request, HttpSession* session = nullptr);
  virtual ~JsonRequestOperation();
  JsonRequestOperation(const JsonRequestOperation&) = delete;
  JsonRequestOperation& operator=(const JsonRequestOperation&) = delete;

  static std::shared_ptr<JsonRequestOperation> make(HttpRequest request);

  // Before start only.
  HttpRequest& mutableRequest() { return *request_; }
  const HttpRequest& request() const { return *request_; }
  // The completions run on `queue`, which must outlive the operation's reply.
  void setCompletion(Success success, Failure failure, SerialQueue* queue);
  void setUploadProgressBlock(Progress progress);
  void setDownloadProgressBlock(Progress progress);
  // A success's JSON is read into `document` (in place of what it held) instead of the library's tree,
  // for a reply that a reader takes values out of once (a page of adverts): no value is allocated or freed
  // by itself. The success completion then gets no tree and finds the value in flatBody(). Every failure's
  // JSON, a text the flat reader leaves to the library (see FlatJson::read), and a reply larger than
  // kMaxFlatBodyBytes (a flat value takes more memory than the library's for a text of tiny values) come
  // as the library's tree as before. The document must outlive the reply's handling and serve one reply
  // at a time (the replies of one completion queue are handled one after another).
  void setFlatDocument(std::shared_ptr<platform::FlatJson> document);
  static constexpr std::size_t kMaxFlatBodyBytes = 1024 * 1024;
  // During the success completion: the reply's value read into the flat document; null otherwise.
  const platform::FlatJsonValue* flatBody() const { return flatBody_; }
  // A success's text is checked to be one well-formed array or object but not parsed: its reader takes it
  // element by element (a list of thousands of adverts), so that no tree of the whole reply is ever held.
  // The success completion then gets no tree and finds the text in textBody(). Failures, and a text that
  // fails the check, come as before.
  void setReadsText(bool readsText) { readsText_ = readsText; }
  // During the success completion: the reply's text when it was left unparsed; null otherwise.
  const std::string* textBody() const { return textBody_; }

  // Hands the request to the session. A second call does nothing; after cancel() the failure
  // completion runs at once with kHttpErrorCancelled.
  virtual void start();
  // Sends the request now and keeps its reply until start(), which then hands it over as its own
  // transfer's (on the completion queue) or, when it has not come yet, as it comes. For a caller that
  // knows what it asks next: the round trip overlaps its work on the reply before. No progress is
  // reported for it. Before start() only; later calls do nothing. cancel() drops it as any transfer.
  void sendAhead();
  // Sends `next` ahead (above) as soon as this operation's reply has come, before that reply is read:
  // the next request goes out on the connection this one leaves idle, and its round trip overlaps
  // the reading of this reply. At once when the reply came already; never when it was no 2xx reply
  // (the caller will not ask for the next one then).
  void sendAheadAfterReply(std::shared_ptr<JsonRequestOperation> next);
  // From any thread. Stops the transfer if it still runs. A cancel while the reply is being handled
  // counts too: the handler's commit (commitUnlessCancelled) is then skipped and the outcome is the
  // cancellation. No effect after the end.
  virtual void cancel();
  // Runs `commit` (a reply reader's swap of its new state) unless the operation was cancelled; a
  // cancel() arriving meanwhile waits until it is done. False when skipped.
  bool commitUnlessCancelled(const std::function<void()>& commit);
  bool isCancelled() const;
  bool isExecuting() const;
  bool isFinished() const;

  // Called by the completion code on the completion queue before it acts on the reply: marks the
  // reply as being handled so that a later cancel() no longer counts. Returns false (and marks
  // nothing) when the operation was cancelled first.
  bool beginHandling();
  // Marks the operation finished; done after the completion returned (a cancelled one stays cancelled).
  void markFinished();

  // The reply once the transfer ended (an empty reply before).
  HttpResponse response() const;
  // The same without a copy of its body (up to the reply cap); null before the transfer ended.
  std::shared_ptr<const HttpResponse> sharedResponse() const;

  // The JSON of a body when it parses to an object or an array.
  static std::optional<nlohmann::json> parseJsonBody(const std::string& body);
  static bool isAcceptableContentType(const std::string& mimeType);

 private:
  enum class State { Ready, Executing, Cancelled, Handling, Finished };
  // `fromSession`: called by the session with the reply, which then goes to an idle completion queue
  // without a thread hop when no other transfer is in flight. `self` is the caller's reference, handed
  // on with the reply: the thread that drove the transfer keeps none, or it could release the last one
  // (and with it what the completions hold) while the reply's reader is done with it.
  void complete(std::shared_ptr<JsonRequestOperation> self, HttpResponse response, bool fromSession);
  // The reply of a transfer sent ahead: kept until start(), completed at once after it.
  void arrivedAhead(std::shared_ptr<JsonRequestOperation> self, HttpResponse response);

  // Shared with the session's transfer after start, which only reads it.
  std::shared_ptr<HttpRequest> request_;
  HttpSession* session_;
  Success success_;
  Failure failure_;
  SerialQueue* queue_ = nullptr;
  Progress upload_;
  Progress download_;
  std::shared_ptr<platform::FlatJson> flatDocument_;
  const platform::FlatJsonValue* flatBody_ = nullptr;  // on the completion queue, while its completion runs
  bool readsText_ = false;
  const std::string* textBody_ = nullptr;  // likewise

  std::recursive_mutex commitMutex_;  // taken before mutex_, never after
  mutable std::mutex mutex_;
  State state_ = State::Ready;
  bool started_ = false;
  bool sentAhead_ = false;
  bool countedAhead_ = false;  // in flight, sent ahead, not started (see aheadInFlight in the source)
  bool replyCame_ = false;  // with a 2xx status: replyOk_
  bool replyOk_ = false;
  std::shared_ptr<JsonRequestOperation> sentAfterReply_;
  bool aheadCompleted_ = false;  // started after a cancel: completed then, not by its transfer
  std::optional<HttpResponse> heldReply_;
  std::shared_ptr<HttpTask> task_;
  std::shared_ptr<const HttpResponse> response_;  // shared with the handler: a reply is not copied
};

}  // namespace platform::http
