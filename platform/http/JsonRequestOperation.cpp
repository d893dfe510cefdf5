#include "platform/http/JsonRequestOperation.h"

#include <atomic>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/SafeJson.h"

namespace platform::http {

namespace {
// Transfers sent ahead and not started yet, in flight: a reply read on the driving thread keeps none of
// them waiting, since nobody waits for them until they are started.
std::atomic<std::size_t> aheadInFlight{0};

// Frees a tree bottom-up, each container emptied after its children. The library's own destructor first
// moves every value of the tree into a growing vector (so that no depth overflows the stack), which costs
// as much again as the frees; a parsed reply's depth is bounded, so plain recursion is safe for it.
void releaseBoundedTree(nlohmann::json& value) {
  if (value.is_object()) {
    auto& members = value.get_ref<nlohmann::json::object_t&>();
    for (auto& member : members) {
      if (member.second.is_structured()) releaseBoundedTree(member.second);
    }
    members.clear();
  } else if (value.is_array()) {
    auto& elements = value.get_ref<nlohmann::json::array_t&>();
    for (auto& element : elements) {
      if (element.is_structured()) releaseBoundedTree(element);
    }
    elements.clear();
  }
}
}  // namespace

JsonRequestOperation::JsonRequestOperation(HttpRequest request, HttpSession* session)
    : request_(std::make_shared<HttpRequest>(std::move(request))), session_(session ? session : &HttpSession::shared()) {}

JsonRequestOperation::~JsonRequestOperation() = default;

std::shared_ptr<JsonRequestOperation> JsonRequestOperation::make(HttpRequest request) {
  return std::make_shared<JsonRequestOperation>(std::move(request));
}

void JsonRequestOperation::setCompletion(Success success, Failure failure, SerialQueue* queue) {
  success_ = std::move(success);
  failure_ = std::move(failure);
  queue_ = queue;
}

void JsonRequestOperation::setUploadProgressBlock(Progress progress) { upload_ = std::move(progress); }
void JsonRequestOperation::setFlatDocument(std::shared_ptr<platform::FlatJson> document) {
  flatDocument_ = std::move(document);
}
void JsonRequestOperation::setDownloadProgressBlock(Progress progress) { download_ = std::move(progress); }

void JsonRequestOperation::start() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (started_) return;
  started_ = true;
  if (state_ == State::Cancelled) {
    // A transfer sent ahead ends as cancelled too; its own completion is then dropped.
    aheadCompleted_ = sentAhead_;
    if (std::exchange(countedAhead_, false)) aheadInFlight.fetch_sub(1);
    lock.unlock();
    HttpResponse response;
    response.url = request_->url;
    response.error = HttpError::make(kHttpErrorCancelled, "cancelled");
    complete(shared_from_this(), std::move(response), false);
    return;
  }
  if (sentAhead_) {
    if (std::exchange(countedAhead_, false)) aheadInFlight.fetch_sub(1);
    if (!heldReply_) return;  // arrivedAhead completes it
    auto held = std::make_shared<HttpResponse>(std::move(*heldReply_));
    heldReply_.reset();
    lock.unlock();
    // Read by the driving thread as a reply that just came, once what the caller sent meanwhile (the
    // next request sent ahead) is on its way.
    session_->callAfterSending([self = shared_from_this(), held]() mutable {
      auto& operation = *self;
      operation.complete(std::move(self), std::move(*held), true);
    });
    return;
  }
  state_ = State::Executing;
  HttpSession::Callbacks callbacks;
  callbacks.uploadProgress = upload_;
  callbacks.downloadProgress = download_;
  // The session keeps the operation alive until its reply is handed over.
  callbacks.completion = [self = shared_from_this()](HttpResponse response) mutable {
    auto& operation = *self;
    operation.complete(std::move(self), std::move(response), true);
  };
  // send() only queues a command, so holding the lock here cannot call back into us.
  task_ = session_->send(std::shared_ptr<const HttpRequest>(request_), std::move(callbacks));
}

void JsonRequestOperation::sendAhead() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_ || sentAhead_ || state_ != State::Ready) return;
  sentAhead_ = true;
  countedAhead_ = true;
  aheadInFlight.fetch_add(1);
  state_ = State::Executing;
  HttpSession::Callbacks callbacks;
  callbacks.completion = [self = shared_from_this()](HttpResponse response) mutable {
    auto& operation = *self;
    operation.arrivedAhead(std::move(self), std::move(response));
  };
  task_ = session_->send(std::shared_ptr<const HttpRequest>(request_), std::move(callbacks));
}

void JsonRequestOperation::sendAheadAfterReply(std::shared_ptr<JsonRequestOperation> next) {
  if (!next) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!replyCame_) {
      sentAfterReply_ = std::move(next);
      return;
    }
    if (!replyOk_) return;
  }
  next->sendAhead();
}

void JsonRequestOperation::arrivedAhead(std::shared_ptr<JsonRequestOperation> self, HttpResponse response) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::exchange(countedAhead_, false)) aheadInFlight.fetch_sub(1);
    if (aheadCompleted_) return;
    replyCame_ = true;
    replyOk_ = !response.error && response.status >= 200 && response.status <= 299;
    if (!started_) {
      heldReply_ = std::move(response);
      return;
    }
  }
  complete(std::move(self), std::move(response), true);
}

void JsonRequestOperation::cancel() {
  // Waits for a commit in progress, so after cancel() returns no reply of this operation changes anything.
  std::lock_guard<std::recursive_mutex> commitLock(commitMutex_);
  std::shared_ptr<HttpTask> task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == State::Finished || state_ == State::Cancelled) return;
    state_ = State::Cancelled;
    task = task_;
  }
  if (task) task->cancel();
}

