#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kit/operations/DVOperationDelegates.h"
#include "kit/operations/DVOperationObserverAdapter.h"
#include "kit/operations/DVOperationTypes.h"
#include "platform/SerialQueue.h"
#include "platform/http/HttpClient.h"
#include "platform/http/JsonRequestOperation.h"

namespace kit {

// One named back-end call. Built by the factory (normally through the API client's factory), started
// once on the main thread, and ending in exactly one of success, failure or cancellation, reported to
// its adapter on the main queue. Replies are handled one at a time on the reply queue
// "ch.dorvel.responsedata.processing", where the target reads the JSON before the adapter hears of it.
//
// Ordering: the start callback runs inside start(); every progress callback reaches the main queue
// before the terminal one; terminal callbacks arrive in the order the replies were handled; a cancel
// before the reply's handling began (even while the reply waits on the reply queue) gives cancellation
// and no deserialization; a cancel while the reply is read gives cancellation too, and a reader that
// swaps its new state in through commitUnlessCancelled() then changes nothing.
class DVJsonRequestOperation : public platform::http::JsonRequestOperation {
 public:
  using Request = platform::http::HttpRequest;
  using Response = platform::http::HttpResponse;
  using Json = std::optional<nlohmann::json>;
  using TargetPtr = std::shared_ptr<DVOperationTarget>;
  using SuccessCallback = std::function<void(DVJsonRequestOperation& operation, const Request& request,
                                             const Response& response, const Json& json)>;
  using FailureCallback = std::function<void(DVJsonRequestOperation& operation, const Request& request,
                                             const Response& response, const DVError& error, const Json& json)>;

  explicit DVJsonRequestOperation(Request request);

  // The operation for a method code (DVHttpMethod), a path relative to the client's base URL (it may
  // hold a query), option bits (DVOperationOptions), extra headers (appended, comma-separated, to a
  // header the request already has) and parameters (a JSON object, or null). A target that serializes
  // replaces the parameters of PUT and POST with its body. Not started. Null for a method code outside
  // 0 to 4, for a URL that cannot be built, and on the cached path (a DVCacheable target whose copy is
  // still fresh: the adapter then hears success with status 10 at once, on the calling thread).
  static std::shared_ptr<DVJsonRequestOperation> operationNamed(
      const std::string& name, TargetPtr target, const platform::http::HttpClient& apiClient,
      std::int32_t httpMethod, const std::string& path, std::uint32_t options,
      const std::optional<platform::http::HeaderMap>& headers, const nlohmann::json& parameters,
      DVOperationObserverAdapterPtr adapter);

  // An operation for a prepared request whose completions run on the reply queue. The outcome is
  // decided by the HTTP layer's JSON rule; set operation name and adapter afterwards.
  static std::shared_ptr<DVJsonRequestOperation> requestOperationWithRequest(Request request,
                                                                            SuccessCallback success,
                                                                            FailureCallback failure);

  // The success and failure paths, run on the reply queue (also used by requests built elsewhere, like
  // the picture upload).
  static void handleSuccess(DVJsonRequestOperation& operation, const TargetPtr& target, const Request& request,
                            const Response& response, const Json& json, const DVOperationObserverAdapterPtr& adapter);
  static void handleFailure(DVJsonRequestOperation& operation, const TargetPtr& target, const Request& request,
                            const Response& response, const DVError& error, const Json& json,
                            const DVOperationObserverAdapterPtr& adapter);

  // Each calls the adapter's callback when it has one, on the calling thread.
  static void notifyAboutProgress(const DVOperationObserverAdapterPtr& adapter, std::int32_t progressType,
                                  std::int32_t percent);
  static void notifyAboutSuccess(const DVOperationObserverAdapterPtr& adapter, const TargetPtr& target,
                                 std::int32_t status);
  static void notifyAboutFailure(const DVOperationObserverAdapterPtr& adapter, const TargetPtr& target,
                                 std::int32_t status, const DVOptionalError& error);
  static void notifyAboutCancellationToAdapter(const DVOperationObserverAdapterPtr& adapter);

  // The client's request for the method of the code with the parameters placed by the client;
  // nullopt for a code outside 0 to 4.
  static std::optional<Request> requestForHttpMethod(const platform::http::HttpClient& apiClient,
                                                     std::int32_t httpMethod, const std::string& path,
                                                     const nlohmann::json& parameters);
  static const char* httpMethodName(std::int32_t httpMethod);  // null outside 0 to 4

  // The percent of a transfer's progress: done / expected x 100 in single precision, truncated, 0 to 100.
  static std::int32_t progressPercent(std::int64_t done, std::int64_t expected);

  // An HTTP date: "Sun, 01 Mar 2015 09:05:00 GMT".
  static std::string httpHeaderDate(std::chrono::system_clock::time_point date);

  // Console dumps of the request (when built) and of the reply (when handled). Secrets are redacted.
  static std::string debugRequest(const DVJsonRequestOperation& operation);
  static std::string debugResponse(const DVJsonRequestOperation& operation);

  // The one serial reply queue, made on first use and kept for the process.
  static platform::SerialQueue& responseQueue();
  static constexpr const char* kResponseQueueLabel = "ch.dorvel.responsedata.processing";

  // Idle time-out of every operation built by operationNamed: 20 seconds; tests inject a short one.
  static double timeoutInterval();
  static void setTimeoutInterval(double seconds);
  // Overall limit of every operation built by operationNamed, however steadily its reply trickles in:
  // 60 seconds, as for a picture download; then it fails as a time-out (status 504). Tests inject a
  // short one; 0 switches it off.
  static double deadlineInterval();
  static void setDeadlineInterval(double seconds);
  static constexpr double kDefaultDeadlineSeconds = 60;

  // Called on the reply queue with every finished exchange (error null on success) before its outcome
  // is handled; the request channel logger installs itself here. Empty to remove.
  using ExchangeLogger = std::function<void(const DVJsonRequestOperation& operation, const DVError* error)>;
  static void setExchangeLogger(ExchangeLogger logger);

  // start: the adapter's start callback on the calling thread, then the transfer.
  void start() override;

  std::string operationName() const;
  void setOperationName(std::string name);
  DVOperationObserverAdapterPtr adapter() const;
  void setAdapter(DVOperationObserverAdapterPtr adapter);

 private:
  static std::shared_ptr<DVJsonRequestOperation> makeOperation(Request request, SuccessCallback success,
                                                              FailureCallback failure);
  std::atomic<bool> startCalled_{false};
  mutable std::mutex fieldsMutex_;
  std::string operationName_;
  DVOperationObserverAdapterPtr adapter_;
};

using DVJsonRequestOperationPtr = std::shared_ptr<DVJsonRequestOperation>;

}  // namespace kit
