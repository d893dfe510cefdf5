// The sharing sheets in a phone window, with snapshots for a person to look at
// (<build>/snapshots/sharing-*.png).

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/services/SharingClient.h"
#include "app/services/SharingComposerViewController.h"
#include "app/services/SharingObject.h"
#include "app/services/UiSharingPresenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/TestSupport.h"

namespace app {
namespace {

// Each test gets a window with a plain root view controller, a StatusOverlay on that window and a
// UiSharingPresenter over both; client() builds a SharingClient whose texts, tracking and images
// are local, and that writes what it sends into an outbox folder.
class SharingSheetTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    root_ = std::make_shared<ui::ViewController>();
    root_->view()->setBackgroundColor(ui::Color::hex(0xE8EEF3));
    window().setRootViewController(root_);
    overlay_ = std::make_shared<ui::StatusOverlay>(window());
    presenter_ = std::make_shared<UiSharingPresenter>(root_, overlay_);
    driver->runUntilIdle();
  }
  void TearDown() override {
    // The presenter goes before the overlay it holds, and both go before the base class's
    // TearDown.
    presenter_.reset();
    overlay_.reset();
    UiTest::TearDown();
  }

  // The five flags say which channels are set up on the device; the Facebook test turns off the
  // first one.
  std::unique_ptr<SharingClient> client(ServiceConfiguration::Sharing availability) {
    SharingClient::Dependencies d;
    d.availability = availability;
    d.outboxDir = dataDir_.path() / "outbox";
    // An unknown key comes back as itself, so a missing text shows up as its key on screen.
    d.text = [](const std::string& key) {
      static const std::map<std::string, std::string> texts = {
          {"apps.loading", "Loading..."},
          {"apps.message.sharingnotconfigured", "This sharing service is not set up on this device."},
          {"apps.message.sharingfailed", "Sharing failed."},
          {"apps.message.sharingsuccess", "Shared."},
          {"apps.action.ok", "OK"}};
      const auto it = texts.find(key);
      return it == texts.end() ? key : it->second;
    };
    d.track = [this](const std::string& category, const std::string& action) { tracked_.push_back(category + "/" + action); };
    // Completes at once with a 120x90 PNG, so no picture is downloaded.
    d.loadImage = [](const std::string&, std::function<void(std::optional<std::string>)> done) {
      done(ui::Image::filled(ui::Color::hex(0xC97B2A), {120, 90})->pngData());
    };
    return std::make_unique<SharingClient>(std::move(d));
  }
  static std::shared_ptr<SharingObject> object(std::int32_t channel) {
    auto o = std::make_shared<SharingObject>(77, channel);
    // The title holds '<', '>' and '&', so the sheets and the sent files show how those characters
    // come through.
    o->updateFromDictionary({{"SharingObjectTile", "Ledersofa <3-Sitzer> & Hocker"},
                             {"SharingObjectDetailLink", "https://www.kivano.example.test/de/77"},
                             {"SharingObjectImageLink", "https://img.kivano.example.test/77.jpg"},
                             {"SharingObjectPrice", "CHF 1'250.-"},
                             {"SharingObjectDescription", "Gut erhalten, Nichtraucherhaushalt. Abholung in Bern."}});
    return o;
  }
  SharingComposerViewController* composer() const {
    // Null while nothing is presented, or when what is presented is not a composer.
    return dynamic_cast<SharingComposerViewController*>(root_->presentedViewController());
  }
  std::vector<std::filesystem::path> outbox() const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error_code overload of directory_iterator yields nothing instead of throwing when the
    // outbox folder does not exist yet.
    for (const auto& entry : std::filesystem::directory_iterator(dataDir_.path() / "outbox", ec)) files.push_back(entry.path());
    return files;
  }

  testsupport::ScopedDataDir dataDir_;
  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::StatusOverlay> overlay_;
  std::shared_ptr<UiSharingPresenter> presenter_;
  std::vector<std::string> tracked_;
};

TEST_F(SharingSheetTest, MailSheetSendsIntoTheOutbox) {
  auto sharing = client({true, true, true, true, true});
  sharing->shareWithSourceChannel(0, object(SharingChannelEmail), SharingChannelEmail, presenter_);
  // The overlay shows "Loading..." right after the call, before the sheet is up.
  EXPECT_TRUE(overlay_->isVisible());
  driver->advance(0.1);
  driver->advance(1);
  ASSERT_TRUE(composer());
  EXPECT_FALSE(overlay_->isVisible()) << "the overlay goes once the sheet is up";
  driver->snapshot("sharing-mail-sheet");
  // Sending dismisses the sheet and writes one .eml file into the outbox.
  driver->tap(composer()->sendButton());
  driver->advance(1);
  EXPECT_FALSE(composer());
  const auto files = outbox();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".eml");
  EXPECT_EQ(tracked_, std::vector<std::string>{"app_Share_PI/Share_Email"});
  // After the send the overlay shows its success kind, with the "Shared." text.
  EXPECT_EQ(overlay_->kind(), ui::StatusOverlay::Kind::Success);
  driver->snapshot("sharing-mail-sent");
}

