// The seller sections of an advert page (contact seller, phone, more listings) and the e-mail block,
// driven headless against the stand-in's fixed adverts: 4001 (seller77, contact type 3, phone, SKG),
// 4002 (external link, contact type 4), 4003 (phone only), 4004 (contact type 4 with a number).

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/detail/AdvertDetailCollectionViewCell.h"
#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/detail/common/DetailNotifications.h"
#include "app/screens/detail/sections/DetailContactEmailCell.h"
#include "app/screens/detail/sections/DetailContactEmailView.h"
#include "app/screens/detail/sections/DetailContactSellerCell.h"
#include "app/screens/detail/sections/DetailContactSellerView.h"
#include "app/screens/detail/sections/DetailFavoriteView.h"
#include "app/screens/detail/sections/DetailMoreListingCell.h"
#include "app/screens/detail/sections/DetailMoreListingView.h"
#include "app/screens/detail/sections/DetailPhoneNumberCell.h"
#include "app/screens/detail/sections/DetailPhoneNumberView.h"
#include "app/shell/BaseViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivClearTextButton.h"
#include "app/shell/theme/KivFunctionButton.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/CategoryHelper.h"
#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/CallbackList.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextMeasurer.h"
#include "tests/app/services/ServicesTestSupport.h"
#include "tests/support/screen/ScreenTest.h"
#include "tests/support/screen/TestDoubles.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/adverts/VLUser.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;
using app::DetailAction;

// The number advert 4001 stores, written as the seller gave it. The button title and the alert
// message must show it unchanged, while the dialled link keeps only its digits and leading plus:
// "tel:+410441234567".
constexpr const char* kPhone4001 = "+41 (0)44 123 45 67";
// The attribution token that serviceConfiguration registers under "phoneContact". attributions()
// counts calls carrying it, to check whether a finished call was reported.
constexpr const char* kPhoneToken = "w2xm7d";

// A host that answers the actions it is told to (all by default) and records what it was asked.
class RecordingHost : public app::DetailActionHost {
 public:
  // One perform() record, stored in call order so a test can check how many actions reached the
  // host and with which argument.
  struct Call {
    DetailAction action;
    app::DetailActionArgument argument;
  };
  // With only unset, every action is answered. Once a test sets it, only the listed actions are.
  // Sections ask this before perform, so an unlisted action leaves calls empty.
  bool answers(DetailAction action) const override {
    return !only || std::find(only->begin(), only->end(), action) != only->end();
  }
  // The call is stored before onPerform runs, so a hook already sees the current call in calls.
  // The more-listings test uses the hook to count the tag pushes made up to the moment the host is
  // asked.
  void perform(DetailAction action, const app::DetailActionArgument& argument) override {
    calls.push_back({action, argument});
    if (onPerform) onPerform(action);
  }
  // Placement depends on this flag: SellerSectionPlacement expects x 0 with width 304 when it is
  // true, and x 8 with width 304 on a page.
  bool isContactCard() const override { return contactCard; }
  // What the host announces to its sections, as a detail screen does.
  platform::Subscription observeFavoriteState(
      std::function<void(const app::DetailSetActiveFavoriteButtonForIPhone&)> callback) override {
    // Every callback subscribed here receives what a test posts through favoriteStates.notify. The
    // favourite-toggle test drives the view this way without a real detail screen.
    return favoriteStates.subscribe(std::move(callback));
  }
  platform::Subscription observeGalleryIndex(
      std::function<void(const app::DetailSetCurrentIndexForGalleryNotification&)> callback) override {
    // Gallery index announcements go through galleryIndexes the same way. No test in this file
    // posts one.
    return galleryIndexes.subscribe(std::move(callback));
  }
  // The two lists that tests post announcements into. Each section subscribes through the observe
  // methods above.
  platform::CallbackList<app::DetailSetActiveFavoriteButtonForIPhone> favoriteStates;
  platform::CallbackList<app::DetailSetCurrentIndexForGalleryNotification> galleryIndexes;

  // Unset means all actions are answered. An empty vector would answer none.
  std::optional<std::vector<DetailAction>> only;
  // False by default, so cells lay out as on a page unless a case sets it.
  bool contactCard = false;
  std::vector<Call> calls;
  // Optional hook run after each recorded perform. It stays empty unless a test sets it.
  std::function<void(DetailAction)> onPerform;
};

// An empty screen the sections are placed on, so that the driver can tap them.
class Stage : public app::BaseViewController {
 public:
  using BaseViewController::BaseViewController;
};

// The texts of the labels that show, in the order of the view tree.
std::vector<std::string> shownLabels(ui::View& root) {
  // Labels are collected in view-tree order, so the expected vectors in the tests depend on order
  // as well as content.
  std::vector<std::string> texts;
  for (auto* label : ui::testing::Driver::findAll<ui::Label>(root)) {
    bool shown = true;
    // Walks from the label up to, but not including, root. The label counts as shown only if
    // neither it nor any ancestor below root is hidden. Root's own hidden flag is not consulted.
    for (const ui::View* v = label; v && v != &root; v = v->superview()) shown = shown && !v->isHidden();
    // Labels with empty text are dropped too, so blank placeholders never appear in the expected
    // lists.
    if (shown && !label->text().empty()) texts.push_back(label->text());
  }
  return texts;
}

