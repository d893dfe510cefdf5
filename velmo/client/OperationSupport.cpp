/*
 * Builds the pieces the back-end models share: the language parameter their requests carry and the
 * DVError values their reply readers return when they refuse a reply, with or without a log line.
 */
#include "velmo/client/OperationSupport.h"

#include <nlohmann/json.hpp>

#include "kit/localization/DVLocalization.h"
#include "platform/Log.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

nlohmann::json languageParameters() {
  nlohmann::json parameters = nlohmann::json::object();
  // An unset language still writes the key, as JSON null, so every request built from this object
  // carries "language".
  if (auto iso = modelContext()->localization().appLanguageIsoString())
    parameters["language"] = *iso;
  else
    parameters["language"] = nullptr;
  return parameters;
}

kit::DVError refusal(const std::string& domain, const std::string& reason) {
  platform::log(domain + ": reply refused: " + reason);
  kit::DVError error;
  error.domain = domain;
  error.code = kit::DVOperationStatusRejected;
  error.localizedDescription = reason;
  return error;
}

kit::DVError storageRefusal(const std::string& domain, const std::string& reason) {
  // Starting from refusal() writes the log line; only the code is then overwritten, so domain and
  // description stay the same.
  kit::DVError error = refusal(domain, reason);
  error.code = kit::kDVErrorCodeStorageNotWritten;
  return error;
}

kit::DVError quietRefusal(const std::string& domain, const std::string& description) {
  // Built directly rather than through refusal(), which is what keeps it out of the log; the last
  // field is an empty JSON object.
  return kit::DVError{domain, kit::DVOperationStatusRejected, description, nlohmann::json::object()};
}

}  // namespace velmo
