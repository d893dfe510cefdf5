/*
 * Runs the new-ad form's publication against a scripted back-end, once as a phone and once as a
 * tablet. It covers the local check and its message box, the save–upload–activate chain, refusals,
 * a full disk, a killed run and a timeout, drafts saved on resigning active, and the screen shown
 * after publishing. The fixture installs the full-disk switch before the context opens, logs in
 * and shows the form inside tabs. Helpers fill the advert through the form's advert manager and
 * search parameters and rebuild the rows by making the form reappear. Tests count the back-end's
 * recorded requests per step and read the kept insertion record that outlives a restart.
 */
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/Screens.h"
#include "app/screens/insertion/AdvertEditingTableViewCell.h"
#include "app/screens/insertion/AdvertViewController.h"
#include "app/screens/insertion/NewAdHeaderView.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/screens/insertion/PhotoController.h"
#include "app/screens/insertion/PromoteButtonCell.h"
#include "app/screens/insertion/PromotionCell.h"
#include "app/toolbox/FailedChecksText.h"
#include "app/shell/NoteView.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StatusOverlay.h"
#include "app/screens/insertion/KeptInsertion.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/db/DVDatabaseManager.h"
#include "tests/app/screens/insertion/FullDisk.h"
#include "tests/app/screens/insertion/InsertionTestSupport.h"
#include "tests/support/backend/HeldReply.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using app::AdvertViewController;
using app::NewAdViewController;

constexpr int kRentOut = 6;         // insertion type "Vermieten"
constexpr int kFixedPrice = 15219;  // "Festpreis"
constexpr int kFree = 15220;        // "Gratis"
// The category every fill selects; tests also expect it back as the saved and continued category
// id.
constexpr int kFlats = 4101;
constexpr const char* kTitle = "Helle Wohnung mit Balkon";
// The logged-in member's user id as the back-end stores it, used to pick out that member's
// adverts.
constexpr int kMax = 42;

