// An own advert edited and published again, as max does it from the member area: "#Meine Inserate", the
// advert, "#Bearbeiten", a new price, "#Publish". The published screen's "#Meine Inserate" then shows the
// own list as the back-end now holds it, with the menu one "Zurück" below it; and the advert's management
// screen, still on the member area's stack when the member comes back another way, shows the new price.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "app/screens/insertion/AdvertEditingTableViewCell.h"
#include "app/screens/insertion/AdvertEditingViewController.h"
#include "app/screens/insertion/MyAdvertTableViewCell.h"
#include "app/screens/insertion/MyAdvertsViewController.h"
#include "platform/ui/Label.h"
#include "tests/app/screens/insertion/ScriptedSteps.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace {

constexpr int kAudi = 5013;
constexpr const char* kOwnAdvertsPath = "Members/42/Adverts";
constexpr const char* kNewPrice = "CHF 21\u2019500.-";

// Max's car from the member area into the form, its price 22'000 replaced by 21'500, published.
constexpr const char* kEditPriceAndPublish = R"(
tab 2
wait
tap "@#Meine Inserate"
wait-for "Audi frisch ab Service" 10
tap "Audi frisch ab Service"
wait
tap "@#Bearbeiten"
wait
scroll-to price
tap price
wait
key backspace
key backspace
key backspace
key backspace
key backspace
key backspace
type 21500
back
wait
tap "@#Publish"
wait-for "@#lhr Inserat ist live" 10
)";

class EditedOwnAdvert : public insertiontest::ScriptedForm {
 protected:
  ui::NavigationController& memberArea() { return *menu->navigationController(); }
  size_t ownListFetches() { return requestsTo("GET", kOwnAdvertsPath).size(); }
  // The price the own list's row of the car shows.
  std::string listedPrice(app::MyAdvertsViewController& list) {
    if (!list.adverts()) return "<no adverts>";
    for (std::size_t i = 0; i < list.adverts()->size(); ++i) {
      if ((*list.adverts())[i]->id() != kAudi) continue;
      list.tableView().scrollToRow({static_cast<int>(i), 0}, ui::TableViewScrollPosition::Middle, false);
      settle();
      const ui::IndexPath path{static_cast<int>(i), 0};
      auto* cell = dynamic_cast<app::MyAdvertTableViewCell*>(list.tableView().cellForRow(path));
      return cell ? cell->lblPrice().text() : "<no cell>";
    }
    return "<not listed>";
  }
  void publishedWithTheNewPrice() {
    ASSERT_NO_FATAL_FAILURE(run(kEditPriceAndPublish));
    ASSERT_NE(published(), nullptr);
    const auto updates = requestsTo("POST", "advertdetails/update");
    ASSERT_EQ(updates.size(), 1u);
    const auto body = nlohmann::json::parse(updates.front().body);
    EXPECT_EQ(body.value("Id", 0), kAudi);
    EXPECT_EQ(body.value("Price", 0.0), 21500);
  }
};

TEST_P(EditedOwnAdvert, MeineInserateShowsTheFreshOwnListWithTheMenuOneBackBelow) {
  ASSERT_NO_FATAL_FAILURE(publishedWithTheNewPrice());
  const auto fetchesBefore = ownListFetches();
  ASSERT_NO_FATAL_FAILURE(run(R"(
tap "@#Meine Inserate"
wait
)"));
  EXPECT_EQ(published(), nullptr) << "the published screen closed";
  EXPECT_EQ(bar->selectedIndex(), 2u);
  ASSERT_EQ(memberArea().viewControllers().size(), 2u) << "the menu, and the own list over it";
  EXPECT_EQ(memberArea().viewControllers().front().get(), menu.get());
  auto list = std::dynamic_pointer_cast<app::MyAdvertsViewController>(memberArea().viewControllers().back());
  ASSERT_TRUE(list);
  // The list fetched after the publication; the menu's refresh of the member may announce a log-in after
  // the list's own fetch, which fetches it once more.
  EXPECT_GE(ownListFetches(), fetchesBefore + 1);
  EXPECT_LE(ownListFetches(), fetchesBefore + 2);
  EXPECT_EQ(listedPrice(*list), kNewPrice);
  EXPECT_TRUE(layoutFaults().empty());
  driver().snapshot("insertion-edited-own-list-" + device());

  // One "Zurück": the menu, and nothing fetched by the list on its way out.
  const auto fetchesShown = ownListFetches();
  ASSERT_NO_FATAL_FAILURE(run("back\nwait\n"));
  ASSERT_EQ(memberArea().viewControllers().size(), 1u);
  EXPECT_EQ(memberArea().topViewController(), menu.get());
  EXPECT_EQ(ownListFetches(), fetchesShown);
  ASSERT_NO_FATAL_FAILURE(run("expect \"@#Meine Inserate\"\nexpect-not BackButton\n"));
}

TEST_P(EditedOwnAdvert, TheManagementScreenLeftOnTheMemberAreaShowsTheNewPrice) {
  ASSERT_NO_FATAL_FAILURE(publishedWithTheNewPrice());
  ASSERT_NO_FATAL_FAILURE(run(R"(
tap "@#Weiteres Inserat erstellen"
wait
tab 2
wait
)"));
  auto management =
      std::dynamic_pointer_cast<app::AdvertEditingViewController>(memberArea().viewControllers().back());
  ASSERT_TRUE(management) << "the member area as it was left";
  ASSERT_EQ(management->advertDetail()->id(), kAudi);
  auto* summary = dynamic_cast<app::AdvertEditingTableViewCell*>(management->tableView().cellForRow({0, 0}));
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->lblPrice().text(), kNewPrice);
  ASSERT_NO_FATAL_FAILURE(run("expect \"" + std::string(kNewPrice) + "\"\nexpect \"@#Pausieren\"\n"));
  driver().snapshot("insertion-edited-management-" + device());
}

INSTANTIATE_TEST_SUITE_P(Devices, EditedOwnAdvert, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Pad" : "Phone"); });

}  // namespace
