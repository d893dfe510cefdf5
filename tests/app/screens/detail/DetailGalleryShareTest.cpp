// The full-screen gallery's share button, on the phone pager and the tablet pane: it shares the advert
// on a channel the device offers, as the page's sharing section does, and the gallery stays open under
// the channel's sheet. Snapshots in German, French and Italian (<build>/snapshots/gallery-share-*.png).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/detail/common/CustomDetailContentView.h"
#include "app/screens/detail/common/DetailPhotoGallery.h"
#include "app/screens/detail/tablet/AdvertDetailViewController.h"
#include "app/services/SharingComposerViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/BaseNavigationController.h"
#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "kit/localization/Language.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/PhotoBrowser.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/detail/DetailActionsTestSupport.h"

namespace {

using namespace detailtest;

struct GalleryShareCase {
  const char* name;
  bool pad;
  kit::Language language;
  const char* code;
};

class GalleryShare : public DetailActionsTest, public ::testing::WithParamInterface<GalleryShareCase> {
 protected:
  void SetUp() override {
    DetailActionsTest::SetUp();
    if (GetParam().pad) {
      useDevice(ui::Device::pad());
      configure();
    }
    env()->context()->localization().setCurrentLanguage(GetParam().language);
    // The platform's own bar buttons (the browser's Done, the sheet's Cancel and Send) in the app's language.
    ui::Application::shared()->setSystemTextLookup([env = env()](const std::string& key) -> std::optional<std::string> {
      const auto text = env->text(key);
      return text == key ? std::nullopt : std::optional<std::string>(text);
    });
  }
  void TearDown() override {
    ui::Application::shared()->setSystemTextLookup(nullptr);
    env()->context()->localization().setCurrentLanguage(kit::Language::German);
    DetailActionsTest::TearDown();
  }

  // The gallery of 4001 opened from its detail screen, as a tap on its second picture opens it; the
  // screen that presents it (the pager's stack on the phone, the pane's on the tablet).
  std::shared_ptr<app::DetailPhotoGallery> openGallery() {
    app::DetailActionArgument argument;
    argument.index = 1;
    std::shared_ptr<app::DetailActionHost> host;
    if (GetParam().pad) {
      auto advert = advertsOf({4001}).front();
      advert->asyncGetAdvertDetail();
      settle();
      pane_ = make<app::AdvertDetailViewController>();
      stack_ = show(pane_);
      settle();
      pane_->setSelectedAdvertDetail(advert);
      settle();
      host = pane_;
    } else {
      pager_ = open(app::DetailOpenedFromSearchResults, {4001}, 0);
      host = pager_;
    }
    app::CustomDetailContentView section;
    section.setDetailViewController(host);
    section.executeMethod(app::DetailAction::OpenGalleryWithImageIndex, argument);
    driver().advance(1);
    pumpUntil([] { return ui::ImageLoader::shared().pendingCount() == 0; });  // the pictures arrive
    driver().advance(1);
    settle();
    return pager_ ? pager_->photoGallery() : pane_->photoGallery();
  }
  ui::ViewController* presentedOverDetail() {
    return pager_ ? pager_->presentedViewController() : stack_->presentedViewController();
  }
  std::string snapshotName(const std::string& what) const {
    return std::string("gallery-share-") + what + "-" + (GetParam().pad ? "pad" : "phone") + "-" + GetParam().code;
  }