// Fixture for the seller sections. Each test gets a new recording host, fetches adverts in full
// through advert(), and places cells on a lazily shown stage so the driver can tap them.
class SellerSections : public screentest::ScreenTest {
 protected:
  app::ServiceConfiguration serviceConfiguration() const override {
    // The phone-contact token is added to the usual test configuration, so a successful call
    // produces an attribution that attributions() can count.
    auto configuration = servicestest::testConfiguration();
    configuration.attribution.eventTokens["phoneContact"] = kPhoneToken;
    return configuration;
  }

  void SetUp() override {
    // The base setup runs first. A fresh host per test keeps calls from one test out of the next.
    ScreenTest::SetUp();
    host_ = std::make_shared<RecordingHost>();
  }

  // The full record of a stand-in advert (seller, address, attributes).
  AdvertPtr advert(int id) {
    // The advert is looked up by id, then fetched. settle() lets the reply arrive, so callers see
    // seller, address and attributes filled before any height is computed.
    auto advert = velmo::VLAdvertDetail::advertDetailWithId(velmo::AdvertId(id));
    advert->asyncGetAdvertDetail();
    settle();
    return advert;
  }

  ui::View& stage() {
    // Created and shown once per test. Later calls reuse the same controller, so several cells can
    // share one stage.
    if (!stage_) {
      stage_ = make<Stage>();
      show(stage_);
      settle();
    }
    return *stage_->view();
  }

  // A section cell made as the page makes it, hosted by host_, placed on the stage at y.
  template <class Cell>
  std::shared_ptr<Cell> cell(const AdvertPtr& advert, double y = 0) {
    // The frame is set before the advert. The placement test reads the laid-out frames right after
    // setAdVertDetail with no settle, so layout happens there and needs the width first.
    auto made = std::make_shared<Cell>("cell", env());
    // Full stage width, fixed 200 tall. The y argument lets a second cell sit at 200 without
    // covering the first, as the host-filter test does.
    made->setFrame({0, y, stage().bounds().width(), 200});
    // The host is attached before the advert, the same order used in the placement test.
    made->setDetailViewController(host_);
    made->setAdVertDetail(advert);
    stage().addSubview(made);
    settle();
    return made;
  }

  // The heights computed in the tests use this measurer and the theme below, so expected values
  // come from the same text metrics passed to the height functions.
  const ui::TextMeasurer& measurer() const { return ui::TextMeasurer::standard(); }
  app::ApplicationThemeDelegate& theme() const { return env()->theme(); }

  std::vector<nlohmann::json> events(const std::string& name) const {
    std::vector<nlohmann::json> found;
    // Each tag push is parsed with exceptions off. A push that is not JSON parses to a discarded
    // value, which is not an object, so it is skipped rather than thrown on.
    for (const auto& push : tagPushes()) {
      auto json = nlohmann::json::parse(push, nullptr, false);
      // value("event", "") yields an empty name when the key is missing, so such pushes never
      // match a real event name.
      if (json.is_object() && json.value("event", "") == name) found.push_back(std::move(json));
    }
    return found;
  }
  int attributions(const std::string& token) const {
    const auto& calls = attributionCalls();
    // Counts every attribution call whose token matches, in the order they were made.
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.token == token; }));
  }

  // The advert with another contact type, external link and phone number (the rest as stored).
  static void reshape(const AdvertPtr& advert, std::int32_t contactType, bool external,
                      const std::optional<std::string>& phone) {
    // The stored fields are copied, changed and set back whole. Everything the case does not name
    // keeps advert 4001's stored value.
    auto fields = advert->fields();
    fields.contactType = contactType;
    // With external set, a fixed link replaces any stored one. Otherwise the external link is
    // removed, so the normal seller block applies.
    fields.externalUrl = external ? std::optional<std::string>("https://www.example.com/inserate/4001") : std::nullopt;
    advert->setFields(fields);
    auto address = advert->address();
    auto addressFields = address->fields();
    // A nullopt phone removes the private number altogether. A string such as "+ / -" keeps a
    // number that has no digits.
    addressFields.phonePrivate = phone;
    address->setFields(addressFields);
  }

  std::shared_ptr<RecordingHost> host_;
  std::shared_ptr<Stage> stage_;
  screentest::OpenedLinks links_;
};

// ---- which parts show, and how tall they are ----

struct VisibilityCase {
  // One row of the visibility table. phoneRow and moreListingsRow are the expected row heights,
  // where 0 means the row's button is hidden.
  const char* name;
  std::int32_t contactType;
  bool external;
  std::optional<std::string> phone;
  bool emailButton;
  double phoneRow;
  double moreListingsRow;
};

// Prints only the case name, so failure messages name the row instead of dumping every field.
void PrintTo(const VisibilityCase& c, std::ostream* os) { *os << c.name; }

class SellerSectionVisibility : public SellerSections, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(SellerSectionVisibility, FollowContactTypeExternalLinkAndPhone) {
  // Every case starts from advert 4001 and reshapes it, so seller, address and registration line
  // stay the same throughout.
  const auto& c = GetParam();
  auto advert = this->advert(4001);
  reshape(advert, c.contactType, c.external, c.phone);
  // The 320-point stage less 8 points on each side. It matches the 8/304 frame the placement test
  // expects on a page.
  const double parent = 320 - 16;

