// The insertion form meets another state: an advert it holds deleted in "Meine Inserate" or on the
// back-end, a log-out in the account screen and another member on the device, the app's language in the
// number input. Driven through the app's tabs against the stand-in.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/Screens.h"
#include "app/screens/account/AccountViewController.h"
#include "app/screens/account/MyKivanoViewController.h"
#include "app/screens/insertion/AdvertEditingButtonsCell.h"
#include "app/screens/insertion/AdvertEditingViewController.h"
#include "app/screens/insertion/AdvertViewController.h"
#include "app/screens/insertion/DraftButtonsCell.h"
#include "app/screens/insertion/InsertionRowType.h"
#include "app/screens/insertion/KeptInsertion.h"
#include "app/screens/insertion/MyAdvertsViewController.h"
#include "app/screens/insertion/NewAdFreeTextViewCtronller.h"
#include "app/screens/insertion/NewAdHeaderView.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/screens/insertion/PhotoController.h"
#include "app/toolbox/SearchHelper.h"
#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "kit/localization/Language.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TextField.h"
#include "tests/app/screens/insertion/InsertionTestSupport.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace newadownership {

using app::NewAdViewController;

// Member ids as the back-end store knows them. The tests compare them with the UserId field of
// posted bodies, pass them to deleteAdvert, and use them as keys for kept().
constexpr int kMaxId = 42;
constexpr int kAnnaId = 55;
// Entry ids that fillRest selects through choose(), one for the insertion-type row and one for the
// price-type row.
constexpr int kRentOutType = 6;
constexpr int kFixedPriceEntry = 15219;
// Category that fillMinimum selects; the test after a log-out checks that it returns with the
// first member's form.
constexpr int kFlatsCategory = 4101;
// Default title for fillMinimum. Tests compare it with the first form row through title() and with
// the "Title" field of posted bodies.
constexpr const char* kMaxTitle = "Helle Wohnung mit Balkon";

