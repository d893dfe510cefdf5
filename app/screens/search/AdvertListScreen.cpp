/*
 * Shared base of the advert list screens. It builds the collection view with its cell, header and
 * footer views, and keeps the held advert count, the selection and the last footer, which the
 * subclasses' data source methods use. A subclass binds advertDetailList_ and drives it through
 * restartSearch, fetchNextPage and reloadAfterPage. Favourite taps go through
 * AdvertListFavourites, and their outcomes arrive on the favourites list's add and remove
 * observations, which redraw the visible cells and track the change. A tap while logged out keeps
 * the advert and shows the login, so a subclass can add it later with addFavouriteAfterLogin.
 */
#include "app/screens/search/AdvertListScreen.h"

#include <algorithm>
#include <utility>

#include "app/screens/routes/Routes.h"
#include "app/screens/search/AdvertListFavourites.h"
#include "app/screens/search/HeaderSectionView.h"
#include "app/screens/search/SortViewController.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AppState.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/NavigationController.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {

using Self = AdvertListScreen;
constexpr double kContentBottomInset = 15;
// Side insets of each section. sizeForItem subtracts the same left and right, so an item in a grid
// 320 wide is 300 wide.
const ui::EdgeInsets kSectionInsets{0, 10, 0, 10};

}  // namespace

AdvertListScreen::AdvertListScreen(ScreenEnvironmentPtr environment) : BaseViewController(std::move(environment)) {}

AdvertListScreen::~AdvertListScreen() {
  if (collectionView_) {
    // The grid holds this screen as a raw pointer, so both links are cleared before the screen
    // goes away.
    collectionView_->setDataSource(nullptr);
    collectionView_->setDelegate(nullptr);
  }
}

void AdvertListScreen::addCollectionView() {
  auto v = view();
  auto layout = std::make_shared<ui::FlowLayout>();
  layout->setSectionInset(kSectionInsets);
  collectionView_ = std::make_shared<ui::CollectionView>(v->bounds(), layout);
  collectionView_->setAutoresizingMask(ui::FlexibleSize);
  collectionView_->setBackgroundColor(env().theme().backgroundColor());
  collectionView_->setContentInset({0, 0, kContentBottomInset, 0});
  registerThemedCell<AdvertListCollectionViewCell>(*collectionView_, AdvertListCollectionViewCell::nameOfCell(), env().theme());
  auto* theme = &env().theme();
  collectionView_->registerSupplementaryView(
      ui::CollectionView::kElementKindSectionFooter, FooterLoadMoreView::nameOfView(),
      [theme] { return std::make_shared<FooterLoadMoreView>(*theme); });
  collectionView_->registerSupplementaryView(
      ui::CollectionView::kElementKindSectionHeader, HeaderSectionView::nameOfView(),
      [theme] { return std::make_shared<HeaderSectionView>(*theme); });
  // Virtual hook: each subclass registers its own first-section header here.
  registerFirstHeader(*collectionView_);
  collectionView_->setDataSource(this);
  collectionView_->setDelegate(this);
  v->addSubview(collectionView_);
}

std::int32_t AdvertListScreen::pageSize() const {
  auto client = env().client();
  const std::int32_t size = client ? client->advertListPageSize() : 0;
  // Falls back to 20 when there is no client or it reports 0 or less.
  return size > 0 ? size : 20;
}

std::optional<std::int32_t> AdvertListScreen::heldAdvertCount() {
  auto list = advertDetailList_.lock();
  // nullopt when no list is bound, which keeps "not known" apart from zero.
  return list ? AdvertListPaging::heldPositions(*list) : std::nullopt;
}

// ---- pages ----

void AdvertListScreen::restartSearch(velmo::VLAdvertDetailList& list) {
  // Cancels first, so no earlier fetch is still running while the list is rewound. The count is
  // cleared and the grid reloaded before the new request, so old adverts are not shown while it
  // runs.
  list.asynCancelGetAdvertDetails();
  list.rewindAndSave();
  advertCount_.reset();
  collectionView_->reloadData();
  list.asyncGetAdvertDetails();
}

void AdvertListScreen::fetchNextPage() {
  // The footer spins while the page is fetched; reloadAfterPage stops it.
  if (footerLoadMoreView_) footerLoadMoreView_->setActive(true);
  if (auto list = advertDetailList_.lock()) list->asyncGetAdvertDetails();
}

std::int32_t AdvertListScreen::reloadAfterPage() {
  collectionView_->reloadData();
  if (footerLoadMoreView_) footerLoadMoreView_->setActive(false);
  return listTotal();
}

