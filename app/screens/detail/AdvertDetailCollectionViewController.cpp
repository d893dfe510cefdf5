#include "app/screens/detail/AdvertDetailCollectionViewController.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/screens/routes/Routes.h"
#include "app/screens/detail/AdvertDetailCollectionViewCell.h"
#include "app/screens/detail/DetailContactSellerViewController.h"
#include "app/screens/detail/common/DetailFavoriteToggle.h"
#include "app/screens/detail/common/DetailLinks.h"
#include "app/screens/detail/common/DetailNotifications.h"
#include "app/screens/detail/common/DetailPhotoGallery.h"
#include "app/screens/detail/LoadingMoreAdvertsCollectionViewCell.h"
#include "app/screens/common/AdvertListPaging.h"
#include "app/services/GTMDataLayer.h"
#include "app/services/GoogleTagManagerConfig.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AccountNotifications.h"
#include "app/shell/AppState.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/MemberSession.h"
#include "app/toolbox/CategoryHelper.h"
#include "app/toolbox/Helper.h"
#include "app/shell/ThemedCells.h"
#include "platform/MainQueue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/lists/VLAdvertDetailHistoryList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/mail/VLMail.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {
namespace {

// The origin code the log-in screen reports for a log-in asked from an advert ("From_Detail").
// The height of the status strip and the navigation bar, which the pages leave free.
constexpr double kBarsHeight = 64;
// ClientChannel of the listing pixel.
constexpr std::int32_t kClientChannelPhone = 2;
constexpr std::int32_t kClientChannelTablet = 5;
// Root categories whose adverts send the listing pixel (cars, motorbikes).
constexpr std::int32_t kPixelRootCars = 4;
constexpr std::int32_t kPixelRootMotorbikes = 11;
constexpr const char* kInteractionCategory = "app_Interaction_PI-Detail";

}  // namespace

AdvertDetailCollectionViewController::AdvertDetailCollectionViewController(ScreenEnvironmentPtr environment)
    : BaseViewController(std::move(environment)) {}

AdvertDetailCollectionViewController::~AdvertDetailCollectionViewController() {
  if (collectionView_) {
    collectionView_->setDataSource(nullptr);
    collectionView_->setDelegate(nullptr);
  }
}

// ---- life cycle ----

void AdvertDetailCollectionViewController::viewDidLoad() {
  // The base's loading publishes the tracking identity and the screen view, so it is set first.
  screenCategory() = openFromScreen_ == DetailOpenedFromFavourites ? "Favorite" : "Search";
  screenName() = "details";
  screenType() = "DetailView";
  BaseViewController::viewDidLoad();
  useAnimation_ = true;
  theming();
  const auto& context = env().context();
  advertDetailList_ =
      openFromScreen_ == DetailOpenedFromMemberList ? context->advertDetailMemberList() : context->advertDetailList();
  // One source of positions: the list's own, so the handed index and the reported index agree.
  if (isPaging()) {
    if (advertDetailList_) adverts_ = advertsOfList();
    setupObserverToGetAdvertDetails();
  }
  setupObserverToAddAndRemoveFavorite();
  firstLoad_ = true;
  // The pages are built where the pager opens: built at page 0 first, the first advert would be fetched
  // whole (and its banner asked for) although nobody looks at it.
  if (selectedIndexPath_ && shouldScrollToCurrentAdvert()) {
    const double width = collectionView_->collectionViewLayout().itemSize().width;
    collectionView_->setContentOffset({width * selectedIndexPath_->item(), 0});
  }
  // Moving to the selected page loaded the items and made its page: a reload after it would recycle that
  // page and fill it again (a third of the pager's opening).
  if (collectionView_->indexPathsForVisibleItems().empty()) collectionView_->reloadData();
  setFromScreen(AccountOpenedFromDetail);
}