// Fixture where every test starts with the first member logged in and the form tab selected. form,
// menu and bar hold the on-screen controllers, and startAgain replaces all three.
class FormAndMemberArea : public insertiontest::InsertionScreenTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first, because logIn and showApp use the environment it prepares.
    InsertionScreenTest::SetUp();
    logIn("max", "max-secret");
    showApp();
  }
  // The app's tabs with the form on the second and the member-area menu on the third; the form shows.
  void showApp() {
    // Each call builds new controllers, so startAgain gets a form that only knows what was
    // persisted.
    form = make<NewAdViewController>();
    menu = make<app::MyKivanoViewController>();
    // Tab indexes used throughout: 0 is the first tab, 1 is the insertion form, 2 is the
    // member-area menu.
    bar = showTabs({.insertion = form, .memberArea = menu});
    toTab(1);
  }
  void toTab(size_t index) {
    bar->setSelectedIndex(index);
    // Settling after the switch lets the appearance work of the newly selected tab finish before
    // the test looks at it.
    settleAll();
  }
  // Leaving for tab 0 and coming back makes the form disappear and appear again. The helpers call
  // this after writing straight into the manager or search parameters, so the rows show the new
  // values.
  void reappear() {
    toTab(0);
    toTab(1);
  }
  // One entry per category-attribute row: any entry already held goes through categoryAttribute
  // with the flag true before the new entry goes through with false. Calling choose twice on the
  // same row therefore replaces the held entry.
  void choose(int categoryAttributeId, int entryId) {
    auto row = velmo::VLCategoryAttribute::getById(categoryAttributeId);
    auto search = form->searchParameters();
    if (auto held = app::SearchHelper::selectedAttributeEntryOfCategoryAttribute(row, search))
      app::SearchHelper::categoryAttribute(row, held, search, true);
    app::SearchHelper::categoryAttribute(row, velmo::VLAttributeEntry::getById(entryId), search, false);
  }
  // What a draft needs: title, description, category.
  void fillMinimum(const std::string& title = kMaxTitle) {
    // Values are written straight into the advert manager, bypassing the row editors; reappear
    // then makes the form rows show them.
    auto manager = form->advertManager();
    manager->setTitle(title);
    manager->setDescription("Drei Zimmer, hell, ruhig gelegen, mit Balkon gegen Suden.");
    form->selectedCategory(velmo::VLCategory::getById(kFlatsCategory));
    reappear();
  }
  // The rest of a publication.
  void fillRest() {
    // Both rows are chosen before the reappear, so the price row they control is in the layout
    // when the price is set below.
    choose(NewAdViewController::kInsertionTypeCategoryAttributeId, kRentOutType);
    choose(NewAdViewController::kPriceTypeCategoryAttributeId, kFixedPriceEntry);
    reappear();
    // The price goes in as a numeric range on the price attribute, starting at 1500, which is how
    // the form reads it back.
    form->searchParameters()->attributeFilter()->numericRange(
        form->categoryAttributePrice()->attribute()->numericRange(), {1500, 0, false});
    auto manager = form->advertManager();
    // Location and contact type complete what a publication needs beyond the draft minimum.
    manager->setZip("8001", "Zürich", "CH");
    manager->setContactType(1);
    reappear();
  }
  void addPhoto() {
    // The photo controller shared by the environment gives the file name and the documents folder
    // that the form reads pictures from.
    auto photos = app::PhotoController::sharingPhotoController(*env());
    const auto name = photos->getImageName();
    // A 64 by 48 image of one solid colour; its content does not matter, only that a file exists.
    std::vector<std::uint32_t> pixels(64 * 48, 0xFF3366CC);
    ASSERT_TRUE(photos->saveImage(*ui::Image::fromArgbPixels(64, 48, pixels), name));
    // Setting the header view's path acts like a picked photo, so the form adds the picture to its
    // manager.
    form->headerView()->selectedImagePath((photos->documentsPath() / name).string());
    settleAll();
  }
  void tapPublish() {
    // The right bar button starts the publication. Settling twice lets work queued by the first
    // round, such as requests that follow the first answer, also finish.
    form->navigationItem().rightBarButtonItem()->trigger();
    settleAll();
    settleAll();
  }
  void saveDraft() {
    // The form saves a draft when the app is about to resign active, so posting this notification
    // stands in for the user leaving the app.
    platform::NotificationCenter::shared().post(ui::Application::WillResignActiveNotification{});
    settleAll();
    settleAll();
  }
  // Finds the advert screen shown after a successful publication. It first walks the presentation
  // chain from the tab bar, then the parents of the form, and looks at the top of each presented
  // navigation controller. It returns nullptr when there is none, and the tests read that as "not
  // published".
  app::AdvertViewController* published() const {
    for (ui::ViewController* c = form->tabBarController(); c; c = c->presentedViewController())
      if (auto* nav = dynamic_cast<ui::NavigationController*>(c->presentedViewController()))
        if (auto* screen = dynamic_cast<app::AdvertViewController*>(nav->topViewController())) return screen;
    for (ui::ViewController* c = form.get(); c; c = c->parentViewController())
      if (auto* nav = dynamic_cast<ui::NavigationController*>(c->presentedViewController()))
        if (auto* screen = dynamic_cast<app::AdvertViewController*>(nav->topViewController())) return screen;
    return nullptr;
  }
  // A placeholder text instead of an empty string when there are no rows, so a failed comparison
  // shows that the form has no rows.
  std::string title() const { return rowsOf(*form).empty() ? "<no rows>" : rowsOf(*form)[0].value; }
  std::optional<app::KeptInsertion::Content> kept(int memberId) {
    // Reads the publication kept for one member from the user-data database. It gives nullopt when
    // nothing is kept for that id.
    return app::KeptInsertion(context()->databaseManager().userDataDataDatabaseQueue()).read(memberId);
  }
  // The app's next start over the same data folder.
  void startAgain() {
    // The overlay is dismissed first so nothing from the earlier run is on screen. Releasing all
    // three controllers before showApp leaves only the database and the files to carry state over.
    window().statusOverlay().dismiss();
    bar.reset();
    form.reset();
    menu.reset();
    showApp();
  }

  // ---- the member area ----
  ui::NavigationController& memberStack() { return *menu->navigationController(); }
  // Taps "Meine Inserate" in the menu of tab 3 and waits for the list.
  std::shared_ptr<app::MyAdvertsViewController> openMyAdverts() {
    toTab(2);
    memberStack().popToRootViewController(false);
    settleAll();
    driver().tapRow(menu->tableView(), {0, 0});
    settleAll();
    return std::dynamic_pointer_cast<app::MyAdvertsViewController>(memberStack().viewControllers().back());
  }
  // Opens the management of the advert from the list.
  std::shared_ptr<app::AdvertEditingViewController> manage(int advertId) {
    auto list = openMyAdverts();
    // Null when the list is missing or has not loaded its adverts; the callers then fail their
    // ASSERT_NE.
    if (!list || !list->adverts()) return nullptr;
    for (size_t i = 0; i < list->adverts()->size(); ++i)
      if ((*list->adverts())[i]->id() == advertId) {
        // Scrolling the row into view before the tap makes sure its cell exists. runUntilIdle lets
        // the scroll finish first.
        list->tableView().scrollRectToVisible(list->tableView().rectForRow({static_cast<int>(i), 0}), false);
        driver().runUntilIdle();
        driver().tapRow(list->tableView(), {static_cast<int>(i), 0});
        settleAll();
        return std::dynamic_pointer_cast<app::AdvertEditingViewController>(memberStack().viewControllers().back());
      }
    // The advert id is not in the list.
    return nullptr;
  }
  void tapDelete(app::AdvertEditingViewController& screen) {
    // A draft's management shows DraftButtonsCell at section 1; other adverts show
    // AdvertEditingButtonsCell at section 3. The draft layout is tried first.
    if (auto* draft = dynamic_cast<app::DraftButtonsCell*>(screen.tableView().cellForRow({0, 1})))
      driver().tap(draft->btnDelete());
    else if (auto* buttons = dynamic_cast<app::AdvertEditingButtonsCell*>(screen.tableView().cellForRow({0, 3})))
      driver().tap(buttons->btnDelete());
    else
      ADD_FAILURE() << "no delete button";
    // The question before the delete, confirmed.
    EXPECT_TRUE(driver().tapAlertButton(app::AdvertEditingViewController::kDeleteButtonIndex));
    // Settling lets the delete request and the screen updates that follow it finish before the
    // caller checks the store.
    settleAll();
  }
  // Opens the account screen from the menu and taps its log-out button.
  void logOutInAccountScreen() {
    toTab(2);
    memberStack().popToRootViewController(false);
    settleAll();
    // Row {0,3} of the menu opens the account screen; the stack was popped to its root so the row
    // index holds.
    driver().tapRow(menu->tableView(), {0, 3});
    settleAll();
    auto* account = dynamic_cast<app::AccountViewController*>(memberStack().topViewController());
    ASSERT_NE(account, nullptr);
    auto& table = account->tableView();
    // The log-out button sits at the end of the table. Scrolling to the last point of the content
    // size brings it into view before it is tapped.
    table.scrollRectToVisible({0, table.contentSize().height - 1, 1, 1}, false);
    driver().runUntilIdle();
    driver().tap(account->btnLogout());
    settleAll();
    // A fatal assertion here only ends this helper, but the logged-in state is checked before any
    // test logs the next member in.
    ASSERT_FALSE(member()->isLoggedIn());
  }
  std::vector<nlohmann::json> bodies(const std::string& path) {
    std::vector<nlohmann::json> found;
    // Parsing without exceptions turns a malformed body into a discarded value instead of ending
    // the test with a throw.
    for (const auto& r : requestsTo("POST", path)) found.push_back(nlohmann::json::parse(r.body, nullptr, false));
    return found;
  }

  std::shared_ptr<NewAdViewController> form;
  std::shared_ptr<app::MyKivanoViewController> menu;
  std::shared_ptr<ui::TabBarController> bar;
};

