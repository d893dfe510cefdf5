// An own advert handed to the insertion form from its management screen ("#Bearbeiten"), and the
// form's pickers tapped by a member, end to end against the stand-in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/Screens.h"
#include "app/screens/account/MyKivanoViewController.h"
#include "app/screens/insertion/AdvertEditingButtonsCell.h"
#include "app/screens/insertion/AdvertEditingViewController.h"
#include "app/screens/insertion/AdvertViewController.h"
#include "app/screens/insertion/DraftButtonsCell.h"
#include "app/screens/insertion/InsertionRowType.h"
#include "app/screens/insertion/MyAdvertsViewController.h"
#include "app/screens/insertion/NewAdHeaderView.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/screens/common/VLAttributeCheckmarkCell.h"
#include "app/shell/Navigator.h"
#include "app/toolbox/SearchHelper.h"
#include "kit/localization/DVLocalization.h"
#include "kit/localization/Language.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "app/shell/NoteView.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "tests/app/screens/insertion/InsertionTestSupport.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"

namespace {

using app::NewAdViewController;

// kBalcony is both the key "37" in the stored attributes and, as text, the accessibility name
// balconyCell() looks for.
constexpr const char* kHandedTitle = "Helle Wohnung mit Balkon";
constexpr int kHandedFlats = 4101;
constexpr int kBalcony = 37;

// The bool parameter picks the device: true runs every test on the pad. SetUp logs Max in, puts
// the form and the member area into a tab bar, and selects tab 1. The draft test later expects
// that same tab to be showing again.
class NewAdHandOver : public insertiontest::InsertionScreenTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    InsertionScreenTest::SetUp();
    // Called before any screen is made, so the screens are made on the chosen device.
    if (GetParam()) useDevice(ui::Device::pad());
    logIn("max", "max-secret");
    form = make<NewAdViewController>();
    menu = make<app::MyKivanoViewController>();
    bar = showTabs({.insertion = form, .memberArea = menu});
    bar->setSelectedIndex(1);
    settleAll();
  }
  std::string device() const { return GetParam() ? "tablet" : "phone"; }

  // Max's online flat for rent with a balcony, as the back-end holds it.
  int storeOwnFlat() {
    // The back-end's form of Max's advert. Attribute values are strings keyed by attribute id, and
    // the price 1500 appears both as Price and under "1". The edit test expects the price row to
    // show it as "CHF 1’500.-".
    const nlohmann::json body = {
        {"Id", 0},
        {"Title", kHandedTitle},
        {"Description", "Drei Zimmer, hell, ruhig gelegen, mit Balkon gegen Suden."},
        {"Price", 1500},
        {"ContactType", 1},
        {"CategoryId", kHandedFlats},
        {"Language", "de"},
        {"Attributes", {{"208", "6"}, {"207", "15219"}, {"1", "1500"}, {"37", "3701"}}},
        {"UserId", 42},
        {"ContactAddress", {{"ZIP", "8001"}, {"City", "Zürich"}, {"CountryCode", "ch"}}}};
    // Saved for user 42. Either 200 or 201 is accepted here, and setAdvertState(..., true) must
    // answer 200. The returned id is 0 if the reply has no Id, and every later step then fails
    // against that id.
    auto saved = standin().store().saveAdvert(42, body, true);
    EXPECT_TRUE(saved.status == 200 || saved.status == 201) << saved.body.dump();
    const int id = saved.body.value("Id", 0);
    EXPECT_EQ(standin().store().setAdvertState(42, id, true).status, 200);
    return id;
  }

  void editOwnAdvert(int id) { InsertionScreenTest::editOwnAdvert(*bar, *menu, *form, id); }

  // Gives the value of the first row of that type. "<no row>" lets a test check that a row is
  // gone, as the gift test does for the price.
  std::string rowValue(int type) const {
    for (const auto& row : rowsOf(*form))
      if (row.type == type) return row.value;
    return "<no row>";
  }
  // The row of that accessibility name, scrolled into view.
  ui::TableViewCell* rowCell(const std::string& name) {
    // Walks every section and row and matches titleForAutomation of each row's pair against the
    // name. It scrolls the row to the middle and settles before asking for its cell, so the cell
    // returned is the one laid out in view. Returns nullptr when no row matches.
    auto& table = form->tableView();
    for (int sec = 0; sec < table.numberOfSections(); ++sec)
      for (int r = 0; r < table.numberOfRows(sec); ++r) {
        const ui::IndexPath path{sec, r};
        auto pair = form->pairAtIndexPath(path);
        if (!pair || form->titleForAutomation(pair->type(), path) != name) continue;
        table.scrollToRow(path, ui::TableViewScrollPosition::Middle, false);
        settle();
        return table.cellForRow(path);
      }
    return nullptr;
  }
  app::VLAttributeCheckmarkCell* balconyCell() {
    // nullptr both when the balcony row is missing and when its cell is of another class; callers
    // assert on it.
    return dynamic_cast<app::VLAttributeCheckmarkCell*>(rowCell(std::to_string(kBalcony)));
  }
  // Taps the form's row of that accessibility name, then the picker's row showing `entry`.
  void pick(const std::string& row, const std::string& entry) {
    auto* cell = rowCell(row);
    ASSERT_NE(cell, nullptr) << row;
    driver().tap(*cell);
    settleAll();
    // A top view controller other than the form shows that the tap pushed a picker onto the form's
    // navigation controller.
    auto* top = form->navigationController()->topViewController();
    ASSERT_NE(top, form.get()) << "a picker opened for " << row;
    // Only a label that both shows the entry text and is on screen is tapped, so a hidden label
    // with the same text is never chosen.
    auto* label = ui::testing::Driver::find<ui::Label>(*top->view(), [&](ui::Label& l) {
      return l.text() == entry && ui::testing::Driver::isShowing(l);
    });
    ASSERT_NE(label, nullptr) << entry;
    driver().tap(*label);
    settleAll();
    // The picker must pop itself after the choice. Otherwise the following row lookups would run
    // against the wrong screen.
    ASSERT_EQ(form->navigationController()->topViewController(), form.get()) << "the picker closed";
  }
  void tapPublish() {
    // Publishing is the navigation item's right bar button, triggered directly rather than tapped.
    form->navigationItem().rightBarButtonItem()->trigger();
    settleAll();
    settleAll();
  }
  std::string box() const {
    auto note = form->headerView()->messageView();
    // Text only while the message view is in the view tree. An empty result means no validation
    // box is showing.
    return note && note->superview() ? note->lblDescription->text() : std::string();
  }
  std::vector<nlohmann::json> bodiesOf(const char* path) {
    std::vector<nlohmann::json> bodies;
    // Every POST body to that path is parsed as JSON, in order. A body that is not JSON throws
    // from nlohmann::json::parse.
    for (const auto& r : requestsTo("POST", path)) bodies.push_back(nlohmann::json::parse(r.body));
    return bodies;
  }

  std::shared_ptr<NewAdViewController> form;
  std::shared_ptr<app::MyKivanoViewController> menu;
  std::shared_ptr<ui::TabBarController> bar;
};