TEST_F(SharingSheetTest, TwitterSheetSendsTheEditedText) {
  auto sharing = client({true, true, true, true, true});
  sharing->shareWithSourceChannel(0, object(SharingChannelTwitter), SharingChannelTwitter, presenter_);
  driver->advance(1.2);
  ASSERT_TRUE(composer());
  auto* text = ui::testing::Driver::find<ui::TextView>(*composer()->view());
  ASSERT_TRUE(text);
  // Types a hashtag after the prepared text, which must reach the file that is sent.
  driver->type(*text, " #kivano");
  driver->snapshot("sharing-twitter-sheet");
  // The link starts and ends where the text does, right below it.
  auto* link = ui::testing::Driver::find<ui::Label>(*composer()->view(), [](ui::Label& l) {
    return l.text() == "https://www.kivano.example.test/de/77";
  });
  ASSERT_TRUE(link);
  const auto inset = text->textContainerInset();
  // The link lines up with the text's content, not its frame: both edges are moved in by the text
  // view's insets.
  EXPECT_EQ(link->frame().minX(), text->frame().minX() + inset.left);
  EXPECT_EQ(link->frame().maxX(), text->frame().maxX() - inset.right);
  EXPECT_EQ(link->frame().minY(), text->frame().maxY());
  // A text view sized to its two lines stays below 100 points.
  EXPECT_LT(text->frame().height(), 100) << "two lines of text, not a fixed tall box";
  driver->tap(composer()->sendButton());
  driver->advance(1);
  const auto files = outbox();
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(files[0]);
  std::stringstream content;
  content << in.rdbuf();
  // A Twitter share is written as JSON with its channel and final text.
  const auto json = nlohmann::json::parse(content.str());
  EXPECT_EQ(json["channel"], "twitter");
  EXPECT_NE(json["text"].get<std::string>().find("#kivano"), std::string::npos) << json.dump();
}

TEST_F(SharingSheetTest, FacebookUnavailableShowsTheAlert) {
  // The first flag is off, so the Facebook share finds its channel not set up.
  auto sharing = client({false, true, true, true, true});
  sharing->shareWithSourceChannel(0, object(SharingChannelFacebook), SharingChannelFacebook, presenter_);
  driver->advance(0.5);
  auto* alert = driver->visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "This sharing service is not set up on this device.");
  // The alert has only a message and an OK button, with an empty title.
  EXPECT_EQ(alert->title(), "");
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
  EXPECT_FALSE(overlay_->isVisible());
  driver->snapshot("sharing-facebook-unavailable");
  EXPECT_TRUE(driver->tapAlertButton(0));
  driver->advance(1);
  EXPECT_TRUE(outbox().empty());
  // Nothing is sent or tracked when the channel is unavailable.
  EXPECT_TRUE(tracked_.empty());
}

// The tablet's composer is a popup: it has the popup's width and its own height, its bar at its top with
// no status strip above; Send closes the popup, and a popup closed by a tap beside it ends the share as
// cancelled.
TEST_F(SharingSheetTest, APopupComposerClosesThroughThePopupAndATapBesideItCancels) {
  // The popup is 300 wide; present and close go through the window's popup presenter, and
  // backgroundDismisses lets a tap outside the popup close it.
  UiSharingPresenter::ComposerPopup popup{
      .width = 300,
      .present =
          [this](ui::ViewController&, std::shared_ptr<ui::ViewController> composer) {
            window().popupPresenter().present(std::move(composer), ui::PopupAnimation::SlideUpThrough,
                                              {.backgroundDismisses = true});
          },
      .close =
          [this](ui::ViewController& composer) {
            window().popupPresenter().dismiss(&composer, ui::PopupAnimation::SlideUpAndBack);
          }};
  auto inPopup = std::make_shared<UiSharingPresenter>(root_, overlay_, popup);
  SharingDraft draft;
  draft.channel = SharingChannelTwitter;
  draft.text = "Ledersofa, CHF 1'250.-";
  draft.url = "https://www.kivano.example.test/de/77";
  std::vector<SharingResult> results;
  // Presents the composer, checks that the presented callback ran within a second and returns the
  // top popup's controller, or null when there is none or it is not a composer.
  const auto show = [&] {
    bool presented = false;
    inPopup->presentComposer(draft, [&presented] { presented = true; },
                             [&results](SharingResult result, const SharingDraft&) { results.push_back(result); });
    driver->advance(1);
    EXPECT_TRUE(presented);
    auto* shown = window().popupPresenter().top();
    return shown ? dynamic_cast<SharingComposerViewController*>(shown->controller.get()) : nullptr;
  };
  auto* sheet = show();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(root_->presentedViewController(), nullptr) << "not a full-screen sheet";
  // Converting to nullptr gives the sheet's bounds in window coordinates.
  const auto frame = sheet->view()->convertRect(sheet->view()->bounds(), nullptr);
  // Centred: x = (window width − 300) / 2, with y 20 and a height taken from popupHeight for this
  // draft.
  EXPECT_EQ(frame, (ui::Rect{(window().bounds().width() - 300) / 2, 20, 300,
                             SharingComposerViewController::popupHeight(draft)}));
  EXPECT_EQ(sheet->cancelButton().frame().minY(), 0) << "the bar at the popup's top";
  driver->snapshot("sharing-twitter-popup");
  driver->tap(sheet->sendButton());
  driver->advance(1);
  EXPECT_EQ(window().popupPresenter().count(), 0u);
  EXPECT_EQ(results, std::vector<SharingResult>{SharingResult::Sent});

  // The second show adds to the same results vector, so the cancel below follows the earlier Sent.
  ASSERT_TRUE(show());
  // Taps 40 points below the popup's bottom edge, on its centre line: a tap on the background,
  // which closes the popup as cancelled.
  driver->tapAt(ui::Point{frame.midX(), frame.maxY() + 40});
  driver->advance(1);
  EXPECT_EQ(window().popupPresenter().count(), 0u) << "closed beside";
  EXPECT_EQ(results, (std::vector<SharingResult>{SharingResult::Sent, SharingResult::Cancelled}));
}

}  // namespace
}  // namespace app