void AdvertDetailCollectionViewController::theming() {
  auto layout = std::make_shared<ui::FlowLayout>();
  layout->setScrollDirection(ui::ScrollDirection::Horizontal);
  layout->setMinimumLineSpacing(0);
  layout->setMinimumInteritemSpacing(0);
  const auto frame = frameOfView();
  layout->setItemSize({frame.width(), std::max(0.0, frame.height() - kBarsHeight)});
  // Made at the size the page gets under the bars right after this loading (the pages' size), so that the
  // layout of every result's page (thousands in a long list) is prepared once, not again at that size.
  collectionView_ = std::make_shared<ui::CollectionView>(
      frame.isEmpty() ? view()->bounds() : ui::Rect{{0, 0}, layout->itemSize()}, layout);
  collectionView_->setAccessibilityIdentifier("pager");
  collectionView_->setBackgroundColor(ui::Color::clear());
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setShowsVerticalScrollIndicator(false);
  collectionView_->setPagingEnabled(true);
  collectionView_->setAlwaysBounceVertical(false);
  collectionView_->setAllowsSelection(false);
  registerThemedCell<AdvertDetailCollectionViewCell>(*collectionView_, AdvertDetailCollectionViewCell::kReuseIdentifier,
                                                     env().theme());
  registerThemedCell<LoadingMoreAdvertsCollectionViewCell>(
      *collectionView_, LoadingMoreAdvertsCollectionViewCell::kReuseIdentifier, env().theme());
  collectionView_->setDataSource(this);
  collectionView_->setDelegate(this);
  view()->addSubview(collectionView_);
}

void AdvertDetailCollectionViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Coming back from a screen that covered it (the toolkit may lay the view out before the first
  // appearance, so "not the first load" alone does not say it).
  if (!firstLoad_ && hasAppeared_) {
    if (openFromScreen_ == DetailOpenedFromSearchResults) adverts_ = advertsOfList();
    std::weak_ptr<AdvertDetailCollectionViewController> weak = selfAs<AdvertDetailCollectionViewController>();
    platform::MainQueue::shared().postAfter(kReturnDelay, [weak] {
      if (auto self = weak.lock()) self->scrollToCurrentAdvert();
    });
  }
  // Opening on an advert known from its list only: its full record is on its way (the list's page has no
  // attribute values and no gallery), and when it comes the page is built again. The first frame waits for
  // it, a frame at most, so that the page is drawn once, complete, instead of twice.
  if (!hasAppeared_ && selectedIndexPath_ && !paintHold_)
    if (const auto advert = advertDetailAtIndexPath(*selectedIndexPath_); advert && fullAdvertFetches_.count(advert->id()))
      if (auto* window = view()->window()) {
        paintHold_ = window->holdPainting(kFullAdvertFrameWait);
        paintHoldAdvertId_ = advert->id();
      }
  addObservers();
  addNotifications();
}

void AdvertDetailCollectionViewController::viewDidLayoutSubviews() {
  BaseViewController::viewDidLayoutSubviews();
  const auto bounds = view()->bounds();
  if (collectionView_->frame() != bounds) collectionView_->setFrame(bounds);
  const auto frame = frameOfView();
  const ui::Size item{frame.width(), std::max(0.0, frame.height() - kBarsHeight)};
  if (collectionView_->collectionViewLayout().itemSize() != item) collectionView_->collectionViewLayout().setItemSize(item);
  if (firstLoad_ && selectedIndexPath_) {
    collectionView_->layoutIfNeeded();
    scrollToCurrentAdvert(true);
    showTitleWithCurrentIndex(selectedIndexPath_->item());
    firstLoad_ = false;
  }
}

void AdvertDetailCollectionViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  firstLoad_ = false;
  hasAppeared_ = true;
  if (!isPaging() || !hasMorePages()) return;
  const ui::IndexPath loadingPage{0, static_cast<int>(adverts_.size())};
  const auto visible = collectionView_->indexPathsForVisibleItems();
  if (std::find(visible.begin(), visible.end(), loadingPage) != visible.end()) loadingMoreAdverts();
}