// Edits Max's online flat and publishes it unchanged. The rows show the stored values, exactly one
// update goes to the same id with no insert, the attribute values come back as stored, and the
// store keeps the advert Active.
TEST_P(NewAdHandOver, EditingShowsTheTypeAndTheBalconyAndRepublishesThemUnchanged) {
  const int id = storeOwnFlat();
  editOwnAdvert(id);
  EXPECT_EQ(rowValue(app::InsertionRowTypeInsertionType), "Vermieten");
  EXPECT_EQ(rowValue(app::InsertionRowTypePriceType), "Festpreis");
  EXPECT_EQ(rowValue(app::InsertionRowTypePrice), "CHF 1\u2019500.-");
  auto* balcony = balconyCell();
  ASSERT_NE(balcony, nullptr);
  EXPECT_TRUE(balcony->switcher().isOn());
  driver().snapshot("insertion-edit-own-advert-" + device());

  // Requests are cleared just before publishing, so requestsTo and bodiesOf see only what the
  // publish sent.
  standin().clearRequests();
  tapPublish();
  EXPECT_EQ(box(), "");
  EXPECT_TRUE(requestsTo("POST", "advertdetails/insert").empty()) << "the same advert, updated";
  const auto updates = bodiesOf("advertdetails/update");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].value("Id", 0), id);
  EXPECT_EQ(updates[0]["Attributes"].value("208", ""), "6");
  EXPECT_EQ(updates[0]["Attributes"].value("207", ""), "15219");
  EXPECT_EQ(updates[0]["Attributes"].value("37", ""), "3701");
  const auto stored = standin().store().advert(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, 6);
  EXPECT_EQ(stored->state, velmo::VLAdvertStateActive);
}