  auto seller = cell<app::DetailContactSellerCell>(advert);
  auto& sellerView = *seller->detailContactSellerView();
  // The e-mail button shows exactly when the case expects a form, and the external-contact button
  // exactly when the advert links out.
  EXPECT_EQ(sellerView.buttonEmail().isHidden(), !c.emailButton);
  EXPECT_EQ(sellerView.buttonExternalContact().isHidden(), !c.external);
  // The block height comes from the external-link formula when there is a link, otherwise from the
  // normal seller-info formula.
  const double block =
      c.external
          ? app::DetailContactSellerView::heightOfContactSellerWithExternalURLInDetail(advert, parent, *env(), measurer())
          : app::DetailContactSellerView::heightOfContactSellerNormalInfoInDetail(advert, parent, *env(), measurer());
  // The cell height is the block plus 44 for the e-mail button when it shows. FormOnly gives block
  // + 44, while ExternalLink gives block alone. The laid-out view must match the computed height.
  EXPECT_EQ(app::DetailContactSellerCell::heightOfContactSellerViewInDetail(advert, parent, c.contactType, *env(),
                                                                            measurer()),
            block + (c.emailButton ? 44 : 0));
  EXPECT_EQ(sellerView.frame().height(), block + (c.emailButton ? 44 : 0));

  auto phone = cell<app::DetailPhoneNumberCell>(advert);
  EXPECT_EQ(app::DetailPhoneNumberCell::heightOfPhoneNumberViewInDetail(advert, theme()), c.phoneRow);
  // The call button is hidden exactly when the computed phone row is 0, so the row height and the
  // button state never disagree.
  EXPECT_EQ(phone->detailPhoneNumberView()->buttonCall().isHidden(), c.phoneRow == 0);

  auto more = cell<app::DetailMoreListingCell>(advert);
  EXPECT_EQ(app::DetailMoreListingCell::heightOfSellerAddressViewInDetail(advert, *env()), c.moreListingsRow);
  // Both the more-listings button and its indicator follow the row height: hidden at 0, shown at
  // 44.
  EXPECT_EQ(more->detailSellerAddressView()->btnMoreListings().isHidden(), c.moreListingsRow == 0);
  EXPECT_EQ(more->detailSellerAddressView()->indicatorView().isHidden(), c.moreListingsRow == 0);
}