void AdvertDetailCollectionViewController::viewDidDisappear(bool animated) {
  removeObservers();
  BaseViewController::viewDidDisappear(animated);
}

// ---- observers and notifications ----

void AdvertDetailCollectionViewController::setupObserverToGetAdvertDetails() {
  using Self = AdvertDetailCollectionViewController;
  advertDetailListOperationObserver_ = kit::Observation::bind(
      selfAs<Self>(),
      kit::OwnerCallbacks<Self>{
          .success =
              [](Self& self, const auto&, std::int32_t) {
                self.adverts_ = self.advertsOfList();
                // The loading page stood right after the selected advert: it now shows the first new one.
                self.showTitleWithCurrentIndex((self.selectedIndexPath_ ? self.selectedIndexPath_->item() : 0) + 1);
                self.collectionView_->reloadData();
              },
          .failure = [](Self& self, const auto&, std::int32_t status,
                        const kit::DVOptionalError& error) { self.showError(error, status); }});
}

void AdvertDetailCollectionViewController::addObservers() {
  removeObservers();
  if (isPaging() && advertDetailList_) {
    using List = velmo::VLAdvertDetailList;
    advertDetailListObservation_ =
        kit::Observation::observe(advertDetailList_, &List::addObserverForGetAdvertDetailsOperation,
                                  &List::removeObserverForGetAdvertDetailsOperation, advertDetailListOperationObserver_);
  }
  if (favoriteToggle_) favoriteToggle_->addObservers();
}

void AdvertDetailCollectionViewController::removeObservers() {
  advertDetailListObservation_.reset();
  if (favoriteToggle_) favoriteToggle_->removeObservers();
}

void AdvertDetailCollectionViewController::addNotifications() {
  removeNotifications();
  std::weak_ptr<AdvertDetailCollectionViewController> weak = selfAs<AdvertDetailCollectionViewController>();
  accountSubscription_ = env().memberSession().observeLogInOrLogOut(
      [weak](const AccountDidLogInOrLogOutNotification&) {
        if (auto self = weak.lock()) self->accountDidLogInOrLogOutNotification();
      });
}

void AdvertDetailCollectionViewController::removeNotifications() { accountSubscription_.reset(); }

void AdvertDetailCollectionViewController::accountDidLogInOrLogOutNotification() {
  if (openFromScreen_ == DetailOpenedFromFavourites) {
    // The favourites belong to another member now (or to nobody): their list shows them afresh.
    scheduleBack(kCloseAfterAccountChange);
    removeNotifications();
    return;
  }
  // The history and the favourites of the member who is current now.
  if (selectedAdvertDetail_)
    if (auto history = env().context()->advertDetailHistoryList())
      history->addToHistory(velmo::AdvertId(selectedAdvertDetail_->id()));
  favoriteToggle_->accountDidLogInOrLogOut();
  if (!favoriteToggle_->isLoggedIn()) reloadButonFavoriteForAdvertDetail(selectedAdvertDetail_);
}

// ---- the list ----

PagerAdverts AdvertDetailCollectionViewController::advertsOfList() {
  if (!advertDetailList_) return {};
  return PagerAdverts::ofList(advertDetailList_, AdvertListPaging::heldPositions(*advertDetailList_).value_or(0));
}

bool AdvertDetailCollectionViewController::hasMorePages() {
  if (!advertDetailList_ || adverts_.empty()) return false;
  const auto total = advertDetailList_->searchParameters()->totalCount();
  return static_cast<std::int64_t>(adverts_.size()) < total && advertDetailList_->totalCount() > advertDetailList_->offset();
}

void AdvertDetailCollectionViewController::loadingMoreAdverts() {
  if (advertDetailList_) advertDetailList_->asyncGetAdvertDetails();
}

void AdvertDetailCollectionViewController::asynCancelGetAdvertDetails() {
  if (isPaging() && advertDetailList_) advertDetailList_->asynCancelGetAdvertDetails();
}

