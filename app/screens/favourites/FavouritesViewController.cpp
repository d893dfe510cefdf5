/*
 * Runs the favourites list screen. Each time it appears, it re-reads the member's favourite list
 * from the client, observes that list's fetch, remove and remove-all operations, and starts a
 * fetch. Answers turn the list's ids, newest first, into adverts for the collection view. The
 * collection's header offers delete-all, and its footer shows either a loading spinner or the note
 * that only the newest favourites are kept on the device. A separate note with a search button
 * shows when nobody is logged in or nothing is left. Selecting an item fills the tablet's detail
 * pane or opens the phone's advert pager. Log-in and popup subscriptions live from viewWillAppear
 * to viewWillDisappear, and the list observations are dropped in viewDidDisappear.
 */
#include "app/screens/favourites/FavouritesViewController.h"

#include <algorithm>
#include <string>

#include "app/screens/routes/OpeningCodes.h"
#include "app/screens/routes/Routes.h"
#include "app/screens/favourites/AdvertFavouritesCollectionViewCell.h"
#include "app/screens/favourites/FavouritesKeptNoteView.h"
#include "app/screens/common/FooterLoadMoreView.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AccountNotifications.h"
#include "app/shell/AppState.h"
#include "app/shell/DetailPane.h"
#include "app/shell/MemberSession.h"
#include "app/shell/NoteView.h"
#include "app/shell/Navigator.h"
#include "app/shell/PopvaneViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/AlertViewBlockExtensions.h"
#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/member/VLMember.h"

namespace app {

namespace {

using Self = FavouritesViewController;
using List = velmo::VLAdvertDetailFavoriteList;
// The width given for the section header and for both footers.
constexpr double kHeaderWidth = 320;
constexpr double kExtraBottomInset = 59;
constexpr double kNoteButtonHeight = 29, kNoteButtonGap = 2;
const ui::EdgeInsets kSectionInsets{0, 10, 0, 10};
// Event category shared by the View_Favourites, Delete_All_Favourites and Delete_Favourite events.
const char* const kCategory = "app_Interaction_PI-Favourites";

}  // namespace

FavouritesViewController::FavouritesViewController(ScreenEnvironmentPtr environment)
    : BaseViewController(std::move(environment)) {}

// The collection is shared and refers to this controller as its data source and delegate;
// detaching them stops it from calling a destroyed controller.
FavouritesViewController::~FavouritesViewController() {
  if (collectionView_) {
    collectionView_->setDataSource(nullptr);
    collectionView_->setDelegate(nullptr);
  }
}

// ---- life cycle ----

void FavouritesViewController::viewDidLoad() {
  screenName() = std::nullopt;
  screenCategory() = "Favorite";
  BaseViewController::viewDidLoad();
  setTitle(text("apps.favorites"));

  auto v = view();
  auto layout = std::make_shared<ui::FlowLayout>();
  layout->setSectionInset(kSectionInsets);
  // An item is the collection's width less twice the small padding, which with the section insets is 4
  // points more than the collection: the collection starts 2 points left of the screen so that every
  // item keeps the small padding on both sides.
  const auto b = v->bounds();
  collectionView_ =
      std::make_shared<ui::CollectionView>(ui::Rect{-2, 0, b.size.width, b.size.height}, layout);
  collectionView_->setAutoresizingMask(ui::FlexibleSize);
  collectionView_->setBackgroundColor(env().theme().backgroundColor());
  auto inset = collectionView_->contentInset();
  inset.bottom += kExtraBottomInset;
  collectionView_->setContentInset(inset);
  std::weak_ptr<ScreenEnvironment> weakEnv = environment();
  // The environment is held weakly by the cell factory; once it is gone, a lookup returns the key
  // itself.
  auto lookup = [weakEnv](const std::string& key) {
    auto env = weakEnv.lock();
    return env ? env->text(key) : key;
  };
  collectionView_->registerCell(AdvertFavouritesCollectionViewCell::nameOfCell(),
                                [lookup, theme = &env().theme()]() -> ui::CollectionViewCellPtr {
                                  return std::make_shared<AdvertFavouritesCollectionViewCell>(*theme, lookup);
                                });
  auto* theme = &env().theme();
  // Two footer kinds are registered under the same element kind; viewForSupplementaryElement picks
  // one by identifier according to the list's state.
  collectionView_->registerSupplementaryView(
      ui::CollectionView::kElementKindSectionFooter, FooterLoadMoreView::nameOfView(),
      [theme] { return std::make_shared<FooterLoadMoreView>(*theme); });
  collectionView_->registerSupplementaryView(ui::CollectionView::kElementKindSectionFooter,
                                             FavouritesKeptNoteView::nameOfView(),
                                             [theme] { return std::make_shared<FavouritesKeptNoteView>(*theme); });
  collectionView_->registerSupplementaryView(ui::CollectionView::kElementKindSectionHeader,
                                             HeaderListView::nameOfView(),
                                             [theme] { return std::make_shared<HeaderListView>(*theme); });
  collectionView_->setDataSource(this);
  collectionView_->setDelegate(this);
  v->addSubview(collectionView_);

  // Only the list is read here; its observers and the fetch start in viewDidAppear through
  // asyncUpdateFavorites.
  favoritesList_ = currentFavoritesList();
  firstLoad_ = true;
  // A popup closed from its background then posts the notification that addNotifications turns
  // into loginViewDidClose.
  env().navigator().popups().useNotificationForBackgroundDismiss(true);
  setFromScreen(AccountOpenedFromFavourites);
}

void FavouritesViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  addNotifications();
  // The fetch starts once the screen has appeared; while it slides in, a member with nothing shown yet
  // sees the loading row instead of an empty screen.
  if (isLoggedIn() && (!favorites_ || favorites_->empty()) && !isLoading_) {
    isLoading_ = true;
    hideNoteView();
    collectionView_->reloadData();
  }
}

void FavouritesViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  // Only the first appearance sends a visitor to log in; later appearances show the note instead.
  if (firstLoad_ && !isLoggedIn())
    env().routes().showLogIn(*this, {.openedFrom = AccountOpenedFromFavourites, .delegate = loginDelegate()});
  firstLoad_ = false;
  // Every appearance fetches afresh, also the first one and also while logged out, where it only
  // clears the list and shows the note.
  asyncUpdateFavorites();
}

void FavouritesViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  removeNotifications();
}

void FavouritesViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  // The model is heard only while the list shows; the next appearance fetches afresh.
  removeObservers();
}

void FavouritesViewController::willMoveToParentViewController(ui::ViewController* parent) {
  BaseViewController::willMoveToParentViewController(parent);
  // Only when the screen leaves its parent on a tablet: the detail pane is emptied so that it
  // stops showing an advert from this list.
  if (parent || !env().isPad()) return;
  if (auto pane = env().state().advertDetailViewController()) pane->resetData();
}

void FavouritesViewController::addNotifications() {
  // Dropped first, so that a second appearance does not stack a second pair of subscriptions.
  removeNotifications();
  std::weak_ptr<Self> weak = selfAs<Self>();
  accountSubscription_ = env().memberSession().observeLogInOrLogOut(
      [weak](const AccountDidLogInOrLogOutNotification&) {
        if (auto self = weak.lock()) self->asyncUpdateFavorites();
      });
  popvaneSubscription_ = env().navigator().popups().observeBackgroundDismiss(
      [weak](const PopvaneViewController::DismissNotification&) {
        if (auto self = weak.lock()) self->loginViewDidClose();
      });
}

void FavouritesViewController::removeNotifications() {
  accountSubscription_.reset();
  popvaneSubscription_.reset();
}

// ---- the model ----

std::shared_ptr<velmo::VLAdvertDetailFavoriteList> FavouritesViewController::currentFavoritesList() const {
  // The client makes a new list when the member changes: always asked afresh.
  auto client = env().client();
  // Without a client the list is null, and every caller then treats the member as having no
  // favourites.
  return client ? client->advertDetailFavoriteList() : nullptr;
}

bool FavouritesViewController::isLoggedIn() const {
  // Without a context nobody counts as logged in.
  if (!env().hasContext()) return false;
  auto member = env().context()->currentMember();
  return member && member->isLoggedIn();
}

std::vector<FavouritesViewController::AdvertPtr> FavouritesViewController::sortedFavorites() const {
  std::vector<AdvertPtr> adverts;
  if (!favoritesList_) return adverts;
  for (const auto id : favoritesList_->favoritesSortedByAdditionDateDesc())
    if (auto advert = velmo::VLAdvertDetail::getById(id.value())) adverts.push_back(std::move(advert));
  return adverts;
}