class NewAdPublish : public insertiontest::InsertionScreenTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // Before the context opens its connections: they write through it.
    insertiontest::FullDisk::install();
    insertiontest::FullDisk::setFull(false);
    InsertionScreenTest::SetUp();
    // The parameter true switches to the tablet device before logging in, so the form and tabs are
    // built for it.
    if (GetParam()) useDevice(ui::Device::pad());
    logIn("max", "max-secret");
    form = make<NewAdViewController>();
    bar = tabs(form);
    settleAll();
  }
  std::string device() const { return GetParam() ? "tablet" : "phone"; }
  // The form shows again, as when a picker closes: its rows are rebuilt from the advert and row 16.
  void reappear() {
    auto* nav = form->navigationController();
    nav->pushViewController(make<accounttest::AskingScreen>(), false);
    settle();
    nav->popViewController(false);
    settle();
  }
  // Hands any entry the row already holds back first, with the flag set, and then adds the new one
  // with the flag clear. A second choose on the same row thus leaves only the new entry, as the
  // price type tests expect.
  void choose(int categoryAttributeId, int entryId) {
    auto row = velmo::VLCategoryAttribute::getById(categoryAttributeId);
    auto search = form->searchParameters();
    if (auto held = app::SearchHelper::selectedAttributeEntryOfCategoryAttribute(row, search))
      app::SearchHelper::categoryAttribute(row, held, search, true);
    app::SearchHelper::categoryAttribute(row, velmo::VLAttributeEntry::getById(entryId), search, false);
  }
  // Stores the amount in the form's filter, under the numeric range of the price attribute, rather
  // than through the advert manager.
  void storePrice(double price) {
    auto attribute = form->categoryAttributePrice()->attribute();
    form->searchParameters()->attributeFilter()->numericRange(attribute->numericRange(), {price, 0, false});
  }
  // What a draft needs: title, description, category.
  void fillMinimum() {
    auto manager = form->advertManager();
    manager->setTitle(kTitle);
    manager->setDescription("Drei Zimmer, hell, ruhig gelegen, mit Balkon gegen Suden.");
    form->selectedCategory(velmo::VLCategory::getById(kFlats));
    reappear();
  }
  // The whole advert of a publication, as the member enters it.
  void fillAll(int priceType = kFixedPrice, double price = 1500) {
    fillMinimum();
    choose(NewAdViewController::kInsertionTypeCategoryAttributeId, kRentOut);
    choose(NewAdViewController::kPriceTypeCategoryAttributeId, kFixedPrice);
    reappear();
    if (price > 0) storePrice(price);
    if (priceType != kFixedPrice) choose(NewAdViewController::kPriceTypeCategoryAttributeId, priceType);
    auto manager = form->advertManager();
    manager->setZip("8001", "Zürich", "CH");
    manager->setContactType(1);  // "#Form"
    reappear();
  }
  void addPhoto() {
    // Saves a 64×48 solid image through the shared photo controller under the name it hands out,
    // then hands the file's path to the header. The final assert expects exactly one image, so
    // this runs once per fresh form.
    auto photos = app::PhotoController::sharingPhotoController(*env());
    const auto name = photos->getImageName();
    std::vector<std::uint32_t> pixels(64 * 48, 0xFF3366CC);
    ASSERT_TRUE(photos->saveImage(*ui::Image::fromArgbPixels(64, 48, pixels), name));
    form->headerView()->selectedImagePath((photos->documentsPath() / name).string());
    settleAll();
    ASSERT_EQ(form->headerView()->images().size(), 1u);
  }
  // The app's next start over the same data folder: a new form in new tabs, the killed run's mask gone
  // with its process; whether the old form went with its run.
  // `killed` runs once the old form is gone (what the killed run left in flight ends there).
  bool startAgain(const std::function<void()>& killed = {}) {
    // A weak pointer to the old form tells whether anything still held it once the form and the
    // tab bar are dropped.
    std::weak_ptr<NewAdViewController> old = form;
    // Dismissing the overlay stands for the killed process taking its mask with it.
    window().statusOverlay().dismiss();
    bar.reset();
    form = make<NewAdViewController>();
    // `killed` runs after the new form exists but before it enters tabs, so anything the old run
    // left in flight ends before the new form settles.
    if (killed) killed();
    bar = tabs(form);
    settleAll();
    return old.expired();
  }
  // Fires the navigation bar's publish item directly; tapPublishButton goes through the footer
  // button instead.
  void tapPublish() { form->navigationItem().rightBarButtonItem()->trigger(); }
  // The footer's button, scrolled into view.
  void tapPublishButton() {
    auto& table = form->tableView();
    // Scrolls to the end, clamped at 0 when the content is shorter than the table, so the footer
    // button is laid out and can be found.
    table.setContentOffset({0, std::max(0.0, table.contentSize().height - table.bounds().size.height)});
    settle();
    auto* button = ui::testing::Driver::find<ui::Button>(
        *form->footerView(), [](ui::Button& b) { return b.accessibilityIdentifier() == "publish"; });
    ASSERT_NE(button, nullptr);
    driver().tap(*button);
  }
  void postWillResignActive() {
    platform::NotificationCenter::shared().post(ui::Application::WillResignActiveNotification{});
  }
  // The validation box's lines, "" when there is no box.
  std::string box() const {
    auto note = form->headerView()->messageView();
    // A message view that exists but is not in a superview counts as no box.
    return note && note->superview() ? note->lblDescription->text() : std::string();
  }
  // What the box shows for a validation's keyed lines: each line's sentence in the app's language.
  std::string sentences(const std::string& keys) const {
    auto lookup = [this](const std::string& key) { return env()->text(key); };
    // The keys are newline-separated; an empty result from shown becomes "", so it can be compared
    // with an absent box.
    return app::FailedChecksText::shown(keys, lookup, app::FailedChecksText::catalogueAttributeName).value_or("");
  }
  // Looks first along the screens presented from the tab bar, then up from the form through its
  // parents, for a presented navigation controller whose top is the published screen. Null when
  // neither walk finds one.
  AdvertViewController* published() const {
    for (ui::ViewController* c = form->tabBarController(); c; c = c->presentedViewController())
      if (auto* nav = dynamic_cast<ui::NavigationController*>(c->presentedViewController()))
        if (auto* screen = dynamic_cast<AdvertViewController*>(nav->topViewController())) return screen;
    for (ui::ViewController* c = form.get(); c; c = c->parentViewController())
      if (auto* nav = dynamic_cast<ui::NavigationController*>(c->presentedViewController()))
        if (auto* screen = dynamic_cast<AdvertViewController*>(nav->topViewController())) return screen;
    return nullptr;
  }
  std::size_t saves() const {
    // A save is either an insert or an update, so the two are counted together.
    return requestsTo("POST", "advertdetails/insert").size() +
           requestsTo("POST", "advertdetails/update").size();
  }
  std::size_t uploads() const { return countPrefix("/v1/pictures"); }
  std::size_t activations() const { return countPrefix("/v1/advertdetails/activate"); }
  // Counts POST requests whose path equals the given path exactly.
  std::size_t countPrefix(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : standin().requests()) n += r.method == "POST" && r.path == path;
    return n;
  }
  // A const route to the fixture's back-end, so const helpers can read recorded requests; the
  // using line keeps the non-const overload callable.
  const standin::BackendStandin& standin() const {
    return const_cast<NewAdPublish*>(this)->InsertionScreenTest::standin();
  }
  using InsertionScreenTest::standin;

  // The adverts the stand-in holds for max under the form's title.
  std::vector<int> maxsTitledAdverts() {
    std::vector<int> ids;
    // Scans every advert the back-end's store holds and keeps the member's adverts with kTitle.
    for (const int id : standin().store().advertIds())
      if (auto stored = standin().store().advert(id); stored && stored->userId == kMax && stored->title == kTitle)
        ids.push_back(id);
    return ids;
  }
  // The key each insert sent carried.
  std::vector<std::string> insertKeys() const {
    std::vector<std::string> keys;
    for (const auto& insert : requestsTo("POST", "advertdetails/insert"))
      keys.push_back(insert.header(velmo::VLAdvertDetail::kInsertKeyHeader).value_or(""));
    return keys;
  }
  // The back-end stores the insert and its reply is held until `held` lets it go (then a 503 that
  // nobody is left to read, or that a run already given up reads as a failure).
  static standin::ScriptedReply storedAndHeld(const testsupport::HeldReply& held) {
    auto reply = held.reply("{}");
    reply.status = 503;
    // The back-end does its own handling before this reply, so the insert is stored even though
    // the client gets a 503.
    reply.afterOwnHandling = true;
    // Only the first insert gets this reply; a later insert is answered by the back-end's normal
    // handling.
    reply.times = 1;
    return reply;
  }

  std::optional<app::KeptInsertion::Content> kept() {
    // Reads the kept insertion straight from the user database for the member; empty when nothing
    // is kept.
    return app::KeptInsertion(context()->databaseManager().userDataDataDatabaseQueue()).read(kMax);
  }

  std::shared_ptr<NewAdViewController> form;
  std::shared_ptr<ui::TabBarController> bar;
};

