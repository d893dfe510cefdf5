#include "kit/settings/DVSettings.h"
#include "velmo/client/VLApiClient.h"

namespace velmo {

// The debug settings choose the server: "preferredBaseUrl" is read at every request, so a change in the
// settings takes effect with the next request. A missing or unusable value (not an absolute http or https
// URL whose path ends in "/") falls back to the set-up's URL, with one log line.
std::string VLApiClient::baseURL() const { return kit::DVSettings::baseURL(setupBaseURL_); }

}  // namespace velmo
