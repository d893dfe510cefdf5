/*
 * Builds and starts the sharing of an advert. `channels` picks the channels for the device,
 * `channelName` labels one, and `objectFor` turns an advert into a sharing object in the app's
 * language. `share` then hands that object to the environment's sharing client together with a new
 * presenter. On the tablet the presenter routes the composer through the navigator's popups. It
 * reaches the environment only through a weak reference, so a share that outlives the screen's
 * environment presents and closes nothing.
 */
#include "app/screens/detail/common/DetailSharing.h"

#include <optional>

#include "app/services/SharingClient.h"
#include "app/services/SharingObject.h"
#include "app/services/UiSharingPresenter.h"
#include "app/shell/Navigator.h"
#include "app/shell/PopvaneViewController.h"
#include "app/shell/ScreenEnvironment.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "velmo/context/VLContext.h"

namespace app {

// The tablet list leaves out SMS and WhatsApp; on the phone those two come first.
std::vector<std::int32_t> DetailSharing::channels(bool isPad) {
  if (isPad) return {SharingChannelFacebook, SharingChannelTwitter};
  return {SharingChannelSMS, SharingChannelWhatsApp, SharingChannelFacebook, SharingChannelTwitter};
}

std::string DetailSharing::channelName(const ScreenEnvironment& environment, std::int32_t channel) {
  switch (channel) {
    case SharingChannelSMS: return environment.text("apps.action.sharesms.short");
    // A literal, so it reads the same in every app language.
    case SharingChannelWhatsApp: return "WhatsApp";
    case SharingChannelFacebook: return environment.text("apps.action.sharefacebook.short");
    case SharingChannelTwitter: return environment.text("apps.action.sharetwitter.short");
    // Any channel other than the four named ones gets the mail label.
    default: return environment.text("apps.sharing.mail");
  }
}

std::shared_ptr<SharingObject> DetailSharing::objectFor(const ScreenEnvironment& environment,
                                                        const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                        std::int32_t channel) {
  // Used when the environment has no context or the localization reports no app language.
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
  // If the object, the sharing client or the window is missing, nothing is started and the caller
  // gets null.
  if (!object || !sharing || !window) return nullptr;
  // The window's status overlay lives as long as the window.
  std::shared_ptr<ui::StatusOverlay> overlay(std::shared_ptr<void>(), &window->statusOverlay());
  // On the tablet the composer is a popup, as every screen the phone shows modally.
  std::optional<UiSharingPresenter::ComposerPopup> popup;
  if (environment.isPad()) {
    // The present and close closures live on in the presenter after this call returns. Each one
    // locks the environment first and does nothing once the environment is gone.
    std::weak_ptr<const ScreenEnvironment> weak = environment.weak_from_this();
    popup = UiSharingPresenter::ComposerPopup{
        .width = environment.theme().popupWidth(),
        .present =
            [weak](ui::ViewController& presenter, std::shared_ptr<ui::ViewController> composer) {
              auto env = weak.lock();
              if (!env) return;
              // The popup stack is switched out of full screen and its vertical position reset
              // before presenting, so the composer appears as a popup at the theme's width.
              env->navigator().popups().setFullScreen(false);
              env->navigator().popups().resetYPositionForPopup();
              env->navigator().present(presenter, std::move(composer));
            },
        .close =
            [weak](ui::ViewController& composer) {
              if (auto env = weak.lock()) env->navigator().close(composer);
            }};
  }
  // On the phone `popup` stays empty, so the presenter gets no popup routing.
  auto presenter = std::make_shared<UiSharingPresenter>(presenting, std::move(overlay), std::move(popup));
  sharing->shareWithSourceChannel(environment.isPad() ? 1 : 0, std::move(object), channel, presenter);
  // The same presenter the service was given. The caller must keep it, because the service holds
  // it only weakly.
  return presenter;
}

}  // namespace app
