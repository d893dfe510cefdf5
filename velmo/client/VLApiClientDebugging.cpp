#include "platform/UserDefaults.h"
#include "velmo/client/VLApiClient.h"

namespace velmo {

// The debug settings choose the server: "preferredBaseUrl" is read at every request, so a change in the
// settings takes effect with the next request. Without a stored URL the set-up's URL is used.
std::string VLApiClient::baseURL() const {
  std::string preferred = platform::UserDefaults::standard().stringForKey("preferredBaseUrl");
  if (!preferred.empty()) return preferred;
  return setupBaseURL_;
}

}  // namespace velmo