std::int32_t AdvertListScreen::listTotal() const {
  auto list = advertDetailList_.lock();
  if (!list) return 0;
  // A reply without its total (-1, unknown) still brought the adverts shown: they are counted, not "0".
  return list->totalCount() >= 0 ? list->totalCount() : advertCount();
}

std::string AdvertListScreen::paneTitle(int index) const {
  // Example: index 0 with a total of 37 gives "1 / 37".
  return std::to_string(index + 1) + " / " + std::to_string(listTotal());
}

ui::CollectionViewCellPtr AdvertListScreen::cellForItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<AdvertListCollectionViewCell>(
      collectionView.dequeueReusableCell(AdvertListCollectionViewCell::nameOfCell(), indexPath));
  if (!cell) return nullptr;
  // A reused cell may have shown another advert, so context, device, advert, delegate and
  // selection are all set again.
  cell->setContext(env().context());
  cell->setIsPad(env().isPad());
  cell->setAdvertDetail(advertForItem(indexPath));
  cell->setDelegate(selfAs<Self>());
  cell->setSelected(selectedIndexPath_ && *selectedIndexPath_ == indexPath);
  return cell;
}

std::shared_ptr<FooterLoadMoreView> AdvertListScreen::footerForSection(ui::CollectionView& collectionView,
                                                                      const std::string& kind,
                                                                      ui::IndexPath indexPath) {
  auto footer = std::dynamic_pointer_cast<FooterLoadMoreView>(
      collectionView.dequeueReusableSupplementaryView(kind, FooterLoadMoreView::nameOfView(), indexPath));
  if (!footer) return nullptr;
  // The last footer dequeued is remembered, so fetchNextPage and reloadAfterPage can switch its
  // spinner.
  footerLoadMoreView_ = footer;
  footer->setDelegate(selfAs<Self>());
  // Only the last footer gets a title while more pages remain: "load more" when adverts are held,
  // "load" when none are. It spins unless the last fetch failed, which leaves it waiting for a
  // tap.
  if (indexPath.section == numberOfSections(collectionView) - 1 && hasMorePages()) {
    footer->setTitle(text(advertCount() > 0 ? "apps.loadmoreresults" : "apps.loadresults"));
    footer->setActive(!isErrorSearch_);
  } else {
    footer->setTitle(std::nullopt);
    footer->setActive(false);
  }
  return footer;
}

ui::Size AdvertListScreen::sizeForItem(ui::CollectionView& collectionView, ui::FlowLayout&, ui::IndexPath) {
  return {collectionView.bounds().size.width - kSectionInsets.left - kSectionInsets.right,
          AdvertListCollectionViewCell::kHeight};
}

void AdvertListScreen::scrollToHeldAdvert(int index) {
  advertCount_ = heldAdvertCount();
  // Indices outside the held adverts are ignored.
  if (index < 0 || index >= advertCount()) return;
  collectionView_->reloadData();
  // Reloaded and laid out before scrolling, so the target index path exists in the grid.
  collectionView_->layoutIfNeeded();
  collectionView_->scrollToItem(paging().indexPathForIndex(index), ui::ScrollPositionCenteredVertically, false);
}

bool AdvertListScreen::moveSelectionTo(ui::IndexPath indexPath, bool redrawPrevious) {
  const ui::IndexPath first = ui::IndexPath::forItem(0, 0);
  // Refuses the path already selected, except the first item, which passes again.
  if (selectedIndexPath_ && *selectedIndexPath_ == indexPath && indexPath != first) return false;
  const auto previous = std::exchange(selectedIndexPath_, indexPath);
  // Only the previous cell is redrawn to drop its highlight, and only if its path still exists in
  // the grid, e.g. after a new search shrank it.
  if (redrawPrevious && previous && *previous != indexPath && previous->section < collectionView_->numberOfSections() &&
      previous->item() < collectionView_->numberOfItems(previous->section))
    collectionView_->reloadItems({*previous});
  return true;
}

// ---- favourites ----

