#include "velmo/client/OperationSupport.h"

#include <nlohmann/json.hpp>

#include "kit/localization/DVLocalization.h"
#include "platform/Log.h"

namespace velmo {

nlohmann::json languageParameters() {
  nlohmann::json parameters = nlohmann::json::object();
  if (auto iso = kit::DVLocalization::sharedLocalization().appLanguageIsoString())
    parameters["language"] = *iso;
  else
    parameters["language"] = nullptr;
  return parameters;
}

DVError refusal(const std::string& domain, const std::string& reason) {
  platform::log(domain + ": reply refused: " + reason);
  DVError error;
  error.domain = domain;
  error.code = DVOperationStatusRejected;
  error.localizedDescription = reason;
  return error;
}

}  // namespace velmo