void FavouritesViewController::asyncUpdateFavorites() {
  // The list is read again before the observers are attached, so that after a member change they
  // listen to the new list, not the old one.
  favoritesList_ = currentFavoritesList();
  // Attached before the fetch starts, so its answer cannot arrive unheard.
  addObservers();
  if (isLoggedIn() && favoritesList_) {
    isLoading_ = true;
    // The loading footer stands where the note was until the answer decides.
    if (!favorites_ || favorites_->empty()) hideNoteView();
    // The answer arrives through updateFavoritesListObservation_, whose callbacks end the loading
    // state.
    favoritesList_->asyncUpdateFavorites();
  } else {
    // A fetch of the member who left no longer reports here.
    isLoading_ = false;
    // With no favourites, numberOfItems returns 0 and no header is sized.
    favorites_.reset();
  }
  collectionView_->reloadData();
  // Nobody logged in (also after a log-out while the list shows): the note, not an empty screen.
  if (!isLoading_) buildNoteView();
}

void FavouritesViewController::addObservers() {
  removeObservers();
  if (!favoritesList_) return;
  updateFavoritesListObservation_ = kit::Observation::observe(
      favoritesList_, &List::addObserverForGetAdvertDetailFavoritesOperation,
      &List::removeObserverForGetAdvertDetailFavoritesOperation,
      kit::Observation::bind(
          selfAs<Self>(),
          kit::OwnerCallbacks<Self>{
              .success =
                  [](Self& self, const auto&, std::int32_t) {
                    // Success replaces the list from the favourite list's current ids, then
                    // fetchEnded ends loading, reloads and decides the note.
                    self.favorites_ = self.sortedFavorites();
                    self.fetchEnded();
                    self.updateDataLayer();
                    // The count reported is the number of adverts shown, which can be lower than
                    // the number of ids.
                    if (auto* tracker = self.env().tracker())
                      tracker->trackGoogleEvent(
                          kCategory, "View_Favourites",
                          TrackerManager::Parameters{
                              {"favouritesCount", std::to_string(self.favorites_->size())}},
                          nullptr, nullptr);
                  },
              .failure =
                  [](Self& self, const auto&, std::int32_t status, const kit::DVOptionalError& error) {
                    // A failure keeps the adverts already shown, reports the error, and still ends
                    // the loading state.
                    self.showError(error, status);
                    self.fetchEnded();
                  },
              .cancellation = [](Self& self) { self.fetchEnded(); }}));
  removeFavoriteObservation_ = kit::Observation::observe(
      favoritesList_, &List::addObserverForRemoveAdvertDetailFavoriteOperation,
      &List::removeObserverForRemoveAdvertDetailFavoriteOperation,
      kit::Observation::bind(
          selfAs<Self>(),
          kit::OwnerCallbacks<Self>{
              .success =
                  [](Self& self, const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t) {
                    // The target is cast to an advert; anything else gives null, and
                    // removalSucceeded then reloads the whole list.
                    self.removalSucceeded(std::dynamic_pointer_cast<velmo::VLAdvertDetail>(target));
                  },
              .failure = [](Self& self, const auto&, std::int32_t status,
                            const kit::DVOptionalError& error) { self.showError(error, status); }}));
  removeAllFavoriteObservation_ = kit::Observation::observe(
      favoritesList_, &List::addObserverForRemoveAllFavoritesOperation,
      &List::removeObserverForRemoveAllFavoritesOperation,
      kit::Observation::bind(
          selfAs<Self>(),
          kit::OwnerCallbacks<Self>{
              .success =
                  [](Self& self, const auto&, std::int32_t) {
                    self.favorites_ = self.sortedFavorites();
                    // Every index has changed, so the selection is dropped before the reload.
                    self.selectedIndexPath_.reset();
                    self.collectionView_->reloadData();
                    self.buildNoteView();
                    // Reported once the server took it, not when it was asked for.
                    self.updateDataLayer();
                    if (auto* tracker = self.env().tracker())
                      tracker->trackGoogleEvent(kCategory, "Delete_All_Favourites", std::nullopt, nullptr,
                                                nullptr);
                  },
              .failure = [](Self& self, const auto&, std::int32_t status,
                            const kit::DVOptionalError& error) { self.showError(error, status); }}));
}

