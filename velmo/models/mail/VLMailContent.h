#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "velmo/models/base/TypedId.h"

namespace velmo {

// The message of one mail to a seller or to support: who writes, what, about which advert. A plain value;
// the mail that carries it sends toDictionary() as its body. Main thread.
struct VLMailContent {
  bool selfCopy = false;                    // send a copy to the sender
  std::optional<std::string> sendername;
  std::optional<std::string> senderEMail;
  std::optional<std::string> message;
  AdvertId advertId;                        // 0 when the mail is about no advert

  // The app's language as an ISO code; null before a language is chosen.
  std::optional<std::string> language() const;

  // {"Sendername", "SenderEMail", "Message", "AdvertId", "Language", "SelfCopy"}; a null text leaves its
  // key out, the number and the flag are always present.
  nlohmann::json toDictionary() const;
};

}  // namespace velmo