AdvertDetailCollectionViewController::AdvertPtr AdvertDetailCollectionViewController::advertDetailAtIndexPath(
    ui::IndexPath indexPath) {
  if (adverts_.empty() || indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= adverts_.size())
    return nullptr;
  // With a paging code the positions are the list's (advertAtIndex), read as their pages ask.
  AdvertPtr advert = adverts_[static_cast<std::size_t>(indexPath.item())];
  if (advert && !advert->isFullyPopulated()) asyncGetAdvertDetail(advert);
  return advert;
}

int AdvertDetailCollectionViewController::indexOfAdvertDetailWithId(std::int32_t advertId,
                                                                    const std::optional<std::vector<std::int32_t>>& ids) {
  if (!ids || ids->empty()) return -1;
  const auto it = std::find(ids->begin(), ids->end(), advertId);
  return it == ids->end() ? -1 : static_cast<int>(it - ids->begin());
}

std::optional<ui::IndexPath> AdvertDetailCollectionViewController::indexPathOfAdvertDetail(const AdvertPtr& advert) {
  if (!advert) return std::nullopt;
  int position = -1;
  if (isPaging()) {
    if (advertDetailList_)
      position = indexOfAdvertDetailWithId(advert->id(), advertDetailList_->searchParameters()->resultAdvertIds());
  } else if (const auto found = adverts_.positionOf(advert)) {
    position = static_cast<int>(*found);
  }
  if (position < 0 || static_cast<std::size_t>(position) >= adverts_.size()) return std::nullopt;
  return ui::IndexPath{0, position};
}

// ---- the current advert ----

bool AdvertDetailCollectionViewController::shouldScrollToCurrentAdvert() const {
  return selectedIndexPath_ && !adverts_.empty() && selectedIndexPath_->item() >= 0 &&
         static_cast<std::size_t>(selectedIndexPath_->item()) < adverts_.size();
}

void AdvertDetailCollectionViewController::scrollToCurrentAdvert(bool scrollCollection) {
  if (!shouldScrollToCurrentAdvert()) return;
  selectedAdvertDetail_ = advertDetailAtIndexPath(*selectedIndexPath_);
  if (!selectedAdvertDetail_) return;
  auto* tracker = env().tracker();
  if (tracker)
    if (const auto& gtm = tracker->config().googleTagManagerConfig; gtm && gtm->gtmDataLayer())
      gtm->gtmDataLayer()->updateDataLayerWithAdvertDetail(selectedAdvertDetail_);
  const auto id = selectedAdvertDetail_->id();
  // Audience, pixel and attribution count each change of the advert shown, a swipe back to an earlier one
  // too; coming back to the same advert from a screen over the pager is no new view.
  const bool changed = !lastDisplayedAdvertDetail_ || lastDisplayedAdvertDetail_->id() != id;
  if (changed) lastDisplayedAdvertDetail_ = selectedAdvertDetail_;
  if (changed && tracker) {
    trackNetMetrix();
    const auto root = CategoryHelper::getTypeOfRootCategoryOfCategory(selectedAdvertDetail_->category());
    if (root == kPixelRootCars || root == kPixelRootMotorbikes) {
      tracker->trackPixelWithChannel(env().isPad() ? kClientChannelTablet : kClientChannelPhone,
                                     Helper::pixelTrackingCurrentLanguage().value_or(std::string()),
                                     selectedAdvertDetail_->externalCode());
    }
    tracker->adjustTrackEvent(tracker->attributionToken("advertDetailView"));
  }
  if (auto history = env().context()->advertDetailHistoryList()) history->addToHistory(velmo::AdvertId(id));
  if (scrollCollection)
    collectionView_->scrollToItem(*selectedIndexPath_, ui::ScrollPositionCenteredHorizontally, false);
}

void AdvertDetailCollectionViewController::trackNetMetrix() {
  if (auto* tracker = env().tracker(); tracker && selectedAdvertDetail_)
    tracker->trackNetMetrixWithCategory(selectedAdvertDetail_->category());
}