void FavouritesViewController::removeObservers() {
  // Resetting an observation detaches it from the list, so no answer reaches this screen until
  // asyncUpdateFavorites attaches new ones.
  updateFavoritesListObservation_.reset();
  removeFavoriteObservation_.reset();
  removeAllFavoriteObservation_.reset();
}

bool FavouritesViewController::isShowingLoadingFooter() const {
  // Only while a fetch runs with nothing to show yet.
  return (!favorites_ || favorites_->empty()) && isLoading_ && isLoggedIn();
}

void FavouritesViewController::fetchEnded() {
  // Cleared before the reload, so that the footer's size is computed as zero and the footer
  // already on screen stops spinning.
  isLoading_ = false;
  if (footerLoadMoreView_) footerLoadMoreView_->setActive(false);
  collectionView_->reloadData();
  buildNoteView();
}

// ---- the note ----

void FavouritesViewController::buildNoteView() {
  // The note shows when logged out or after a load that found nothing. While logged in with no
  // answer yet (favorites_ unset), it stays hidden behind the loading footer.
  if ((favorites_ && favorites_->empty()) || !isLoggedIn())
    showNoteView();
  else
    hideNoteView();
  // On a tablet this also fills the detail pane from the kept selection, or from the first item.
  didSelectedFirstAdvert();
}

void FavouritesViewController::showNoteView() {
  // One note for the screen's life: shown and hidden, never stacked.
  if (!noteView_) {
    noteView_ = std::make_shared<NoteView>(env().theme(), ui::Rect{});
    noteView_->setAccessibilityIdentifier("favouritesNote");
    noteButton_ = std::make_shared<ui::Button>();
    auto& theme = env().theme();
    theme.setupButton(noteButton_.get(), ButtonTypeNoteSearch, ThemeStateNormal);
    theme.setupButton(noteButton_.get(), ButtonTypeNoteSearch, ThemeStateHighlighted);
    noteButton_->setAccessibilityIdentifier("favouritesNoteSearch");
    std::weak_ptr<Self> weak = selfAs<Self>();
    noteButton_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
      if (auto self = weak.lock()) self->backView();
    });
    collectionView_->addSubview(noteView_);
    collectionView_->addSubview(noteButton_);
  }
  layoutNoteView();
  noteView_->setHidden(false);
  noteButton_->setHidden(false);
  if (env().isPad()) {
    // On a tablet an empty or logged-out list also empties the detail pane.
    if (auto pane = env().state().advertDetailViewController()) pane->setSelectedAdvertDetail(nullptr);
  }
}

void FavouritesViewController::layoutNoteView() {
  if (!noteView_) return;
  const std::string title = text("apps.nofavorites");
  const std::string message = text("apps.nofavorites.description");
  // The collection starts 2 points left of the screen; the note keeps to the screen.
  const double width = collectionView_->bounds().size.width - 2;
  const double height = NoteView::heightForMessage(env().theme(), message, title, width);
  noteView_->setFrame({2, 0, width, height});
  noteView_->updateNoteViewWithTitle(title, message, ImageTypeAlertInfo);
  const double padding = env().theme().smallPadding();
  const auto fitted = noteButton_->sizeThatFits({width, kNoteButtonHeight});
  // The search button sits 2 points under the note, indented by the small padding, as wide as its
  // title needs.
  noteButton_->setFrame({2 + padding, height + kNoteButtonGap, fitted.width, kNoteButtonHeight});
}

void FavouritesViewController::hideNoteView() {
  if (!noteView_) return;
  noteView_->setHidden(true);
  noteButton_->setHidden(true);
}

bool FavouritesViewController::isNoteVisible() const { return noteView_ && !noteView_->isHidden(); }

void FavouritesViewController::backView() {
  // The note's search button leaves favourites for the navigation root.
  if (auto* nav = navigationController()) nav->popToRootViewController(true);
}

// ---- the list ----

int FavouritesViewController::numberOfItems(ui::CollectionView&, int) {
  // Zero while nothing has loaded, also while logged out.
  return favorites_ ? static_cast<int>(favorites_->size()) : 0;
}

