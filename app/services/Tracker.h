#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace velmo {
class VLAdvertDetail;
class VLSearchParameters;
}  // namespace velmo

namespace app {

// The tracking calls of the shell and its screens: the tag manager's container, events and screen views
// with the data layer, its dispatch of queued hits and the campaign hit of an opened URL. The tracker
// manager is the app's; tests record the calls. Main thread unless a comment says otherwise.
class Tracker {
 public:
  using Parameters = std::map<std::string, std::string>;
  using SearchPtr = std::shared_ptr<velmo::VLSearchParameters>;
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;
  // A dispatch's outcome: kDispatchGood when hits were sent.
  using DispatchHandler = std::function<void(int result)>;
  static constexpr int kDispatchGood = 1;

  virtual ~Tracker() = default;
  // Opens the tag-manager container once; `onContainerAvailable` runs on the main queue once it is there.
  virtual void enableGoogleTagManager(bool enable, const std::optional<std::string>& previewURL,
                                      std::function<void()> onContainerAvailable) = 0;
  // There is a tag-manager configuration (the container was asked for).
  virtual bool hasTagManager() const = 0;
  // Sends the queued hits now; the handler runs on the main queue.
  virtual void dispatch(DispatchHandler handler) = 0;
  // True when the tag manager took the URL as a container preview.
  virtual bool handlePreviewURL(const std::string& url) = 0;
  // Event "category-action" ("category" for no action) with the parameters merged in.
  virtual void trackEvent(const std::string& category, const std::optional<std::string>& action,
                          const std::optional<Parameters>& parameters) = 0;
  // The same after the data layer took the search and the advert (either may be null).
  virtual void trackGoogleEvent(const std::string& category, const std::optional<std::string>& action,
                                const std::optional<Parameters>& parameters, const SearchPtr& search,
                                const AdvertPtr& advert) = 0;
  // The campaign hit for a URL that opened the app.
  virtual void setupGoogleCampaign(const std::string& url) = 0;
  // A screen's tracking identity into the data layer, then its screen-view event.
  virtual void putParametersIntoDataLayer(const Parameters& parameters) = 0;
  virtual void trackScreenView() = 0;
};

}  // namespace app