  std::shared_ptr<Pager> pager_;
  std::shared_ptr<app::AdvertDetailViewController> pane_;
};

TEST_P(GalleryShare, TheActionButtonSharesTheAdvertOnAChannelOfTheDeviceOverTheGallery) {
  auto gallery = openGallery();
  ASSERT_NE(gallery, nullptr);
  auto* browser = gallery->browser();
  ASSERT_NE(browser, nullptr);
  ASSERT_EQ(presentedOverDetail(), gallery->navigationController().get());
  auto* action = browser->actionButton();
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(ui::testing::Driver::isShowing(*action)) << "the share icon shows";
  EXPECT_EQ(action->accessibilityLabel(), env()->text("apps.action.share"));

  driver().tap(*action);
  driver().advance(1);
  auto* sheet = gallery->shareSheet();
  ASSERT_NE(sheet, nullptr) << "the icon offers the channels";
  // The channels of the page's sharing section on this device, and on the phone a cancel button.
  std::vector<std::string> offered;
  for (int i = 0; i < sheet->numberOfButtons(); ++i)
    if (i != sheet->cancelButtonIndex()) offered.push_back(sheet->buttonTitleAtIndex(i));
  const std::vector<std::string> expected =
      GetParam().pad ? std::vector<std::string>{"Facebook", "Twitter"}
                     : std::vector<std::string>{env()->text("apps.action.sharesms.short"), "WhatsApp", "Facebook", "Twitter"};
  EXPECT_EQ(offered, expected);
  EXPECT_EQ(sheet->cancelButtonIndex() >= 0, !GetParam().pad);
  driver().snapshot(snapshotName("channels"));

  // Twitter: its sheet comes over the gallery, with the advert in it.
  const int twitter = static_cast<int>(expected.size()) - 1;
  ASSERT_NE(sheet->buttonAtIndex(twitter), nullptr);
  driver().tap(*sheet->buttonAtIndex(twitter));
  driver().advance(0.2);  // the sharing service's short wait behind its progress overlay
  // Presented over the gallery on the phone, a popup on the tablet.
  auto composer = [&]() -> app::SharingComposerViewController* {
    if (auto* sheet = dynamic_cast<app::SharingComposerViewController*>(
            gallery->navigationController()->presentedViewController()))
      return sheet;
    auto* popup = window().popupPresenter().top();
    return popup && !popup->leaving ? dynamic_cast<app::SharingComposerViewController*>(popup->controller.get())
                                    : nullptr;
  };
  ASSERT_TRUE(pumpUntil([&] { return composer() != nullptr; }));
  driver().advance(1);
  settle();
  ASSERT_NE(composer(), nullptr);
  EXPECT_EQ(presentedOverDetail(), gallery->navigationController().get()) << "the gallery stays under the sheet";
  EXPECT_FALSE(window().statusOverlay().isVisible());
  // The phone's sheet covers the window; the tablet's is a popup as every modal screen there: as wide as
  // the theme's popups, as high as the sheet needs, centred with its top 20 points below the window's.
  auto* composerView = composer()->viewIfLoaded();
  ASSERT_NE(composerView, nullptr);
  const auto frame = composerView->convertRect(composerView->bounds(), nullptr);
  const auto bounds = window().bounds();
  if (GetParam().pad) {
    const double width = env()->theme().popupWidth();
    EXPECT_EQ(frame, (ui::Rect{(bounds.width() - width) / 2, 20, width, frame.height()}));
    EXPECT_LT(frame.height(), bounds.height() / 2);
    EXPECT_EQ(window().popupPresenter().count(), 1u);
    EXPECT_GE(composer()->cancelButton().convertRect(composer()->cancelButton().bounds(), nullptr).minY(), frame.minY())
        << "the bar's buttons lie in the popup";
  } else {
    EXPECT_EQ(frame, bounds);
    EXPECT_EQ(window().popupPresenter().count(), 0u);
  }
  driver().snapshot(snapshotName("composer"));

  driver().tap(composer()->sendButton());
  driver().advance(1);
  settle();
  EXPECT_EQ(composer(), nullptr);
  EXPECT_EQ(window().popupPresenter().count(), 0u) << "the popup went";
  EXPECT_EQ(presentedOverDetail(), gallery->navigationController().get()) << "back in the gallery";
  EXPECT_EQ(eventCount("app_Share_PI-Share_Twitter"), 1) << "the sharing service tracks the share";
  std::vector<std::filesystem::path> written;
  const auto outbox = app::Helper::publicDataPath() / "outbox";
  if (std::filesystem::exists(outbox))
    for (const auto& entry : std::filesystem::directory_iterator(outbox)) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 1u);
  std::ifstream in(written[0]);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(content.find("Testinserat 1"), std::string::npos) << "the advert went out: " << content;
}

TEST_P(GalleryShare, ClosingTheChoiceSharesNothingAndDoneStillClosesTheGallery) {
  auto gallery = openGallery();
  ASSERT_NE(gallery, nullptr);
  auto* browser = gallery->browser();
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(browser->actionButton(), nullptr);
  driver().tap(*browser->actionButton());
  driver().advance(1);
  auto* sheet = gallery->shareSheet();
  ASSERT_NE(sheet, nullptr);
  // The phone's cancel button; on the tablet a tap beside the box.
  sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
  driver().advance(1);
  settle();
  EXPECT_EQ(gallery->shareSheet(), nullptr);
  EXPECT_EQ(gallery->navigationController()->presentedViewController(), nullptr);
  EXPECT_FALSE(window().statusOverlay().isVisible());
  EXPECT_EQ(eventCount("app_Share_PI-Share_Twitter"), 0);

  gallery->photoBrowserDidFinishModalPresentation(*browser);  // Done
  driver().advance(1);
  settle();
  EXPECT_EQ(presentedOverDetail(), nullptr) << "the gallery is closed";
}

INSTANTIATE_TEST_SUITE_P(
    DevicesAndLanguages, GalleryShare,
    ::testing::Values(GalleryShareCase{"PhoneGerman", false, kit::Language::German, "de"},
                      GalleryShareCase{"PhoneFrench", false, kit::Language::French, "fr"},
                      GalleryShareCase{"PhoneItalian", false, kit::Language::Italian, "it"},
                      GalleryShareCase{"PadGerman", true, kit::Language::German, "de"},
                      GalleryShareCase{"PadFrench", true, kit::Language::French, "fr"},
                      GalleryShareCase{"PadItalian", true, kit::Language::Italian, "it"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
