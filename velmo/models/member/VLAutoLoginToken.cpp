/*
 * Fetches a one-time website log-in token through a single operation kind. The constructor sets up
 * a Basic-authorized POST to "members" whose successful reply must be read. asyncGetAutoLoginToken
 * starts it on the main thread, and deserializeForOperationNamed routes the reply to readToken,
 * which stores the token under the mutex. Observers are added to and removed from that same
 * operation kind.
 */
#include "velmo/models/member/VLAutoLoginToken.h"

#include <nlohmann/json.hpp>

#include "platform/ThreadCheck.h"
#include "velmo/client/OperationSupport.h"
#include "velmo/json/JsonReader.h"

namespace velmo {

using nlohmann::json;

namespace {

constexpr const char* kDomain = "VLAutoLoginToken";
// This reason serves both for a reply the operation kind did not read and for one without a usable
// token.
constexpr const char* kNoToken = "the reply carries no token";

}  // namespace

// The token object writes no body of its own: the language parameters are the POST's JSON body.
VLAutoLoginToken::VLAutoLoginToken()
    : fetch_(kGetAutoLoginTokenOperation,
             {.method = kit::DVHttpMethodPost, .path = "members", .options = kit::DVOperationOptionBasicAuthorization},
             {.reader = [this](const OperationReply& reply, kit::DVOptionalError& error) { return readToken(reply, error); },
              .reportsProgress = true,
              .successNeedsRead = true,
              .refusalDomain = kDomain,
              .unreadReason = kNoToken}) {}

kit::DVJsonRequestOperationPtr VLAutoLoginToken::asyncGetAutoLoginToken() {
  KIVANO_ASSERT_MAIN_THREAD();
  // start is given shared_from_this(), so the object must already be owned by a shared_ptr, as
  // create() makes it; otherwise std::bad_weak_ptr is thrown.
  return fetch_.start(shared_from_this()).operation;
}

void VLAutoLoginToken::addObserverForGetAutoLoginTokenOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  fetch_.addObserver(observer);
}

void VLAutoLoginToken::removeObserverForGetAutoLoginTokenOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  fetch_.removeObserver(observer);
}

std::optional<std::string> VLAutoLoginToken::token() const {
  std::lock_guard lock(mutex_);
  return token_;
}

bool VLAutoLoginToken::deserializeForOperationNamed(const std::string& operationName, std::int32_t status,
                                                    const json& data, const platform::http::HeaderMap& headers,
                                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                                    const std::function<void(std::int32_t percent)>& progressBlock) {
  // The reply's fields are bundled into one reply record for fetch_, whose reader is readToken.
  return OperationKind::read({&fetch_}, {operationName, status, data, headers, operation, progressBlock}, error);
}

bool VLAutoLoginToken::readToken(const OperationReply& reply, kit::DVOptionalError& error) {
  JsonReader reader(reply.data);
  auto token = reader.text("token");
  // A missing, mistyped or empty token is refused with the same reason as an unread reply, and
  // token_ keeps its earlier value.
  if (!reader.ok() || !token || token->empty()) {
    error = refusal(kDomain, kNoToken);
    return false;
  }
  // The lock is needed because token() may run on the main thread while this runs on the reply
  // queue.
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
  return true;
}

}  // namespace velmo