TEST_P(NewAdHandOver, EditingShowsTheAdvertsPicturesInTheStrip) {
  const int id = storeOwnFlat();
  // One 400x300 JPEG at quality 0.8 is stored twice, as a.jpg and b.jpg, with sort orders 1 and 2,
  // under the same advert and user 42.
  const std::string jpeg = ui::Image::filled(ui::Color::rgb(30, 120, 200), {400, 300})->jpegData(0.8);
  const auto stored = standin().store().storePictures(
      42, id,
      {standin::UploadPart{"a.jpg", "a.jpg", "image/jpeg", jpeg}, standin::UploadPart{"b.jpg", "b.jpg", "image/jpeg", jpeg}},
      nlohmann::json::array({nlohmann::json{{"Id", 0}, {"ImageName", "a.jpg"}, {"SortOrder", "1"}},
                             nlohmann::json{{"Id", 0}, {"ImageName", "b.jpg"}, {"SortOrder", "2"}}}));
  ASSERT_EQ(stored.status, 200) << stored.body.dump();
  editOwnAdvert(id);
  // The pictures arrive asynchronously, so the test waits until the strip holds two. On failure it
  // prints the count reached.
  ASSERT_TRUE(pumpUntil([&] { return form->headerView()->images().size() == 2u; }))
      << form->headerView()->images().size() << " pictures in the strip";
  // The result of this wait is not asserted; it only lets the image loader drain before the
  // snapshot.
  pumpUntil([] { return ui::ImageLoader::shared().pendingCount() == 0; });  // the pictures arrive
  settleAll();
  driver().snapshot("insertion-edit-own-advert-pictures-" + device());
}

TEST_P(NewAdHandOver, SwitchingTheBalconyOffIsPublishedWithoutIt) {
  const int id = storeOwnFlat();
  editOwnAdvert(id);
  auto* balcony = balconyCell();
  ASSERT_NE(balcony, nullptr);
  // The switch itself is tapped, not the row, and settle() lets the change reach the form before
  // isOn is read.
  driver().tap(balcony->switcher());
  settle();
  EXPECT_FALSE(balcony->switcher().isOn());
  standin().clearRequests();
  tapPublish();
  const auto updates = bodiesOf("advertdetails/update");
  ASSERT_EQ(updates.size(), 1u) << box();
  // With the balcony off, "37" is left out of Attributes rather than sent empty, and the other
  // values, such as "208", still go as stored.
  EXPECT_FALSE(updates[0]["Attributes"].contains("37")) << updates[0].dump();
  EXPECT_EQ(updates[0]["Attributes"].value("208", ""), "6");
}

