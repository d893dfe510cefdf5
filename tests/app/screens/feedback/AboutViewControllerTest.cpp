/*
 * Tests the About screen pushed onto the host's navigation stack, run for phone and tablet through
 * a bool parameter (false is the phone, true the tablet). The fixture's open() shows the host,
 * pushes the screen animated and runs the driver until it has settled. rowTitles() reads each
 * row's label back from the table. The tests check the title, the footer and the five rows in
 * order, the links each row opens for the device family, that the footer fits and wraps in a
 * narrowed tablet column, and that the rows survive a push and pop.
 */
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
    auto about = make<AboutViewController>();
    host_->navigationController()->pushViewController(about, true);
    // The push is animated, so the driver advances a step and then settles before the caller reads
    // the screen.
    driver().advance(1);
    settle();
    return about;
  }
  std::vector<std::string> rowTitles(AboutViewController& about) {
    std::vector<std::string> titles;
    auto& table = about.tableView();
    for (int row = 0; row < table.numberOfRows(0); ++row) {
      // A row whose cell is not an ExternalLinkCell, or has no label, yields "<no link cell>", so
      // the comparison fails showing that row instead of dereferencing null.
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
  // Counting the tag pushes first lets the loop below check only the pushes made after the screen
  // opened.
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
  // All five rows are tapped in order. links.opened must then list their pages in the same order.
  for (int row = 0; row < 5; ++row) {
    driver().tapRow(about->tableView(), {0, row});
    settle();
  }
  // Keys are "apps.links.<page>" plus the device suffix. The third row, titled by "apps.safety",
  // opens the "security" page, e.g. "apps.links.security.tablet" on the tablet.
  for (const char* page : {"conditions", "tariff", "security", "faq", "imprint"})
    expected.push_back(app::Helper::urlForTesting(text(std::string("apps.links.") + page + device)));
  EXPECT_EQ(links.opened, expected);
  // Only the screen view of its appearance: the links send no event.
  for (size_t i = static_cast<size_t>(pushesBefore); i < tagPushes().size(); ++i)
    EXPECT_THAT(tagPushes()[i], ::testing::Not(::testing::HasSubstr("\"event\":\"app_"))) << tagPushes()[i];
  const auto& note = about->lblFooter();
  // The footer must end inside the table's width and be at least as tall as its text needs at its
  // own width, so no line is cut off.
  EXPECT_LE(note.frame().maxX(), about->tableView().bounds().width());
  EXPECT_GE(note.frame().height(), app::Helper::heightForText(note.text(), note.frame().width(), note.font()));
  driver().snapshot(std::string("about-") + (pad ? "pad" : "phone"));
}

TEST_F(AboutScreen, OnTheTabletTheNoteWrapsInTheColumnItEndsUpIn) {
  useDevice(ui::Device::pad());
  configure();
  auto about = open();
  ASSERT_TRUE(about);
  // The split view narrows the stack to its column after the screen has loaded at the window's width.
  auto stack = host_->navigationController();
  // Narrowing the stack's view to 320 points after loading forces a relayout at a width the screen
  // did not load with.
  stack->view()->setFrame({0, 0, 320, 768});
  settle();
  const auto& note = about->lblFooter();
  ASSERT_EQ(about->tableView().bounds().width(), 320);
  EXPECT_LE(note.frame().maxX(), 320);
  EXPECT_GE(note.frame().height(), app::Helper::heightForText(note.text(), note.frame().width(), note.font()));
  // More than one and a half line heights means the note wrapped onto a second line.
  EXPECT_GT(note.frame().height(), note.font().lineHeight() * 1.5) << "the note takes two lines in the column";
  // The table's footer view must reach below the note, otherwise its last line would be clipped.
  EXPECT_GE(about->tableView().tableFooterView()->frame().height(), note.frame().maxY());
  driver().snapshot(*stack->view(), "about-pad-column");
}

TEST_P(AboutScreen, AppearingAgainKeepsFiveRows) {
  useDevice(GetParam() ? ui::Device::pad() : ui::Device::phone());
  configure();
  auto about = open();
  ASSERT_TRUE(about);
  // An unanimated push of another screen and a pop back make the About screen appear a second
  // time. Its rows must not be appended again, so both the data and the table still hold five.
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

// false runs as "Phone" and true as "Tablet" in the test names.
INSTANTIATE_TEST_SUITE_P(Devices, AboutScreen, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Tablet" : "Phone"); });

}  // namespace