// ---- the local check ----

TEST_P(NewAdPublish, AnEmptyFormShowsTheFailedChecksAndSendsNothing) {
  // Counted before the tap, so any request at all caused by the check would show up.
  const auto before = standin().requestCount();
  tapPublishButton();
  settleAll();
  EXPECT_EQ(saves(), 0u);
  EXPECT_EQ(standin().requestCount(), before) << "no request at all";
  // One line per field to fill in, in the record's order: category, title, description, contact type,
  // address (not one per check: an empty title fails three).
  EXPECT_EQ(box(), sentences("#•VLInsertionDataStateFailAdvertCategoryIsMissing\n"
                           "#•VLValidationAdvertTitleEmpty\n"
                           "#•VLValidationAdvertDescriptionEmptys\n"
                           "#•ValidationContactType\n"
                           "#•VLInsertionDataStateFailAdvertHasNoContactAddress"));
  EXPECT_EQ(published(), nullptr);
  // Scrolls back to the top so the snapshot shows the box in the header.
  form->tableView().setContentOffset({0, 0});
  settle();
  driver().snapshot("insertion-publish-validation-box-" + device());
}

TEST_P(NewAdPublish, OnlyTheTitleMissingShowsOneLineAndAFullFormNone) {
  fillAll();
  form->advertManager()->setTitle("");
  reappear();
  tapPublish();
  settleAll();
  EXPECT_EQ(saves(), 0u);
  // One line for the one field; nothing else is missing.
  EXPECT_EQ(box(), sentences("#•VLValidationAdvertTitleEmpty"));

  form->advertManager()->setTitle(kTitle);
  reappear();
  // The insert is scripted to fail, so once the check passes the test sees exactly one save.
  standin().script("POST", "advertdetails/insert", {.status = 500, .body = "{}"});
  tapPublish();
  settleAll();
  EXPECT_EQ(box(), "") << "a form that passes the check shows no box";
  EXPECT_EQ(saves(), 1u);
}

TEST_P(NewAdPublish, OnlyAMissingAttributeListsItsLineWithoutTheSuccessState) {
  // Everything but the insertion type is filled, so the box lists that attribute's line alone.
  fillMinimum();
  choose(NewAdViewController::kPriceTypeCategoryAttributeId, kFixedPrice);
  reappear();
  storePrice(1500);
  form->advertManager()->setZip("8001", "Zürich", "CH");
  form->advertManager()->setContactType(1);
  reappear();
  tapPublish();
  settleAll();
  EXPECT_EQ(saves(), 0u);
  EXPECT_EQ(box(), sentences("#•ATTRIBUTE_INSERTION_TYPE"));
  form->tableView().setContentOffset({0, 0});
  settle();
  driver().snapshot("insertion-publish-only-type-missing-" + device());
}

