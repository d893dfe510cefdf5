/*
 * Sends one user feedback by POST "feedback", with this object as both the body writer and the
 * reply reader. asyncSendFeedback stamps the moment from the injected clock, the current member's
 * id and the app language onto the public fields, then starts the one operation kind. The kind
 * later calls serializeForOperationNamed, which builds the body from those fields through
 * toDictionary. Every reply goes to OperationKind::read with sendFeedback_ as the only kind.
 */
#include "velmo/models/feedback/VLFeedback.h"

#include <nlohmann/json.hpp>

#include "kit/formatters/HttpDate.h"
#include "kit/localization/DVLocalization.h"
#include "kit/operations/DVOperationTypes.h"
#include "platform/ThreadCheck.h"
#include "velmo/client/VLApiClient.h"

namespace velmo {

// The constructor replaces an empty clock with system_clock::now, so clock_() in asyncSendFeedback
// always has a function to call.
std::shared_ptr<VLFeedback> VLFeedback::create(Clock clock) { return std::make_shared<VLFeedback>(std::move(clock)); }

// POST with a serializing target: the body replaces the language parameters, so no query string is sent.
VLFeedback::VLFeedback(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(std::chrono::system_clock::now)),
      sendFeedback_(kSendFeedbackOperation, {.method = kit::DVHttpMethodPost, .path = "feedback"}) {}

void VLFeedback::addObserverForSendFeedbackOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  sendFeedback_.addObserver(observer);
}

void VLFeedback::removeObserverForSendFeedbackOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  sendFeedback_.removeObserver(observer);
}

kit::DVJsonRequestOperationPtr VLFeedback::asyncSendFeedback() {
  KIVANO_ASSERT_MAIN_THREAD();
  // A running sending keeps the stamps it was sent with.
  if (auto running = sendFeedback_.operation()) return running;
  // The stamps are written before start because the body is built from these fields when the
  // operation serializes; the early return above keeps a running sending's stamps unchanged.
  created = clock_();
  auto client = VLApiClient::apiClient();
  // With no API client the id is 0, and "UserId": 0 is still sent, because toDictionary writes
  // that key every time.
  userId = client ? client->currentMemberId() : 0;
  language = kit::DVLocalization::sharedLocalization().appLanguageIsoString();
  // shared_from_this needs the object to be owned by a shared_ptr, as create gives; on a plain
  // object it throws std::bad_weak_ptr.
  return sendFeedback_.start(shared_from_this()).operation;
}

nlohmann::json VLFeedback::toDictionary() const {
  nlohmann::json body = nlohmann::json::object();
  // An unset optional leaves its key out of the body instead of writing JSON null.
  auto putText = [&](const char* key, const std::optional<std::string>& value) {
    if (value) body[key] = *value;
  };
  body["Channel"] = channel;
  body["Rating"] = rating;
  body["UserId"] = userId;
  putText("Message", message);
  putText("EMail", eMail);
  putText("Language", language);
  putText("ApiVersion", apiVersion);
  putText("UserAgent", userAgent);
  putText("DeviceId", deviceId);
  if (created) body["Created"] = kit::formatHttpDate(*created);
  return body;
}

nlohmann::json VLFeedback::serializeForOperationNamed(const std::string&, kit::DVJsonRequestOperation*, kit::DVOptionalError*,
                                                      const std::function<void(std::int32_t percent)>& progressBlock) {
  // Progress is reported only as 0 and 100; building the body has no steps in between.
  if (progressBlock) progressBlock(0);
  nlohmann::json body = toDictionary();
  if (progressBlock) progressBlock(100);
  return body;
}

bool VLFeedback::deserializeForOperationNamed(const std::string& operationName, std::int32_t status,
                                              const nlohmann::json& data, const platform::http::HeaderMap& headers,
                                              kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                              const std::function<void(std::int32_t percent)>& progressBlock) {
  return OperationKind::read({&sendFeedback_}, {operationName, status, data, headers, operation, progressBlock}, error, true);
}

}  // namespace velmo