void AdvertListScreen::observeFavourites() {
  // Starting over drops older observations, so calls repeated by registerObservers leave one pair.
  stopObservingFavourites();
  auto favourites = env().client() ? env().client()->advertDetailFavoriteList() : nullptr;
  if (!favourites) return;
  using Favourites = velmo::VLAdvertDetailFavoriteList;
  // Both observations share these handlers and are told apart by the added flag.
  auto callbacks = [this](bool added) {
    return kit::Observation::bind(
        selfAs<Self>(),
        kit::OwnerCallbacks<Self>{.success = [added](Self& self, const auto&, std::int32_t) { self.favouriteChanged(added); },
                                  .failure =
                                      [](Self& self, const auto&, std::int32_t status, const kit::DVOptionalError& error) {
                                        // On failure the visible cells are redrawn before the
                                        // error shows.
                                        self.reloadVisibleItems();
                                        self.showError(error, status);
                                      }});
  };
  addFavoriteObservation_ =
      kit::Observation::observe(favourites, &Favourites::addObserverForAddAdvertDetailFavoriteOperation,
                                &Favourites::removeObserverForAddAdvertDetailFavoriteOperation, callbacks(true));
  removeFavoriteObservation_ =
      kit::Observation::observe(favourites, &Favourites::addObserverForRemoveAdvertDetailFavoriteOperation,
                                &Favourites::removeObserverForRemoveAdvertDetailFavoriteOperation, callbacks(false));
}

void AdvertListScreen::stopObservingFavourites() {
  addFavoriteObservation_.reset();
  removeFavoriteObservation_.reset();
}

void AdvertListScreen::buttonFavoriteTapped(const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
  if (!advert) return;
  const bool loggedIn = AdvertListFavourites::isLoggedIn(env());
  // A tap on an advert not counted as a favourite, including any tap while logged out, is tracked
  // as an attempt to add it.
  if (!AdvertListFavourites::countsAsFavourite(env(), *advert)) {
    updateDataLayer();
    auto list = advertDetailList_.lock();
    if (auto* tracker = env().tracker(); tracker && list)
      tracker->trackGoogleEvent("app_Interaction_PI-List", "Try_Add_Favourite", std::nullopt, list->searchParameters(),
                                advert);
  }
  // The change starts from the list, so favouriteChanged tracks it here.
  env().state().setIsFavoritingFromDetail(false);
  if (loggedIn) {
    addOrRemoveFavoriteForAdvertDetail(advert);
  } else {
    // Kept for addFavouriteAfterLogin; loginViewDidClose clears it.
    selectedAdvertDetail_ = advert;
    env().routes().showLogIn(*this, {.openedFrom = AccountOpenedFromList, .delegate = loginDelegate()});
  }
}

void AdvertListScreen::addOrRemoveFavoriteForAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  selectedAdvertDetail_.reset();
  AdvertListFavourites::addOrRemove(env(), advert);
}

void AdvertListScreen::addFavouriteAfterLogin() {
  // Taken out so it is used once. Only an advert not yet held is toggled, so the toggle adds it
  // and never removes one.
  auto advert = std::exchange(selectedAdvertDetail_, nullptr);
  if (advert && AdvertListFavourites::isLoggedIn(env()) && !AdvertListFavourites::isHeld(env(), *advert))
    addOrRemoveFavoriteForAdvertDetail(advert);
}

void AdvertListScreen::favouriteChanged(bool added) {
  reloadVisibleItems();
  // Changes the tablet's pane started are tracked there.
  if (env().state().isFavoritingFromDetail()) return;
  updateDataLayer();
  auto list = advertDetailList_.lock();
  if (auto* tracker = env().tracker(); tracker && list)
    tracker->trackGoogleEvent("app_Interaction_PI-List", added ? "Add_Favourite" : "Delete_Favourite", std::nullopt,
                              list->searchParameters(), selectedAdvertDetail_);
}

void AdvertListScreen::reloadVisibleItems() {
  if (!collectionView_) return;
  const auto visible = collectionView_->indexPathsForVisibleItems();
  // One reload of all of them, so that each redraws its favourite mark.
  if (!visible.empty()) collectionView_->reloadItems(visible);
}

void AdvertListScreen::loginViewDidClose() {
  BaseViewController::loginViewDidClose();
  // Closing the login drops the advert kept for it.
  selectedAdvertDetail_.reset();
}

// ---- sort, back ----

void AdvertListScreen::presentSortView(bool currentSearchEachTime) {
  auto list = advertDetailList_.lock();
  // Without a list a later opening keeps the search the sort screen has.
  env().routes().showSort(*this, {.search = list ? list->searchParameters() : nullptr,
                                  .delegate = std::static_pointer_cast<SortViewDelegate>(selfAs<Self>()),
                                  .kept = &sort_,
                                  .searchEachTime = currentSearchEachTime && list});
}

void AdvertListScreen::backButtonTapped() {
  // Pops with animation; does nothing outside a navigation controller.
  if (auto* nav = navigationController()) nav->popViewController(true);
}

}  // namespace app