ui::CollectionViewCellPtr FavouritesViewController::cellForItem(ui::CollectionView& collectionView,
                                                                ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<AdvertFavouritesCollectionViewCell>(
      collectionView.dequeueReusableCell(AdvertFavouritesCollectionViewCell::nameOfCell(), indexPath));
  // An index outside the current list gets the dequeued cell unfilled.
  if (!cell || !favorites_ || indexPath.item() < 0 ||
      indexPath.item() >= static_cast<int>(favorites_->size()))
    return cell;
  cell->setContext(env().context());
  cell->setIsPad(env().isPad());
  cell->setAdvertDetail((*favorites_)[static_cast<size_t>(indexPath.item())]);
  cell->setDelegate(selfAs<Self>());
  // Cells are reused, so the selection is set on every fill, not only when the selection changes.
  cell->setSelected(selectedIndexPath_ && *selectedIndexPath_ == indexPath);
  return cell;
}

std::shared_ptr<ui::CollectionReusableView> FavouritesViewController::viewForSupplementaryElement(
    ui::CollectionView& collectionView, const std::string& kind, ui::IndexPath indexPath) {
  if (kind == ui::CollectionView::kElementKindSectionHeader) {
    auto header = std::dynamic_pointer_cast<HeaderListView>(
        collectionView.dequeueReusableSupplementaryView(kind, HeaderListView::nameOfView(), indexPath));
    // Without favourites the header is returned unfilled and not remembered.
    if (!header || !favorites_) return header;
    // Kept so that updateHeaderTitle can change the count after a removal without a reload.
    headerListView_ = header;
    header->setDelegate(selfAs<Self>());
    updateHeaderTitle();
    return header;
  }
  // Whatever is not the header is a footer, and the kept-on-device note takes the footer's place
  // when the list is full.
  if (isShowingKeptNote()) {
    auto note = std::dynamic_pointer_cast<FavouritesKeptNoteView>(
        collectionView.dequeueReusableSupplementaryView(kind, FavouritesKeptNoteView::nameOfView(), indexPath));
    if (note)
      note->setText(kit::DVLocalization::substitute(text("apps.favorites.keptonthisdevice"),
                                                    {Helper::formattedInt(List::kMaximumEntries)}));
    return note;
  }
  auto footer = std::dynamic_pointer_cast<FooterLoadMoreView>(
      collectionView.dequeueReusableSupplementaryView(kind, FooterLoadMoreView::nameOfView(), indexPath));
  if (!footer) return footer;
  footerLoadMoreView_ = footer;
  footer->setTitle(text("apps.loading"));
  // A footer of no height is asked for too; only the loading one spins.
  footer->setActive(isShowingLoadingFooter());
  return footer;
}

void FavouritesViewController::updateHeaderTitle() {
  if (!headerListView_ || !favorites_) return;
  // For three favourites the title reads the localised favourites word followed by " (3)"; the
  // header's button is the delete-all one.
  headerListView_->setTitle(text("apps.favorites") + " (" + std::to_string(favorites_->size()) + ")",
                            ButtonTypeDeleteFavorites);
}

ui::Size FavouritesViewController::sizeForItem(ui::CollectionView& collectionView, ui::FlowLayout&,
                                               ui::IndexPath) {
  // The full collection width less the small padding on each side, at the results cell's fixed
  // height.
  return {collectionView.bounds().size.width - 2 * env().theme().smallPadding(),
          AdvertListCollectionViewCell::kHeight};
}

ui::Size FavouritesViewController::referenceSizeForHeader(ui::CollectionView&, ui::FlowLayout&, int section) {
  // No header while nothing is listed, so delete-all is offered only with items present.
  if (section != 0 || !favorites_ || favorites_->empty()) return {0, 0};
  return {kHeaderWidth, HeaderListView::kHeight};
}

bool FavouritesViewController::isShowingKeptNote() const {
  // After the list, where the older favourites would follow.
  return !isShowingLoadingFooter() && favorites_ && !favorites_->empty() && favoritesList_ && favoritesList_->isFull();
}

ui::Size FavouritesViewController::referenceSizeForFooter(ui::CollectionView&, ui::FlowLayout&, int section) {
  // The kept note is checked first; otherwise the loading footer gets a height only while it
  // shows, and every other case gets no footer.
  if (section == 0 && isShowingKeptNote()) return {kHeaderWidth, FavouritesKeptNoteView::kHeight};
  if (section != 0 || !isShowingLoadingFooter()) return {0, 0};
  return {kHeaderWidth, env().isPad() ? kFooterHeightPad : kFooterHeightPhone};
}