bool JsonRequestOperation::commitUnlessCancelled(const std::function<void()>& commit) {
  std::lock_guard<std::recursive_mutex> commitLock(commitMutex_);
  if (isCancelled()) return false;
  if (commit) commit();
  return true;
}

bool JsonRequestOperation::isCancelled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_ == State::Cancelled;
}

bool JsonRequestOperation::isExecuting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_ == State::Executing || state_ == State::Handling;
}

bool JsonRequestOperation::isFinished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_ == State::Finished;
}

bool JsonRequestOperation::beginHandling() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ == State::Cancelled || state_ == State::Finished) return false;
  state_ = State::Handling;
  return true;
}

void JsonRequestOperation::markFinished() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ != State::Cancelled) state_ = State::Finished;
}

HttpResponse JsonRequestOperation::response() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return response_ ? *response_ : HttpResponse();
}

std::shared_ptr<const HttpResponse> JsonRequestOperation::sharedResponse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return response_;
}

std::optional<nlohmann::json> JsonRequestOperation::parseJsonBody(const std::string& body) {
  if (body.empty()) return std::nullopt;
  // Bounded nesting: a hostile reply must not overflow the stack of whoever dumps or compares it.
  nlohmann::json json = platform::parseJson(body);
  if (json.is_discarded() || !(json.is_object() || json.is_array())) return std::nullopt;
  return json;
}

bool JsonRequestOperation::isAcceptableContentType(const std::string& mimeType) {
  return mimeType == "application/json" || mimeType == "text/json" || mimeType == "text/javascript";
}

void JsonRequestOperation::complete(std::shared_ptr<JsonRequestOperation> self, HttpResponse reply,
                                    bool fromSession) {
  const bool ok = !reply.error && reply.status >= 200 && reply.status <= 299;
  auto shared = std::make_shared<const HttpResponse>(std::move(reply));
  std::shared_ptr<JsonRequestOperation> next;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    response_ = shared;
    replyCame_ = true;
    replyOk_ = ok;
    next = std::move(sentAfterReply_);
  }
  if (next && ok) {
    next->sendAhead();
  } else {
    next.reset();
  }
  auto handle = [self = std::move(self), shared = std::move(shared)]() {
    const HttpResponse& response = *shared;
    const bool okStatus = response.status >= 200 && response.status <= 299;
    const bool noBody = response.body.empty() || response.body == " ";
    // A reply that will be a success, read flat when its reader asked for it; anything else as before.
    const platform::FlatJsonValue* flat = nullptr;
    if (self->flatDocument_ && !response.error && okStatus && !noBody && response.body.size() <= kMaxFlatBodyBytes &&
        isAcceptableContentType(response.mimeType()) && self->flatDocument_->read(response.body) &&
        self->flatDocument_->root().is_structured()) {
      flat = &self->flatDocument_->root();
    }
    const bool asText = !flat && self->readsText_ && !response.error && okStatus && !noBody &&
                        isAcceptableContentType(response.mimeType()) && platform::isStructuredJsonText(response.body);
    std::optional<nlohmann::json> json = flat || asText ? std::nullopt : parseJsonBody(response.body);
    std::optional<HttpError> error = response.error;
    if (!error) {
      if (!okStatus) {
        error = HttpError::make(kHttpErrorBadServerResponse,
                                "Expected status code in (200-299), got " + std::to_string(response.status));
      } else if (noBody) {
        json.reset();  // success without JSON
      } else if (!isAcceptableContentType(response.mimeType())) {
        error = HttpError::make(kHttpErrorCannotDecodeContentData,
                                "Expected content type application/json, got " + response.mimeType());
      } else if (!json && !flat && !asText) {
        error = HttpError::make(kHttpErrorCannotParseResponse, "The reply is not a JSON object or array.");
      }
    }
    if (error) {
      (*error->userInfo)["statusCode"] = response.status;
      if (self->failure_) self->failure_(*self, *self->request_, response, *error, json);
    } else if (self->success_) {
      self->flatBody_ = flat;
      self->textBody_ = asText ? &response.body : nullptr;
      self->success_(*self, *self->request_, response, json);
      self->flatBody_ = nullptr;
      self->textBody_ = nullptr;
    }
    self->markFinished();
    // Nothing refers to the reply's value once its completion returned. The flat document keeps its
    // memory for the next reply but lets go of this one's text.
    if (json) releaseBoundedTree(*json);
    if (self->flatDocument_) self->flatDocument_->clear();
  };
  if (queue_ && fromSession && session_->activeCount() <= 1 + aheadInFlight.load()) {
    // Nothing else in flight (this transfer still counts) waits for the driving thread while it
    // reads this reply; a request sent ahead just now goes out first.
    if (next) {
      session_->callAfterSending(
          [queue = queue_, handle = std::move(handle)]() mutable { queue->runOrAsync(std::move(handle)); });
    } else {
      queue_->runOrAsync(std::move(handle));
    }
  } else if (queue_) {
    // Read later on the reply queue: still foreground work for whoever waits on the screen.
    const bool foreground = fromSession && !request_->background;
    if (foreground) session_->beginForegroundReading();
    queue_->async([handle = std::move(handle), foreground, session = session_]() mutable {
      handle();
      if (foreground) session->endForegroundReading();
    });
  } else {
    handle();
  }
}

}  // namespace platform::http