// The picker's entry already held, tapped again: the advert keeps it.
TEST_P(NewAdHandOver, TheHeldInsertionTypeTappedAgainStays) {
  const int id = storeOwnFlat();
  editOwnAdvert(id);
  // The entry already held is picked again. The advert still holds entry 6 of category attribute
  // 3012, the entry the search parameters held before.
  pick("adtype", "Vermieten");
  EXPECT_EQ(rowValue(app::InsertionRowTypeInsertionType), "Vermieten");
  const auto held = app::SearchHelper::selectedAttributeEntryOfCategoryAttribute(
      velmo::VLCategoryAttribute::getById(3012), form->searchParameters());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->id(), 6);
}

// "Verschenken" with the price type "Gratis" (or "Auf Anfrage"), chosen by taps: published without an
// amount, whether one was typed before or not.
TEST_P(NewAdHandOver, AGiftWithoutAnAmountIsPublishedWithNoValueForThePrice) {
  const int id = storeOwnFlat();
  editOwnAdvert(id);
  // Picking "Verschenken" then "Gratis" removes the price row. The advert stored earlier had a
  // price of 1500, so this covers an amount typed before.
  pick("adtype", "Verschenken");
  EXPECT_EQ(rowValue(app::InsertionRowTypeInsertionType), "Verschenken");
  pick("pricetype", "Gratis");
  EXPECT_EQ(rowValue(app::InsertionRowTypePrice), "<no row>");
  driver().snapshot("insertion-gift-free-" + device());
  standin().clearRequests();
  tapPublish();
  EXPECT_EQ(box(), "");
  auto updates = bodiesOf("advertdetails/update");
  ASSERT_EQ(updates.size(), 1u);
  // Worked against the stored body: "208" goes from "6" to "3" and "207" from "15219" to "15220".
  // The price attribute "1" is left out and Price is sent as 0.
  EXPECT_EQ(updates[0]["Attributes"].value("208", ""), "3");
  EXPECT_EQ(updates[0]["Attributes"].value("207", ""), "15220");
  EXPECT_FALSE(updates[0]["Attributes"].contains("1")) << updates[0].dump();
  // The -1.0 default tells a missing Price apart from one sent as 0.
  EXPECT_EQ(updates[0].value("Price", -1.0), 0);
  // Because Max's advert is online, publishing also sends exactly one activate request besides the
  // update.
  EXPECT_EQ(requestsTo("POST", "advertdetails/activate").size(), 1u);
}