// ---- an advert that no longer exists ----

TEST_F(FormAndMemberArea, ADraftDeletedInMyAdvertsFreesTheFormAndTheNextPublishInsertsANewAdvert) {
  fillMinimum();
  addPhoto();
  saveDraft();
  // Saving the draft inserted it on the back-end, so the form's advert now carries a positive id.
  const int draftId = form->advert()->id();
  ASSERT_GT(draftId, 0);
  ASSERT_EQ(bodies("advertdetails/insert").size(), 1u);

  // The draft is deleted through its management screen in the member area, as a user would do it.
  auto management = manage(draftId);
  ASSERT_NE(management, nullptr);
  tapDelete(*management);
  ASSERT_FALSE(standin().store().advert(draftId)) << "deleted on the back-end";

  // Coming back to tab 1 makes the form appear, and the form then notices that its advert is gone.
  toTab(1);
  EXPECT_EQ(form->advert()->id(), 0) << "the form let go of the deleted draft";
  EXPECT_EQ(title(), kMaxTitle) << "what was typed stays";
  driver().snapshot("insertion-draft-deleted-form-phone");
  fillRest();
  // Requests are cleared so that the checks below see only what this publish sends.
  standin().clearRequests();
  tapPublish();
  EXPECT_TRUE(requestsTo("POST", "advertdetails/update").empty()) << "never the deleted id";
  const auto inserts = bodies("advertdetails/insert");
  ASSERT_EQ(inserts.size(), 1u);
  EXPECT_EQ(inserts[0].value("Title", ""), kMaxTitle);
  const int newId = form->advert()->id();
  ASSERT_GT(newId, 0);
  ASSERT_TRUE(standin().store().advert(newId));
  EXPECT_EQ(standin().store().advert(newId)->title, kMaxTitle);
  EXPECT_EQ(standin().store().advert(newId)->state, velmo::VLAdvertStateActive);
  std::size_t uploads = 0;
  // A bool added to a size_t counts 1 for each picture upload request.
  for (const auto& r : standin().requests()) uploads += r.method == "POST" && r.path == "/v1/pictures";
  EXPECT_EQ(uploads, 1u) << "the draft's picture goes with the new advert";
  EXPECT_NE(published(), nullptr);

  // Nothing dead is offered at the next start.
  startAgain();
  EXPECT_EQ(driver().visibleAlert(), nullptr);
  EXPECT_FALSE(kept(kMaxId));
}

