#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationDelegates.h"
#include "velmo/client/OperationKind.h"

namespace velmo {

// A one-time log-in token for the member's pages on the website: POST "members" with Basic
// authorization and {"language": ...} as the body; the reply carries it under "token".
//
//   auto token = VLAutoLoginToken::create();
//   token->addObserverForGetAutoLoginTokenOperation(adapter);
//   token->asyncGetAutoLoginToken();           // on success: *token->token()
//
// Start and observe on the main thread; the reply is read on the reply queue.
class VLAutoLoginToken : public kit::DVDeserializationDelegate, public std::enable_shared_from_this<VLAutoLoginToken> {
 public:
  using Ptr = std::shared_ptr<VLAutoLoginToken>;
  static constexpr const char* kGetAutoLoginTokenOperation = "kGetAutoLoginTokenOperation";

  static Ptr create() { return std::make_shared<VLAutoLoginToken>(); }
  VLAutoLoginToken();

  // Starts a fetch, or answers the running one.
  kit::DVJsonRequestOperationPtr asyncGetAutoLoginToken();
  void addObserverForGetAutoLoginTokenOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForGetAutoLoginTokenOperation(const kit::DVOperationObserverAdapterPtr& observer);
  kit::DVJsonRequestOperationPtr getAutoLoginTokenOperation() const { return fetch_.operation(); }

  // The token of the last accepted reply; null before the first. Memory only.
  std::optional<std::string> token() const;

  // Accepts an object whose "token" is a non-empty text; anything else is refused (1000) and the
  // earlier token stays.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                    const platform::http::HeaderMap& responseHeaders,
                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override;

 private:
  bool readToken(const OperationReply& reply, kit::DVOptionalError& error);

  // A success whose reply the reader did not take (a 2xx without a JSON body) is no token: refused.
  OperationKind fetch_;
  mutable std::mutex mutex_;
  std::optional<std::string> token_;
};

}  // namespace velmo