// ---- opening an advert ----

void FavouritesViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) {
  selectAdvertAtIndexPath(indexPath, true);
}

void FavouritesViewController::selectAdvertAtIndexPath(ui::IndexPath indexPath, bool userTap) {
  // Out-of-range or wrong-section paths, for example a kept selection after the list shrank, are
  // ignored.
  if (!favorites_ || indexPath.section != 0 || indexPath.item() < 0 ||
      indexPath.item() >= static_cast<int>(favorites_->size()))
    return;
  // A fetch still running is cancelled, so that its answer does not reload the list under the
  // chosen item.
  if (favoritesList_) favoritesList_->asyncCancelUpdateFavorites();
  if (env().isPad()) {
    // The advert shown already stays; only the first one is opened again.
    if (selectedIndexPath_ && *selectedIndexPath_ == indexPath && indexPath != ui::IndexPath::forItem(0, 0))
      return;
    // The item selected before is reloaded so that its reused cell loses the selected look; an
    // index past the current count is skipped.
    const auto previous = std::exchange(selectedIndexPath_, indexPath);
    if (previous && *previous != indexPath && previous->section == 0 &&
        previous->item() < collectionView_->numberOfItems(0))
      collectionView_->reloadItems({*previous});
    loadDataDetailOniPadAdvertAtIndex(indexPath);
  } else {
    selectedIndexPath_ = indexPath;
    openAdvertDetailViewOniPhoneWithIndexPath(indexPath);
  }
  // Only taps are tracked; automatic selections from didSelectedFirstAdvert pass false.
  if (!userTap) return;
  if (auto* tracker = env().tracker())
    tracker->trackGoogleEvent("app_Detail_KPI", "From_Favourites",
                              TrackerManager::Parameters{{"screenType", "DetailView"}}, nullptr,
                              (*favorites_)[static_cast<size_t>(indexPath.item())]);
}

void FavouritesViewController::loadDataDetailOniPadAdvertAtIndex(ui::IndexPath indexPath) {
  auto pane = env().state().advertDetailViewController();
  if (!pane || !favorites_) return;
  pane->setSelectedAdvertDetail((*favorites_)[static_cast<size_t>(indexPath.item())]);
  pane->setOpenFromScreen(DetailOpenedFromFavourites);
  // The pane's title gives the position as one-based: item index 1 of 5 reads "2 / 5".
  pane->setPaneTitle(std::to_string(indexPath.item() + 1) + " / " + std::to_string(favorites_->size()));
  // The pane reports back to this controller, for example favourite removals made from the detail
  // page.
  pane->setDetailDelegate(std::static_pointer_cast<AdvertDetailViewDelegate>(selfAs<Self>()));
}

void FavouritesViewController::openAdvertDetailViewOniPhoneWithIndexPath(ui::IndexPath indexPath) {
  if (!favorites_) return;
  env().routes().showAdvertPager(
      *this, {.openedFrom = DetailOpenedFromFavourites,
              .adverts = *favorites_,
              .selectedIndex = indexPath.item(),
              .list = std::static_pointer_cast<AdvertDetailCollectionViewDelegate>(selfAs<Self>())});
}

void FavouritesViewController::didSelectedFirstAdvert() {
  // Phones have no pane to fill, and an empty list has nothing to select.
  if (!env().isPad() || !favorites_ || favorites_->empty()) return;
  // The item kept selected is opened again, otherwise the first one.
  const ui::IndexPath path = selectedIndexPath_.value_or(ui::IndexPath::forItem(0, 0));
  // Cleared first, so that the pane is filled again even for the item it shows.
  selectedIndexPath_.reset();
  selectAdvertAtIndexPath(path, false);
  // Selection is only marked when the call above accepted the path; a kept index past a shrunken
  // list leaves nothing selected.
  if (selectedIndexPath_) collectionView_->selectItem(selectedIndexPath_, false, ui::ScrollPositionNone);
}