// After a publication that fails the check the form scrolls to the box: its top lies just below the
// navigation bar, its heading and every line in view, whether the member published from the top, the
// middle or the end of the form, with one line (only the price missing) or with seven (only the category
// chosen).
TEST_P(NewAdPublish, TheFailedChecksBoxComesIntoViewJustBelowTheBar) {
  struct Fill {
    const char* name;
    std::function<void()> fill;
    std::size_t lines;
  };
  // Expected line counts per fill: 1 when only the price is missing, 7 when only the category is
  // chosen.
  const Fill fills[] = {{"price missing", [&] { fillAll(kFixedPrice, 0); }, 1},
                        {"category only",
                         [&] {
                           form->selectedCategory(velmo::VLCategory::getById(kFlats));
                           reappear();
                         },
                         7}};
  auto& table = form->tableView();
  auto& bar = form->navigationController()->navigationBar();
  // The bar's bottom in window coordinates, taken once; the box's top must sit within half a point
  // of it.
  const double barBottom = bar.convertRect(bar.bounds(), nullptr).maxY();
  for (const auto& f : fills) {
    for (const double position : {0.0, 0.5, 1.0}) {
      SCOPED_TRACE(std::string(f.name) + " from " + std::to_string(position));
      // Resets the form before each fill, so earlier fills and scroll positions do not carry over.
      form->cancelNewAd();
      settleAll();
      f.fill();
      // Positions 0, 0.5 and 1 place the form at the top, middle and end of its scrollable range
      // before publishing.
      table.setContentOffset({0, position * table.maximumContentOffset().y});
      settle();
      tapPublish();
      settleAll();
      const auto lines = box();
      // Lines are counted as newlines plus one; for example, "a\nb" gives 2.
      EXPECT_EQ(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')) + 1, f.lines) << lines;
      auto note = form->headerView()->messageView();
      ASSERT_TRUE(note && note->superview());
      const auto shown = note->convertRect(note->bounds(), nullptr);
      EXPECT_NEAR(shown.minY(), barBottom, 0.5) << "the box's top just below the bar";
      EXPECT_LE(shown.maxY(), table.convertRect(table.bounds(), nullptr).maxY()) << "every line in view";
      ASSERT_NE(note->lblTitle, nullptr);
      EXPECT_TRUE(ui::testing::Driver::isShowing(*note->lblTitle)) << "the heading shows";
      if (position == 0.5) driver().snapshot("insertion-publish-box-in-view-" + std::to_string(f.lines) + "-" + device());
    }
  }
}

// ---- publishing ----

TEST_P(NewAdPublish, APublicationSavesUploadsActivatesAndPresentsThePublishedScreen) {
  fillAll();
  addPhoto();
  // The overlay is checked right after the tap, before any settling lets the chain finish.
  tapPublish();
  // The overlay comes with the save's start and blocks the form.
  EXPECT_TRUE(window().statusOverlay().isVisible());
  EXPECT_EQ(window().statusOverlay().status(), env()->text("#Processing ..."));
  EXPECT_EQ(window().statusOverlay().mask(), ui::OverlayMask::Black);
  driver().snapshot("insertion-publish-processing-" + device());
  // The overlay must be gone once the chain has run.
  settleAll();
  settleAll();
  EXPECT_FALSE(window().statusOverlay().isVisible());

  const auto inserts = requestsTo("POST", "advertdetails/insert");
  ASSERT_EQ(inserts.size(), 1u);
  // Attributes are keyed by their ids as strings and carry the chosen entry ids as strings: "6" is
  // kRentOut, and "15219" is kFixedPrice.
  const auto saved = nlohmann::json::parse(inserts[0].body);
  EXPECT_EQ(saved.value("Title", ""), kTitle);
  EXPECT_EQ(saved.value("CategoryId", 0), kFlats);
  EXPECT_EQ(saved["Attributes"].value("208", ""), "6");
  EXPECT_EQ(saved["Attributes"].value("207", ""), "15219");
  EXPECT_EQ(saved.value("Price", 0.0), 1500);
  EXPECT_EQ(saved.value("ContactType", 0), 1);
  EXPECT_EQ(saved["ContactAddress"].value("ZIP", ""), "8001");
  // The id comes from the insert's reply; the upload and activation queries are checked against
  // it.
  const int id = form->advert()->id();
  ASSERT_GT(id, 0);

  std::vector<standin::RecordedRequest> pictures;
  for (const auto& r : standin().requests())
    if (r.method == "POST" && r.path == "/v1/pictures") pictures.push_back(r);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].query, "advertid=" + std::to_string(id));
  std::vector<std::string> parts;
  // Collects every part's name; the picture is the part with a filename, and together with the
  // model that makes two parts.
  for (const auto& part : pictures[0].parts) {
    parts.push_back(part.name);
    if (!part.filename.empty()) {
      // The picked picture's own file name.
      EXPECT_EQ(part.name, "Ad_0.jpg");
      EXPECT_EQ(part.filename, "Ad_0.jpg");
      EXPECT_EQ(part.contentType, "image/jpeg");
    }
  }
  EXPECT_THAT(parts, ::testing::Contains("model"));
  EXPECT_EQ(parts.size(), 2u) << "one picture and the model";

  std::vector<standin::RecordedRequest> activations;
  for (const auto& r : standin().requests())
    if (r.method == "POST" && r.path == "/v1/advertdetails/activate") activations.push_back(r);
  ASSERT_EQ(activations.size(), 1u);
  EXPECT_EQ(activations[0].query, "advertId=" + std::to_string(id));

  // The stand-in holds the advert online, as the member's own.
  auto stored = standin().store().advert(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->state, velmo::VLAdvertStateActive);
  EXPECT_EQ(stored->userId, 42);
  EXPECT_EQ(stored->title, kTitle);

  // The published screen is presented once activation succeeds, and it fetches the advert again as
  // it appears.
  auto* screen = published();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->advertDetail()->id(), id);
  EXPECT_EQ(screen->btnLive().title(ui::StateNormal), env()->text("#lhr Inserat ist live"));
  EXPECT_EQ(screen->layout(), (std::vector<std::string>{"AdvertEditingTableViewCell", "PromotionCell"}));
  EXPECT_EQ(requestsTo("GET", "advertdetails/" + std::to_string(id)).size(), 1u) << "refreshed as it appears";
  // On the tablet the published screen's navigation view is narrower than the window; on the phone
  // it spans the whole window.
  if (GetParam()) {
    // On the tablet it covers the tab column only.
    EXPECT_LT(screen->navigationController()->view()->frame().size.width, window().bounds().size.width);
  } else {
    EXPECT_EQ(screen->navigationController()->view()->frame().size.width, window().bounds().size.width);
  }
  settleAll();
  driver().snapshot("insertion-published-" + device());
}