void AdvertDetailCollectionViewController::showTitleWithCurrentIndex(int index) {
  const std::int64_t total =
      isPaging() && hasMorePages() ? advertDetailList_->totalCount() : static_cast<std::int64_t>(adverts_.size());
  setTitle(fmt::format("{} / {}", index + 1, total));
  if (selectedAdvertDetail_ && Helper::isEmptyText(selectedAdvertDetail_->externalUrl())) {
    std::weak_ptr<AdvertDetailCollectionViewController> weak = selfAs<AdvertDetailCollectionViewController>();
    navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
        text("apps.action.contact.button"), ui::BarButtonItemStyle::Bordered, [weak](ui::BarButtonItem&) {
          if (auto self = weak.lock()) self->buttonContactTapped();
        }));
  } else {
    navigationItem().setRightBarButtonItem(nullptr);
  }
}

// ---- the full advert ----

void AdvertDetailCollectionViewController::asyncGetAdvertDetail(const AdvertPtr& advert) {
  if (!advert) return;
  const auto id = advert->id();
  if (fullAdvertFetches_.count(id) || failedFullAdvertIds_.count(id)) return;
  using Self = AdvertDetailCollectionViewController;
  std::weak_ptr<velmo::VLAdvertDetail> weakAdvert = advert;
  auto callbacks = kit::Observation::bind(
      selfAs<Self>(),
      kit::OwnerCallbacks<Self>{
          .success =
              [id, weakAdvert](Self& self, const auto&, std::int32_t) {
                self.fullAdvertFetchEnded(id, false);
                auto advert = weakAdvert.lock();
                const auto indexPath = self.indexPathOfAdvertDetail(advert);
                if (!indexPath) return;
                const auto visible = self.collectionView_->indexPathsForVisibleItems();
                if (std::find(visible.begin(), visible.end(), *indexPath) != visible.end())
                  self.collectionView_->reloadItems({*indexPath});
              },
          .failure = [id](Self& self, const auto&, std::int32_t,
                          const kit::DVOptionalError&) { self.fullAdvertFetchEnded(id, true); },
          .cancellation = [id](Self& self) { self.fullAdvertFetchEnded(id, false); }});
  using Advert = velmo::VLAdvertDetail;
  fullAdvertFetches_[id] = kit::Observation::observe(advert, &Advert::addObserverForGetAdvertDetailOperation,
                                                     &Advert::removeObserverForGetAdvertDetailOperation, std::move(callbacks));
  advert->asyncGetAdvertDetail();
}

void AdvertDetailCollectionViewController::fullAdvertFetchEnded(std::int32_t advertId, bool failed) {
  if (failed) failedFullAdvertIds_.insert(advertId);
  // The frame is drawn after the callback (the page reloaded with the full advert by then).
  if (paintHold_ && advertId == paintHoldAdvertId_) paintHold_.reset();
  // The observer is removed after the model's fan-out of this callback has finished.
  auto it = fullAdvertFetches_.find(advertId);
  if (it == fullAdvertFetches_.end()) return;
  auto token = std::make_shared<kit::Observation>(std::move(it->second));
  fullAdvertFetches_.erase(it);
  platform::MainQueue::shared().post([token] { token->reset(); });
}

// ---- leaving ----

void AdvertDetailCollectionViewController::scrollToAdvertAtIndex(int index) {
  if (auto delegate = detailDelegate_.lock()) delegate->scrollToAdvertAtIndex(index);
}

void AdvertDetailCollectionViewController::searchBarOpenSearch(ui::ViewController* sender) {
  if (auto delegate = delegate_.lock()) delegate->searchBarOpenSearch(sender);
}