// An own advert handed to the form, edited or (a draft) finished, is titled as an edit in the member's
// language; once the edit is cancelled or published and a new advert begins, the form is titled as new.
TEST_P(NewAdHandOver, AnEditIsTitledAsOneInEveryLanguageAndANewAdvertAsNew) {
  // For each language: set it, edit Max's advert, expect the edit title, cancel, and expect the
  // new-advert title, all in that language.
  struct Case {
    kit::Language language;
    const char* code;
    const char* edit;
    const char* created;
  };
  const Case cases[] = {{kit::Language::German, "de", "Inserat bearbeiten", "Neues Inserat"},
                        {kit::Language::French, "fr", "Modifier l'annonce", "Nouvelle annonce"},
                        {kit::Language::Italian, "it", "Modificare l'annuncio", "Nuovo annuncio"}};
  auto& localization = env()->context()->localization();
  // The title label's text only while it is showing; otherwise "<no title>", so a hidden title
  // fails the comparison.
  auto shown = [&] {
    auto* title = form->navigationController()->navigationBar().titleLabel();
    return title && ui::testing::Driver::isShowing(*title) ? title->text() : std::string("<no title>");
  };
  EXPECT_EQ(shown(), "Neues Inserat");
  const int id = storeOwnFlat();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.created);
    localization.setCurrentLanguage(c.language);
    // The member area is popped to its root first, so every round's editOwnAdvert starts from the
    // same screen.
    menu->navigationController()->popToRootViewController(false);
    editOwnAdvert(id);
    EXPECT_EQ(shown(), c.edit);
    driver().snapshot(std::string("insertion-edit-title-") + device() + "-" + c.code);
    form->cancelNewAd();
    settleAll();
    EXPECT_EQ(shown(), c.created) << "cancelled: a new advert";
  }
  // German is set back because the localization belongs to the shared context, and the rest of the
  // test expects German texts.
  localization.setCurrentLanguage(kit::Language::German);

  // Published, the edit keeps its title under the published screen; its new-advert button begins a new one.
  menu->navigationController()->popToRootViewController(false);
  editOwnAdvert(id);
  tapPublish();
  ASSERT_EQ(requestsTo("POST", "advertdetails/update").size(), 1u) << box();
  // The form itself keeps the edit title after publishing.
  EXPECT_EQ(form->navigationItem().title(), "Inserat bearbeiten");
  app::AdvertViewController* published = nullptr;
  // Climbs from the form through its parents until one presents a navigation controller whose top
  // screen is an AdvertViewController.
  for (ui::ViewController* c = form.get(); c && !published; c = c->parentViewController())
    if (auto* nav = dynamic_cast<ui::NavigationController*>(c->presentedViewController()))
      published = dynamic_cast<app::AdvertViewController*>(nav->topViewController());
  ASSERT_NE(published, nullptr) << "the published screen";
  driver().tap(published->btnCreateAd());
  settleAll();
  EXPECT_EQ(shown(), "Neues Inserat");

  // A draft finished from the member area is edited as well.
  const nlohmann::json draft = {{"Id", 0},
                                {"Title", "Velo mit drei Gängen"},
                                {"Description", "Ein gutes Velo, wenig gefahren, mit Licht."},
                                {"CategoryId", kHandedFlats},
                                {"Language", "de"},
                                {"UserId", 42}};
  // A new draft must answer 201. The flat above also accepted 200.
  const auto saved = standin().store().saveAdvert(42, draft, true);
  ASSERT_EQ(saved.status, 201) << saved.body.dump();
  const int draftId = saved.body.value("Id", 0);
  // Tab 2 holds the member area. Row 0 of section 0 in its menu opens the list of Max's adverts.
  bar->setSelectedIndex(2);
  menu->navigationController()->popToRootViewController(false);
  settleAll();
  driver().tapRow(menu->tableView(), {0, 0});
  settleAll();
  auto list =
      std::dynamic_pointer_cast<app::MyAdvertsViewController>(menu->navigationController()->viewControllers().back());
  ASSERT_TRUE(list && list->adverts());
  int section = -1;
  // Each advert has its own section in the list. The draft's section is its index in adverts(),
  // and it stays -1 if the draft is absent.
  for (size_t i = 0; i < list->adverts()->size(); ++i)
    if ((*list->adverts())[i]->id() == draftId) section = static_cast<int>(i);
  ASSERT_GE(section, 0);
  // Scrolls the draft's row into view and runs until idle before tapping it.
  list->tableView().scrollRectToVisible(list->tableView().rectForRow({section, 0}), false);
  driver().runUntilIdle();
  driver().tapRow(list->tableView(), {section, 0});
  settleAll();
  auto* management = dynamic_cast<app::AdvertEditingViewController*>(menu->navigationController()->topViewController());
  ASSERT_NE(management, nullptr);
  // A draft's management screen has its buttons cell at row 1 of section 0; btnFinish hands the
  // draft to the form.
  auto* finish = dynamic_cast<app::DraftButtonsCell*>(management->tableView().cellForRow({0, 1}));
  ASSERT_NE(finish, nullptr) << "a draft's buttons";
  driver().tap(finish->btnFinish());
  settleAll();
  // Finishing switches to the form's tab 1 and hands over the draft by id, and the form is titled
  // as an edit.
  ASSERT_EQ(bar->selectedIndex(), 1u);
  ASSERT_EQ(form->advert()->id(), draftId);
  EXPECT_EQ(shown(), "Inserat bearbeiten");
}

// Test names end in phone or tablet, after the bool parameter.
INSTANTIATE_TEST_SUITE_P(Devices, NewAdHandOver, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "tablet" : "phone"); });

}  // namespace