TEST_P(NewAdPublish, ANoAmountPriceTypePublishesWithoutAnyAmountTypedOrHeldFromBefore) {
  struct Case {
    const char* name;
    int priceType;
    double typedBefore;  // 0: no amount was ever typed
  };
  const Case cases[] = {{"free, nothing typed", kFree, 0},
                        {"free, 1500 typed before", kFree, 1500},
                        {"on request, nothing typed", 15221, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case on an empty form and drops the previous case's requests, so the insert
    // count covers this case alone.
    form->createNewAd();
    settle();
    standin().clearRequests();
    // An amount typed under the fixed price, when given, must not reach the insert once a
    // no-amount price type replaces it: there is no attribute "1", and Price is 0.
    fillAll(kFixedPrice, c.typedBefore);
    choose(NewAdViewController::kPriceTypeCategoryAttributeId, c.priceType);
    reappear();
    tapPublish();
    settleAll();
    settleAll();
    const auto inserts = requestsTo("POST", "advertdetails/insert");
    ASSERT_EQ(inserts.size(), 1u) << box();
    const auto body = nlohmann::json::parse(inserts[0].body);
    EXPECT_EQ(body["Attributes"].value("207", ""), std::to_string(c.priceType));
    EXPECT_FALSE(body["Attributes"].contains("1")) << body.dump();
    EXPECT_EQ(body.value("Price", -1.0), 0);
    EXPECT_EQ(box(), "");
    auto* screen = published();
    ASSERT_NE(screen, nullptr);
    // Leaves the published screen through its create-new-ad path, so the next case starts from an
    // empty form.
    screen->createNewAd();
    settleAll();
  }
}

// ---- what the back-end refuses ----

struct OutcomeCase {
  const char* name;
  const char* method;
  const char* path;
  int status;
  const char* body;
  bool box;         // the refusal's lines in the box, else the error overlay
  bool activation;  // an activation was asked for
};

TEST_P(NewAdPublish, RefusalsOfTheBackEndAreShownAndTheNextPublishUpdatesTheSavedAdvert) {
  const OutcomeCase cases[] = {
      {"save400", "POST", "advertdetails/insert", 400,
       R"({"State":6,"AdvertValidationError":258,"AddressContactValidationError":8,"AddressLocationValidationError":0,"ContactTypeValid":true,"AttributeGroupValidationErrors":[207]})",
       true, false},
      {"pictures500", "POST", "pictures", 500, "{}", false, false},
      {"activation500", "POST", "advertdetails/activate", 500, "{}", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the form, requests and scripts per case, so scripts and counts from the previous case
    // do not leak in.
    form->createNewAd();
    settle();
    standin().clearRequests();
    standin().clearScripts();
    fillAll();
    addPhoto();
    standin().script(c.method, c.path, {.status = c.status, .body = c.body});
    tapPublish();
    settleAll();
    settleAll();
    EXPECT_EQ(published(), nullptr);
    EXPECT_EQ(activations(), c.activation ? 1u : 0u);
    // A save refused with validation data shows its lines in the box and no error overlay; the
    // case ends without a retry.
    if (c.box) {
      EXPECT_NE(box(), "");
      EXPECT_NE(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
      continue;
    }
    EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
    driver().advance(6);
    settle();
    // The advert saved so far stays; the next publish updates it and runs the whole chain.
    standin().clearScripts();
    tapPublish();
    settleAll();
    settleAll();
    // The counts include the failed first attempt: its one insert, plus the retry's one update.
    EXPECT_EQ(requestsTo("POST", "advertdetails/insert").size(), 1u);
    EXPECT_EQ(requestsTo("POST", "advertdetails/update").size(), 1u);
    ASSERT_NE(published(), nullptr);
    published()->createNewAd();
    settleAll();
  }
}

// ---- an interrupted publication ----

TEST_P(NewAdPublish, AFullDiskSendsNothingOrKeepsTheSavedAdvertsIdAndTheNextPublishUpdatesIt) {
  fillAll();
  // Full before the run: nothing is sent, the member is told why.
  insertiontest::FullDisk::setFull(true);
  tapPublish();
  settleAll();
  EXPECT_EQ(saves(), 0u);
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(window().statusOverlay().status(), text("apps.insertion.diskfull"));
  driver().snapshot("insertion-disk-full-" + device());
  driver().advance(6);
  settle();

  // Full once the save has left: the back-end holds the advert, the reply cannot be stored here.
  insertiontest::FullDisk::setFull(false);
  tapPublish();
  // Full right after the tap: the insert has already gone out, so only storing its reply meets the
  // full disk.
  insertiontest::FullDisk::setFull(true);
  settleAll();
  settleAll();
  ASSERT_EQ(requestsTo("POST", "advertdetails/insert").size(), 1u);
  EXPECT_EQ(activations(), 0u);
  EXPECT_EQ(window().statusOverlay().status(), text("apps.insertion.diskfull"));
  // The id taken from the insert's reply survives the failure, and the back-end holds that advert.
  const int id = form->advert()->id();
  ASSERT_GT(id, 0) << "the back-end's id is kept";
  ASSERT_TRUE(standin().store().advert(id));
  driver().advance(6);
  settle();

  // Room again: the next publish updates that advert.
  insertiontest::FullDisk::setFull(false);
  tapPublish();
  settleAll();
  settleAll();
  EXPECT_EQ(requestsTo("POST", "advertdetails/insert").size(), 1u) << "no second advert";
  const auto updates = requestsTo("POST", "advertdetails/update");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(updates[0].body).value("Id", 0), id);
  EXPECT_NE(published(), nullptr);
  EXPECT_FALSE(kept()) << "a finished publication keeps nothing";
}

TEST_P(NewAdPublish, APublicationCutShortDuringTheUploadIsOfferedAtTheNextStartAndContinuedAsAnUpdate) {
  fillAll();
  addPhoto();
  // The upload gets no reply before the app goes.
  standin::ScriptedReply late;
  late.body = "[]";
  // A reply 1.5 seconds late keeps the upload in flight while the test waits for the kept record
  // to get its id.
  late.delay = std::chrono::milliseconds(1500);
  standin().script("POST", "pictures", late);
  tapPublish();
  // Runs until the kept record carries the advert id, meaning the save has replied and the upload
  // is still pending.
  ASSERT_TRUE(driver().runUntil([&] { return kept() && kept()->advertId > 0; }));
  const int id = kept()->advertId;
  EXPECT_EQ(kept()->pictures.size(), 1u);

  // The next start: a new form over the same data folder; the old one is gone with its run.
  ASSERT_TRUE(startAgain()) << "the old form went with its run";
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  driver().snapshot("insertion-continue-offer-" + device());
  // Button 1 continues the kept publication; AKeptAdvertTheMemberDropsLeavesAnEmptyForm taps 0 to
  // drop it.
  ASSERT_TRUE(driver().tapAlertButton(1));
  settleAll();
  EXPECT_EQ(form->advert()->id(), id);
  EXPECT_EQ(rowsOf(*form)[0].value, kTitle);
  EXPECT_EQ(form->headerView()->images().size(), 1u) << "the picture's local file stayed";
  EXPECT_EQ(form->searchParameters()->categoryId(), kFlats);
  driver().snapshot("insertion-continued-" + device());

  standin().clearScripts();
  // Cleared, so the counts below cover only the continued publication: one update, one upload, no
  // insert.
  standin().clearRequests();
  tapPublish();
  settleAll();
  settleAll();
  EXPECT_TRUE(requestsTo("POST", "advertdetails/insert").empty()) << "no second advert";
  const auto updates = requestsTo("POST", "advertdetails/update");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(updates[0].body).value("Id", 0), id);
  EXPECT_EQ(uploads(), 1u);
  EXPECT_NE(published(), nullptr);
}

// The back-end stored the insert, the run was killed before its reply came: continuing the kept form
// sends the insert again under the key it was kept with, and the back-end answers with the advert made.
TEST_P(NewAdPublish, AnInsertWhoseReplyTheKilledRunNeverReadIsContinuedOnTheAdvertItMade) {
  fillAll();
  testsupport::HeldReply held;
  standin().script("POST", "advertdetails/insert", storedAndHeld(held));
  tapPublish();
  ASSERT_TRUE(driver().runUntil([&] { return maxsTitledAdverts().size() == 1; })) << "the back-end stored it";
  ASSERT_TRUE(kept());
  // The insert key is stored before the insert leaves, while the id waits for a reply that never
  // comes.
  EXPECT_EQ(kept()->advertId, 0) << "the reply never came";
  EXPECT_FALSE(kept()->insertKey.empty());

  // The held reply ends with the killed run: nobody is left to read it.
  ASSERT_TRUE(startAgain([&] { held.release(); })) << "the old form went with its run";
  ASSERT_NE(driver().visibleAlert(), nullptr);
  ASSERT_TRUE(driver().tapAlertButton(1));
  settleAll();
  // The continued form has no id, because the kept record never got one; only the insert key
  // carries over, and it leads to the advert the back-end already made.
  EXPECT_EQ(form->advert()->id(), 0);
  tapPublish();
  settleAll();
  settleAll();

  const auto keys = insertKeys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1], keys[0]) << "sent again under the kept key";
  const auto adverts = maxsTitledAdverts();
  ASSERT_EQ(adverts.size(), 1u) << "no second advert";
  EXPECT_EQ(form->advert()->id(), adverts[0]);
  EXPECT_EQ(activations(), 1u);
  EXPECT_NE(published(), nullptr);
  EXPECT_FALSE(kept()) << "a finished publication keeps nothing";
}

