#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class ViewController;
}
namespace velmo {
class VLAdvertDetail;
}

namespace app {

class ScreenEnvironment;
class SharingObject;
class SharingPresenter;

// Passing an advert on through the app's sharing service, as the sharing section of an advert page and
// the full-screen gallery both do. Main thread.
class DetailSharing {
 public:
  // The channels the device offers: SMS, WhatsApp, Facebook and Twitter on the phone, Facebook and
  // Twitter on the tablet.
  static std::vector<std::int32_t> channels(bool isPad);
  // The channel's name alone ("SMS", "WhatsApp", "Facebook", "Twitter").
  static std::string channelName(const ScreenEnvironment& environment, std::int32_t channel);
  // The advert's shareable object for the channel, in the app's language.
  static std::shared_ptr<SharingObject> objectFor(const ScreenEnvironment& environment,
                                                  const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                  std::int32_t channel);
  // Hands the share to the sharing service (source 0 phone, 1 tablet), which shows its progress in the
  // window's status overlay and its composer over `presenting`. The service holds the presenter weakly:
  // the caller keeps what this returns while the share runs. Null when nothing was started.
  static std::shared_ptr<SharingPresenter> share(const ScreenEnvironment& environment,
                                                 std::shared_ptr<SharingObject> object, std::int32_t channel,
                                                 const std::shared_ptr<ui::ViewController>& presenting);
};

}  // namespace app