TEST_F(FormAndMemberArea, ALiveAdvertEditedThenDeletedInItsManagementIsPublishedAsANewAdvert) {
  auto list = openMyAdverts();
  ASSERT_TRUE(list && list->adverts() && !list->adverts()->empty());
  std::shared_ptr<velmo::VLAdvertDetail> live;
  // The loop keeps overwriting, so the last active advert in the list is the one used.
  for (const auto& advert : *list->adverts())
    if (advert->state() == velmo::VLAdvertStateActive) live = advert;
  ASSERT_NE(live, nullptr);
  const int liveId = live->id();
  // An advert without a title is compared as an empty string.
  const std::string liveTitle = live->title().value_or("");
  auto management = manage(liveId);
  ASSERT_NE(management, nullptr);
  auto* buttons = dynamic_cast<app::AdvertEditingButtonsCell*>(management->tableView().cellForRow({0, 3}));
  ASSERT_NE(buttons, nullptr);
  driver().tap(buttons->btnEdit());  // "Bearbeiten": the form on tab 1 takes the advert
  settleAll();
  ASSERT_EQ(bar->selectedIndex(), 1u);
  ASSERT_EQ(form->advert()->id(), liveId);

  // Back to its management, still on tab 3, and deleted there.
  toTab(2);
  // The management screen stayed at the top of tab 3's stack while the form was edited.
  ASSERT_EQ(memberStack().topViewController(), management.get());
  tapDelete(*management);
  ASSERT_FALSE(standin().store().advert(liveId));

  toTab(1);
  // The deleted advert's id is dropped, but its title stays in the form.
  EXPECT_EQ(form->advert()->id(), 0);
  EXPECT_EQ(title(), liveTitle);
  standin().clearRequests();
  tapPublish();
  EXPECT_TRUE(requestsTo("POST", "advertdetails/update").empty());
  const auto inserts = bodies("advertdetails/insert");
  ASSERT_EQ(inserts.size(), 1u);
  EXPECT_EQ(inserts[0].value("Title", ""), liveTitle);
  EXPECT_NE(published(), nullptr);
}

TEST_F(FormAndMemberArea, AnUpdateAnsweredNotFoundFreesTheFormSaysSoAndTheNextPublishInserts) {
  fillMinimum();
  saveDraft();
  const int draftId = form->advert()->id();
  ASSERT_GT(draftId, 0);
  // Deleted elsewhere (the website, another device): only the back-end knows.
  standin().store().deleteAdvert(kMaxId, draftId);
  fillRest();
  standin().clearRequests();
  tapPublish();
  // The form still tries one update under the old id, and the back-end rejects it because the
  // advert was deleted there.
  ASSERT_EQ(requestsTo("POST", "advertdetails/update").size(), 1u);
  // No advert screen, an error overlay with the localized "advert gone" text, and the form drops
  // the id.
  EXPECT_EQ(published(), nullptr);
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(window().statusOverlay().status(), text("apps.insertion.advertgone"));
  driver().snapshot("insertion-advert-gone-phone");
  EXPECT_EQ(form->advert()->id(), 0);
  EXPECT_EQ(title(), kMaxTitle);
  // The kept publication is rewritten with id 0, so a later start cannot offer the deleted advert.
  ASSERT_TRUE(kept(kMaxId));
  EXPECT_EQ(kept(kMaxId)->advertId, 0) << "a restart offers no dead id";
  driver().advance(6);
  settle();

  standin().clearRequests();
  tapPublish();
  EXPECT_TRUE(requestsTo("POST", "advertdetails/update").empty());
  ASSERT_EQ(bodies("advertdetails/insert").size(), 1u);
  EXPECT_NE(published(), nullptr);
}