// The back-end stored the insert and its reply did not come before the deadline: the member hears of the
// failure, and publishing again lands on the advert the first insert made.
TEST_P(NewAdPublish, AnInsertWhoseReplyMissedTheDeadlineIsPublishedAgainAsTheSameAdvert) {
  fillAll();
  testsupport::HeldReply held;
  standin().script("POST", "advertdetails/insert", storedAndHeld(held));
  {
    // Short for the test, while the insert's request is made.
    struct Deadline {
      Deadline() { kit::DVJsonRequestOperation::setDeadlineInterval(5); }
      ~Deadline() { kit::DVJsonRequestOperation::setDeadlineInterval(kit::DVJsonRequestOperation::kDefaultDeadlineSeconds); }
    } deadline;
    tapPublish();
    ASSERT_TRUE(driver().runUntil([&] { return window().statusOverlay().kind() == ui::StatusOverlay::Kind::Error; }));
  }
  // Released only after the error shows, so the reply comes too late for the run that gave up.
  held.release();
  ASSERT_EQ(maxsTitledAdverts().size(), 1u) << "the back-end stored it before the deadline";
  EXPECT_EQ(form->advert()->id(), 0) << "the reply never came";
  EXPECT_EQ(activations(), 0u);
  EXPECT_EQ(window().statusOverlay().status(), text("apps.message.timeout"));
  driver().snapshot("insertion-insert-timed-out-" + device());
  driver().advance(6);
  settle();

  // The second publish reuses the first insert key, and the back-end answers with the advert it
  // already made rather than making a second.
  tapPublish();
  settleAll();
  settleAll();
  const auto keys = insertKeys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_FALSE(keys[0].empty());
  EXPECT_EQ(keys[1], keys[0]);
  const auto adverts = maxsTitledAdverts();
  ASSERT_EQ(adverts.size(), 1u) << "no second advert";
  EXPECT_EQ(form->advert()->id(), adverts[0]);
  EXPECT_EQ(activations(), 1u);
  EXPECT_NE(published(), nullptr);
}

TEST_P(NewAdPublish, AKeptAdvertTheMemberDropsLeavesAnEmptyForm) {
  fillAll();
  standin::ScriptedReply late;
  late.body = "{}";
  late.delay = std::chrono::milliseconds(1500);
  // Activation is held late, so the kept record has its id while the publication is still
  // unfinished.
  standin().script("POST", "advertdetails/activate", late);
  tapPublish();
  ASSERT_TRUE(driver().runUntil([&] { return kept() && kept()->advertId > 0; }));
  ASSERT_TRUE(startAgain()) << "the old form went with its run";
  ASSERT_NE(driver().visibleAlert(), nullptr);
  // Button 0 drops the kept advert: the form is empty and nothing is kept any more.
  ASSERT_TRUE(driver().tapAlertButton(0));
  settleAll();
  EXPECT_EQ(form->advert()->id(), 0);
  EXPECT_EQ(rowsOf(*form)[0].value, "");
  EXPECT_FALSE(kept());
}

