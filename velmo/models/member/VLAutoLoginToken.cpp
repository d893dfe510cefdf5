#include "velmo/models/member/VLAutoLoginToken.h"

#include <nlohmann/json.hpp>

#include "platform/ThreadCheck.h"
#include "velmo/client/OperationSupport.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/json/JsonReader.h"

namespace velmo {

using nlohmann::json;

kit::DVJsonRequestOperationPtr VLAutoLoginToken::asyncGetAutoLoginToken() {
  KIVANO_ASSERT_MAIN_THREAD();
  auto self = shared_from_this();
  return fetch_
      .start([&](const kit::DVOperationObserverAdapterPtr& inner) -> kit::DVJsonRequestOperationPtr {
        // A 2xx without a JSON body never reaches the reader: it is no token, so it is no success.
        auto reported = std::make_shared<const kit::DVJsonRequestOperation*>(nullptr);
        std::weak_ptr<VLAutoLoginToken> weak = self;
        auto adapter = kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
            [inner] { inner->startBlock()(); },
            [inner](std::int32_t type, std::int32_t percent) { inner->progressBlock()(type, percent); },
            [weak, inner, reported](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status) {
              bool read = false;
              if (auto token = weak.lock()) {
                std::lock_guard lock(token->mutex_);
                read = token->acceptedOperation_ == *reported;
                token->acceptedOperation_ = nullptr;
              }
              if (read)
                inner->successBlock()(target, status);
              else
                inner->failureBlock()(target, kit::DVOperationStatusRejected,
                                      refusal("VLAutoLoginToken", "the reply carries no token"));
            },
            [inner](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status, const kit::DVOptionalError& error) {
              inner->failureBlock()(target, status, error);
            },
            [inner] { inner->cancellationBlock()(); });
        // The token object writes no body of its own: the parameters are the POST's JSON body.
        auto operation = VLApiClient::operationNamed(kGetAutoLoginTokenOperation, self, kit::DVHttpMethodPost, "members",
                                                     kit::DVOperationOptionBasicAuthorization, std::nullopt,
                                                     languageParameters(), adapter);
        *reported = operation.get();
        return operation;
      })
      .operation;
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

bool VLAutoLoginToken::deserializeForOperationNamed(const std::string&, std::int32_t, const json& data,
                                                    const platform::http::HeaderMap&, kit::DVJsonRequestOperation* operation,
                                                    kit::DVOptionalError& error,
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
    acceptedOperation_ = operation;
  }
  if (progressBlock) progressBlock(100);
  return true;
}

}  // namespace velmo
