#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationDelegates.h"
#include "velmo/client/OperationKind.h"

namespace velmo {

// The device family a feedback comes from.
enum VLClientChannel : std::int32_t {
  ClientChannelPhone = 2,
  ClientChannelTablet = 5,
};

// One message of a user about the app (stars, text, e-mail address, facts about app and device), sent by
// POST "feedback". The feedback screen makes a new object for every sending, fills in the fields it knows
// and starts it; asyncSendFeedback() adds the moment, the member and the language. Nothing is stored.
// Main thread.
class VLFeedback : public kit::DVSerializationDelegate,
                   public kit::DVDeserializationDelegate,
                   public std::enable_shared_from_this<VLFeedback> {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  static constexpr const char* kSendFeedbackOperation = "kSendFeedbackOperation";

  // The clock gives "Created"; tests pass a fixed one.
  static std::shared_ptr<VLFeedback> create(Clock clock = std::chrono::system_clock::now);
  explicit VLFeedback(Clock clock);

  // Set by the screen.
  std::int32_t channel = ClientChannelPhone;
  std::int32_t rating = 0;
  std::optional<std::string> message;
  std::optional<std::string> eMail;
  std::optional<std::string> apiVersion;
  std::optional<std::string> userAgent;
  std::optional<std::string> deviceId;
  // Set by asyncSendFeedback().
  std::optional<std::chrono::system_clock::time_point> created;
  std::int32_t userId = 0;
  std::optional<std::string> language;

  void addObserverForSendFeedbackOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForSendFeedbackOperation(const kit::DVOperationObserverAdapterPtr& observer);

  // Stamps "Created", the current member's id and the app's language, then sends. While a sending runs,
  // nothing new is stamped or sent and the running operation is returned.
  kit::DVJsonRequestOperationPtr asyncSendFeedback();
  kit::DVJsonRequestOperationPtr sendFeedbackOperation() const { return sendFeedback_.operation(); }

  // The body: "Channel", "Rating", "UserId" always; "Message", "EMail", "Language", "ApiVersion",
  // "UserAgent", "DeviceId" and "Created" (an HTTP date, GMT) only when set.
  nlohmann::json toDictionary() const;

  nlohmann::json serializeForOperationNamed(const std::string& operationName, kit::DVJsonRequestOperation* operation,
                                            kit::DVOptionalError* error,
                                            const std::function<void(std::int32_t percent)>& progressBlock) override;
  // True for every reply; nothing of it is read.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                    const platform::http::HeaderMap& responseHeaders,
                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override;

 private:
  const Clock clock_;
  OperationKind sendFeedback_;
};

using VLFeedbackPtr = std::shared_ptr<VLFeedback>;

}  // namespace velmo