// ---- drafts ----

TEST_P(NewAdPublish, ResigningActiveSavesADraftWithoutActivationAndTheNextPublishPublishes) {
  fillMinimum();
  addPhoto();
  // The notification starts the draft save at once: isDraft is true while it runs and false once
  // it has finished.
  postWillResignActive();
  EXPECT_TRUE(form->isDraft());
  settleAll();
  settleAll();
  EXPECT_FALSE(form->isDraft());
  EXPECT_FALSE(window().statusOverlay().isVisible());
  const auto inserts = requestsTo("POST", "advertdetails/insert");
  ASSERT_EQ(inserts.size(), 1u);
  EXPECT_EQ(uploads(), 1u);
  EXPECT_EQ(activations(), 0u);
  EXPECT_EQ(published(), nullptr);
  const int id = form->advert()->id();
  ASSERT_GT(id, 0);
  ASSERT_TRUE(standin().store().advert(id));
  // The back-end holds the advert as a draft, with its picture uploaded but no activation.
  EXPECT_EQ(standin().store().advert(id)->state, velmo::VLAdvertStateDraft);
  // The form keeps its content.
  EXPECT_EQ(form->advert()->title().value_or(""), kTitle);
  EXPECT_EQ(form->searchParameters()->categoryId(), kFlats);
  const auto rows = rowsOf(*form);
  EXPECT_EQ(rows[0].value, kTitle);

  // A tap on "#Publish" after a draft publishes.
  fillAll();
  tapPublish();
  settleAll();
  settleAll();
  EXPECT_EQ(requestsTo("POST", "advertdetails/update").size(), 1u);
  EXPECT_EQ(activations(), 1u);
  EXPECT_NE(published(), nullptr);
  EXPECT_EQ(standin().store().advert(id)->state, velmo::VLAdvertStateActive);
}

TEST_P(NewAdPublish, ADraftWithoutItsMinimumSendsNothingAndAPublishAfterItIsAPublication) {
  // A description and a category but no title: below the draft minimum, so resigning active sends
  // nothing.
  form->advertManager()->setDescription("Ohne Titel");
  form->selectedCategory(velmo::VLCategory::getById(kFlats));
  reappear();
  postWillResignActive();
  settleAll();
  EXPECT_EQ(saves(), 0u);
  EXPECT_FALSE(form->isDraft());
  EXPECT_EQ(box(), "") << "a draft shows nothing";

  form->advertManager()->setTitle(kTitle);
  fillAll();
  tapPublish();
  settleAll();
  settleAll();
  EXPECT_EQ(activations(), 1u);
  EXPECT_NE(published(), nullptr);
}

TEST_P(NewAdPublish, ResigningActiveDuringAPublicationSendsNothingMore) {
  fillAll();
  tapPublish();
  // The tap must have started sending already, so resigning active lands in the middle of a
  // running publication.
  ASSERT_TRUE(form->advertManager()->isSending());
  postWillResignActive();
  EXPECT_FALSE(form->isDraft());
  settleAll();
  settleAll();
  EXPECT_EQ(saves(), 1u);
  EXPECT_EQ(activations(), 1u) << "still a publication";
  EXPECT_NE(published(), nullptr);
}

TEST_P(NewAdPublish, AHandedOverAdvertIsDraftedOnlyWhenTheBackEndHoldsItAsADraft) {
  // An online advert's half-finished edits stay on the device; a draft goes on being saved as one.
  const std::pair<int, std::size_t> cases[] = {{velmo::VLAdvertStateActive, 0},
                                               {velmo::VLAdvertStateDraft, 1}};
  for (const auto& [state, expectedSaves] : cases) {
    // Both states go through the same form in turn; each round hands the advert over again and
    // reappears before checking mayDraft.
    SCOPED_TRACE(state);
    auto advert = velmo::VLAdvertDetail::create();
    advert->setId(777001);
    advert->setTitle(std::string("Eigenes Inserat"));
    advert->setDescription(std::string("Beschreibung des eigenen Inserats"));
    advert->setCategoryId(kFlats);
    advert->setLanguage(std::string("de"));
    advert->setState(state);
    env()->state().setAdvertDetail(advert);
    reappear();
    settleAll();
    ASSERT_EQ(form->advert()->id(), 777001);
    EXPECT_EQ(form->mayDraft(), expectedSaves > 0);
    // Cleared after the hand-over, so only the update caused by resigning active is counted.
    standin().clearRequests();
    postWillResignActive();
    settleAll();
    settleAll();
    EXPECT_EQ(requestsTo("POST", "advertdetails/update").size(), expectedSaves);
    EXPECT_EQ(activations(), 0u);
  }
}

TEST_P(NewAdPublish, AfterTerminationResigningActiveDraftsNoMore) {
  fillMinimum();
  // After the terminate notification, a later resign-active must not start a draft save.
  platform::NotificationCenter::shared().post(ui::Application::WillTerminateNotification{});
  postWillResignActive();
  settleAll();
  EXPECT_EQ(saves(), 0u);
}

// ---- the ways back ----

TEST_P(NewAdPublish, MyAdvertsTellsTheFormFirstThenClosesOnTabTwo) {
  fillAll();
  tapPublish();
  settleAll();
  settleAll();
  auto* screen = published();
  ASSERT_NE(screen, nullptr);
  // Checked before settling: the form must have emptied itself, set the shared flag and switched
  // to tab 2 while the published screen is still up.
  driver().tap(screen->btnShowMyAds());
  // The form has heard it before the screen went: emptied, the flag set, tab 2 chosen.
  EXPECT_TRUE(env()->state().openMyAds());
  EXPECT_EQ(bar->selectedIndex(), 2u);
  EXPECT_EQ(form->advert()->title().value_or(""), "");
  settleAll();
  EXPECT_EQ(published(), nullptr);
}

