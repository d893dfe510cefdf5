/*
 * Bridges finished operations to the request channel. installRequestChannelLogging registers
 * logExchange, which builds the HTTPLog dump and sends it.
 */
#include "kit/logging/requests/DVRequestLogging.h"

#include "kit/logging/DVLogger.h"
#include "kit/logging/HTTPLog.h"

namespace kit {

void logExchange(const DVJsonRequestOperation& operation, const DVError* error) {
  if (!isLogRequestsEnabled()) return;
  const auto response = operation.sharedResponse();
  std::optional<std::string> description;
  if (error) description = error->localizedDescription;
  // A reply with status 0 or below counts as none, so the dump shows only the request and the
  // error.
  const std::string text = HTTPLog::debugRequest(operation.request(),
                                                 response && response->status > 0 ? response.get() : nullptr, description);
  LogRequest("REQUEST & RESPONSE", "{}", text);
}

void installRequestChannelLogging() { DVJsonRequestOperation::setExchangeLogger(&logExchange); }

}  // namespace kit
