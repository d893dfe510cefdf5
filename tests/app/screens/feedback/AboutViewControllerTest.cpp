#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/feedback/AboutViewController.h"
#include "app/shell/ExternalLinkCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "tests/app/screens/feedback/FeedbackTestSupport.h"

namespace {

using app::AboutViewController;

class AboutScreen : public feedbacktest::FeedbackScreenTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Pushed from the host, as the home screen does.
  std::shared_ptr<AboutViewController> open() {
    host_ = showHost();
    auto about = std::dynamic_pointer_cast<AboutViewController>(
        host_->viewControllerFromStoryboard("AboutStoryboard", "AboutViewController"));
    if (!about) {
      ADD_FAILURE() << "the registry has no about screen";
      return nullptr;
    }
    host_->navigationController()->pushViewController(about, true);
    driver().advance(1);
    settle();
    return about;
  }
  std::vector<std::string> rowTitles(AboutViewController& about) {
    std::vector<std::string> titles;
    auto& table = about.tableView();
    for (int row = 0; row < table.numberOfRows(0); ++row) {
      auto* cell = dynamic_cast<app::ExternalLinkCell*>(table.cellForRow({0, row}));
      titles.push_back(cell && cell->textLabel() ? cell->textLabel()->text() : "<no link cell>");
    }
    return titles;
  }

  std::shared_ptr<feedbacktest::HostScreen> host_;
};

TEST_P(AboutScreen, FiveRowsInOrderOpenThePagesOfTheDeviceFamily) {
  const bool pad = GetParam();
  useDevice(pad ? ui::Device::pad() : ui::Device::phone());
  configure();
  const int pushesBefore = static_cast<int>(tagPushes().size());
  auto about = open();
  ASSERT_TRUE(about);
  EXPECT_EQ(about->title(), text("apps.about"));
  EXPECT_EQ(about->lblFooter().text(), text("apps.message.gotoweb"));
  EXPECT_EQ(rowTitles(*about), (std::vector<std::string>{text("apps.conditions"), text("apps.tariff"),
                                                         text("apps.safety"), text("apps.faq"),
                                                         text("apps.imprint")}));
  const std::string device = pad ? ".tablet" : ".phone";
  std::vector<std::string> expected;
  for (int row = 0; row < 5; ++row) {
    driver().tapRow(about->tableView(), {0, row});
    settle();
  }
  for (const char* page : {"conditions", "tariff", "security", "faq", "imprint"})
    expected.push_back(app::Helper::urlForTesting(text(std::string("apps.links.") + page + device)));
  EXPECT_EQ(opened, expected);
  // Only the screen view of its appearance: the links send no event.
  for (size_t i = static_cast<size_t>(pushesBefore); i < tagPushes().size(); ++i)
    EXPECT_THAT(tagPushes()[i], ::testing::Not(::testing::HasSubstr("\"event\":\"app_"))) << tagPushes()[i];
  driver().snapshot(std::string("about-") + (pad ? "pad" : "phone"));
}

TEST_P(AboutScreen, AppearingAgainKeepsFiveRows) {
  useDevice(GetParam() ? ui::Device::pad() : ui::Device::phone());
  configure();
  auto about = open();
  ASSERT_TRUE(about);
  auto next = make<feedbacktest::HostScreen>();
  host_->navigationController()->pushViewController(next, false);
  driver().advance(1);
  host_->navigationController()->popViewController(false);
  driver().advance(1);
  settle();
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(about->dataInfo().size(), 5u);
  EXPECT_EQ(about->tableView().numberOfRows(0), 5);
}

INSTANTIATE_TEST_SUITE_P(Devices, AboutScreen, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Tablet" : "Phone"); });

}  // namespace