void AdvertDetailCollectionViewController::backButtonTapped() {
  // A pager already on its way out (left by hand before its own delayed close came) leaves once: a
  // second pop would take the list under it along.
  auto* navigation = navigationController();
  if (navigation && navigation->topViewController() != this) return;
  removeNotifications();
  const auto indexPath = indexPathOfAdvertDetail(selectedAdvertDetail_);
  scrollToAdvertAtIndex(indexPath ? indexPath->item() : 0);
  if (navigation) navigation->popViewController(useAnimation_);
}

bool AdvertDetailCollectionViewController::navigationBackButtonTapped() {
  backButtonTapped();
  return true;
}

// ---- actions ----

bool AdvertDetailCollectionViewController::answers(DetailAction) const { return true; }

void AdvertDetailCollectionViewController::perform(DetailAction action, const DetailActionArgument& argument) {
  switch (action) {
    case DetailAction::ButtonFavoriteTapped: return buttonFavoriteTapped(argument.advert);
    case DetailAction::OpenGalleryWithImageIndex: return openGalleryWithImageIndex(argument.index);
    case DetailAction::ButtonContactTapped: return buttonContactTapped();
    case DetailAction::ButtonEmailTapped: return buttonEmailTapped(argument.advert);
    case DetailAction::ButtonMoreListingsTapped: return buttonMoreListingsTapped(argument.advert);
    case DetailAction::ButtonExternalContactTapped: return buttonExternalContactTapped(argument.text);
    case DetailAction::ButtonReportAbuseTapped: return buttonReportAbuseTapped();
    case DetailAction::ButtonReportSafetyTapped: return buttonReportSafetyTapped();
  }
}

void AdvertDetailCollectionViewController::trackDetailEvent(const std::string& action, const AdvertPtr& advert) {
  updateDataLayer();
  if (auto* tracker = env().tracker())
    tracker->trackGoogleEvent(kInteractionCategory, action, std::nullopt,
                              advertDetailList_ ? advertDetailList_->searchParameters() : nullptr,
                              advert ? advert : selectedAdvertDetail_);
}

void AdvertDetailCollectionViewController::scheduleBack(double seconds) {
  std::weak_ptr<AdvertDetailCollectionViewController> weak = selfAs<AdvertDetailCollectionViewController>();
  platform::MainQueue::shared().postAfter(seconds, [weak] {
    if (auto self = weak.lock()) self->backButtonTapped();
  });
}

// ---- favourites ----

void AdvertDetailCollectionViewController::setupObserverToAddAndRemoveFavorite() {
  std::weak_ptr<AdvertDetailCollectionViewController> weak = selfAs<AdvertDetailCollectionViewController>();
  DetailFavoriteToggle::Host host;
  host.openLogIn = [weak] {
    if (auto self = weak.lock())
      self->env().routes().showLogIn(*self, {.openedFrom = AccountOpenedFromDetail, .delegate = self->loginDelegate()});
  };
  host.track = [weak](const std::string& action, const AdvertPtr& advert) {
    if (auto self = weak.lock()) self->trackDetailEvent(action, advert);
  };
  host.showError = [weak](const kit::DVOptionalError& error, std::int32_t status) {
    if (auto self = weak.lock()) self->showError(error, status);
  };
  host.ended = [weak](const AdvertPtr&) {
    if (auto self = weak.lock()) self->updateUIAfterAddingOrRemovingFavorite();
  };
  host.announce = [weak](const DetailSetActiveFavoriteButtonForIPhone& state) {
    if (auto self = weak.lock()) self->favoriteStates_.notify(state);
  };
  favoriteToggle_ = DetailFavoriteToggle::make(env().context(), std::move(host));
}

void AdvertDetailCollectionViewController::buttonFavoriteTapped(const AdvertPtr& advert) {
  if (!advert) return;
  // The log-in comes back to the advert it was asked for.
  if (!favoriteToggle_->isLoggedIn() && !favoriteToggle_->isUpdating(advert->id())) selectedAdvertDetail_ = advert;
  // The lists under the pager hear the change too; this screen reports it.
  env().state().setIsFavoritingFromDetail(true);
  favoriteToggle_->buttonFavoriteTapped(advert);
}

