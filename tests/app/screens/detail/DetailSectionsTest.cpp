/*
 * Tests the sections of an advert's detail page: the attribute table, the collapsible description,
 * the sharing buttons and the report links. It checks both their pure layout and row functions and
 * the views as the phone pager and the tablet columns show them. Small helpers build adverts and
 * attribute values in memory, and the `DetailSections` fixture fetches adverts from the test
 * services, opens the phone pager and scrolls its table. Recording subclasses stand in for the
 * action host, the description delegate and the sharing hand-off, so each test can check what was
 * asked for and in what order. Snapshots are taken once the driver has settled.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/detail/AdvertDetailCollectionViewCell.h"
#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/routes/OpeningCodes.h"
#include "app/screens/detail/sections/DetailAttributeCell.h"
#include "app/screens/detail/sections/DetailAttributeView.h"
#include "app/screens/detail/sections/DetailDescriptionCell.h"
#include "app/screens/detail/sections/DetailDescriptionView.h"
#include "app/screens/detail/sections/DetailDescriptionViewDelegate.h"
#include "app/screens/detail/gallery/DetailGalleryCell.h"
#include "app/screens/detail/gallery/DetailGalleryView.h"
#include "app/screens/detail/sections/DetailReportCell.h"
#include "app/screens/detail/sections/DetailReportView.h"
#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "app/screens/detail/common/DetailSectionSupport.h"
#include "app/screens/detail/sections/DetailSharingCell.h"
#include "app/screens/detail/sections/DetailSharingView.h"
#include "app/services/SharingComposerViewController.h"
#include "app/services/SharingObject.h"
#include "app/shell/BaseViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivClearTextButton.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/app/services/ServicesTestSupport.h"
#include "tests/support/screen/ScreenTest.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;
using AttributePtr = std::shared_ptr<velmo::VLAdvertDetailAttribute>;
using app::DetailAttributeRow;

// A value of an attribute of the master data made here: its name in every language and its type.
AttributePtr value(std::int32_t attributeId, std::int32_t type, const std::string& name,
                   std::optional<std::string> text, double number = 0) {
  auto attribute = std::make_shared<velmo::VLAttribute>();
  attribute->setId(attributeId);
  attribute->setType(type);
  // The name is set in all four languages, so a row's label reads the same whatever language the
  // environment uses.
  attribute->setNameDe(name);
  attribute->setNameEn(name);
  attribute->setNameFr(name);
  attribute->setNameIt(name);
  auto made = velmo::VLAdvertDetailAttribute::initWithAdvertDetailId(9001, attributeId);
  made->setAttribute(attribute);
  // A null text leaves the value with no text. Yes/no values then fall back to the number or to a
  // chosen entry.
  made->setInputText(std::move(text));
  made->setInputNumber(number);
  return made;
}

// The value with its entry chosen.
AttributePtr entry(AttributePtr made, std::int32_t entryId) {
  made->setAttributeEntryId(entryId);
  return made;
}

// These are the type codes the cases use for plain text and yes/no values. Type 7 appears unnamed
// for the sale price.
constexpr std::int32_t kText = 4;
constexpr std::int32_t kYesNo = 9;

// Every built advert has id 4001 and type 1. That is why `kType` and `kNumber` below hold for all
// cases that use it.
AdvertPtr advert(double price, std::vector<AttributePtr> attributes) {
  auto made = velmo::VLAdvertDetail::create();
  made->setId(4001);
  made->setType(1);
  made->setPrice(price);
  made->setAttributes(std::move(attributes));
  return made;
}

// The host of the sections' actions: answers the actions it was made for and records what it performed.
class RecordingHost : public app::DetailActionHost {
 public:
  explicit RecordingHost(std::vector<app::DetailAction> answered) : answered_(std::move(answered)) {}
  // Answers by membership in the list given at construction. An empty list answers no action.
  bool answers(app::DetailAction action) const override {
    return std::find(answered_.begin(), answered_.end(), action) != answered_.end();
  }
  void perform(app::DetailAction action, const app::DetailActionArgument& argument) override {
    // Records the action with the advert from its argument, then runs `onPerform`. A test can use
    // that hook to look at other state at the very moment of the hand-off.
    performed.push_back({action, argument.advert});
    if (onPerform) onPerform();
  }
  std::vector<std::pair<app::DetailAction, AdvertPtr>> performed;
  std::function<void()> onPerform;

 private:
  std::vector<app::DetailAction> answered_;
};

class RecordingDescriptionDelegate : public app::DetailDescriptionViewDelegate {
 public:
  // Each change of height is kept in order, so a test can check both the sign and the size of
  // successive changes.
  void heightOfDescriptionViewChanged(double change) override { changes.push_back(change); }
  std::vector<double> changes;
};

// A sharing section whose shares are recorded instead of handed to the sharing service.
class RecordingSharingView : public app::DetailSharingView {
 public:
  using DetailSharingView::DetailSharingView;
  struct Share {
    std::int32_t source, channel;
    std::shared_ptr<app::SharingObject> object;
  };
  std::vector<Share> shares;

 protected:
  // Overrides the hand-off to the sharing service. A tap is recorded with its source and channel
  // and goes no further.
  void shareWithSourceChannel(std::int32_t source, std::shared_ptr<app::SharingObject> object,
                              std::int32_t channel) override {
    shares.push_back({source, channel, std::move(object)});
  }
};

class DetailSections : public screentest::ScreenTest {
 protected:
  app::ServiceConfiguration serviceConfiguration() const override { return servicestest::testConfiguration(); }

  app::DetailSectionStyle style(const ui::TextMeasurer& measurer, bool isPad = false) const {
    // The text lookup captures the environment's raw pointer. The returned style is good only
    // while the fixture's environment lives.
    auto* env = this->env().get();
    return {env->theme(), measurer, isPad,
            [env](const std::string& key) { return env->text(key); }};
  }
  // This form uses the platform's standard measurer and the phone layout.
  app::DetailSectionStyle style() const { return style(ui::TextMeasurer::standard()); }

  // The stand-in's adverts with these ids, fetched as the results list does.
  std::vector<AdvertPtr> fetched(const std::vector<std::int32_t>& ids) {
    // Uses the context's advert list, so the adverts come with whatever the list fetch fills in.
    // Details may still need `asyncGetAdvertDetail`.
    return fetchFound(*context().get()->advertDetailList(), ids);
  }

  // The phone pager on the advert, its whole advert fetched.
  std::shared_ptr<app::AdvertDetailCollectionViewController> openPager(const AdvertPtr& shown) {
    // The opener is shown first so the pager is pushed onto a real navigation stack. `stack_`
    // keeps that stack alive after this returns.
    auto opener = make<app::BaseViewController>();
    stack_ = show(opener);
    auto pager = make<app::AdvertDetailCollectionViewController>();
    // The pager gets a one-element advert list with index {0, 0} selected, so its only page is the
    // advert passed in.
    pager->setOpenFromScreen(app::DetailOpenedFromSingleAdvert);
    pager->setAdverts(std::vector<AdvertPtr>{shown});
    pager->setSelectedIndexPath(ui::IndexPath{0, 0});
    stack_->pushViewController(pager, false);
    // Settles so the pager's page cell exists before `page` looks for it.
    settle();
    return pager;
  }
  app::AdvertDetailCollectionViewCell* page(app::AdvertDetailCollectionViewController& pager) {
    // Returns the first visible cell that is an advert page, or null when none is on screen.
    for (auto* cell : pager.collectionView()->visibleCells())
      if (auto* shown = dynamic_cast<app::AdvertDetailCollectionViewCell*>(cell)) return shown;
    return nullptr;
  }
  // Scrolls the page's table so that the section's row shows at its top.
  void scrollTo(app::AdvertDetailCollectionViewCell& shown, app::DetailCellType type) {
    const auto& cells = shown.displayableCells();
    // The section index is the type's position in the page's displayable cells. For example, a
    // type found third gives section 2.
    const auto section = static_cast<int>(std::find(cells.begin(), cells.end(), type) - cells.begin());
    auto& table = shown.tableView();
    // Clamps to the largest offset, so a row near the end scrolls only as far as the content
    // allows. For example, a row at 1200 with a maximum of 900 gives an offset of 900.
    const double y = std::min(table.rectForRow({section, 0}).minY(), table.maximumContentOffset().y);
    table.setContentOffset({0, y}, false);
    // Running until idle lets the table lay out and dequeue the rows that scrolled in before any
    // `cellForRow` call.
    driver().runUntilIdle();
  }
  // The phone pager on 4001, its page scrolled to the sharing row (a null row when it did not show).
  struct SharingRow {
    std::shared_ptr<app::AdvertDetailCollectionViewController> pager;
    app::DetailSharingCell* row = nullptr;
  };
  SharingRow openSharingRowOf4001() {
    // The row stays null when no page is visible or when section 6 holds no sharing cell, so
    // callers check it before use.
    SharingRow opened{openPager(fetched({4001}).front())};
    if (auto* current = page(*opened.pager)) {
      scrollTo(*current, app::DetailCellTypeSharing);
      // Section 6 is where 4001's page shows the sharing row; the report row follows it at section
      // 7.
      opened.row = dynamic_cast<app::DetailSharingCell*>(current->tableView().cellForRow({6, 0}));
    }
    return opened;
  }
  void showPictures() {
    pumpUntil([] { return ui::ImageLoader::shared().pendingCount() == 0; });  // the pictures arrive
    // After the loader has nothing pending, one more second of driver time passes before the page
    // is inspected or snapshotted.
    driver().advance(1);
  }

  std::vector<nlohmann::json> events(const std::string& name) const {
    std::vector<nlohmann::json> found;
    for (const auto& push : tagPushes()) {
      // Parsing with exceptions off turns a push that is not JSON into a discarded value.
      // `is_object` then rejects it, and a push without "event" reads as "".
      auto json = nlohmann::json::parse(push, nullptr, false);
      if (json.is_object() && json.value("event", "") == name) found.push_back(std::move(json));
    }
    return found;
  }

  // Kept as a member so the navigation stack, and the pager pushed onto it, outlive `openPager`.
  std::shared_ptr<ui::NavigationController> stack_;
};

// ---- attributes ----

struct RowsCase {
  const char* name;
  double price;
  // A factory rather than a vector, so each run builds fresh shared values that no earlier case
  // has changed.
  std::function<std::vector<AttributePtr>()> attributes;
  std::vector<DetailAttributeRow> expected;
};

class AttributeRows : public DetailSections, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(AttributeRows, FollowTheFixedRowsWithTheGroupsInFirstOccurrenceOrder) {
  const auto& c = GetParam();
  // The expected order is the price row (if any), then the type and number rows, then one row per
  // attribute group in the order its id first appears.
  EXPECT_EQ(app::DetailAttributeView::arrayOfAttributesInfoForAdvertDetail(advert(c.price, c.attributes()), style()),
            c.expected);
}

// These two rows are in every case because `advert` fixes type 1 and id 4001.
const DetailAttributeRow kType{"Inseratetyp", "Verkaufen"};
const DetailAttributeRow kNumber{"Inserate-Nr.", "4001"};

INSTANTIATE_TEST_SUITE_P(
    Adverts, AttributeRows,
    ::testing::Values(
        RowsCase{"PriceLabelledByTheNameOfAttributeOne",
                 1250,
                 [] { return std::vector<AttributePtr>{value(1, 7, "Verkaufspreis", std::nullopt, 1250)}; },
                 {{"Verkaufspreis", app::Helper::formattedPrice(1250)}, kType, kNumber}},
        RowsCase{"PriceWithoutAttributeOneLabelledByThePriceText",
                 1250,
                 [] { return std::vector<AttributePtr>{}; },
                 {{"Preis", app::Helper::formattedPrice(1250)}, kType, kNumber}},
        RowsCase{"APriceOfAFewThousandthsIsNoPrice",
                 0.0005,
                 [] { return std::vector<AttributePtr>{value(1, 7, "Verkaufspreis", std::nullopt, 0.0005)}; },
                 {kType, kNumber}},
        RowsCase{"RepeatedIdsGroupInFirstOccurrenceOrder",
                 0,
                 [] {
                   // Id 5 appears twice, so its texts join with a line break into one row, "a\nb".
                   // That row keeps the place of 5's first occurrence, ahead of 3.
                   return std::vector<AttributePtr>{value(5, kText, "Fünf", "a"), value(3, kText, "Drei", "c"),
                                                    value(5, kText, "Fünf", "b")};
                 },
                 {kType, kNumber, {"Fünf", "a\nb"}, {"Drei", "c"}}},
        RowsCase{"ThePriceTypeIsNeverShown",
                 0,
                 [] { return std::vector<AttributePtr>{value(207, kText, "Preisart", "VB")}; },
                 {kType, kNumber}},
        RowsCase{"TheListingTypeShowsOnceInTheTypeRow",
                 0,
                 [] {
                   // Attribute 208's text is already shown in the fixed type row, so it gets no
                   // second row. Attribute 40 is listed as usual.
                   return std::vector<AttributePtr>{value(208, kText, "Inseratetyp", "Verkaufen"),
                                                    value(40, kText, "Firma", "Muster AG")};
                 },
                 {kType, kNumber, {"Firma", "Muster AG"}}},
        RowsCase{"AGroupOfBlanksIsLeftOutAndItsBlankMembersToo",
                 0,
                 [] {
                   // Both of group 34's texts are only whitespace, so the whole group goes. Group
                   // 40 drops its empty member and keeps only "Muster AG".
                   return std::vector<AttributePtr>{value(34, kText, "Farbe", " "), value(34, kText, "Farbe", "\n"),
                                                    value(40, kText, "Firma", ""), value(40, kText, "Firma", "Muster AG")};
                 },
                 {kType, kNumber, {"Firma", "Muster AG"}}},
        RowsCase{"WithoutAttributesTheNumberStays",
                 0,
                 [] { return std::vector<AttributePtr>{}; },
                 {kType, kNumber}},
        // A yes by its entry: one of the attribute's own in the catalogue (3600 is 36's).
        RowsCase{"OnlyAYesNoAttributeThatSaysYesShowsTheCheckMark",
                 0,
                 [] {
                   // Balkon says yes by its number 1, Garage by its chosen entry 3600, and Lift
                   // says no by 0, so Lift reads "Nein" with no check mark. Firma is a text
                   // attribute, so "YES" stays text.
                   return std::vector<AttributePtr>{value(37, kYesNo, "Balkon", std::nullopt, 1),
                                                    entry(value(36, kYesNo, "Garage", std::nullopt), 3600),
                                                    value(38, kYesNo, "Lift", std::nullopt, 0),
                                                    value(40, kText, "Firma", "YES")};
                 },
                 {kType,
                  kNumber,
                  {"Balkon", "Ja", true},
                  {"Garage", "Ja", true},
                  {"Lift", "Nein", false},
                  {"Firma", "YES", false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetailSections, TheAdvertPageShowsEachRowOnce) {
  // Both adverts are checked after their full detail has arrived. This is where fixed rows could
  // be repeated by attribute values that carry the same labels.
  for (const std::int32_t id : {4001, 4005}) {
    SCOPED_TRACE(id);
    auto shown = fetched({id}).front();
    ASSERT_NE(shown, nullptr);
    // The full reply is requested and settled first. Without it the list's partial record would be
    // checked, and `isFullyPopulated` would fail.
    shown->asyncGetAdvertDetail();
    settle();
    ASSERT_TRUE(shown->isFullyPopulated());
    const auto rows = app::DetailAttributeView::arrayOfAttributesInfoForAdvertDetail(shown, style());
    std::map<std::string, int> labels;
    for (const auto& row : rows) ++labels[row.label];
    for (const auto& [label, times] : labels) EXPECT_EQ(times, 1) << label;
    // The type row must be present exactly once, not merely never repeated.
    EXPECT_EQ(labels.count("Inseratetyp"), 1u);
  }
}

TEST_F(DetailSections, TheDateAndTheTrimmedRegionFollowTheNumber) {
  auto shown = advert(0, {});
  // Any posted date after the default makes a date row; forty years of hours gives a plain,
  // nonzero one.
  shown->setPosted(kit::DVDate{} + std::chrono::hours(24 * 365 * 40));
  shown->setLocation("  8001 Zürich \n");
  const auto rows = app::DetailAttributeView::arrayOfAttributesInfoForAdvertDetail(shown, style());
  // Four rows, in this order: type, number, posted date, then region.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2].label, "Aufgegeben am");
  EXPECT_EQ(rows[2].value, *app::Helper::stringFromDate(shown->posted()));
  // The region is the location with its leading and trailing whitespace, line break included,
  // trimmed away.
  EXPECT_EQ(rows[3], (DetailAttributeRow{"Region", "8001 Zürich"}));
  shown->setLocation(" ");
  EXPECT_EQ(app::DetailAttributeView::arrayOfAttributesInfoForAdvertDetail(shown, style()).size(), 3u)
      << "a blank place is no region";
}

TEST_F(DetailSections, ThePriceWordIsTheFirstPieceOfThePriceText) {
  EXPECT_EQ(app::DetailAttributeView::firstWord("Preis CHF"), "Preis");
  // A text with no blank is its own first word, and an empty text gives an empty word.
  EXPECT_EQ(app::DetailAttributeView::firstWord("Preis"), "Preis");
  EXPECT_EQ(app::DetailAttributeView::firstWord(""), "");
}

struct BoldCase {
  const char* name;
  double price;
  std::vector<std::string> labels;
  std::vector<bool> bold;
};

class BoldRule : public ::testing::TestWithParam<BoldCase> {};

TEST_P(BoldRule, APriceLabelIsBoldUnlessTheRowBeforeIs) {
  const auto& c = GetParam();
  std::vector<DetailAttributeRow> rows;
  for (const auto& label : c.labels) rows.push_back({label, "x"});
  // The price text "Preis" is the word matched; a row is judged by its label and by the row before
  // it.
  EXPECT_EQ(app::DetailAttributeView::boldRows(rows, c.price, "Preis"), c.bold);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BoldRule,
    ::testing::Values(
        BoldCase{"APriceRowAfterABoldRowIsNot", 1250, {"Preis", "Preis pro m²", "Marke", "Preisart"}, {true, false, false, true}},
        BoldCase{"WithoutPriceNeverBold", 0, {"Preis", "Marke", "Preisart"}, {false, false, false}},
        BoldCase{"AFewThousandthsAreNoPrice", 0.0005, {"Preis"}, {false}},
        BoldCase{"TheWordIsMatchedCaseSensitively", 1250, {"preis", "Verkaufspreis"}, {false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetailSections, TheTableIsSeventeenHighWithoutRowsElseItsRowsAtHalfTheWidthLessTwenty) {
  // A fixed measurer makes the numbers exact: 7 points per character and 17 points per line.
  const ui::FixedAdvanceTextMeasurer measurer(7, 17);
  const auto s = style(measurer);
  // An empty table is one line high, 17, with no insets added.
  EXPECT_EQ(app::DetailAttributeLayout::make({}, 0, 304, s).height, 17);
  // Column 304 / 2 - 20 = 132: 18 characters a line.
  const auto layout = app::DetailAttributeLayout::make(
      {{"Marke", "VW"}, {"Treibstoff", "Benzin\nElektro\nGas"}, {"Eine Bezeichnung über zwei Zeilen", "x"}}, 0, 304, s);
  EXPECT_EQ(layout.columnWidth, 132);
  ASSERT_EQ(layout.rows.size(), 3u);
  // Labels start at x 10, below the top inset of 8. Values start at 10 + 132 + 20 = 162.
  EXPECT_EQ(layout.rows[0].labelFrame, (ui::Rect{10, 8, 132, 17}));
  EXPECT_EQ(layout.rows[0].valueFrame, (ui::Rect{162, 8, 132, 17}));
  // The value "Benzin\nElektro\nGas" takes three lines, 3 × 17 = 51, and starts at 8 + 17 + 4 =
  // 29.
  EXPECT_EQ(layout.rows[1].valueFrame, (ui::Rect{162, 29, 132, 51})) << "one value a line";
  // The 33-character label needs two lines of 18 characters, 34 high. It starts at 29 + 51 + 4 =
  // 84.
  EXPECT_EQ(layout.rows[2].labelFrame, (ui::Rect{10, 84, 132, 34})) << "the label wraps in its column";
  // That is 8 top, each row plus a 4-point gap, and 9 bottom: 8 + 21 + 55 + 38 + 9 = 131.
  EXPECT_EQ(layout.height, 8 + (17 + 4) + (51 + 4) + (34 + 4) + 9);
  // The row list of an advert gives the same height as its layout.
  auto shown = advert(1250, {value(5, kText, "Fünf", "a")});
  // Four one-line rows at 21 each, plus the insets 8 and 9, give 101.
  EXPECT_EQ(app::DetailAttributeView::heightOfAttributeViewInDetail(shown, 304, s),
            8 + 4 * (17 + 4) + 9.0) << "price, type, number and one group";
  // The cell is measured at 320 wide and must give the same height as the view at 304.
  EXPECT_EQ(app::DetailAttributeCell::heightOfAttributeViewInDetail(shown, 320, s),
            app::DetailAttributeView::heightOfAttributeViewInDetail(shown, 304, s));
}

// The view keeps its rows between paints: the record set again after its full reply arrived (the same
// record, more in it) and a new width are laid out anew, never painted from the rows before.
TEST_F(DetailSections, TheTableKeptBetweenPaintsFollowsTheRecordSetAgainAndItsWidth) {
  auto shown = advert(0, {});
  // The cell is made outside any table with a fixed frame of 320 by 100, so painting happens
  // directly on `setAdVertDetail`.
  auto cell = std::make_shared<app::DetailAttributeCell>("attributes", env());
  cell->setFrame({0, 0, 320, 100});
  cell->setAdVertDetail(shown);
  auto* view = cell->detailAttributeView();
  ASSERT_NE(view, nullptr);
  const auto labels = [&] {
    std::vector<std::string> out;
    for (const auto& text : view->paintedTexts()) out.push_back(text.text);
    return out;
  };
  const auto partial = labels();
  const double partialHeight = view->frame().height();
  // The advert starts with no price and no attributes, so "Fünf" is not among the painted texts.
  EXPECT_EQ(std::count(partial.begin(), partial.end(), "Fünf"), 0);
  // A second paint without a new record must give the same texts, because they come from the rows
  // kept.
  EXPECT_EQ(labels(), partial) << "painted again from the rows kept";

  shown->setPrice(1250);
  shown->setAttributes({value(5, kText, "Fünf", "a")});
  // The same advert pointer is set again after it was changed. The view must rebuild its rows and
  // not treat the record as already laid out.
  cell->setAdVertDetail(shown);
  const auto full = labels();
  EXPECT_EQ(std::count(full.begin(), full.end(), "Fünf"), 1);
  EXPECT_EQ(std::count(full.begin(), full.end(), app::Helper::formattedPrice(1250)), 1);
  // The new rows add a price row and a group, so the view's frame grows to fit them.
  EXPECT_GT(view->frame().height(), partialHeight) << "the cell's height is the new rows'";

  const auto wide = view->layoutAt(600);
  // A width other than the current one gets a fresh layout, with its column at half the width less
  // 20: 600 gives 280.
  EXPECT_EQ(wide.columnWidth, 600 * 0.5 - 20);
  EXPECT_EQ(view->layoutAt(view->frame().width()).columnWidth, view->frame().width() * 0.5 - 20);
}

TEST_F(DetailSections, TheCheckMarkStandsWhereTheValueWouldAndATextReadingYesStaysText) {
  const ui::FixedAdvanceTextMeasurer measurer(7, 17);
  // Both rows are one line at 7 by 17 and 304 wide, so the value column starts at x 162.
  const auto layout = app::DetailAttributeLayout::make({{"Balkon", "Ja", true}, {"Firma", "YES", false}}, 0, 304,
                                                       style(measurer));
  ASSERT_EQ(layout.rows.size(), 2u);
  EXPECT_TRUE(layout.rows[0].row.checkMark);
  // The check mark stands at the value column's x, two points below the row's top of 8.
  EXPECT_EQ(layout.rows[0].checkMarkOrigin, (ui::Point{162, 10}));
  EXPECT_FALSE(layout.rows[1].row.checkMark);
  // The second row starts at 8 + 17 + 4 = 29, as a text row does, with its value as plain text.
  EXPECT_EQ(layout.rows[1].valueFrame.origin, (ui::Point{162, 29}));
  // The check mark adds no height; its row is one text line, 17.
  EXPECT_EQ(layout.rows[0].labelFrame.height(), 17) << "the check mark's row is as tall as its text";
}

// ---- description ----

struct TrimCase {
  const char* name;
  std::optional<std::string> text;
  std::optional<std::string> expected;
};

class TrimDescription : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimDescription, PreparesTheStoredText) {
  // Trimming works on an optional text, and the result is null when nothing shows.
  EXPECT_EQ(app::DetailDescriptionView::trimDescription(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TrimDescription,
    ::testing::Values(TrimCase{"EscapedLineBreak", "a\\nb", "a\nb"}, TrimCase{"EscapedAndRealTabsVanish", "x\\ty\t", "xy"},
                      TrimCase{"TagsAndEntities", "Zeile &amp; <b>fett</b>", "Zeile & fett"},
                      TrimCase{"WithoutTagsOnlyTrimmed", "  a &amp; b \n", "a &amp; b"},
                      TrimCase{"Blanks", "  ", std::nullopt}, TrimCase{"BlanksAndLineBreaks", " \n \\n ", std::nullopt},
                      TrimCase{"None", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

AdvertPtr describedAdvert(const std::string& description) {
  // The description is stored raw; the view trims it when it lays it out.
  auto made = advert(0, {});
  made->setDescription(description);
  return made;
}

TEST_F(DetailSections, ATextOf216PointsShowsWholeAndOnePointMoreCollapsesWithTheButton) {
  // Two lines of text and a one-line title; the line height sets D.
  const auto twoLines = describedAdvert("a\\nb");
  // Lines of 108 points make the two-line text 216 high, the collapse cap. Text at the cap still
  // shows whole, with no button.
  const ui::FixedAdvanceTextMeasurer exact(7, 108);
  const auto s216 = style(exact);
  EXPECT_EQ(app::DetailDescriptionView::heightOfDescriptionViewInDetail(twoLines, 304, false, s216), 108 + 245);
  EXPECT_FALSE(app::DetailDescriptionLayout::make(twoLines->description(), 304, false, false, s216).buttonShown);

  // Lines of 108.5 make the text 217, one point over the cap, so it collapses to 216 and shows the
  // button. The title's single line is then counted as 109.
  const ui::FixedAdvanceTextMeasurer longer(7, 108.5);
  const auto s217 = style(longer);
  const double title = 109;
  // Collapsed, the height is title + 16 + 216 + 44. Expanded, the next check makes it title + 16 +
  // 217 + 44. The button's 44 is there in both states.
  EXPECT_EQ(app::DetailDescriptionView::heightOfDescriptionViewInDetail(twoLines, 304, false, s217), title + 276);
  EXPECT_EQ(app::DetailDescriptionView::heightOfDescriptionViewInDetail(twoLines, 304, true, s217),
            title + 16 + 217 + 44);
  const auto collapsed = app::DetailDescriptionLayout::make(twoLines->description(), 304, false, false, s217);
  EXPECT_TRUE(collapsed.buttonShown);
  EXPECT_EQ(collapsed.textFrame, (ui::Rect{10, title + 16, 284, 216}));
  // The button follows the text's visible height: 216 collapsed, 217 expanded.
  EXPECT_EQ(collapsed.buttonY, title + 16 + 216 + 8) << "the button stands 8 under the text";
  EXPECT_EQ(app::DetailDescriptionLayout::make(twoLines->description(), 304, true, false, s217).buttonY,
            title + 16 + 217 + 8);
  // A description that trims to nothing gives a height of 0, so the section takes no room.
  EXPECT_EQ(app::DetailDescriptionView::heightOfDescriptionViewInDetail(describedAdvert(" \\n "), 304, false, s217), 0)
      << "no text, no section";
  // The cell is measured at 320 wide and matches the view at 304, as with the attribute cell.
  EXPECT_EQ(app::DetailDescriptionCell::heightOfDescriptionViewInDetail(twoLines, false, 320, s217),
            app::DetailDescriptionView::heightOfDescriptionViewInDetail(twoLines, 304, false, s217));
}

TEST_F(DetailSections, TheTabletInsetsAreNineAndTwenty) {
  const ui::FixedAdvanceTextMeasurer measurer(7, 17);
  const auto layout =
      app::DetailDescriptionLayout::make(std::string("Text"), 304, false, false, style(measurer, true));
  // On the tablet the text is inset 9 on one side and 20 on the other: 304 − 29 = 275.
  EXPECT_EQ(layout.textFrame.width(), 304 - 9 - 20);
  // The title keeps the x of 10 even on the tablet.
  EXPECT_EQ(layout.titleFrame.minX(), 10);
}

TEST_F(DetailSections, OnTheTabletTheViewExpandsItselfAndReportsTheChangeOfHeight) {
  // On the tablet the view toggles itself on a tap and reports the change to its delegate.
  useDevice(ui::Device::pad());
  const ui::FixedAdvanceTextMeasurer longer(7, 108.5);
  auto view = std::make_shared<app::DetailDescriptionView>(env(), ui::Rect{0, 0, 304, 400});
  // The measurer is set before the advert, so the description is laid out at 108.5-point lines,
  // 217 high, which collapses.
  view->setTextMeasurer(longer);
  auto delegate = std::make_shared<RecordingDescriptionDelegate>();
  view->setDelegate(delegate);
  view->setAdVertDetail(describedAdvert("a\\nb"));
  EXPECT_FALSE(view->showAllDescription());
  view->buttonMoreDesciption()->sendActionsForControlEvents(ui::TouchUpInside);
  EXPECT_TRUE(view->showAllDescription());
  EXPECT_EQ(view->buttonMoreDesciption()->currentTitle(), "Weniger anzeigen");
  view->buttonMoreDesciption()->sendActionsForControlEvents(ui::TouchUpInside);
  // Expanding from 216 to 217 reports +1, and collapsing reports −1, each equal to the difference
  // between the text's heights.
  EXPECT_EQ(delegate->changes, (std::vector<double>{1, -1}));
  EXPECT_EQ(view->buttonMoreDesciption()->currentTitle(), "Mehr anzeigen");
}

TEST_F(DetailSections, OnThePhoneATapWithoutADelegateOnlyInvertsTheState) {
  auto view = std::make_shared<app::DetailDescriptionView>(env(), ui::Rect{0, 0, 304, 400});
  view->setAdVertDetail(describedAdvert("a"), false);
  // On the phone, with no delegate, the tap flips the flag but leaves the button's title as it
  // was.
  view->buttonMoreDesciption()->sendActionsForControlEvents(ui::TouchUpInside);
  EXPECT_TRUE(view->showAllDescription());
  EXPECT_EQ(view->buttonMoreDesciption()->currentTitle(), "Mehr anzeigen") << "the host gives the state back";
}

TEST_F(DetailSections, OnAClearBackgroundThePhoneShowsTheWholeTextWithoutTitleOrButton) {
  auto view = std::make_shared<app::DetailDescriptionView>(env(), ui::Rect{0, 0, 304, 400});
  // The flag is set before the advert, so the first layout already takes the plain form.
  view->isClearBackground = true;
  view->setAdVertDetail(describedAdvert("a"), false);
  EXPECT_TRUE(view->showAllDescription());
  // With a clear background on the phone, no more button is made at all, and the whole text shows
  // from the start.
  EXPECT_EQ(view->buttonMoreDesciption(), nullptr);
  const auto layout = view->currentLayout();
  EXPECT_FALSE(layout.title);
  // Without a title, the text starts at x 0, only 8 below the top.
  EXPECT_EQ(layout.textFrame.origin, (ui::Point{0, 8}));
}

// ---- sharing ----

struct ShareCase {
  const char* name;
  bool pad;
  const char* button;
  std::int32_t channel;
  std::int32_t source;
};

class SharingButtons : public DetailSections, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(SharingButtons, HandTheirChannelAndTheDevicesSource) {
  const auto& c = GetParam();
  if (c.pad) useDevice(ui::Device::pad());
  // The recording view keeps each share, so the buttons can be checked without reaching the
  // sharing service.
  auto view = std::make_shared<RecordingSharingView>(env(), ui::Rect{0, 0, 304, 135});
  auto shown = fetched({4001}).front();
  view->setAdVertDetail(shown);
  const std::string name = c.button;
  // The button is picked by the case's name, and any other name falls through to the last button.
  ui::Button* button = name == "SMS"         ? view->btnSMS()
                       : name == "WhatsApp" ? view->btnWhatsApp()
                       : name == "Facebook" ? view->btnFacebook()
                                            : view->btnTwitter();
  ASSERT_NE(button, nullptr);
  // One tap must record exactly one share, carrying the advert's id and the button's channel both
  // on the share and on its object.
  button->sendActionsForControlEvents(ui::TouchUpInside);
  ASSERT_EQ(view->shares.size(), 1u);
  EXPECT_EQ(view->shares[0].channel, c.channel);
  EXPECT_EQ(view->shares[0].source, c.source);
  ASSERT_NE(view->shares[0].object, nullptr);
  EXPECT_EQ(view->shares[0].object->objectId, 4001);
  EXPECT_EQ(view->shares[0].object->channel, c.channel);
}

INSTANTIATE_TEST_SUITE_P(Devices, SharingButtons,
                         ::testing::Values(ShareCase{"PhoneWhatsApp", false, "WhatsApp", 3, 0},
                                           ShareCase{"PhoneSms", false, "SMS", 4, 0},
                                           ShareCase{"PhoneFacebook", false, "Facebook", 0, 0},
                                           ShareCase{"PhoneTwitter", false, "Twitter", 1, 0},
                                           ShareCase{"TabletTwitter", true, "Twitter", 1, 1},
                                           ShareCase{"TabletFacebook", true, "Facebook", 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetailSections, ThePhoneHasFourButtonsInTwoRowsAndTheTabletTwoInOne) {
  // Each width depends on its channel (SMS 64, WhatsApp 63, Facebook 60, Twitter 61), so each
  // frame shows which channel's title it was sized for.
  const auto width = [](std::int32_t channel) { return 60.0 + channel; };
  const auto phone = app::DetailSharingLayout::make(false, 304, width);
  ASSERT_EQ(phone.buttons.size(), 4u);
  EXPECT_EQ(phone.height, 135);
  EXPECT_EQ(phone.buttons[0].channel, app::SharingChannelSMS);
  // The first row starts at x 10, y 44, with buttons 29 high and 10 apart: 10 + 64 + 10 = 84, then
  // 84 + 63 + 10 = 157.
  EXPECT_EQ(phone.buttons[0].frame, (ui::Rect{10, 44, 64, 29}));
  EXPECT_EQ(phone.buttons[1].channel, app::SharingChannelWhatsApp);
  EXPECT_EQ(phone.buttons[1].frame, (ui::Rect{84, 44, 63, 29}));
  EXPECT_EQ(phone.buttons[2].channel, app::SharingChannelFacebook);
  EXPECT_EQ(phone.buttons[2].frame, (ui::Rect{157, 44, 60, 29}));
  EXPECT_EQ(phone.buttons[3].channel, app::SharingChannelTwitter);
  // The fourth phone button opens the second row at 44 + 29 + 10 = 83.
  EXPECT_EQ(phone.buttons[3].frame, (ui::Rect{10, 83, 61, 29}));
  const auto pad = app::DetailSharingLayout::make(true, 304, width);
  ASSERT_EQ(pad.buttons.size(), 2u);
  EXPECT_EQ(pad.height, 90);
  EXPECT_EQ(pad.buttons[0].frame, (ui::Rect{10, 44, 60, 29}));
  // On the tablet the two buttons share one row, at x 10 and 10 + 60 + 10 = 80, in a section 90
  // high.
  EXPECT_EQ(pad.buttons[1].frame, (ui::Rect{80, 44, 61, 29}));

  // Titles too long for a row move to a row of their own, and the section grows by as much.
  const auto wide = [](std::int32_t) { return 150.0; };
  const auto wrapped = app::DetailSharingLayout::make(false, 304, wide);
  std::vector<double> rows;
  for (const auto& slot : wrapped.buttons) rows.push_back(slot.frame.minY());
  // At 150 each, no two buttons fit within 304 less the 10-point margins (10 + 150 + 10 + 150 >
  // 294), so each takes its own row, 39 apart.
  EXPECT_EQ(rows, (std::vector<double>{44, 83, 122, 161}));
  EXPECT_EQ(wrapped.buttons[2].frame.minX(), 10);
  // The phone's height allows for two rows, so the two extra rows add 2 × 39. The tablet allows
  // for one, so its one extra row adds 39.
  EXPECT_EQ(wrapped.height, 135 + 2 * 39);
  EXPECT_EQ(app::DetailSharingLayout::make(true, 304, wide).height, 90 + 39);

  auto view = std::make_shared<app::DetailSharingView>(env(), ui::Rect{0, 0, 304, 135});
  EXPECT_EQ(view->buttons().size(), 4u);
  // Calling setup again must not add a second set of buttons.
  view->setup();
  EXPECT_EQ(view->buttons().size(), 4u) << "set up once";
  const ui::FixedAdvanceTextMeasurer narrow(4, 17);
  // With narrow 4-point characters all titles fit in two rows, so the phone's height stays at its
  // base of 135, even for a null advert.
  EXPECT_EQ(app::DetailSharingCell::heightOfSharingViewInDetail(nullptr, 320, style(narrow)), 135);
  useDevice(ui::Device::pad());
  auto padView = std::make_shared<app::DetailSharingView>(env(), ui::Rect{0, 0, 304, 90});
  // The tablet view makes only two buttons, and SMS is not among them.
  EXPECT_EQ(padView->buttons().size(), 2u);
  EXPECT_EQ(padView->btnSMS(), nullptr);
  EXPECT_EQ(app::DetailSharingView::heightOfSharingViewInDetail(nullptr, 304, style(narrow, true)), 90);
}

// The phone's buttons in German: two rows, every title whole and every button inside the section (the
// other languages: DetailFromListsTest).
TEST_F(DetailSections, ThePhonesSharingButtonsKeepToTwoRowsWithWholeGermanTitles) {
  auto view = std::make_shared<app::DetailSharingView>(env(), ui::Rect{0, 0, 304, 135});
  view->layoutIfNeeded();
  // The layout made from the German style must need exactly the two rows the base height allows
  // for.
  const auto layout = app::DetailSharingLayout::make(304, style());
  EXPECT_EQ(layout.rows, 2);
  EXPECT_EQ(layout.height, 135);
  EXPECT_EQ(app::DetailSharingView::heightOfSharingViewInDetail(nullptr, 304, style()), 135);
  std::vector<double> rows;
  for (auto* button : view->buttons()) {
    SCOPED_TRACE(button->currentTitle());
    const auto frame = button->frame();
    rows.push_back(frame.minY());
    EXPECT_GE(frame.minX(), 10);
    EXPECT_LE(frame.maxX(), 304 - 10);
    const auto insets = button->contentEdgeInsets();
    // The title must fit inside the button's frame less its content insets. The 0.5 allows for
    // rounding of the measured width.
    EXPECT_GE(frame.width() - insets.left - insets.right,
              ui::TextMeasurer::standard().widthOf(button->currentTitle(), button->titleFont()) - 0.5)
        << "the title is not cut";
  }
  std::sort(rows.begin(), rows.end());
  // Sorted and made unique, the button tops must be exactly the two row positions.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  EXPECT_EQ(rows, (std::vector<double>{44, 83}));
  auto measured = std::make_shared<app::DetailSharingView>(env(), ui::Rect{0, 0, 304, layout.height});
  auto host = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 200});
  host->setBackgroundColor(ui::Color::white());
  // The section is placed 8 in from the left on a white host 320 wide, as a phone page would show
  // it, for the snapshot.
  measured->setFrame({8, 0, 304, layout.height});
  host->addSubview(measured);
  host->layoutIfNeeded();
  driver().snapshot(*host, "detail-sharing-phone-de");
}

// ---- report ----

TEST_F(DetailSections, AHostAnsweringTheLinksGetsTheAdvertThenTheEventIsTracked) {
  auto shown = fetched({4001}).front();
  auto host = std::make_shared<RecordingHost>(
      std::vector<app::DetailAction>{app::DetailAction::ButtonReportAbuseTapped, app::DetailAction::ButtonReportSafetyTapped});
  auto view = std::make_shared<app::DetailReportView>(env(), ui::Rect{0, 0, 304, 120});
  view->setDetailViewController(host);
  view->setAdVertDetail(shown);
  std::vector<std::size_t> eventsWhenPerformed;
  // The hook counts fraud events at the moment the host performs. A count of 0 there proves the
  // host is called before the event is tracked.
  host->onPerform = [&] { eventsWhenPerformed.push_back(events("app_Interaction_PI-Detail-Open_ReportFraud").size()); };
  view->buttonReportAbuse()->sendActionsForControlEvents(ui::TouchUpInside);
  EXPECT_EQ(eventsWhenPerformed, std::vector<std::size_t>{0}) << "the host first, then the event";
  ASSERT_EQ(host->performed.size(), 1u);
  EXPECT_EQ(host->performed[0].first, app::DetailAction::ButtonReportAbuseTapped);
  EXPECT_EQ(host->performed[0].second, shown);
  auto fraud = events("app_Interaction_PI-Detail-Open_ReportFraud");
  ASSERT_EQ(fraud.size(), 1u);
  // The event names the advert by its id, as a string.
  EXPECT_EQ(fraud[0].value("listingId", ""), "4001");

  view->buttonReportSafety()->sendActionsForControlEvents(ui::TouchUpInside);
  ASSERT_EQ(host->performed.size(), 2u);
  EXPECT_EQ(host->performed[1].first, app::DetailAction::ButtonReportSafetyTapped);
  auto hints = events("app_Interaction_PI-Detail-Open_SecurityHint");
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0].value("listingId", ""), "4001");
}

TEST_F(DetailSections, AHostAnsweringNeitherLinkGetsNothingAndTheTapIsStillTracked) {
  auto shown = fetched({4001}).front();
  // The host answers no action, so nothing is performed, but each tap is still tracked.
  auto host = std::make_shared<RecordingHost>(std::vector<app::DetailAction>{});
  auto view = std::make_shared<app::DetailReportView>(env(), ui::Rect{0, 0, 304, 120});
  view->setDetailViewController(host);
  view->setAdVertDetail(shown);
  view->buttonReportAbuse()->sendActionsForControlEvents(ui::TouchUpInside);
  view->buttonReportSafety()->sendActionsForControlEvents(ui::TouchUpInside);
  EXPECT_TRUE(host->performed.empty());
  EXPECT_EQ(events("app_Interaction_PI-Detail-Open_ReportFraud").size(), 1u);
  EXPECT_EQ(events("app_Interaction_PI-Detail-Open_SecurityHint").size(), 1u);
}

TEST_F(DetailSections, ATwoLineTitlePutsTheFirstLinkBelowIt) {
  const ui::FixedAdvanceTextMeasurer measurer(7, 17);
  auto s = style(measurer);
  const auto oneLine = app::DetailReportLayout::make(304, s);
  // The title spans the width less 10 on each side, 284, starting 9 from the top.
  EXPECT_EQ(oneLine.titleFrame, (ui::Rect{10, 9, 284, 17}));
  // The first link starts 8 below the title's bottom.
  EXPECT_EQ(oneLine.reportY, 9 + 17 + 8);
  EXPECT_EQ(oneLine.height, 17 + 80);
  // Fifty characters at 7 points are 350, more than 284, so the title wraps to two lines, 34 high.
  s.text = [](const std::string&) { return std::string(50, 'W'); };  // 350 points: two lines
  const auto twoLines = app::DetailReportLayout::make(304, s);
  EXPECT_EQ(twoLines.titleFrame.height(), 34);
  EXPECT_EQ(twoLines.reportY, 9 + 34 + 8) << "not covered by the title's second line";
  EXPECT_EQ(twoLines.height, 34 + 80);
  // The tablet title is inset 29 in total, giving 275, as in the description.
  EXPECT_EQ(app::DetailReportLayout::make(304, style(measurer, true)).titleFrame.width(), 304 - 29);
  // The cell adds 15 below the view's 17 + 80, at a cell width of 320.
  EXPECT_EQ(app::DetailReportCell::heightOfReportViewInDetail(nullptr, 320, style(measurer)), 17 + 80 + 15);

  auto view = std::make_shared<app::DetailReportView>(env(), ui::Rect{0, 0, 304, 120});
  // The view is laid out directly here, with the standard style, outside any table.
  view->layoutSubviews();
  const auto laidOut = app::DetailReportLayout::make(304, style());
  EXPECT_EQ(view->buttonReportAbuse()->frame().minY(), laidOut.reportY);
  // The safety link starts exactly where the abuse link ends.
  EXPECT_EQ(view->buttonReportSafety()->frame().minY(), view->buttonReportAbuse()->frame().maxY());
}

// ---- the page ----

TEST_F(DetailSections, ThePhonePageShowsTheSectionsOf4001AndExpandsItsDescription) {
  auto shown = fetched({4001}).front();
  auto pager = openPager(shown);
  auto* current = page(*pager);
  ASSERT_NE(current, nullptr);
  showPictures();
  // Snapshots are taken only after the pictures are in and the attribute row is at the top.
  scrollTo(*current, app::DetailCellTypeAttribute);
  driver().snapshot("detail-sections-4001-attributes");
  auto& table = current->tableView();
  // Section 2 holds the description on 4001's page.
  auto* description = dynamic_cast<app::DetailDescriptionCell*>(table.cellForRow({2, 0}));
  ASSERT_NE(description, nullptr);
  ASSERT_NE(description->detailDescriptionView(), nullptr);
  auto* button = description->detailDescriptionView()->buttonMoreDesciption();
  ASSERT_NE(button, nullptr);
  scrollTo(*current, app::DetailCellTypeDescription);
  driver().snapshot("detail-sections-4001-collapsed");
  // The description must be long enough to collapse, or there would be no button to tap.
  EXPECT_TRUE(ui::testing::Driver::isShowing(*button)) << "the description of 4001 is long enough to collapse";
  EXPECT_EQ(button->currentTitle(), "Mehr anzeigen");
  const double collapsed = table.rectForRow({2, 0}).height();

  // The tap goes through the page, which expands the text and reloads the row, so the taller row
  // must be fetched again before its title is read.
  driver().tap(*button);
  settle();
  EXPECT_TRUE(current->showAllDescription());
  EXPECT_GT(table.rectForRow({2, 0}).height(), collapsed);
  // The row is looked up again because the reload may hand out a different cell object.
  description = dynamic_cast<app::DetailDescriptionCell*>(table.cellForRow({2, 0}));
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(description->detailDescriptionView()->buttonMoreDesciption()->currentTitle(), "Weniger anzeigen");
  driver().snapshot("detail-sections-4001-expanded");

  scrollTo(*current, app::DetailCellTypeSharing);
  driver().snapshot("detail-sections-4001-sharing-report");
  scrollTo(*current, app::DetailCellTypeReport);
  auto* report = dynamic_cast<app::DetailReportCell*>(table.cellForRow({7, 0}));
  ASSERT_NE(report, nullptr);
  // The report row's height is its view's height plus the 15 the cell adds, as
  // `heightOfReportViewInDetail` gives it.
  EXPECT_EQ(report->detailReportView()->frame().height() + 15, table.rectForRow({7, 0}).height());
}

// Words and an occasional stray "&" or "<b" that closes nothing, `bytes` long: what a hostile reply
// might hold.
std::string hostileText(std::size_t bytes) {
  std::string out;
  // Runs of 3 to 9 letters are joined by blanks, and every fiftieth joint carries a stray "&" and
  // "<b" with nothing closing them.
  for (std::size_t i = 0; out.size() < bytes; ++i) {
    out.append(3 + i % 7, static_cast<char>('a' + i % 26));
    out += i % 50 == 49 ? " & <b " : " ";
  }
  // The last run is cut so the text is exactly `bytes` long.
  out.resize(bytes);
  return out;
}

TEST_F(DetailSections, AMegabyteTitleAndDescriptionOpenWithinThePagesBounds) {
  auto shown = fetched({4001}).front();
  auto pager = openPager(shown);
  // The texts a hostile reply might have brought, on the advert the page shows (the page's own fetch of
  // the advert is over), laid out anew.
  const std::string huge = hostileText(1 << 20);
  // The texts are set on the same advert object the page shows, after its fetch is over, so the
  // reload lays them out and no fetch replaces them.
  shown->setTitle(huge);
  shown->setDescription(huge);
  // The platform's count of shaped text units is read before the reload, so the difference covers
  // only the new layout.
  const std::size_t before = ui::detail::shapedTextUnits();
  pager->collectionView()->reloadData();
  settle();
  auto* current = page(*pager);
  ASSERT_NE(current, nullptr);
  auto& table = current->tableView();
  auto* gallery = dynamic_cast<app::DetailGalleryCell*>(table.cellForRow({0, 0}));
  ASSERT_NE(gallery, nullptr);
  ASSERT_NE(gallery->galleryContentView(), nullptr);
  const auto& title = gallery->galleryContentView()->titleLabel();
  // Cut at the bound (less a blank before the cut), with the ellipsis.
  EXPECT_LE(ui::utf16Length(title.text()), app::detail::kPageTitleLength + 1);
  EXPECT_GE(ui::utf16Length(title.text()), app::detail::kPageTitleLength - 1);
  EXPECT_TRUE(title.text().ends_with("\xE2\x80\xA6"));
  // Its frame holds every line of the bounded title, a few dozen.
  const double lines = title.frame().height() / title.font().lineHeight();
  // The frame's height, divided by the line height, must match the number of lines actually
  // displayed, to within one.
  EXPECT_NEAR(static_cast<double>(title.displayedLines().size()), lines, 1.0);
  EXPECT_LT(lines, 60);
  driver().snapshot("detail-sections-megabyte-title");

  scrollTo(*current, app::DetailCellTypeDescription);
  auto* description = dynamic_cast<app::DetailDescriptionCell*>(table.cellForRow({2, 0}));
  ASSERT_NE(description, nullptr);
  const auto collapsed = description->detailDescriptionView()->currentLayout();
  ASSERT_TRUE(collapsed.text);
  // The collapsed text is bounded the same way, at `kPageDescriptionLength` give or take one, and
  // it is still long enough to collapse.
  EXPECT_LE(ui::utf16Length(*collapsed.text), app::detail::kPageDescriptionLength + 1);
  EXPECT_GE(ui::utf16Length(*collapsed.text), app::detail::kPageDescriptionLength - 1);
  EXPECT_TRUE(collapsed.buttonShown);
  driver().snapshot("detail-sections-megabyte-collapsed");
  driver().tap(*description->detailDescriptionView()->buttonMoreDesciption());
  settle();
  ASSERT_TRUE(current->showAllDescription());
  description = dynamic_cast<app::DetailDescriptionCell*>(table.cellForRow({2, 0}));
  ASSERT_NE(description, nullptr);
  const auto expanded = description->detailDescriptionView()->currentLayout();
  // About forty characters a line: the bounded text's lines, far below Qt's widget geometry.
  EXPECT_GT(expanded.textFrame.height(), 100 * ui::Font::named("HelveticaNeue-Light", 14).lineHeight());
  EXPECT_LT(table.rectForRow({2, 0}).height(), 2000 * ui::Font::named("HelveticaNeue-Light", 14).lineHeight());
  scrollTo(*current, app::DetailCellTypeSharing);
  driver().snapshot("detail-sections-megabyte-expanded-end");
  // What was measured: the bounded texts a few times over (the page's widths, the phone and the table's
  // passes), never the megabytes.
  EXPECT_LT(ui::detail::shapedTextUnits() - before, 20 * (app::detail::kPageDescriptionLength + app::detail::kPageTitleLength));
}

TEST(PageText, IsCutAtItsBoundAtAClustersStart) {
  // A text as long as the bound is returned unchanged, with no ellipsis.
  EXPECT_EQ(app::detail::boundedPageText(std::string("Velo"), 4), "Velo");
  // A cut at 5 would keep "Velo " and end in a blank; the blank is dropped before the ellipsis.
  EXPECT_EQ(app::detail::boundedPageText(std::string("Velo fahren"), 5), "Velo\xE2\x80\xA6") << "no blank before it";
  EXPECT_EQ(app::detail::boundedPageText(std::nullopt, 5), std::nullopt);
  // Six UTF-16 units a flag: the bound falls inside the fourth, which goes whole.
  const std::string flag = "\U0001F3F3\uFE0F\u200D\U0001F308";
  // Three whole flags make 18 units. The fourth would end past 20, so it is left out whole rather
  // than split, and the ellipsis follows the third.
  EXPECT_EQ(app::detail::boundedPageText(flag + flag + flag + flag + flag, 20), flag + flag + flag + "\xE2\x80\xA6");
  // The description's preparing stops short of the megabytes.
  const auto prepared = app::DetailDescriptionView::trimDescription(std::string(1 << 20, '&'));
  ASSERT_TRUE(prepared);
  // Even a megabyte of ampersands is cut to the description's bound, plus one unit, before the
  // text is prepared.
  EXPECT_EQ(ui::utf16Length(*prepared), app::detail::kPageDescriptionLength + 1);
}

TEST_F(DetailSections, ThePageOf4006HasNoPriceRow) {
  auto shown = fetched({4006}).front();
  const auto rows = app::DetailAttributeView::arrayOfAttributesInfoForAdvertDetail(shown, style());
  ASSERT_FALSE(rows.empty());
  // The price of 0.0005 gives no row, so the type row opens the table.
  EXPECT_EQ(rows.front(), kType) << "a price of 0.0005 has no row";
  auto pager = openPager(shown);
  auto* current = page(*pager);
  ASSERT_NE(current, nullptr);
  showPictures();
  scrollTo(*current, app::DetailCellTypeAttribute);
  driver().snapshot("detail-sections-4006");
}

TEST_F(DetailSections, AShareFromThePhonePageIsWrittenToTheOutboxAndTracked) {
  // Both pager and row are kept, so the page stays alive while its sharing button is tapped.
  const auto [pager, sharing] = openSharingRowOf4001();
  ASSERT_NE(sharing, nullptr);
  driver().tap(*sharing->detailSharingView()->btnWhatsApp());
  // The share goes through the sharing service after a short delay, so the driver time is advanced
  // before settling.
  driver().advance(0.2);
  settle();
  std::vector<std::filesystem::path> written;
  const auto outbox = app::Helper::publicDataPath() / "outbox";
  // A missing outbox counts as nothing written, and the size check below then fails.
  if (std::filesystem::exists(outbox))
    for (const auto& entry : std::filesystem::directory_iterator(outbox)) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].extension(), ".json");
  std::ifstream in(written[0]);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file's text must hold 4001's title, which shows that the share carried this advert.
  EXPECT_THAT(content, ::testing::HasSubstr("Testinserat 1")) << "the advert went out";
  EXPECT_EQ(events("app_Share_PI-Share_Whatsapp").size(), 1u) << "the sharing service tracks the share";
}

// The share sheets are the platform's own and speak the app's language: "Abbrechen" and "Senden" show
// whole in the bar and the channel's name stays clear of both.
TEST_F(DetailSections, TheSmsSheetFromThePhonePageShowsItsGermanBarButtonsWhole) {
  // The lookup returns null for keys the environment does not translate, i.e. when the text comes
  // back equal to the key, so the platform keeps its own text for those.
  ui::Application::shared()->setSystemTextLookup([env = env()](const std::string& key) -> std::optional<std::string> {
    const auto text = env->text(key);
    return text == key ? std::nullopt : std::optional<std::string>(text);
  });
  // The reset runs when the scope ends, even on an early return from a failed ASSERT, so later
  // tests get no leftover lookup.
  struct ResetLookup {
    ~ResetLookup() { ui::Application::shared()->setSystemTextLookup(nullptr); }
  } resetLookup;
  const auto [pager, sharing] = openSharingRowOf4001();
  ASSERT_NE(sharing, nullptr);
  driver().tap(*sharing->detailSharingView()->btnSMS());
  driver().advance(0.2);  // the sharing service's short wait behind its progress overlay
  const auto presentedSheet = [&]() -> app::SharingComposerViewController* {
    return dynamic_cast<app::SharingComposerViewController*>(pager->presentedViewController());
  };
  // The sheet is presented after the service's wait, so the driver is pumped until it appears; a
  // timeout fails the test.
  ASSERT_TRUE(pumpUntil([&] { return presentedSheet() != nullptr; }));
  driver().advance(1);  // the sheet has slid in and the progress overlay is gone
  settle();
  auto* sheet = presentedSheet();
  ASSERT_NE(sheet, nullptr);
  auto& cancel = sheet->cancelButton();
  auto& send = sheet->sendButton();
  EXPECT_EQ(cancel.currentTitle(), "Abbrechen");
  EXPECT_EQ(send.currentTitle(), "Senden");
  for (auto* button : {&cancel, &send}) {
    SCOPED_TRACE(button->currentTitle());
    // Each bar button must be at least as wide as its measured title, less 0.5 for rounding.
    EXPECT_GE(button->frame().width(),
              ui::TextMeasurer::standard().widthOf(button->currentTitle(), button->titleFont()) - 0.5)
        << "the title is not cut";
  }
  auto* title = ui::testing::Driver::find<ui::Label>(*sheet->view(), [](ui::Label& l) { return l.text() == "SMS"; });
  ASSERT_NE(title, nullptr);
  const auto titleFrame = title->frame();  // the title and the buttons share the bar
  // The title label must lie wholly between the two buttons' frames.
  EXPECT_GE(titleFrame.minX(), cancel.frame().maxX());
  EXPECT_LE(titleFrame.maxX(), send.frame().minX());
  driver().snapshot("detail-sharing-sms-sheet-de");
  driver().tap(cancel);
  driver().advance(1);
  // After cancel, the sheet must be dismissed, so no presented composer is left.
  EXPECT_TRUE(pumpUntil([&] { return presentedSheet() == nullptr; }));
}

// The sections as the tablet page places them in its columns: directly, without cells.
TEST_F(DetailSections, TheTabletColumnOfSections) {
  useDevice(ui::Device::pad());
  auto shown = fetched({4001}).front();
  // The whole advert, its attribute values with it, as the tablet pane fetches it.
  shown->asyncGetAdvertDetail();
  settle();
  auto screen = make<app::BaseViewController>();
  show(screen);
  auto& root = *screen->view();
  root.setBackgroundColor(env()->theme().backgroundColor());
  const auto s = style(ui::TextMeasurer::standard(), true);
  double x = 10;
  double y = 10;
  // Each view is placed at the current column position, 304 wide, and the next one goes directly
  // below it.
  auto place = [&](std::shared_ptr<app::CustomDetailContentView> view, double height) {
    view->setFrame({x, y, 304, height});
    root.addSubview(view);
    y += height;
  };
  auto attributes = std::make_shared<app::DetailAttributeView>(env());
  attributes->setAdvertDetail(shown);
  place(attributes, app::DetailAttributeView::heightOfAttributeViewInDetail(shown, 304, s));
  auto description = std::make_shared<app::DetailDescriptionView>(env());
  // The frame comes from the static height before the advert is set, so the view lays out into the
  // space its height function chose.
  place(description, app::DetailDescriptionView::heightOfDescriptionViewInDetail(shown, 304, false, s));
  description->setAdVertDetail(shown);
  // The right column.
  y = 10;
  // The right column starts at 10 + 304 + 16.
  x = 330;
  auto sharing = std::make_shared<app::DetailSharingView>(env());
  sharing->setAdVertDetail(shown);
  place(sharing, app::DetailSharingView::heightOfSharingViewInDetail(shown, 304, s));
  auto report = std::make_shared<app::DetailReportView>(env());
  // The report is shown plain, with no background and no dividing line.
  report->isClearBackground = true;
  report->notNeedToDrawLine = true;
  report->setAdVertDetail(shown);
  place(report, app::DetailReportView::heightOfReportViewInDetail(shown, 304, s));
  driver().runUntilIdle();
  ASSERT_NE(description->buttonMoreDesciption(), nullptr);
  EXPECT_TRUE(ui::testing::Driver::isShowing(*description->buttonMoreDesciption()));
  // On the tablet the sharing view has only its two buttons.
  EXPECT_EQ(sharing->buttons().size(), 2u);
  driver().snapshot("detail-sections-4001-pad");
}

}  // namespace
