#include "velmo/models/member/VLAutoLoginToken.h"

#include <nlohmann/json.hpp>

#include "platform/ThreadCheck.h"
#include "velmo/client/OperationSupport.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/json/JsonReader.h"

namespace velmo {

using nlohmann::json;

DVJsonRequestOperationPtr VLAutoLoginToken::asyncGetAutoLoginToken() {
  KIVANO_ASSERT_MAIN_THREAD();
  auto self = shared_from_this();
  // The token object writes no body of its own: the parameters are the POST's JSON body.
  return fetch_
      .start([&](const DVOperationObserverAdapterPtr& adapter) {
        return VLApiClient::operationNamed(kGetAutoLoginTokenOperation, self, DVHttpMethodPost, "members",
                                           DVOperationOptionBasicAuthorization, std::nullopt, languageParameters(),
                                           adapter);
      })
      .operation;
}

void VLAutoLoginToken::addObserverForGetAutoLoginTokenOperation(const DVOperationObserverAdapterPtr& observer) {
  fetch_.addObserver(observer);
}

void VLAutoLoginToken::removeObserverForGetAutoLoginTokenOperation(const DVOperationObserverAdapterPtr& observer) {
  fetch_.removeObserver(observer);
}

std::optional<std::string> VLAutoLoginToken::token() const {
  std::lock_guard lock(mutex_);
  return token_;
}

bool VLAutoLoginToken::deserializeForOperationNamed(const std::string&, std::int32_t, const json& data,
                                                    const platform::http::HeaderMap&, DVJsonRequestOperation*,
                                                    DVOptionalError& error,
                                                    const std::function<void(std::int32_t percent)>& progressBlock) {
  if (progressBlock) progressBlock(0);
  JsonReader reader(data);
  auto token = reader.text("token");
  if (!reader.ok() || !token || token->empty()) {
    error = refusal("VLAutoLoginToken", "the reply carries no token");
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
  }
  if (progressBlock) progressBlock(100);
  return true;
}

}  // namespace velmo