// Traced from the table: contact types 1, 3 and 4 show the e-mail button, and only 2 and 3 give a
// 44-point phone row. An external link hides the e-mail button, the phone row and more listings
// even with a number. A number without digits, or no number at all, gives a phone row of 0
// whatever the type.
INSTANTIATE_TEST_SUITE_P(
    Adverts, SellerSectionVisibility,
    ::testing::Values(VisibilityCase{"FormOnly", 1, false, kPhone4001, true, 0, 44},
                      VisibilityCase{"PhoneOnly", 2, false, kPhone4001, false, 44, 44},
                      VisibilityCase{"FormAndPhone", 3, false, kPhone4001, true, 44, 44},
                      VisibilityCase{"UnnamedFormBitHidesTheNumber", 4, false, kPhone4001, true, 0, 44},
                      VisibilityCase{"ExternalLink", 4, true, kPhone4001, false, 0, 0},
                      VisibilityCase{"PhoneWithoutDigits", 2, false, std::string("+ / -"), false, 0, 44},
                      VisibilityCase{"PhoneWithoutNumber", 3, false, std::nullopt, true, 0, 44}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SellerSections, AnSkgAdvertWithAShortAddressGetsASellerBlockOfAtLeast120) {
  auto advert = this->advert(4003);
  // 4003 must start without the SKG attribute, otherwise the jump to 120 below could not be told
  // apart from its normal height.
  ASSERT_FALSE(advert->isSKGValidated());
  const double plain = app::DetailContactSellerView::heightOfContactSellerNormalInfoInDetail(advert, 304, *env(), measurer());
  // Checks that the plain block is below the floor, so the later value of exactly 120 shows the
  // floor being applied.
  ASSERT_LT(plain, 120) << "4003: seller77 in 3011 Bern, no street";
  // The attribute carries only the SKG id. Appending it to a copy of the list and setting the list
  // back is enough for the advert to count as SKG-validated.
  auto skg = velmo::VLAdvertDetailAttribute::create();
  skg->setAttributeId(velmo::VLAdvertDetail::kSkgAttributeId);
  auto values = advert->attributes();
  values.push_back(skg);
  advert->setAttributes(values);
  // Exactly 120: the short block is raised to the floor, not grown by a badge's height.
  EXPECT_EQ(app::DetailContactSellerView::heightOfContactSellerNormalInfoInDetail(advert, 304, *env(), measurer()), 120);
  auto seller = cell<app::DetailContactSellerCell>(advert);
  EXPECT_FALSE(seller->detailContactSellerView()->skgImageView().isHidden());
  // The SMS badge shows for seller77 independently of the SKG badge.
  EXPECT_FALSE(seller->detailContactSellerView()->smsValidateImageView().isHidden()) << "seller77 is SMS-validated";
}

// The seller block's lines with their formula parts: the labels sit inside the height the row asked for.
TEST_F(SellerSections, TheSellerBlockOf4001ShowsItsLinesInsideItsHeight) {
  auto advert = this->advert(4001);
  auto seller = cell<app::DetailContactSellerCell>(advert);
  auto& view = *seller->detailContactSellerView();
  // Title, name, registration line, street, then zip and place prefixed with the country code.
  // Labels that are hidden or empty are not listed.
  EXPECT_EQ(shownLabels(view), (std::vector<std::string>{"Verkäufer", "seller77", "Mitglied seit 12.04.2010",
                                                         "Bahnhofstr. 1", "CH-8001 Zürich"}));
  const auto labels = ui::testing::Driver::findAll<ui::Label>(view);
  // Every shown label must end at or above the top of the e-mail button, so no text of the block
  // runs under the button.
  const double emailTop = view.buttonEmail().frame().minY();
  for (auto* label : labels) {
    if (!label->isHidden()) {
      EXPECT_LE(label->frame().maxY(), emailTop) << label->text();
    }
  }
  // On a page the view sits 8 points in and is 304 wide on the 320-point stage.
  EXPECT_EQ(seller->detailContactSellerView()->frame().minX(), 8);
  EXPECT_EQ(seller->detailContactSellerView()->frame().width(), 304);
}

// Without a registration line the street and place follow the name at once, still above the button.
TEST_F(SellerSections, WithoutARegistrationDateThePlaceStaysInsideTheBlock) {
  auto advert = this->advert(4001);
  auto seller77 = advert->user();
  auto fields = seller77->fields();
  // Only the registration date is removed. Name, address and the rest stay as stored.
  fields.registeredSince = std::nullopt;
  seller77->setFields(fields);
  auto seller = cell<app::DetailContactSellerCell>(advert);
  auto& view = *seller->detailContactSellerView();
  // The "Mitglied seit" line is absent, and street and place move up directly under the name.
  EXPECT_EQ(shownLabels(view), (std::vector<std::string>{"Verkäufer", "seller77", "Bahnhofstr. 1", "CH-8001 Zürich"}));
  const double emailTop = view.buttonEmail().frame().minY();
  for (auto* label : ui::testing::Driver::findAll<ui::Label>(view)) {
    if (!label->isHidden()) {
      EXPECT_LE(label->frame().maxY(), emailTop) << label->text();
    }
  }
}

// ---- the address line ----

struct AddressCase {
  // The case's address parts. nullopt and the empty string are both tried, and the cases expect
  // them to be treated alike.
  const char* name;
  std::optional<std::string> street, zip, city, country;
  // The lines expected after the three fixed lines, in order.
  std::vector<std::string> lines;  // under the title, name and registration line
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class SellerAddressLine : public SellerSections, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(SellerAddressLine, JoinsOnlyThePartsThatAreThere) {
  const auto& c = GetParam();
  auto advert = this->advert(4001);
  auto address = advert->address();
  // Street, zip, city and country code are all overwritten, so each case sets the whole address
  // and nothing of 4001's stored address remains.
  auto fields = address->fields();
  fields.street = c.street;
  fields.zip = c.zip;
  fields.city = c.city;
  fields.countryCode = c.country;
  address->setFields(fields);
  auto seller = cell<app::DetailContactSellerCell>(advert);
  // Title, name and registration line of 4001 come first in every case, before the address lines
  // the case adds.
  std::vector<std::string> expected{"Verkäufer", "seller77", "Mitglied seit 12.04.2010"};
  expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  EXPECT_EQ(shownLabels(*seller->detailContactSellerView()), expected);
}

// Traced from the cases: the street stays on its own line. Country and zip are joined by "-" with
// the city after a space ("CH-8001 Zürich"). A missing zip gives "CH-Zürich", a missing country
// gives a bare "Zürich", and a missing city gives "CH-8001". All parts empty or all absent give no
// address lines.
INSTANTIATE_TEST_SUITE_P(
    Addresses, SellerAddressLine,
    ::testing::Values(
        AddressCase{"Complete", "Bahnhofstr. 1", "8001", "Zürich", "CH", {"Bahnhofstr. 1", "CH-8001 Zürich"}},
        AddressCase{"NoZipKeepsTheStreetOnItsOwnLine", "Bahnhofstr. 1", "", "Zürich", "CH", {"Bahnhofstr. 1", "CH-Zürich"}},
        AddressCase{"CityOnly", "", "", "Zürich", "", {"Zürich"}},
        AddressCase{"ZipWithoutCity", std::nullopt, "8001", std::nullopt, "CH", {"CH-8001"}},
        AddressCase{"Nothing", "", "", "", "", {}},
        AddressCase{"NoneAtAll", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SellerSections, AnEmptyAddressTakesSixPointsOffTheBlock) {
  auto advert = this->advert(4003);
  auto address = advert->address();
  // Height of 4003's block with its place line. 4003 has no street, so the place line is the only
  // address line there is to remove.
  const double withPlace = app::DetailContactSellerView::heightOfContactSellerNormalInfoInDetail(advert, 304, *env(), measurer());
  // The place line measured at width 284, which is 20 narrower than the 304 block, with the same
  // font and rounded up as the formula expects.
  const double placeHeight = std::ceil(measurer().boundingSize("CH-3011 Bern", theme().lightFont14(), 284).height);
  auto fields = address->fields();
  // All four parts are cleared, so no address line is left at all.
  fields.zip = fields.city = fields.countryCode = fields.street = std::nullopt;
  address->setFields(fields);
  // Removing the address takes the line height plus 12 and another 6 off. With a 17-point place
  // line, for example, the block shrinks by 35.
  EXPECT_EQ(app::DetailContactSellerView::heightOfContactSellerNormalInfoInDetail(advert, 304, *env(), measurer()),
            withPlace - placeHeight - 12 - 6);
}

// ---- the buttons ----

TEST_F(SellerSections, TheExternalBlockOf4002NamesThePartnerHostAndItsButtonSendsTheLink) {
  auto advert = this->advert(4002);
  // The partner host is read from the advert's link. It must not be empty, or the sentence below
  // would say nothing about the host.
  const auto host = app::CategoryHelper::getBaseURLFromAdvert(advert).value_or(std::string());
  ASSERT_FALSE(host.empty());
  auto seller = cell<app::DetailContactSellerCell>(advert);
  auto& view = *seller->detailContactSellerView();
  // The expected sentence is the localized template with the host filled in, computed the same way
  // the view fills it.
  const auto sentence = kit::DVLocalization::substitute(env()->text("apps.contactexternal"), {host});
  // An external block shows only the title and that sentence: no seller name, registration line or
  // address.
  EXPECT_EQ(shownLabels(view), (std::vector<std::string>{"Verkäufer", sentence}));
  EXPECT_THAT(sentence, ::testing::HasSubstr(host));
  EXPECT_THAT(sentence, ::testing::Not(::testing::HasSubstr("%"))) << "the placeholder is filled";
  EXPECT_TRUE(view.buttonEmail().isHidden()) << "answered on the other site";
  EXPECT_TRUE(view.smsValidateImageView().isHidden()) << "no badge over the sentence";
  ASSERT_FALSE(view.buttonExternalContact().isHidden());
  // The wide button keeps 10 points free on each side of the 304-point block, giving 284.
  EXPECT_EQ(view.buttonExternalContact().frame().width(), 304 - 10 - 10) << "the wide button spans the block";

  // A tap sends exactly one ExternalContact action whose text argument is 4002's own external
  // link.
  driver().tap(view.buttonExternalContact());
  ASSERT_EQ(host_->calls.size(), 1u);
  EXPECT_EQ(host_->calls[0].action, DetailAction::ButtonExternalContactTapped);
  EXPECT_EQ(host_->calls[0].argument.text, "https://www.example.com/inserate/4002");
}

TEST_F(SellerSections, AHostThatDoesNotAnswerAnActionGetsNothing) {
  // Only the e-mail action is answered, the way the contact card host behaves.
  host_->only = std::vector<DetailAction>{DetailAction::ButtonEmailTapped};  // as the contact card
  auto external = cell<app::DetailContactSellerCell>(this->advert(4002));
  // The external-contact tap reaches a host that does not answer that action, so nothing is
  // recorded.
  driver().tap(external->detailContactSellerView()->buttonExternalContact());
  EXPECT_TRUE(host_->calls.empty());
  // The second cell sits at y 200, below the first 200-point cell, so the tap lands on 4001's
  // e-mail button.
  auto seller = cell<app::DetailContactSellerCell>(this->advert(4001), 200);
  driver().tap(seller->detailContactSellerView()->buttonEmail());
  ASSERT_EQ(host_->calls.size(), 1u);
  EXPECT_EQ(host_->calls[0].action, DetailAction::ButtonEmailTapped);
  // The e-mail action carries the advert itself, so the host knows which seller to write to.
  EXPECT_EQ(host_->calls[0].argument.advert->id(), 4001);
}

struct PlacementCase {
  const char* name;
  bool contactCard;
  bool clearBackground;
  // Only the x and width of this frame are used. y is always 0, and the height comes from each
  // section.
  ui::Rect frame;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class SellerSectionPlacement : public SellerSections, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(SellerSectionPlacement, CellsLayTheirViewOutByHost) {
  const auto& c = GetParam();
  host_->contactCard = c.contactCard;
  auto advert = this->advert(4001);
  // Each cell is set up as cell() does, but without the stage. The last subview of the content
  // view must be the section view, placed by the host kind and the background flag.
  auto check = [&](const std::shared_ptr<app::CustomDetailCell>& made, double height) {
    // The flag is set before the advert, so the layout done on setAdVertDetail already sees it.
    made->isClearBackground = c.clearBackground;
    made->setFrame({0, 0, 320, 200});
    made->setDetailViewController(host_);
    made->setAdVertDetail(advert);
    ASSERT_FALSE(made->contentView().subviews().empty());
    EXPECT_EQ(made->contentView().subviews().back()->frame(), (ui::Rect{c.frame.minX(), 0, c.frame.width(), height}))
        << made->reuseIdentifier();
  };
  check(std::make_shared<app::DetailPhoneNumberCell>("phone", env()), 44);
  check(std::make_shared<app::DetailMoreListingCell>("more", env()), 44);
  // The seller view's height is computed with contact type 3 at width 304.
  check(std::make_shared<app::DetailContactSellerCell>("seller", env()),
        app::DetailContactSellerView::heightOfContactSellerViewInDetail(advert, 304, 3, *env(), measurer()));
}

// A page insets the view 8 and makes it 304 wide. The contact card keeps 304 but starts at 0. A
// clear background takes the full 320 at 0.
INSTANTIATE_TEST_SUITE_P(Hosts, SellerSectionPlacement,
                         ::testing::Values(PlacementCase{"Page", false, false, {8, 0, 304, 0}},
                                           PlacementCase{"ContactCard", true, false, {0, 0, 304, 0}},
                                           PlacementCase{"ClearBackground", false, true, {0, 0, 320, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the phone ----

TEST_F(SellerSections, PhoneNumbersAreCalledWithTheirDigitsAndALeadingPlus) {
  struct Case {
    const char* number;
    const char* called;
  };
  // The number comes from the reply: only its digits reach the "tel:" link, whatever else it holds.
  for (const auto& c : {Case{kPhone4001, "+410441234567"}, Case{"031 555 00 00", "0315550000"}, Case{"+", ""},
                        Case{"", ""}, Case{"0+41", "041"},
                        Case{"044 123 45 67,https://evil.example/x?file:///etc/passwd#", "0441234567"}})
    EXPECT_EQ(app::DetailPhoneNumberView::toPhoneNumberString(c.number), c.called) << c.number;
}

struct CallCase {
  const char* name;
  int alertButton;
  bool openerAnswers;
  // Whether the link was passed to the system to open, whatever the system answers.
  bool attempted;  // "tel:" handed to the system
  // Whether both the contact event and the phone attribution were recorded.
  bool reported;   // the contact event and the attribution
};

void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class SellerPhoneCall : public SellerSections, public ::testing::WithParamInterface<CallCase> {};

// Flow under test: tapping the number opens a confirmation alert. Choosing call opens a "tel:"
// link. Event and attribution follow only when the opener reports success.
TEST_P(SellerPhoneCall, AsksThenCallsAndReportsOnlyWhatWasOpened) {
  const auto& c = GetParam();
  // Tells the link opener whether to report success for the link it is given.
  links_.answers = c.openerAnswers;
  auto phone = cell<app::DetailPhoneNumberCell>(this->advert(4001));
  auto& button = phone->detailPhoneNumberView()->buttonCall();
  EXPECT_EQ(button.currentTitle(), kPhone4001);
  driver().tap(button);
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Verkäufer anrufen");
  // The message is the localized confirmation with the number inserted as written, not the dialled
  // digits.
  EXPECT_EQ(alert->message(), kit::DVLocalization::substitute(env()->text("apps.sellerconfirmcall.description"), {kPhone4001}));
  EXPECT_THAT(alert->message(), ::testing::HasSubstr(kPhone4001)) << "the number as written";
  EXPECT_EQ(alert->buttonTitleAtIndex(0), env()->text("apps.action.cancel"));
  EXPECT_EQ(alert->buttonTitleAtIndex(1), "Anrufen");
  // Index 0 is cancel and 1 is call. The tap must find the button, or the case stops here.
  ASSERT_TRUE(driver().tapAlertButton(c.alertButton));
  settle();
  // The link holds only the digits and the leading plus of 4001's number.
  EXPECT_EQ(links_.opened, c.attempted ? std::vector<std::string>{"tel:+410441234567"} : std::vector<std::string>{});
  const auto reported = events("app_Contact_KPI-Contact_Phone");
  ASSERT_EQ(reported.size(), c.reported ? 1u : 0u);
  if (c.reported) {
    // The event names the buyer's and the seller's languages. 4001's seller is French and the app
    // runs in German, hence "de-fr".
    EXPECT_EQ(reported[0].value("buyerlng-sellerlng", ""), "de-fr");
  }
  EXPECT_EQ(attributions(kPhoneToken), c.reported ? 1 : 0);
}

// Cancel opens nothing and reports nothing. A successful call opens and reports. A call the system
// refuses is still attempted but not reported.
INSTANTIATE_TEST_SUITE_P(Answers, SellerPhoneCall,
                         ::testing::Values(CallCase{"Cancel", 0, true, false, false},
                                           CallCase{"CallOpened", 1, true, true, true},
                                           CallCase{"CallTheSystemCouldNotOpen", 1, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SellerSections, ANumberWithoutDigitsIsNeverHandedToTheSystem) {
  auto view = std::make_shared<app::DetailPhoneNumberView>(env(), ui::Rect{0, 0, 304, 44});
  view->setAdVertDetail(this->advert(4001));
  // Returns false when the number keeps no digits. No link, event or attribution follows.
  EXPECT_FALSE(view->openPhoneAppWithPhoneNumber("+ ( ) -"));
  EXPECT_TRUE(links_.opened.empty());
  EXPECT_TRUE(events("app_Contact_KPI-Contact_Phone").empty());
}

TEST_F(SellerSections, TheAlertsAnswerDoesNotReachAPhoneRowThatIsGone) {
  auto view = std::make_shared<app::DetailPhoneNumberView>(env(), ui::Rect{0, 0, 304, 44});
  view->setAdVertDetail(this->advert(4001));
  view->buttonCallTapped();
  ASSERT_NE(driver().visibleAlert(), nullptr);
  // The view is destroyed while its alert is still up. Answering "call" afterwards must open
  // nothing and record no event.
  view.reset();
  ASSERT_TRUE(driver().tapAlertButton(1));
  settle();
  EXPECT_TRUE(links_.opened.empty());
  EXPECT_TRUE(events("app_Contact_KPI-Contact_Phone").empty());
}

TEST_F(SellerSections, OnTheTabletTheNumberShowsButATapDoesNothing) {
  useDevice(ui::Device::pad());
  auto phone = cell<app::DetailPhoneNumberCell>(this->advert(4001));
  auto& button = phone->detailPhoneNumberView()->buttonCall();
  ASSERT_FALSE(button.isHidden());
  // On the tablet the number is drawn in the main text colour, and a tap raises no alert, link or
  // event.
  EXPECT_EQ(button.currentTitleColor(), theme().mainTextColor());
  driver().tap(button);
  settle();
  EXPECT_EQ(driver().visibleAlert(), nullptr);
  EXPECT_TRUE(links_.opened.empty());
  EXPECT_TRUE(events("app_Contact_KPI-Contact_Phone").empty());
}

// ---- more listings ----

// The seller's list binds the member list to the seller when it opens; the section only hands the host
// the advert whose seller to show.
TEST_F(SellerSections, MoreListingsHandsTheHostTheAdvertAndTracksAfter) {
  // A member id of 5 is stored beforehand, so the test can see that the section leaves the member
  // list's parameters alone.
  auto search = context().get()->advertDetailMemberList()->searchParameters();
  search->setMemberId(5);
  search->insertOrUpdate();
  std::size_t pushesBefore = 0;
  // Remembers how many tag pushes exist at the moment the host is called, so the event can be
  // shown to come later.
  host_->onPerform = [&](DetailAction) { pushesBefore = tagPushes().size(); };
  auto more = cell<app::DetailMoreListingCell>(this->advert(4001));
  driver().tap(more->detailSellerAddressView()->btnMoreListings());
  ASSERT_EQ(host_->calls.size(), 1u);
  EXPECT_EQ(host_->calls[0].action, DetailAction::ButtonMoreListingsTapped);
  ASSERT_NE(host_->calls[0].argument.advert, nullptr);
  // The host receives the advert whose seller to show. Its user id, 77, identifies the seller.
  EXPECT_EQ(host_->calls[0].argument.advert->userId(), 77);
  EXPECT_EQ(context().get()->advertDetailMemberList()->searchParameters()->memberId(), 5) << "left to the list";
  const auto tracked = events("app_Interaction_PI-Detail-MoreListings");
  ASSERT_EQ(tracked.size(), 1u);
  // The event carries the seller's id as a string.
  EXPECT_EQ(tracked[0].value("userId", ""), "77");
  // More pushes exist now than when the host was called, so tracking runs after the hand-over, not
  // before.
  EXPECT_GT(tagPushes().size(), pushesBefore) << "the event follows the host's call";
}

TEST_F(SellerSections, OnTheTabletMoreListingsLeavesTheSellerSearchToThePane) {
  useDevice(ui::Device::pad());
  auto search = context().get()->advertDetailMemberList()->searchParameters();
  search->setMemberId(5);
  // Same starting member id as on the phone. The tablet path must also leave it at 5.
  search->insertOrUpdate();
  auto more = cell<app::DetailMoreListingCell>(this->advert(4001));
  driver().tap(more->detailSellerAddressView()->btnMoreListings());
  ASSERT_EQ(host_->calls.size(), 1u);
  EXPECT_EQ(context().get()->advertDetailMemberList()->searchParameters()->memberId(), 5);
  // The tablet still records exactly one more-listings event per tap.
  EXPECT_EQ(events("app_Interaction_PI-Detail-MoreListings").size(), 1u);
}

// ---- the e-mail block and the favourite toggle (no page shows them) ----

TEST_F(SellerSections, TheEmailBlockIsEmptyForAnExternalAdvertAndHoldsButtonAndLanguageOtherwise) {
  // An external advert gets a zero-height e-mail block.
  EXPECT_EQ(app::DetailContactEmailCell::heightOfContactEmailViewInDetail(this->advert(4002), *env(), measurer()), 0);
  auto advert = this->advert(4001);
  const auto language = app::AdvertDetailHelper::sellerLanguageTextForAdvertDetail(advert);
  // The language line must exist for 4001, otherwise the height formula below has no line to add.
  ASSERT_TRUE(language) << "a French seller seen in German";
  // Measured at 284 wide with the light 14-point font and rounded up, as the block lays it out.
  const double languageHeight = std::ceil(measurer().boundingSize(*language, theme().lightFont14(), 284).height);
  EXPECT_EQ(app::DetailContactEmailCell::heightOfContactEmailViewInDetail(advert, *env(), measurer()),
            52 + languageHeight + 12);
  // The cell is never placed on the stage. The button action is called directly instead of being
  // tapped.
  app::DetailContactEmailCell made("e", env());
  made.setDetailViewController(host_);
  made.setAdVertDetail(advert);
  auto* view = made.detailContactEmailView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->buttonEmail().superview(), view);
  // The e-mail view holds no favourite view, so only the e-mail button is wired.
  EXPECT_EQ(view->detailFavoriteView(), nullptr) << "the phone has no favourite toggle here";
  view->buttonEmailTapped();
  ASSERT_EQ(host_->calls.size(), 1u);
  EXPECT_EQ(host_->calls[0].action, DetailAction::ButtonEmailTapped);
}

TEST_F(SellerSections, TheFavouriteToggleFollowsAnnouncementsForItsOwnAdvertOnly) {
  auto own = this->advert(4001);
  auto other = this->advert(4002);
  auto view = std::make_shared<app::DetailFavoriteView>(env(), ui::Rect{0, 0, 304, 60});
  view->setDetailViewController(host_);
  view->setAdVertDetail(own);
  auto& button = view->buttonFavorite();
  // 4001 is not among the favourites, so the toggle starts unselected.
  EXPECT_FALSE(button.isSelected()) << "not among the favourites";
  // Puts the button into a deliberately wrong state, so the test can see whether an announcement
  // resets it.
  button.setSelected(true);
  button.setEnabled(false);

  // An announcement for another advert leaves both flags untouched.
  host_->favoriteStates.notify(app::DetailSetActiveFavoriteButtonForIPhone{.advert = other, .enabled = true});
  EXPECT_FALSE(button.isEnabled()) << "another advert's change";
  EXPECT_TRUE(button.isSelected());
  // An announcement for the view's own advert enables the button and reads the selection again
  // from the favourites, which clears it.
  host_->favoriteStates.notify(app::DetailSetActiveFavoriteButtonForIPhone{.advert = own, .enabled = true});
  EXPECT_TRUE(button.isEnabled());
  EXPECT_FALSE(button.isSelected()) << "read again from the favourites";

  view->buttonFavoriteTapped();
  ASSERT_EQ(host_->calls.size(), 1u);
  EXPECT_EQ(host_->calls[0].action, DetailAction::ButtonFavoriteTapped);
  // The tap is forwarded to the host. The button stays enabled, since no favourite request was
  // started for a visitor.
  EXPECT_TRUE(button.isEnabled()) << "a visitor's tap leaves the toggle to the log-in";
  view.reset();
  // An announcement after the view is destroyed must not reach it.
  host_->favoriteStates.notify(app::DetailSetActiveFavoriteButtonForIPhone{.advert = own, .enabled = true});
}

// ---- on the page, and what it looks like ----

class SellerSectionsOnThePage : public SellerSections {
 protected:
  std::shared_ptr<app::AdvertDetailCollectionViewController> openPager(const std::vector<std::int32_t>& ids, int index) {
    // The ids are fetched through the app's advert list, so the pager gets the same adverts the
    // list holds.
    auto adverts = fetchFound(*context().get()->advertDetailList(), ids);
    opener_ = make<Stage>();
    // An opener screen is shown first, so the pager is pushed onto a real navigation stack, as
    // from a result list.
    auto stack = show(opener_);
    auto pager = make<app::AdvertDetailCollectionViewController>();
    pager->setOpenFromScreen(app::DetailOpenedFromSearchResults);
    pager->setAdverts(std::move(adverts));
    // The item index picks which of the fetched adverts the pager opens on.
    pager->setSelectedIndexPath(ui::IndexPath{0, index});
    stack->pushViewController(pager, false);
    settle();
    return pager;
  }
  app::AdvertDetailCollectionViewCell* page(app::AdvertDetailCollectionViewController& pager) {
    // Returns the first visible detail cell, or nullptr when none is visible.
    for (auto* cell : pager.collectionView()->visibleCells())
      if (auto* found = dynamic_cast<app::AdvertDetailCollectionViewCell*>(cell)) return found;
    return nullptr;
  }
  // Scrolls the seller row to the top, lets the pictures arrive, and takes the picture.
  void snapshotSeller(app::AdvertDetailCollectionViewCell& page, const std::string& name) {
    // Section 3 is the seller row. Moving it to the top puts the seller, phone and more-listings
    // rows in the picture.
    page.tableView().scrollToRow({3, 0}, ui::TableViewScrollPosition::Top, false);
    pumpUntil([] { return ui::ImageLoader::shared().pendingCount() == 0; });  // the pictures arrive
    // One more clock step before settling, so the picture is taken after the images that have just
    // arrived are shown.
    driver().advance(1);
    settle();
    driver().snapshot(name);
  }
  std::shared_ptr<Stage> opener_;
};

struct PageCase {
  int advertId;
  // Whether rows 3, 4 and 5 (seller block, phone, more listings) should have a height.
  bool sellerBlock, phoneRow, moreListings;
  const char* snapshot;
};

TEST_F(SellerSectionsOnThePage, TheRowsOf4001To4003FollowTheirAdverts) {
  const std::vector<PageCase> cases{{4001, true, true, true, "detail-seller-4001"},
                                    {4002, true, false, false, "detail-seller-4002-external"},
                                    {4003, true, true, true, "detail-seller-4003-phone-only"}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    // A new pager is opened for each case, on the same three adverts, at that case's index.
    auto pager = openPager({4001, 4002, 4003}, static_cast<int>(i));
    auto* shown = page(*pager);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->advertDetail()->id(), c.advertId);
    auto& table = shown->tableView();
    // The seller block only has to be taller than 0. Phone and more-listings rows are exactly 44
    // or 0.
    EXPECT_EQ(table.rectForRow({3, 0}).height() > 0, c.sellerBlock) << c.advertId;
    EXPECT_EQ(table.rectForRow({4, 0}).height(), c.phoneRow ? 44 : 0) << c.advertId;
    // 4002 has an external link, so its phone and more-listings rows are 0. 4001 and 4003 show
    // both.
    EXPECT_EQ(table.rectForRow({5, 0}).height(), c.moreListings ? 44 : 0) << c.advertId;
    snapshotSeller(*shown, c.snapshot);
  }
}

TEST_F(SellerSections, SnapshotOfTheSectionsAtTheTabletsColumnWidth) {
  useDevice(ui::Device::pad());
  auto advert = this->advert(4001);
  auto& root = stage();
  const double width = 304;
  double y = 10;
  const double sellerHeight =
      app::DetailContactSellerView::heightOfContactSellerViewInDetail(advert, width, advert->contactType(), *env(), measurer());
  // The views are stacked from y 10 at x 10, each starting where the previous one ends. Frames are
  // set before the advert.
  auto seller = std::make_shared<app::DetailContactSellerView>(env(), ui::Rect{10, y, width, sellerHeight});
  root.addSubview(seller);
  seller->setAdVertDetail(advert);
  y += sellerHeight;
  auto phone = std::make_shared<app::DetailPhoneNumberView>(env(), ui::Rect{10, y, width, 44});
  root.addSubview(phone);
  phone->setAdVertDetail(advert);
  y += 44;
  auto more = std::make_shared<app::DetailMoreListingView>(env(), ui::Rect{10, y, width, 44});
  root.addSubview(more);
  more->setAdVertDetail(advert);
  settle();
  // On the tablet the number still shows, although tapping it does nothing.
  EXPECT_FALSE(phone->buttonCall().isHidden());
  driver().snapshot("detail-seller-4001-pad-column");
}

}  // namespace