void AdvertDetailCollectionViewController::updateUIAfterAddingOrRemovingFavorite() {
  if (openFromScreen_ == DetailOpenedFromFavourites) {
    // The advert left or re-entered the favourites: the list shows it, scrolled to it.
    scheduleBack(kCloseAfterFavoriteChange);
    removeNotifications();
    return;
  }
  reloadButonFavoriteForAdvertDetail(selectedAdvertDetail_);
}

void AdvertDetailCollectionViewController::reloadButonFavoriteForAdvertDetail(const AdvertPtr& advert) {
  // The pages are built again with the favourites as they now stand.
  collectionView_->reloadData();
  favoriteToggle_->reloadButtonFavoriteForAdvertDetail(advert);
}

void AdvertDetailCollectionViewController::loginViewDidClose() {
  favoriteToggle_->loginClosed();
  BaseViewController::loginViewDidClose();
}

// ---- the full-screen gallery ----

void AdvertDetailCollectionViewController::openGalleryWithImageIndex(int index) {
  if (!gallery_) {
    gallery_ = std::make_shared<DetailPhotoGallery>();
    std::weak_ptr<AdvertDetailCollectionViewController> weak = selfAs<AdvertDetailCollectionViewController>();
    gallery_->onClose = [weak](std::size_t shown) {
      if (auto self = weak.lock()) {
        self->notifyGalleryToUpdateCurrentImageIndexWithIndex(static_cast<int>(shown));
        self->dismissViewController();
      }
    };
  }
  auto stack = gallery_->open(env(), selectedAdvertDetail_, index, ui::Device::current().scale);
  if (!stack) return;
  presentViewController(stack);
  trackDetailEvent("Open_Gallery");
}

void AdvertDetailCollectionViewController::notifyGalleryToUpdateCurrentImageIndexWithIndex(int index) {
  galleryIndexes_.notify({.advert = selectedAdvertDetail_, .index = index});
}

platform::Subscription AdvertDetailCollectionViewController::observeFavoriteState(
    std::function<void(const DetailSetActiveFavoriteButtonForIPhone&)> callback) {
  return favoriteStates_.subscribe(std::move(callback));
}

platform::Subscription AdvertDetailCollectionViewController::observeGalleryIndex(
    std::function<void(const DetailSetCurrentIndexForGalleryNotification&)> callback) {
  return galleryIndexes_.subscribe(std::move(callback));
}

// ---- contact card and e-mail form ----

void AdvertDetailCollectionViewController::buttonContactTapped() {
  env().routes().showContactCard(
      *this, {.advert = selectedAdvertDetail_,
              .delegate = std::static_pointer_cast<DetailContactSellerViewDelegate>(
                  selfAs<AdvertDetailCollectionViewController>())});
}

void AdvertDetailCollectionViewController::detailContactSellerViewDidClose(DetailContactSellerViewController&) {
  dismissViewController();
}

void AdvertDetailCollectionViewController::detailSellerMoreListing(const AdvertPtr& advert) {
  buttonMoreListingsTapped(advert);
}

void AdvertDetailCollectionViewController::detailContactSellerOpenEmailContact(const AdvertPtr& advert) {
  openDetailContactEmailViewWithAdvertDetail(advert, velmo::VLMailTypeContactOwner);
}

void AdvertDetailCollectionViewController::buttonEmailTapped(const AdvertPtr& advert) {
  openDetailContactEmailViewWithAdvertDetail(advert, velmo::VLMailTypeContactOwner);
}

void AdvertDetailCollectionViewController::openDetailContactEmailViewWithAdvertDetail(const AdvertPtr& advert,
                                                                                     std::int32_t mailType) {
  env().routes().showEmailForm(
      *this, {.advert = advert,
              .mailType = mailType,
              .delegate = std::static_pointer_cast<DetailContactEmailViewDelegate>(selfAs<AdvertDetailCollectionViewController>())});
}