void FavouritesViewController::scrollToAdvertAtIndex(int index) {
  // The adverts are read again first, so that the index refers to the favourite list's current
  // order; an out-of-range index is ignored.
  if (favoritesList_ && favoritesList_->count() > 0) favorites_ = sortedFavorites();
  if (!favorites_ || index < 0 || index >= static_cast<int>(favorites_->size())) return;
  collectionView_->reloadData();
  collectionView_->scrollToItem(ui::IndexPath::forItem(index, 0), ui::ScrollPositionCenteredVertically,
                                false);
}

void FavouritesViewController::showMoreListing(std::int32_t sellerId) {
  env().routes().showSellerList(*this, {.sellerId = sellerId});
}

// ---- removing ----

void FavouritesViewController::buttonFavoriteTapped(const AdvertPtr& advert) {
  if (!advert || !favoritesList_) return;
  // Removals started here clear the flag, so removalSucceeded reports them; the flag set means the
  // removal came from the detail page.
  env().state().setIsFavoritingFromDetail(false);
  // The result arrives through removeFavoriteObservation_ and removalSucceeded.
  favoritesList_->asyncRemoveFromFavorites(velmo::AdvertId(advert->id()), advert);
}

void FavouritesViewController::removalSucceeded(const AdvertPtr& removed) {
  // A copy of the list before the re-read, needed to find the removed advert's old row.
  const std::vector<AdvertPtr> old = favorites_.value_or(std::vector<AdvertPtr>{});
  std::optional<int> oldIndex;
  for (size_t i = 0; removed && i < old.size(); ++i)
    if (old[i] && old[i]->id() == removed->id()) oldIndex = static_cast<int>(i);
  favorites_ = sortedFavorites();
  selectedIndexPath_.reset();
  // Only when the list is the old one less the removed advert does that one item go with an animation;
  // any other change (an advert not shown, others gone or come meanwhile) reloads the list.
  bool justThatOne = oldIndex && favorites_->size() + 1 == old.size();
  // For example, old [A, B, C] with B removed (oldIndex 1) and new [A, C]: i 0 matches A; at i 1,
  // j jumps from 1 to 2 and C matches C, so only row 1 is deleted. New [A, D] would fail and
  // reload.
  for (size_t i = 0, j = 0; justThatOne && i < favorites_->size(); ++i, ++j) {
    if (static_cast<int>(j) == *oldIndex) ++j;
    const auto& now = (*favorites_)[i];
    justThatOne = now && old[j] && now->id() == old[j]->id();
  }
  if (!favorites_->empty()) {
    if (justThatOne)
      collectionView_->deleteItems({ui::IndexPath::forItem(*oldIndex, 0)});
    else
      collectionView_->reloadData();
    // The header's count is set by hand, because deleting rows does not rebuild the header.
    updateHeaderTitle();
    hideNoteView();
    // The selection was cleared above, so on a tablet the pane moves to the first item.
    didSelectedFirstAdvert();
  } else {
    collectionView_->reloadData();
    // Nothing left: the note shows and, on a tablet, the pane is emptied.
    buildNoteView();
  }
  // A removal made from the detail page is not reported as a favourites deletion.
  if (env().state().isFavoritingFromDetail()) return;
  updateDataLayer();
  if (auto* tracker = env().tracker())
    tracker->trackGoogleEvent(kCategory, "Delete_Favourite", std::nullopt, nullptr, removed);
}

void FavouritesViewController::deleteAllItems() {
  std::weak_ptr<Self> weak = selfAs<Self>();
  auto alert =
      AlertViewBlockExtensions::alertWithTitle("", text("apps.message.deleteallfavorites"),
                                               [weak](int buttonIndex, ui::AlertView&) {
                                                 auto self = weak.lock();
                                                 // Only the second button, Yes, removes everything;
                                                 // its result arrives through
                                                 // removeAllFavoriteObservation_.
                                                 if (!self || buttonIndex != 1 || !self->favoritesList_)
                                                   return;
                                                 self->favoritesList_->asyncRemoveAllFavorites();
                                               },
                                               text("apps.action.no"), {text("apps.action.yes")});
  alert->show(duties().window());
}

// ---- log-in ----

void FavouritesViewController::loginViewDidClose() {
  // The note is decided before the base class handles the close, so that a log-in dismissed
  // without logging in leaves the note up.
  buildNoteView();
  BaseViewController::loginViewDidClose();
}

}  // namespace app