// ---- the member the form belongs to ----

TEST_F(FormAndMemberArea, AfterALogOutTheNextMemberFindsAnEmptyFormAndTheFirstGetsTheirsBack) {
  fillMinimum();
  addPhoto();
  logOutInAccountScreen();
  logIn("anna", "anna-secret");
  toTab(1);
  EXPECT_EQ(title(), "") << "anna finds an empty form";
  // Category id 0 and no images: none of the first member's form is shown.
  EXPECT_EQ(form->searchParameters()->categoryId(), 0);
  EXPECT_TRUE(form->headerView()->images().empty());
  driver().snapshot("insertion-next-member-empty-phone");

  // Nothing of max's goes out under anna: a draft of the empty form sends nothing.
  standin().clearRequests();
  // Saving a draft of the empty form posts no insert.
  saveDraft();
  EXPECT_TRUE(bodies("advertdetails/insert").empty());

  // Anna's own draft is hers.
  fillMinimum("Kinderwagen gut erhalten abzugeben");
  saveDraft();
  auto inserts = bodies("advertdetails/insert");
  ASSERT_EQ(inserts.size(), 1u);
  EXPECT_EQ(inserts[0].value("Title", ""), "Kinderwagen gut erhalten abzugeben");
  // The insert carries the second member's id, not the first member's.
  EXPECT_EQ(inserts[0].value("UserId", 0), kAnnaId);

  // Max comes back to his form, picture included.
  logOutInAccountScreen();
  logIn("max", "max-secret");
  toTab(1);
  EXPECT_EQ(title(), kMaxTitle);
  EXPECT_EQ(form->searchParameters()->categoryId(), kFlatsCategory);
  // The picture file added before the log-out is shown again.
  EXPECT_EQ(form->headerView()->images().size(), 1u);
  driver().snapshot("insertion-first-member-back-phone");
  fillRest();
  standin().clearRequests();
  tapPublish();
  inserts = bodies("advertdetails/insert");
  ASSERT_EQ(inserts.size(), 1u);
  EXPECT_EQ(inserts[0].value("Title", ""), kMaxTitle);
  EXPECT_EQ(inserts[0].value("UserId", 0), kMaxId);
  EXPECT_NE(published(), nullptr);
}

TEST_F(FormAndMemberArea, AnotherMembersCancelKeepsTheFirstMembersCutShortPublicationAndItsPicture) {
  fillMinimum();
  fillRest();
  addPhoto();
  ASSERT_EQ(form->advertManager()->getPictures().size(), 1u);
  // Path of the one local picture file, used later to check that the file survives.
  const auto picture = *form->advertManager()->getPictures().begin()->second->filePath();
  // Max's publication stops at the upload: the back-end holds the advert, the picture is still local.
  standin().script("POST", "pictures", {.status = 500, .body = "{}"});
  tapPublish();
  ASSERT_TRUE(kept(kMaxId));
  // The kept publication records the saved advert's id and the local picture, so it can be
  // finished later.
  const int savedId = kept(kMaxId)->advertId;
  ASSERT_GT(savedId, 0);
  EXPECT_EQ(kept(kMaxId)->pictures, std::vector<std::string>{picture});
  window().statusOverlay().dismiss();
  // Dropping the script lets later uploads succeed.
  standin().clearScripts();

  logOutInAccountScreen();
  logIn("anna", "anna-secret");
  toTab(1);
  EXPECT_EQ(driver().visibleAlert(), nullptr) << "max's advert is not offered to anna";
  EXPECT_EQ(title(), "");
  fillMinimum("Kinderwagen gut erhalten abzugeben");
  form->navigationItem().leftBarButtonItem()->trigger();  // "Abbrechen"
  settleAll();
  // Cancelling empties the form for the second member but leaves the first member's kept data and
  // file untouched.
  EXPECT_EQ(title(), "");
  ASSERT_TRUE(kept(kMaxId)) << "max's kept publication stays";
  EXPECT_EQ(kept(kMaxId)->advertId, savedId);
  EXPECT_TRUE(std::filesystem::exists(picture)) << "and its picture";

  // Anna's finished publication drops nothing of max's either.
  fillMinimum("Kinderwagen gut erhalten abzugeben");
  fillRest();
  tapPublish();
  ASSERT_NE(published(), nullptr);
  // Starting a new ad from the advert screen resets the form; the first member's kept data must
  // outlive that as well.
  driver().tap(published()->btnCreateAd());
  settleAll();
  ASSERT_TRUE(kept(kMaxId));
  EXPECT_TRUE(std::filesystem::exists(picture));

  logOutInAccountScreen();
  logIn("max", "max-secret");
  toTab(1);
  // The kept id comes back with the form, so the next publish updates that advert instead of
  // inserting another one.
  EXPECT_EQ(form->advert()->id(), savedId) << "max's form is back, the saved advert's id with it";
  EXPECT_EQ(title(), kMaxTitle);
  EXPECT_EQ(form->headerView()->images().size(), 1u);
  standin().clearRequests();
  tapPublish();
  EXPECT_TRUE(bodies("advertdetails/insert").empty()) << "no second advert";
  ASSERT_EQ(bodies("advertdetails/update").size(), 1u);
  EXPECT_EQ(bodies("advertdetails/update")[0].value("Id", 0), savedId);
  EXPECT_EQ(bodies("advertdetails/update")[0].value("UserId", 0), kMaxId);
  EXPECT_NE(published(), nullptr);
}