void AdvertDetailCollectionViewController::detailContactEmailViewDidClose(DetailContactEmailViewController&) {
  dismissViewController();
}

// ---- links and the seller's adverts ----

void AdvertDetailCollectionViewController::buttonReportAbuseTapped() {
  if (selectedAdvertDetail_) DetailLinks::openReportAbuse(env(), selectedAdvertDetail_->id());
}

void AdvertDetailCollectionViewController::buttonReportSafetyTapped() {
  if (selectedAdvertDetail_) DetailLinks::openReportSafety(env(), selectedAdvertDetail_->id());
}

void AdvertDetailCollectionViewController::buttonExternalContactTapped(const std::string& link) {
  DetailLinks::openExternalContact(link);
}

void AdvertDetailCollectionViewController::buttonMoreListingsTapped(const AdvertPtr& advert) {
  if (!advert) return;
  // Opened from a seller's list: back to it, for the seller of this advert.
  if (openFromScreen_ == DetailOpenedFromMemberList) {
    auto list = detailDelegate_.lock();
    removeNotifications();
    if (auto* navigation = navigationController()) navigation->popViewController(useAnimation_);
    if (list) list->showSeller(advert->userId());
    return;
  }
  // The list asks the pager to open the search form, which hands the request on to its own opener.
  env().routes().showSellerList(
      *this, {.sellerId = advert->userId(),
              .searchOpener = std::static_pointer_cast<SearchBarOpenSearchDelegate>(
                  selfAs<AdvertDetailCollectionViewController>())});
}

// ---- collection ----

int AdvertDetailCollectionViewController::numberOfItems(ui::CollectionView&, int) {
  if (adverts_.empty()) return 0;
  const int count = static_cast<int>(adverts_.size());
  return isPaging() && hasMorePages() ? count + 1 : count;
}

ui::CollectionViewCellPtr AdvertDetailCollectionViewController::cellForItem(ui::CollectionView& collectionView,
                                                                            ui::IndexPath indexPath) {
  if (indexPath.item() == static_cast<int>(adverts_.size())) {
    auto cell = std::dynamic_pointer_cast<LoadingMoreAdvertsCollectionViewCell>(
        collectionView.dequeueReusableCell(LoadingMoreAdvertsCollectionViewCell::kReuseIdentifier, indexPath));
    if (cell) cell->setup(text("apps.loadmoreresults"), env().isPad());
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<AdvertDetailCollectionViewCell>(
      collectionView.dequeueReusableCell(AdvertDetailCollectionViewCell::kReuseIdentifier, indexPath));
  if (!cell) return nullptr;
  cell->setEnvironment(environment());
  cell->setDetailViewController(std::static_pointer_cast<DetailActionHost>(selfAs<AdvertDetailCollectionViewController>()));
  cell->setAdvertDetail(advertDetailAtIndexPath(indexPath));
  return cell;
}

void AdvertDetailCollectionViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  if (openFromScreen_ == DetailOpenedFromSingleAdvert) return;
  const double width = scrollView.frame().width();
  // A pager not laid out yet has no page to stand on.
  if (!(width > 0)) return;
  const int page = static_cast<int>(std::trunc(scrollView.contentOffset().x / width));
  if (page == static_cast<int>(adverts_.size()) && isPaging()) {
    loadingMoreAdverts();
    return;
  }
  const auto old = selectedIndexPath_;
  selectedIndexPath_ = ui::IndexPath{0, page};
  scrollToCurrentAdvert(false);
  showTitleWithCurrentIndex(page);
  asynCancelGetAdvertDetails();
  if (!old || old->item() != page) {
    if (auto* tracker = env().tracker())
      tracker->trackGoogleEvent("app_Detail_KPI", std::string("From_Detail"), std::nullopt,
                                advertDetailList_ ? advertDetailList_->searchParameters() : nullptr,
                                selectedAdvertDetail_);
  }
}

}  // namespace app
