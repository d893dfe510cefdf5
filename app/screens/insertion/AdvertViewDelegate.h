#pragma once

namespace app {

// The published-advert screen tells its opener (the insertion form) which way back the member chose;
// both are optional: a delegate that answers neither still sees the screen close.
class AdvertViewDelegate {
 public:
  virtual ~AdvertViewDelegate() = default;
  virtual void createNewAd() {}
  virtual void openMyAds() {}
};

}  // namespace app
