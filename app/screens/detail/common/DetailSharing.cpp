#include "app/screens/detail/common/DetailSharing.h"

#include "app/services/SharingClient.h"
#include "app/services/SharingObject.h"
#include "app/services/UiSharingPresenter.h"
#include "app/shell/ScreenEnvironment.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "velmo/context/VLContext.h"

namespace app {

std::vector<std::int32_t> DetailSharing::channels(bool isPad) {
  if (isPad) return {SharingChannelFacebook, SharingChannelTwitter};
  return {SharingChannelSMS, SharingChannelWhatsApp, SharingChannelFacebook, SharingChannelTwitter};
}

std::string DetailSharing::channelName(const ScreenEnvironment& environment, std::int32_t channel) {
  switch (channel) {
    case SharingChannelSMS: return environment.text("apps.action.sharesms.short");
    case SharingChannelWhatsApp: return "WhatsApp";
    case SharingChannelFacebook: return environment.text("apps.action.sharefacebook.short");
    case SharingChannelTwitter: return environment.text("apps.action.sharetwitter.short");
    default: return environment.text("apps.sharing.mail");
  }
}

std::shared_ptr<SharingObject> DetailSharing::objectFor(const ScreenEnvironment& environment,
                                                        const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                        std::int32_t channel) {
  std::string language = "de";
  if (environment.hasContext())
    language = environment.context()->localization().appLanguageIsoString().value_or(language);
  return SharingObject::sharingObjectFromAdvertDetail(advert, channel, language);
}

std::shared_ptr<SharingPresenter> DetailSharing::share(const ScreenEnvironment& environment,
                                                       std::shared_ptr<SharingObject> object, std::int32_t channel,
                                                       const std::shared_ptr<ui::ViewController>& presenting) {
  auto sharing = environment.sharingClient();
  auto* window = environment.window();
  if (!object || !sharing || !window) return nullptr;
  // The window's status overlay lives as long as the window.
  std::shared_ptr<ui::StatusOverlay> overlay(std::shared_ptr<void>(), &window->statusOverlay());
  auto presenter = std::make_shared<UiSharingPresenter>(presenting, std::move(overlay));
  sharing->shareWithSourceChannel(environment.isPad() ? 1 : 0, std::move(object), channel, presenter);
  return presenter;
}

}  // namespace app