TEST_P(NewAdPublish, AnotherAdvertEmptiesTheForm) {
  fillAll();
  tapPublish();
  settleAll();
  settleAll();
  auto* screen = published();
  ASSERT_NE(screen, nullptr);
  // Creating another advert closes the published screen, returns to tab 1, and leaves the form
  // without title, category or pictures.
  driver().tap(screen->btnCreateAd());
  settleAll();
  EXPECT_EQ(published(), nullptr);
  EXPECT_EQ(bar->selectedIndex(), 1u);
  EXPECT_EQ(rowsOf(*form)[0].value, "");
  EXPECT_EQ(form->searchParameters()->categoryId(), 0);
  EXPECT_TRUE(form->headerView()->images().empty());
}

// Runs every publish test as a phone (false) and as a tablet (true), naming each instance after
// its device.
INSTANTIATE_TEST_SUITE_P(Devices, NewAdPublish, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "tablet" : "phone"); });

// ---- the published screen alone ----

class PublishedScreen : public insertiontest::InsertionScreenTest {};

// Records each delegate call by name, so a test can check that none came.
struct CountingDelegate : app::AdvertViewDelegate {
  std::vector<std::string> calls;
  void createNewAd() override { calls.push_back("createNewAd"); }
  void openMyAds() override { calls.push_back("openMyAds"); }
};

TEST_F(PublishedScreen, ADelegateThatAnswersNothingOrIsGoneStillSeesTheScreenClose) {
  auto host = make<accounttest::AskingScreen>();
  window().setRootViewController(host);
  window().show();
  for (bool keepDelegate : {true, false}) {
    auto screen = make<AdvertViewController>();
    auto advert = velmo::VLAdvertDetail::create();
    advert->setId(1);
    screen->setAdvertDetail(advert);
    // The base delegate answers nothing. In the second round the test drops its own reference
    // before presenting, so the screen works with a delegate that may be gone.
    auto plain = std::make_shared<app::AdvertViewDelegate>();
    screen->setDelegate(plain);
    if (!keepDelegate) plain.reset();
    host->presentViewController(std::make_shared<ui::NavigationController>(screen), false);
    settle();
    driver().tap(screen->btnCreateAd());
    driver().advance(1);
    settle();
    EXPECT_EQ(host->presentedViewController(), nullptr) << keepDelegate;
  }
}

TEST_F(PublishedScreen, TheRowsAreTheSummaryAndThePromotionWhichGrowsForNarrowTablesAndLeadsNowhere) {
  auto& theme = env()->theme();
  const double at320 = app::PromotionCell::heightOfCellWithParentWidth(theme, 320);
  const double at200 = app::PromotionCell::heightOfCellWithParentWidth(theme, 200);
  // The fixed text is a key: the cell shows its finished text, never the placeholder Latin.
  EXPECT_EQ(env()->text(app::PromotionCell::kDescription).find("Lorem"), std::string::npos);
  // Expected height: three big paddings plus 29 plus the description's text height at the width
  // less two big paddings. A narrower width wraps the text onto more lines, so the height at 200
  // exceeds the height at 320.
  EXPECT_DOUBLE_EQ(
      at320, 3 * theme.bigPadding() + 29 +
                 app::Helper::heightForText(env()->text(app::PromotionCell::kDescription), 320 - 2 * theme.bigPadding(),
                                            theme.regularFont14()));
  EXPECT_GT(at200, at320);

  auto screen = make<AdvertViewController>();
  auto advert = velmo::VLAdvertDetail::create();
  advert->setId(999999);
  advert->setTitle(std::string("Ein Inserat"));
  screen->setAdvertDetail(advert);
  auto delegate = std::make_shared<CountingDelegate>();
  screen->setDelegate(delegate);
  window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  window().show();
  settle();
  auto& table = screen->tableView();
  // The summary row has a fixed height of 81; the promotion row takes the cell's own height for
  // the table's width.
  EXPECT_EQ(table.rectForRow(ui::IndexPath::forRow(0, 0)).height(), 81);
  EXPECT_DOUBLE_EQ(table.rectForRow(ui::IndexPath::forRow(1, 0)).height(),
                   app::PromotionCell::heightOfCellWithParentWidth(theme, table.bounds().size.width));
  auto* promotion = ui::testing::Driver::find<app::PromotionCell>(table);
  ASSERT_NE(promotion, nullptr);
  EXPECT_EQ(promotion->btnPromote().title(ui::StateNormal), env()->text("#Web offnen & Promoten"));
  // The promote button must call neither delegate method: the calls list stays empty.
  driver().tap(promotion->btnPromote());
  settle();
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_EQ(requestsTo("GET", "advertdetails/999999").size(), 1u) << "a failed refresh keeps the summary";
  EXPECT_NE(ui::testing::Driver::find<app::AdvertEditingTableViewCell>(table), nullptr);

  // A standalone promote button cell, built and constructed on its own, shows the same title as
  // the promotion cell's button.
  auto promote = std::make_shared<app::PromoteButtonCell>(env()->theme());
  promote->construct();
  EXPECT_EQ(promote->button().title(ui::StateNormal), env()->text("#Web offnen & Promoten"));
}

}  // namespace
