#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace velmo {
class VLAdvertDetail;
}

namespace app {

enum SharingChannel : std::int32_t {
  SharingChannelFacebook = 0,
  SharingChannelTwitter = 1,
  SharingChannelEmail = 2,
  SharingChannelWhatsApp = 3,
  SharingChannelSMS = 4,
};

// The shareable form of an advert: title, link, picture link, price and a shortened description.
class SharingObject {
 public:
  static constexpr std::size_t kMaxDescriptionCharacters = 150;

  SharingObject(std::int32_t objectId, std::int32_t channel);

  // The advert's title, its page in `isoLanguage`, description, formatted price (above 0 only) and the
  // first large (else medium) picture; blank values are left out.
  static std::shared_ptr<SharingObject> sharingObjectFromAdvertDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                                      std::int32_t channel,
                                                                      const std::string& isoLanguage);
  // Reads "SharingObjectTile", "SharingObjectDetailLink", "SharingObjectImageLink", "SharingObjectPrice"
  // and "SharingObjectDescription". Texts are trimmed; a description of more than 150 characters is cut
  // to 150 (at a character boundary) followed by "...".
  void updateFromDictionary(const std::map<std::string, std::string>& dictionary);

  std::int32_t objectId = 0;
  std::int32_t channel = 0;
  std::optional<std::string> title, detailLink, imageLink, price, description;
};

}  // namespace app
