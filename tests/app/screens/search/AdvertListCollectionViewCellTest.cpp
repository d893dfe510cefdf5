/*
 * Tests what the advert list cell shows for an advert and for the reader's state. Each CellCase
 * gives an advert (price, picture sizes, product ids), the reader's state (logged in, favourite,
 * visited) and the expected display. The fixture builds the advert with one picture per listed
 * size, each file ending in "_<size>.jpg", so the thumbnail URL's ending shows which size the cell
 * chose. Login, favourites and history are set up in the client before setAdvertDetail and checked
 * straight after it. A second fixture covers selection on phone and tablet and a cell with no
 * advert.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/common/AdvertListBackgroundTitleView.h"
#include "app/screens/common/AdvertListCollectionViewCell.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "tests/support/screen/ScreenTest.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/lists/VLAdvertDetailHistoryList.h"
#include "velmo/models/member/VLMember.h"

namespace {

using app::AdvertListCollectionViewCell;

// One advert as the cell gets it, and what the cell must show.
struct CellCase {
  // Used in the title, in the generated test name and in the snapshot name, so it must be a valid
  // test-name identifier.
  const char* name;
  // The cases expect 0.001 and below to hide the price and 0.002 to show it.
  double price;
  std::vector<int> pictureSizes;  // the sizes the advert has pictures of
  // held means the advert was added to the favourites during a logged-in session. When loggedIn is
  // false the member is logged out again afterwards.
  bool loggedIn, held, visited;
  // The cases expect 19 to give the premium mark and 30 the prestige mark. When both are present
  // the premium mark is shown.
  std::vector<std::int32_t> productIds;
  // Expected:
  bool priceShown;
  std::string pictureSize;  // "" : no picture asked for; else the file name's size part
  // The favourite button is selected only when the advert is held and the member is still logged
  // in.
  bool favourite;
  int mark;  // -1 none, else the image type
};

class AdvertListCell : public screentest::ScreenTest, public ::testing::WithParamInterface<CellCase> {
 protected:

  // Every picture shares the same picture id and sort order, so size is the only thing that can
  // decide the cell's choice. Paths lie under the test backend's origin.
  std::shared_ptr<velmo::VLAdvertDetail> advertFor(const CellCase& c, int id) {
    auto advert = velmo::VLAdvertDetail::advertDetailWithId(velmo::AdvertId(id));
    advert->setTitle(std::string("Inserat ") + c.name);
    advert->setPrice(c.price);
    advert->setProductIds(c.productIds);
    velmo::VLAdvertDetail::PictureList pictures;
    for (int size : c.pictureSizes) {
      velmo::VLPicture::Fields f;
      f.size = size;
      f.pictureId = 1;
      f.sortOrder = 1;
      f.filePath = standin().origin() + "/img/none_" + std::to_string(size) + ".jpg";
      f.advertDetailId = id;
      pictures.push_back(velmo::VLPicture::create(f));
    }
    advert->setPictures(pictures);
    return advert;
  }
};

TEST_P(AdvertListCell, ShowsPriceMarksPictureAndTitleOfItsAdvert) {
  const auto& c = GetParam();
  // Uses the first advert the backend's store holds, so the favourite and history calls refer to a
  // known advert.
  const int id = standin().store().advertIds().at(0);
  // Adding a favourite needs a session, so a held case logs in even when loggedIn is false.
  if (c.loggedIn || c.held) logIn();
  if (c.held) {
    context().client()->advertDetailFavoriteList()->asyncAddToFavorites(velmo::AdvertId(id));
    settle();
    ASSERT_TRUE(context().client()->advertDetailFavoriteList()->contains(velmo::AdvertId(id)));
    // Logs out after the favourite is stored, which checks that the cell hides a favourite it
    // cannot show for a logged-out reader.
    if (!c.loggedIn) context().client()->currentMember()->logout();
  }
  if (c.visited) context().client()->advertDetailHistoryList()->addToHistory(velmo::AdvertId(id));

  auto cell = std::make_shared<AdvertListCollectionViewCell>(env()->theme());
  cell->setFrame({10, 80, 300, AdvertListCollectionViewCell::kHeight});
  // The context is given before the advert, since the cell reads favourites and history from the
  // client.
  cell->setContext(context().get());
  cell->setAdvertDetail(advertFor(c, id));
  auto& theme = *cell->theme();

  EXPECT_EQ(!cell->lblPrice().isHidden(), c.priceShown);
  if (c.pictureSize.empty()) {
    EXPECT_EQ(cell->thumbnailUrl(), "");
    EXPECT_EQ(cell->thumbView().image(), ui::ImageStore::shared().named("ListNoImage"));
    // Guards against the equality above passing only because both images are null.
    EXPECT_NE(cell->thumbView().image(), nullptr) << "the theme has the no-picture image";
  } else {
    // The chosen size follows the sizes held: 1 to 5 gives "_3.jpg", 5 and 4 give "_4.jpg", and 5
    // alone gives "_5.jpg".
    EXPECT_THAT(cell->thumbnailUrl(), ::testing::EndsWith("_" + c.pictureSize + ".jpg"));
  }
  EXPECT_EQ(cell->btnFavorite().isSelected(), c.favourite);
  EXPECT_EQ(cell->visitedView().isHidden(), !c.visited);
  EXPECT_EQ(cell->topView().isHidden(), c.mark < 0);
  if (c.mark >= 0) {
    EXPECT_EQ(cell->topView().image(), theme.image(c.mark));
  }
  // A top mark makes the title bold and the price regular weight. Without a mark the title is
  // regular and the price light.
  EXPECT_EQ(cell->titleView().titleFont(), c.mark >= 0 ? theme.boldFont12() : theme.regularFont12());
  EXPECT_EQ(cell->titleView().title(), std::string("Inserat ") + c.name) << "every look draws the advert's title";
  EXPECT_EQ(cell->titleView().accessibilityLabel(), std::string("Inserat ") + c.name);
  EXPECT_EQ(cell->lblPrice().font(), c.mark >= 0 ? theme.regularFont14() : theme.lightFont14());

  // The cell is placed in a host with the theme's background so the snapshot looks as it would in
  // the list.
  auto host = std::make_shared<ui::ViewController>();
  host->view()->setBackgroundColor(theme.backgroundColor());
  host->view()->addSubview(cell);
  show(host);
  driver().snapshot(std::string("results-cell-") + c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Adverts, AdvertListCell,
    ::testing::Values(
        CellCase{"NoPriceNoPicture", 0, {}, false, false, false, {}, false, "", false, -1},
        CellCase{"PriceAtTheLimit", 0.001, {5}, false, false, false, {}, false, "5", false, -1},
        CellCase{"PriceAboveTheLimit", 0.002, {5, 4}, false, false, false, {}, true, "4", false, -1},
        CellCase{"MediumFirst", 1250, {1, 2, 3, 4, 5}, false, false, true, {}, true, "3", false, -1},
        CellCase{"Premium", 1250, {3}, false, false, false, {19}, true, "3", false, app::ImageTypeTopMarkPremium},
        CellCase{"Prestige", 1250, {3}, false, false, false, {30}, true, "3", false, app::ImageTypeTopMarkPrestige},
        CellCase{"PremiumWinsOverPrestige", 99.5, {}, false, false, false, {19, 30}, true, "", false,
                 app::ImageTypeTopMarkPremium},
        CellCase{"LoggedInNotHeld", 10, {}, true, false, false, {}, true, "", false, -1},
        CellCase{"LoggedInAndHeld", 10, {}, true, true, false, {}, true, "", true, -1},
        CellCase{"HeldButLoggedOut", 10, {}, false, true, false, {}, true, "", false, -1}),
    [](const auto& info) { return std::string(info.param.name); });

class AdvertListCellSelection : public screentest::ScreenTest {};

TEST_F(AdvertListCellSelection, OnlyTheTabletRecordsASelectedAdvertAsVisited) {
  for (const bool pad : {false, true}) {
    // Each pass uses a different advert, so the phone pass's history entry, if any, cannot satisfy
    // the tablet check.
    const int id = standin().store().advertIds().at(pad ? 1 : 0);
    auto advert = velmo::VLAdvertDetail::advertDetailWithId(velmo::AdvertId(id));
    auto cell = std::make_shared<AdvertListCollectionViewCell>(env()->theme());
    cell->setContext(context().get());
    // Must be set before the advert and the selection, since the selection's effect depends on it.
    cell->setIsPad(pad);
    cell->setAdvertDetail(advert);
    cell->setSelected(true);
    // Selecting the cell writes history and shows the highlighted visited mark only on the tablet.
    EXPECT_EQ(context().client()->advertDetailHistoryList()->contains(velmo::AdvertId(id)), pad) << pad;
    EXPECT_EQ(cell->visitedView().isHighlighted(), pad);
    EXPECT_EQ(cell->visitedView().isHidden(), !pad);
  }
}

TEST_F(AdvertListCellSelection, AnEmptyPositionShowsAPlaceholderWithoutMarks) {
  auto cell = std::make_shared<AdvertListCollectionViewCell>(env()->theme());
  cell->setContext(context().get());
  // A null advert hides the favourite button, price and mark and leaves the title unset, not an
  // empty string.
  cell->setAdvertDetail(nullptr);
  EXPECT_TRUE(cell->btnFavorite().isHidden());
  EXPECT_TRUE(cell->lblPrice().isHidden());
  EXPECT_TRUE(cell->topView().isHidden());
  EXPECT_EQ(cell->titleView().title(), std::nullopt);
}

}  // namespace
