/*
 * Builds and runs the app's JSON requests on top of the platform operation. operationNamed turns a
 * target, method and options into a request, and may answer from the target's cache without
 * sending one. makeOperation wraps the success and failure callbacks so that the exchange logger
 * runs first, on the response queue. handleSuccess and handleFailure then let the target read the
 * reply, and post the adapter's outcome to the main queue. Timeout, deadline and exchange logger
 * are process-wide settings shared by all operations.
 */
#include "kit/operations/DVJsonRequestOperation.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <exception>
#include <nlohmann/json.hpp>

#include "platform/FlatJson.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/http/Redactor.h"

namespace kit {

namespace {

using platform::http::HttpError;
using platform::http::HttpRequest;
using platform::http::HttpResponse;
using platform::http::Redactor;

// Process-wide values in seconds, read when each request is built, so a change affects only
// operations built afterwards.
std::atomic<double> gTimeoutInterval{20.0};
std::atomic<double> gDeadlineInterval{DVJsonRequestOperation::kDefaultDeadlineSeconds};
// Guards gExchangeLogger; callers copy the function under it and call the copy outside the lock.
std::mutex gLoggerMutex;
DVJsonRequestOperation::ExchangeLogger gExchangeLogger;

// Progress, success, failure and cancellation notifications are posted through here to the main
// queue.
void onMain(std::function<void()> task) { platform::MainQueue::shared().post(std::move(task)); }

std::string lowercase(std::string text) {
  // Each char is passed as unsigned char, so bytes above 127 never reach tolower as negative
  // values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::int32_t DVJsonRequestOperation::progressPercent(std::int64_t done, std::int64_t expected) {
  // A zero or negative expected size gives 0 rather than a division by zero.
  if (expected <= 0) return 0;
  const float ratio = static_cast<float>(done) / static_cast<float>(expected);
  const int32_t percent = static_cast<int32_t>(ratio * 100.0f);
  // Example: 1 of 3 gives ratio 0.333, times 100 is 33.3, truncated to 33. Done can exceed
  // expected: 150 of 100 gives 150, which is clamped to 100.
  return std::clamp<int32_t>(percent, 0, 100);
}

namespace {

// "https" with the request's host and port (the port is kept so a non-default one still reaches the
// server), its path and query; user and fragment are dropped.
std::string forcedHttpsUrl(const std::string& url) {
  auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return url;
  std::string rest = url.substr(schemeEnd + 3);
  if (auto hash = rest.find('#'); hash != std::string::npos) rest.resize(hash);
  auto pathStart = rest.find_first_of("/?");
  std::string authority = rest.substr(0, pathStart);
  std::string tail = pathStart == std::string::npos ? std::string() : rest.substr(pathStart);
  // rfind takes the last '@', so a user part that itself holds '@' is dropped whole.
  if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  return "https://" + authority + tail;
}

}  // namespace

DVJsonRequestOperation::DVJsonRequestOperation(Request request) : JsonRequestOperation(std::move(request)) {}

double DVJsonRequestOperation::timeoutInterval() { return gTimeoutInterval.load(); }
void DVJsonRequestOperation::setTimeoutInterval(double seconds) { gTimeoutInterval.store(seconds); }
double DVJsonRequestOperation::deadlineInterval() { return gDeadlineInterval.load(); }
void DVJsonRequestOperation::setDeadlineInterval(double seconds) { gDeadlineInterval.store(seconds); }

void DVJsonRequestOperation::setExchangeLogger(ExchangeLogger logger) {
  std::lock_guard<std::mutex> lock(gLoggerMutex);
  gExchangeLogger = std::move(logger);
}

platform::SerialQueue& DVJsonRequestOperation::responseQueue() {
  // Kept for the whole process: replies may still be handled while static objects are torn down.
  static platform::SerialQueue* queue = new platform::SerialQueue(kResponseQueueLabel);
  return *queue;
}

// Any other number gives null; requestForHttpMethod and operationNamed use that to refuse the
// method.
const char* DVJsonRequestOperation::httpMethodName(std::int32_t httpMethod) {
  switch (httpMethod) {
    case DVHttpMethodHead: return "HEAD";
    case DVHttpMethodGet: return "GET";
    case DVHttpMethodPut: return "PUT";
    case DVHttpMethodPost: return "POST";
    case DVHttpMethodDelete: return "DELETE";
    default: return nullptr;
  }
}

std::optional<DVJsonRequestOperation::Request> DVJsonRequestOperation::requestForHttpMethod(
    const platform::http::HttpClient& apiClient, std::int32_t httpMethod, const std::string& path,
    const nlohmann::json& parameters) {
  const char* method = httpMethodName(httpMethod);
  if (!method) return std::nullopt;
  return apiClient.requestWithMethod(method, path, parameters);
}

std::string DVJsonRequestOperation::httpHeaderDate(std::chrono::system_clock::time_point date) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm tm{};
  // gmtime_r gives UTC, and the day and month names come from the fixed English tables rather than
  // the locale, as the HTTP date format requires.
  gmtime_r(&seconds, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string DVJsonRequestOperation::debugRequest(const DVJsonRequestOperation& operation) {
  const Request& request = operation.request();
  // Uses the Redactor directly, so this dump for the platform log is redacted by the same rule as
  // HTTPLog's.
  std::string out = "\n\n\n> " + request.method + " " + Redactor::url(request.url) +
                    Redactor::headerLines(request.headers) + "\n\n";
  Redactor::appendBody(out, request.body);
  out += "\n\n\n";
  return out;
}

std::string DVJsonRequestOperation::debugResponse(const DVJsonRequestOperation& operation) {
  const Request& request = operation.request();
  // By reference: a copy of a reply up to the cap for a dump that shows 16 kB of it.
  const auto shared = operation.sharedResponse() ? operation.sharedResponse() : std::make_shared<const Response>();
  const Response& response = *shared;
  std::string out = "\n\n\n< " + request.method + " " + Redactor::url(request.url) + "\n< " +
                    std::to_string(response.status) + " " + Redactor::text(platform::http::outcomeText(response)) +
                    Redactor::headerLines(response.headers) + "\n\n";
  // The body is written into the dump itself: a page's reply is the most of it.
  out.reserve(out.size() + std::min(response.body.size(), Redactor::kMaxDumpedBodyBytes + 64) + 3);
  Redactor::appendBody(out, response.body);
  out += "\n\n\n";
  return out;
}

void DVJsonRequestOperation::notifyAboutProgress(const DVOperationObserverAdapterPtr& adapter,
                                                 std::int32_t progressType, std::int32_t percent) {
  // Each notifier does nothing when the adapter or its block is absent, so callers need not check
  // either.
  if (adapter && adapter->progressBlock()) adapter->progressBlock()(progressType, percent);
}

void DVJsonRequestOperation::notifyAboutSuccess(const DVOperationObserverAdapterPtr& adapter, const TargetPtr& target,
                                                std::int32_t status) {
  if (adapter && adapter->successBlock()) adapter->successBlock()(target, status);
}

void DVJsonRequestOperation::notifyAboutFailure(const DVOperationObserverAdapterPtr& adapter, const TargetPtr& target,
                                                std::int32_t status, const DVOptionalError& error) {
  if (adapter && adapter->failureBlock()) adapter->failureBlock()(target, status, error);
}

void DVJsonRequestOperation::notifyAboutCancellationToAdapter(const DVOperationObserverAdapterPtr& adapter) {
  if (adapter && adapter->cancellationBlock()) adapter->cancellationBlock()();
}

std::shared_ptr<DVJsonRequestOperation> DVJsonRequestOperation::makeOperation(Request request, SuccessCallback success,
                                                                             FailureCallback failure) {
  auto operation = std::make_shared<DVJsonRequestOperation>(std::move(request));
  // The logger is looked up when a reply arrives, not when the operation is made, so one installed
  // later still covers earlier operations.
  auto logExchange = [](const DVJsonRequestOperation& op, const DVError* error) {
    ExchangeLogger logger;
    {
      std::lock_guard<std::mutex> lock(gLoggerMutex);
      logger = gExchangeLogger;
    }
    if (logger) logger(op, error);
  };
  operation->setCompletion(
      [success = std::move(success), logExchange](platform::http::JsonRequestOperation& op, const HttpRequest& req,
                                                  const HttpResponse& response, const Json& json) {
        // The cast relies on this completion being set only on the DVJsonRequestOperation created
        // above.
        auto& self = static_cast<DVJsonRequestOperation&>(op);
        // Without a callback, the exchange is not logged either.
        if (!success) return;
        // Logging runs before the caller's callback, on the response queue passed below.
        logExchange(self, nullptr);
        success(self, req, response, json);
      },
      [failure = std::move(failure), logExchange](platform::http::JsonRequestOperation& op, const HttpRequest& req,
                                                  const HttpResponse& response, const HttpError& error,
                                                  const Json& json) {
        auto& self = static_cast<DVJsonRequestOperation&>(op);
        if (!failure) return;
        logExchange(self, &error);
        failure(self, req, response, error, json);
      },
      &responseQueue());
  return operation;
}

// Unlike operationNamed, this sets no name or adapter and leaves the request as given; only the
// exchange logging is added.
std::shared_ptr<DVJsonRequestOperation> DVJsonRequestOperation::requestOperationWithRequest(Request request,
                                                                                           SuccessCallback success,
                                                                                           FailureCallback failure) {
  return makeOperation(std::move(request), std::move(success), std::move(failure));
}

std::shared_ptr<DVJsonRequestOperation> DVJsonRequestOperation::operationNamed(
    const std::string& name, TargetPtr target, const platform::http::HttpClient& apiClient, std::int32_t httpMethod,
    const std::string& path, std::uint32_t options, const std::optional<platform::http::HeaderMap>& headers,
    const nlohmann::json& parameters, DVOperationObserverAdapterPtr adapter) {
  // An unknown method yields null before the cache is consulted or the target serialised.
  if (!httpMethodName(httpMethod)) return nullptr;
  // Only HEAD and GET may be answered from the cache or carry the conditional headers.
  const bool readsOnly = httpMethod == DVHttpMethodHead || httpMethod == DVHttpMethodGet;

  // A cacheable target whose copy is still fresh answers without a request.
  std::optional<DVCacheable::Date> dateModified;
  std::optional<std::string> eTag;
  auto cacheable = std::dynamic_pointer_cast<DVCacheable>(target);
  if (cacheable) {
    std::optional<DVCacheable::Date> expiration;
    cacheable->getDateModified(dateModified, expiration, eTag);
    // An expiration equal to now still counts as fresh. The adapter is told
    // DVOperationStatusCached and the caller gets null, so null alone does not mean failure.
    if (readsOnly && expiration && std::chrono::system_clock::now() <= *expiration) {
      // Unlike the other outcomes, this one is not posted to the main queue; it runs on the
      // calling thread before the return.
      notifyAboutSuccess(adapter, target, DVOperationStatusCached);
      return nullptr;
    }
  }

  // HEAD, GET and DELETE send the caller's parameters; PUT and POST send them too unless the
  // target serialises itself.
  nlohmann::json body = parameters;
  if (httpMethod == DVHttpMethodPut || httpMethod == DVHttpMethodPost) {
    if (auto serializer = std::dynamic_pointer_cast<DVSerializationDelegate>(target)) {
      auto progress = [adapter](std::int32_t percent) {
        onMain([adapter, percent] { notifyAboutProgress(adapter, DVOperationProgressTypeSerialization, percent); });
      };
      try {
        body = serializer->serializeForOperationNamed(name, nullptr, nullptr, progress);
      } catch (const std::exception& e) {
        // Sending the caller's parameters instead would send a body the target did not mean.
        platform::log("Serialization of " + name + " failed: " + e.what());
        return nullptr;
      } catch (...) {
        platform::log("Serialization of " + name + " failed");
        return nullptr;
      }
    }
  }

  // When the client gives no request, the call returns null and no callback ever runs.
  auto request = requestForHttpMethod(apiClient, httpMethod, path, body);
  if (!request) return nullptr;

  if (cacheable && readsOnly) {
    // Sent only for reads, so the server can reply that the cached copy is unchanged.
    if (dateModified) request->headers["If-Modified-Since"] = httpHeaderDate(*dateModified);
    if (eTag) request->headers["If-None-Match"] = *eTag;
  }
  // Both are copied from the process-wide settings when the request is built.
  request->timeoutInterval = timeoutInterval();
  request->deadline = deadlineInterval();
  // Applied after the client built the URL, so the scheme and user part the client produced are
  // rewritten.
  if (options & DVOperationOptionForceHttps) request->url = forcedHttpsUrl(request->url);
  // By default the local HTTP cache is bypassed; the target's own freshness check above is
  // separate from this.
  if (!(options & DVOperationOptionKeepCachePolicy)) {
    request->cachePolicy = platform::http::CachePolicy::ReloadIgnoringLocalCache;
  }
  if (headers) {
    for (const auto& [headerName, value] : *headers) {
      auto it = request->headers.find(headerName);
      if (it == request->headers.end()) {
        request->headers.emplace(headerName, value);
      } else {
        // A header the request already has is never replaced; the caller's value is appended after
        // a comma. For example, "a" plus "b" gives "a,b".
        it->second += "," + value;
      }
    }
  }

  auto operation = makeOperation(
      std::move(*request),
      [target, adapter](DVJsonRequestOperation& op, const Request& req, const Response& response, const Json& json) {
        handleSuccess(op, target, req, response, json, adapter);
      },
      [target, adapter](DVJsonRequestOperation& op, const Request& req, const Response& response,
                        const DVError& error, const Json& json) {
        handleFailure(op, target, req, response, error, json, adapter);
      });
  operation->setOperationName(name);
  // Stored so that start() can run the adapter's start block and the handlers can reach it.
  operation->setAdapter(adapter);
  // The adapter's progress block is fixed when it is made: without one, the transfer reports nothing
  // (curl then keeps no progress meter and nothing is posted to the main queue).
  if (adapter && adapter->progressBlock()) {
    operation->setUploadProgressBlock([adapter](std::int64_t sent, std::int64_t expected) {
      // An unknown total sends nothing rather than reporting 0 percent.
      if (expected <= 0) return;
      const std::int32_t percent = progressPercent(sent, expected);
      onMain([adapter, percent] { notifyAboutProgress(adapter, DVOperationProgressTypeUpload, percent); });
    });
    operation->setDownloadProgressBlock([adapter](std::int64_t received, std::int64_t expected) {
      if (expected <= 0) return;
      const std::int32_t percent = progressPercent(received, expected);
      onMain([adapter, percent] { notifyAboutProgress(adapter, DVOperationProgressTypeDownload, percent); });
    });
  }
  // The request dump is built only when the platform keeps a log, sparing the formatting
  // otherwise.
  if (platform::isLogKept()) platform::log(debugRequest(*operation));
  return operation;
}

void DVJsonRequestOperation::handleSuccess(DVJsonRequestOperation& operation, const TargetPtr& target,
                                           const Request& request, const Response& response, const Json& json,
                                           const DVOperationObserverAdapterPtr& adapter) {
  // The dump is written before the cancellation check, so even a reply that is dropped appears in
  // the log.
  if (platform::isLogKept()) platform::log(debugResponse(operation));
  // When beginHandling refuses, the reply is not read and the adapter hears only of cancellation.
  if (!operation.beginHandling()) {
    onMain([adapter] { notifyAboutCancellationToAdapter(adapter); });
    return;
  }
  const std::int32_t status = response.status;
  // Lowercased so the method test below matches whatever case the request carries.
  const std::string method = lowercase(request.method);
  auto reader = std::dynamic_pointer_cast<DVDeserializationDelegate>(target);
  // A reply read flat goes to a flat reader; any other reader gets the library's value of it.
  const platform::FlatJsonValue* flat = json ? nullptr : operation.flatBody();
  const std::string* text = json || flat ? nullptr : operation.textBody();
  // HEAD, DELETE, a reply with no body in any form, or a target that is not a reader skip reading
  // and report plain success with the reply's status.
  if ((method == "get" || method == "put" || method == "post") && (json || flat || text) && reader) {
    DVOptionalError error;
    auto progress = [adapter](std::int32_t percent) {
      onMain([adapter, percent] { notifyAboutProgress(adapter, DVOperationProgressTypeDeserialization, percent); });
    };
    bool accepted = false;
    try {
      if (json) {
        accepted = reader->deserializeForOperationNamed(operation.operationName(), status, *json, response.headers,
                                                        &operation, error, progress);
      } else if (text) {
        if (auto textReader = std::dynamic_pointer_cast<DVTextDeserializationDelegate>(target)) {
          accepted = textReader->deserializeTextForOperationNamed(operation.operationName(), status, *text,
                                                                  response.headers, &operation, error, progress);
        } else if (auto tree = platform::http::JsonRequestOperation::parseJsonBody(*text)) {
          accepted = reader->deserializeForOperationNamed(operation.operationName(), status, *tree, response.headers,
                                                          &operation, error, progress);
        } else {
          error = DVError::make(platform::http::kHttpErrorCannotParseResponse, "The reply is nested too deeply.");
        }
      } else if (auto flatReader = std::dynamic_pointer_cast<DVFlatDeserializationDelegate>(target)) {
        accepted = flatReader->deserializeFlatForOperationNamed(operation.operationName(), status, *flat,
                                                                response.headers, &operation, error, progress);
      } else {
        accepted = reader->deserializeForOperationNamed(operation.operationName(), status,
                                                        platform::toLibraryJson(*flat), response.headers, &operation,
                                                        error, progress);
      }
    } catch (const std::exception& e) {
      // A reply of an unexpected shape must not take the reply queue down: it is refused.
      platform::log("Reply of " + operation.operationName() + " refused: " + e.what());
      // A throwing reader counts as a refusal; the error passed on is whatever the reader had set
      // before it threw.
      accepted = false;
    } catch (...) {
      platform::log("Reply of " + operation.operationName() + " refused");
      accepted = false;
    }
    // Cancellation is checked after the read and takes precedence over both acceptance and
    // refusal.
    if (operation.isCancelled()) {
      // Cancelled while the reply was read: the reader's commit was skipped, and the slot must free.
      onMain([adapter] { notifyAboutCancellationToAdapter(adapter); });
    } else if (accepted) {
      onMain([adapter, target, status] { notifyAboutSuccess(adapter, target, status); });
    } else {
      onMain([adapter, target, error = std::move(error)] {
        // A refused reply reports DVOperationStatusRejected instead of the HTTP status, together
        // with the reader's error.
        notifyAboutFailure(adapter, target, DVOperationStatusRejected, error);
      });
    }
    return;
  }
  // Reached when no reader applies: success with the reply's status, and the target is left
  // untouched.
  onMain([adapter, target, status] { notifyAboutSuccess(adapter, target, status); });
}

void DVJsonRequestOperation::handleFailure(DVJsonRequestOperation& operation, const TargetPtr& target,
                                           const Request& /*request*/, const Response& response,
                                           const DVError& error, const Json& json,
                                           const DVOperationObserverAdapterPtr& adapter) {
  if (platform::isLogKept()) platform::log(debugResponse(operation));
  if (!operation.beginHandling()) {
    onMain([adapter] { notifyAboutCancellationToAdapter(adapter); });
    return;
  }
  // Copies domain, code and description into a new error. A userInfo that is not an object is
  // replaced by a new BoxedJson before the keys below are added.
  DVError reported;
  reported.domain = error.domain;
  reported.code = error.code;
  reported.localizedDescription = error.localizedDescription;
  reported.userInfo = error.userInfo->is_object() ? error.userInfo : platform::BoxedJson();
  // The parsed reply body and the reply's Date header travel with the error under their keys.
  if (json) (*reported.userInfo)[kDVJsonBodyKey] = *json;
  if (auto date = response.headers.find("Date"); date != response.headers.end())
    (*reported.userInfo)[kDVReplyDateKey] = date->second;
  // A timeout reports DVOperationStatusTimedOut in place of the HTTP status.
  const std::int32_t status =
      error.code == platform::http::kHttpErrorTimedOut ? DVOperationStatusTimedOut : response.status;
  onMain([adapter, target, status, reported = std::move(reported)] {
    notifyAboutFailure(adapter, target, status, reported);
  });
}

void DVJsonRequestOperation::start() {
  // The exchange makes start run once even when called from several threads; later calls return
  // without notifying.
  if (startCalled_.exchange(true)) return;
  auto observer = adapter();
  // The start block runs on the calling thread, not the main queue, before the transfer begins.
  if (observer && observer->startBlock()) observer->startBlock()();
  JsonRequestOperation::start();
}

std::string DVJsonRequestOperation::operationName() const {
  // Name and adapter are guarded because the handlers on the response queue read them, while the
  // builder sets them.
  std::lock_guard<std::mutex> lock(fieldsMutex_);
  return operationName_;
}

void DVJsonRequestOperation::setOperationName(std::string name) {
  std::lock_guard<std::mutex> lock(fieldsMutex_);
  operationName_ = std::move(name);
}

DVOperationObserverAdapterPtr DVJsonRequestOperation::adapter() const {
  std::lock_guard<std::mutex> lock(fieldsMutex_);
  return adapter_;
}

void DVJsonRequestOperation::setAdapter(DVOperationObserverAdapterPtr adapter) {
  std::lock_guard<std::mutex> lock(fieldsMutex_);
  adapter_ = std::move(adapter);
}

}  // namespace kit