// ---- numbers in the app's language ----

TEST_F(FormAndMemberArea, APriceTypedWithTheLanguagesDecimalCommaKeepsItsAmount) {
  // Each case sets a language, types into the price input, leaves it, and checks both the price
  // range in the search parameters and the advert's price.
  struct Case {
    kit::Language language;
    const char* typed;
    const char* field;   // what the field holds after typing
    double stored;       // what row 16 holds after leaving
    bool refusedShown;   // the input says what it takes
  };
  const Case cases[] = {
      {kit::Language::French, "12,50", "12,50", 12.5, false},
      {kit::Language::French, "12.50", "12.50", 12.5, false},
      {kit::Language::German, "12.50", "12.50", 12.5, false},
      {kit::Language::German, "12,50", "12,50", 12.5, false},
      {kit::Language::Italian, "12,50", "12,50", 12.5, false},
  };
  auto& localization = env()->context()->localization();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.language == kit::Language::French ? " in French" : " in German"));
    localization.setCurrentLanguage(c.language);
    reappear();
    // {-1,-1} marks "not found". The scan keeps the last price row it meets.
    ui::IndexPath pricePath{-1, -1};
    for (int s = 0; s < static_cast<int>(form->layout().size()); ++s)
      for (int r = 0; r < static_cast<int>(form->layout()[static_cast<size_t>(s)].size()); ++r)
        if (form->pairAtIndexPath({s, r})->type() == app::InsertionRowTypePrice) pricePath = {s, r};
    ASSERT_GE(pricePath.section, 0);
    driver().tapRow(form->tableView(), pricePath);
    settleAll();
    // Tapping the price row pushes the free-text input onto the form's navigation stack.
    auto* input = dynamic_cast<app::NewAdFreeTextViewCtronller*>(form->navigationController()->topViewController());
    ASSERT_NE(input, nullptr);
    // The field is emptied first so the typed text is not appended to an earlier case's value.
    input->txtValue().setText("");
    driver().type(input->txtValue(), c.typed);
    EXPECT_EQ(input->txtValue().text(), c.field);
    EXPECT_EQ(!input->lblRefused().text().empty(), c.refusedShown) << input->lblRefused().text();
    if (c.refusedShown) driver().snapshot("insertion-number-refused-phone");
    // Popping the input is the "leaving" step that writes the typed amount into the form.
    form->navigationController()->popViewController(false);
    settleAll();
    const auto range = form->searchParameters()->attributeFilter()->selectedRangeForAttribute(
        form->categoryAttributePrice()->attribute());
    // Every case, with a comma or a point, must store 12.5.
    EXPECT_DOUBLE_EQ(range.from, c.stored);
    EXPECT_DOUBLE_EQ(form->advert()->price(), c.stored);
  }
  localization.setCurrentLanguage(kit::Language::French);
  reappear();
  for (const auto& row : rowsOf(*form))
    if (row.type == app::InsertionRowTypePrice) {
      // In French the price row shows the amount with a decimal point after the currency.
      EXPECT_EQ(row.value, "CHF 12.50");
    }
  driver().snapshot("insertion-price-row-french-phone");
  // The loop changed the shared localization; German is set again before the test ends.
  localization.setCurrentLanguage(kit::Language::German);
}

}  // namespace newadownership
