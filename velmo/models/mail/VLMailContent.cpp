/*
 * Builds the JSON body of a mail request from the content's fields, adding the app language read
 * from the model context's localization. Null texts and a null language are left out; the advert
 * number and the self-copy flag are always written.
 */
#include "velmo/models/mail/VLMailContent.h"

#include <nlohmann/json.hpp>

#include "kit/localization/DVLocalization.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

std::optional<std::string> VLMailContent::language() const {
  return modelContext()->localization().appLanguageIsoString();
}

nlohmann::json VLMailContent::toDictionary() const {
  nlohmann::json body = nlohmann::json::object();
  auto putText = [&](const char* key, const std::optional<std::string>& value) {
    if (value) body[key] = *value;
  };
  putText("Sendername", sendername);
  putText("SenderEMail", senderEMail);
  putText("Message", message);
  // Written even when it is 0, which the header uses for a mail about no advert.
  body["AdvertId"] = advertId.value();
  putText("Language", language());
  body["SelfCopy"] = selfCopy;
  return body;
}

}  // namespace velmo
