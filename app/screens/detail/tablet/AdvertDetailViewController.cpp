/*
 * Runs the tablet advert pane. A horizontal, non-scrolling collection view shows one page cell
 * while shown_ is set and none otherwise; a centred image takes its place when nothing is shown.
 * Lists call setSelectedAdvertDetail, which tracks the view, shows the page, starts a full-advert
 * fetch for a partial advert and reloads; cellForItem then hands the cell the environment,
 * measurer, this pane as action host, and the advert. Section actions arrive through perform and
 * fan out to the favourite, gallery, e-mail, link and more-listings handlers. Favourite state
 * lives in a DetailFavoriteToggle that setupModel makes once, after a context exists.
 */
#include "app/screens/detail/tablet/AdvertDetailViewController.h"

#include <algorithm>

#include "app/screens/routes/Routes.h"
#include "app/screens/detail/common/DetailFavoriteToggle.h"
#include "app/screens/detail/common/DetailLinks.h"
#include "app/screens/detail/common/DetailPhotoGallery.h"
#include "app/screens/detail/tablet/AdvertDetailCollectionViewCell_iPad.h"
#include "app/services/GTMDataLayer.h"
#include "app/services/GoogleTagManagerConfig.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AccountNotifications.h"
#include "app/shell/AdvertDetailViewDelegate.h"
#include "app/shell/AppState.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/MemberSession.h"
#include "app/shell/PopvaneViewController.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/MainQueue.h"
#include "platform/ui/Device.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/ImageView.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/lists/VLAdvertDetailHistoryList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/mail/VLMail.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {
namespace {

// The origin code the log-in screen reports for a log-in asked from an advert ("From_Detail").
constexpr const char* kInteractionCategory = "app_Interaction_PI-Detail";
// The page keeps clear of the pane's top edge.
constexpr double kTopGap = 18;

}  // namespace

AdvertDetailViewController::AdvertDetailViewController(ScreenEnvironmentPtr environment)
    : BaseViewController(std::move(environment)) {}

AdvertDetailViewController::~AdvertDetailViewController() {
  // The collection view was given a raw this as data source and delegate, so both are cleared
  // before the pane goes.
  if (collectionView_) {
    collectionView_->setDataSource(nullptr);
    collectionView_->setDelegate(nullptr);
  }
}

// ---- life cycle ----

void AdvertDetailViewController::viewDidLoad() {
  // The names go with the pane's events; the pane sends no screen view of its own.
  screenCategory() = "Search";
  screenName() = "details";
  screenType() = "DetailView";
  BaseViewController::viewDidLoad();
  // Registers this pane with the app state as its DetailPane, through a cast of shared_from_this.
  env().state().setAdvertDetailViewController(std::dynamic_pointer_cast<DetailPane>(shared_from_this()));
  // Builds the collection view, which must exist before the reloadData below.
  theming();
  // The pane loads with the split view, which may be before the data initialisation made the model.
  if (env().hasContext()) setupModel();
  collectionView_->reloadData();
  setFromScreen(AccountOpenedFromDetail);
}

void AdvertDetailViewController::theming() {
  auto& theme = env().theme();
  view()->setBackgroundColor(theme.backgroundColor());
  auto layout = std::make_shared<ui::FlowLayout>();
  // Zero spacing plus an item size equal to the collection frame, set in viewDidLayoutSubviews,
  // makes the single cell fill the pane.
  layout->setScrollDirection(ui::ScrollDirection::Horizontal);
  layout->setMinimumLineSpacing(0);
  layout->setMinimumInteritemSpacing(0);
  collectionView_ = std::make_shared<ui::CollectionView>(view()->bounds(), layout);
  collectionView_->setAccessibilityIdentifier("detailPane");
  collectionView_->setBackgroundColor(ui::Color::clear());
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setShowsVerticalScrollIndicator(false);
  collectionView_->setAllowsSelection(false);
  collectionView_->setScrollEnabled(false);
  registerThemedCell<AdvertDetailCollectionViewCell_iPad>(*collectionView_, AdvertDetailCollectionViewCell_iPad::kReuseIdentifier,
                                                          env().theme());
  collectionView_->setDataSource(this);
  collectionView_->setDelegate(this);
  view()->addSubview(collectionView_);
  kivanoTextImageView_ = std::make_shared<ui::ImageView>(theme.kivanoTextImage());
  kivanoTextImageView_->setAccessibilityIdentifier("kivanoTextImage");
  view()->addSubview(kivanoTextImageView_);
  // Called directly so the frames and item size are set before the first system layout; the pane
  // then starts with the image showing and the page hidden.
  viewDidLayoutSubviews();
  showPage(false);
}

void AdvertDetailViewController::viewDidLayoutSubviews() {
  BaseViewController::viewDidLayoutSubviews();
  if (!collectionView_) return;
  const auto b = view()->bounds();
  // Example: a view of 700 x 1000 gives a frame of {0, 18, 700, 982} and an item size of 700 x
  // 982. The reload runs only on a change, so the cell is laid out again at the new size.
  const ui::Rect frame{0, kTopGap, b.width(), std::max(0.0, b.height() - kTopGap)};
  if (collectionView_->frame() != frame) {
    collectionView_->setFrame(frame);
    collectionView_->collectionViewLayout().setItemSize({frame.width(), frame.height()});
    collectionView_->reloadData();
  }
  if (kivanoTextImageView_) {
    const auto image = kivanoTextImageView_->image();
    const ui::Size size = image ? image->size() : ui::Size{};
    // The image is centred in the view; with no image, its frame is a zero size at the centre.
    kivanoTextImageView_->setFrame({(b.width() - size.width) / 2, (b.height() - size.height) / 2, size.width, size.height});
  }
}

void AdvertDetailViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The model is made on the first appearance that finds a context. Observers and the account
  // subscription are set up on every appearance, and the observers are removed on disappearance.
  if (!favoriteToggle_ && env().hasContext()) setupModel();
  addObservers();
  addNotifications();
}

void AdvertDetailViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  removeObservers();
}

void AdvertDetailViewController::showPage(bool shown) {
  if (kivanoTextImageView_) kivanoTextImageView_->setHidden(shown);
  if (collectionView_) collectionView_->setHidden(!shown);
}

// ---- what the lists call ----

void AdvertDetailViewController::setSelectedAdvertDetail(AdvertPtr advert) {
  auto* tracker = env().tracker();
  if (tracker)
    if (const auto& gtm = tracker->config().googleTagManagerConfig; gtm && gtm->gtmDataLayer())
      gtm->gtmDataLayer()->updateDataLayerWithAdvertDetail(advert);
  if (!favoriteToggle_ && env().hasContext()) setupModel();
  // Observers are added whenever the previous selection was empty, so a selection following a null
  // one adds them again.
  if (!selectedAdvertDetail_) {
    addObservers();
    addNotifications();
  }
  selectedAdvertDetail_ = std::move(advert);
  // shown_ drives the cell and numberOfItems; resetData clears only shown_, so the actions still
  // find selectedAdvertDetail_.
  shown_ = selectedAdvertDetail_;
  if (selectedAdvertDetail_) {
    if (tracker) tracker->adjustTrackEvent(tracker->attributionToken("advertDetailView"));
    showPage(true);
  } else {
    setTitle("");
    showPage(false);
  }
  // Only a partial advert is fetched; success reloads the cell with the full data.
  if (selectedAdvertDetail_ && !selectedAdvertDetail_->isFullyPopulated()) asyncGetAdvertDetail(selectedAdvertDetail_);
  if (collectionView_) collectionView_->reloadData();
}

void AdvertDetailViewController::resetData() {
  shown_.reset();
  if (collectionView_) collectionView_->reloadData();
  showPage(false);
  setTitle("");
}

bool AdvertDetailViewController::isShowingAdvert(std::int32_t advertId) const {
  // False when nothing is shown.
  return shown_ && shown_->id() == advertId;
}

bool AdvertDetailViewController::lacksFullAdvert(std::int32_t advertId) const {
  // True only while the shown advert with that id is partial and no fetch is being observed.
  return isShowingAdvert(advertId) && !shown_->isFullyPopulated() && !fullAdvertFetch_.isActive();
}

void AdvertDetailViewController::setupModel() {
  // The guard makes this run once, so the list is chosen by openFromScreen_ at that moment; a
  // later change of openFromScreen_ does not swap it.
  if (favoriteToggle_) return;
  const auto& context = env().context();
  advertDetailList_ =
      openFromScreen_ == DetailOpenedFromMemberList ? context->advertDetailMemberList() : context->advertDetailList();
  setupObserverToAddAndRemoveFavorite();
}

// ---- the full advert ----

void AdvertDetailViewController::asyncGetAdvertDetail(const AdvertPtr& advert) {
  if (!advert) return;
  using Self = AdvertDetailViewController;
  // Success ends the observation and reloads, so the cell is laid out again with the full advert;
  // failure and cancellation only end the observation.
  auto callbacks = kit::Observation::bind(
      selfAs<Self>(), kit::OwnerCallbacks<Self>{.success =
                                                    [](Self& self, const auto&, std::int32_t) {
                                                      self.fullAdvertFetchEnded();
                                                      if (self.collectionView_) self.collectionView_->reloadData();
                                                    },
                                                .failure = [](Self& self, const auto&, std::int32_t,
                                                              const kit::DVOptionalError&) { self.fullAdvertFetchEnded(); },
                                                .cancellation = [](Self& self) { self.fullAdvertFetchEnded(); }});
  using Advert = velmo::VLAdvertDetail;
  // One fetch observed at a time: the one of an advert shown before ends here.
  fullAdvertFetch_ = kit::Observation::observe(advert, &Advert::addObserverForGetAdvertDetailOperation,
                                               &Advert::removeObserverForGetAdvertDetailOperation, std::move(callbacks));
  advert->asyncGetAdvertDetail();
}

void AdvertDetailViewController::fullAdvertFetchEnded() {
  // Ended after the model's fan-out of this callback has finished.
  auto token = std::make_shared<kit::Observation>(std::move(fullAdvertFetch_));
  platform::MainQueue::shared().post([token] { token->reset(); });
}

// ---- actions ----

bool AdvertDetailViewController::answers(DetailAction action) const {
  // Phone calls and sharing are done by their sections; the contact card is the phone's.
  return action != DetailAction::ButtonContactTapped;
}

void AdvertDetailViewController::perform(DetailAction action, const DetailActionArgument& argument) {
  switch (action) {
    // ButtonContactTapped does nothing here, in line with answers(); actions without a case also
    // do nothing.
    case DetailAction::ButtonFavoriteTapped: return buttonFavoriteTapped(argument.advert);
    case DetailAction::OpenGalleryWithImageIndex: return openGalleryWithImageIndex(argument.index);
    case DetailAction::ButtonContactTapped: return;
    case DetailAction::ButtonEmailTapped: return buttonEmailTapped(argument.advert);
    case DetailAction::ButtonMoreListingsTapped: return buttonMoreListingsTapped();
    case DetailAction::ButtonExternalContactTapped: return buttonExternalContactTapped(argument.text);
    case DetailAction::ButtonReportAbuseTapped: return buttonReportAbuseTapped();
    case DetailAction::ButtonReportSafetyTapped: return buttonReportSafetyTapped();
  }
}

void AdvertDetailViewController::trackDetailEvent(const std::string& action, const AdvertPtr& advert) {
  updateDataLayer();
  // Falls back to the selected advert when none is given; the search parameters are those of the
  // list, or null before setupModel.
  if (auto* tracker = env().tracker())
    tracker->trackGoogleEvent(kInteractionCategory, action, std::nullopt,
                              advertDetailList_ ? advertDetailList_->searchParameters() : nullptr,
                              advert ? advert : selectedAdvertDetail_);
}

// ---- favourites ----

platform::Subscription AdvertDetailViewController::observeFavoriteState(
    std::function<void(const DetailSetActiveFavoriteButtonForIPhone&)> callback) {
  // favoriteStates_ is fed by the toggle's announce callback.
  return favoriteStates_.subscribe(std::move(callback));
}

void AdvertDetailViewController::setupObserverToAddAndRemoveFavorite() {
  // Every callback holds the pane weakly, so the toggle does not keep it alive, and callbacks
  // after its destruction do nothing.
  std::weak_ptr<AdvertDetailViewController> weak = selfAs<AdvertDetailViewController>();
  DetailFavoriteToggle::Host host;
  host.openLogIn = [weak] {
    if (auto self = weak.lock())
      self->env().routes().showLogIn(*self, {.openedFrom = AccountOpenedFromDetail, .delegate = self->loginDelegate()});
  };
  host.track = [weak](const std::string& action, const AdvertPtr& advert) {
    auto self = weak.lock();
    if (!self) return;
    // A completed change is reported by the screen whose button started it.
    if (action != "Try_Add_Favourite" && !self->env().state().isFavoritingFromDetail()) return;
    // Example: a "Try_Add_Favourite" is always tracked, while any other action is tracked only
    // while isFavoritingFromDetail is set.
    self->trackDetailEvent(action, advert);
  };
  host.showError = [weak](const kit::DVOptionalError& error, std::int32_t status) {
    if (auto self = weak.lock()) self->showError(error, status);
  };
  // Also for an advert from the favourites: the pane stays (it is the column's root), so its header must
  // hear that the button may be used again.
  host.ended = [weak](const AdvertPtr&) {
    if (auto self = weak.lock()) self->reloadButonFavoriteForAdvertDetail(self->selectedAdvertDetail_);
  };
  host.announce = [weak](const DetailSetActiveFavoriteButtonForIPhone& state) {
    if (auto self = weak.lock()) self->favoriteStates_.notify(state);
  };
  // Made once: setupModel returns early while favoriteToggle_ is set.
  favoriteToggle_ = DetailFavoriteToggle::make(env().context(), std::move(host));
}

void AdvertDetailViewController::addObservers() {
  if (favoriteToggle_) favoriteToggle_->addObservers();
}

void AdvertDetailViewController::removeObservers() {
  if (favoriteToggle_) favoriteToggle_->removeObservers();
}

void AdvertDetailViewController::addNotifications() {
  std::weak_ptr<AdvertDetailViewController> weak = selfAs<AdvertDetailViewController>();
  // Held in accountSubscription_ and replaced on each call.
  accountSubscription_ = env().memberSession().observeLogInOrLogOut(
      [weak](const AccountDidLogInOrLogOutNotification&) {
        if (auto self = weak.lock()) self->accountDidLogInOrLogOutNotification();
      });
}

void AdvertDetailViewController::accountDidLogInOrLogOutNotification() {
  // The pane stays for every list, the favourites too: the history and the favourites of the member
  // who is current now.
  if (!favoriteToggle_) return;
  // The shown advert is added again to the history of the member who is current now.
  if (selectedAdvertDetail_)
    if (auto history = env().context()->advertDetailHistoryList())
      history->addToHistory(velmo::AdvertId(selectedAdvertDetail_->id()));
  favoriteToggle_->accountDidLogInOrLogOut();
  // After a log-out, the header's favourite button is reset for the selected advert.
  if (!favoriteToggle_->isLoggedIn()) reloadButonFavoriteForAdvertDetail(selectedAdvertDetail_);
}

void AdvertDetailViewController::buttonFavoriteTapped(const AdvertPtr& advert) {
  if (!advert || !favoriteToggle_) return;
  // This flag is read by the toggle's track callback to decide whether a finished change is
  // reported.
  env().state().setIsFavoritingFromDetail(true);
  // The log-in comes back to the advert it was asked for.
  if (!favoriteToggle_->isLoggedIn() && !favoriteToggle_->isUpdating(advert->id())) setSelectedAdvertDetail(advert);
  favoriteToggle_->buttonFavoriteTapped(advert);
}

void AdvertDetailViewController::reloadButonFavoriteForAdvertDetail(const AdvertPtr& advert) {
  if (favoriteToggle_) favoriteToggle_->reloadButtonFavoriteForAdvertDetail(advert);
}

void AdvertDetailViewController::loginViewDidClose() {
  if (favoriteToggle_) favoriteToggle_->loginClosed();
  BaseViewController::loginViewDidClose();
}

// ---- the full-screen gallery ----

void AdvertDetailViewController::openGalleryWithImageIndex(int index) {
  // The gallery and its close handler are made once and reused for later openings.
  if (!gallery_) {
    gallery_ = std::make_shared<DetailPhotoGallery>();
    std::weak_ptr<AdvertDetailViewController> weak = selfAs<AdvertDetailViewController>();
    // The page does not turn to the picture shown last: the strip stays where the user left it.
    gallery_->onClose = [weak](std::size_t) {
      if (auto self = weak.lock()) self->ui::ViewController::dismissViewController(true);
    };
  }
  auto stack = gallery_->open(env(), selectedAdvertDetail_, index, ui::Device::current().scale);
  // When open returns nothing, nothing is presented and nothing is tracked.
  if (!stack) return;
  // Over the whole screen, not as a popup.
  ui::ViewController::presentViewController(stack, true);
  trackDetailEvent("Open_Gallery");
}

// ---- e-mail form ----

void AdvertDetailViewController::buttonEmailTapped(const AdvertPtr& advert) {
  openDetailContactEmailViewWithAdvertDetail(advert, velmo::VLMailTypeContactOwner);
}

void AdvertDetailViewController::openDetailContactEmailViewWithAdvertDetail(const AdvertPtr& advert,
                                                                           std::int32_t mailType) {
  // This pane is the form's delegate; detailContactEmailViewDidClose dismisses the form.
  env().routes().showEmailForm(
      *this, {.advert = advert,
              .mailType = mailType,
              .delegate = std::static_pointer_cast<DetailContactEmailViewDelegate>(selfAs<AdvertDetailViewController>())});
}

void AdvertDetailViewController::detailContactEmailViewDidClose(DetailContactEmailViewController&) {
  dismissViewController();
}

// ---- links and the seller's adverts ----

void AdvertDetailViewController::buttonReportAbuseTapped() {
  if (selectedAdvertDetail_) DetailLinks::openReportAbuse(env(), selectedAdvertDetail_->id());
}

void AdvertDetailViewController::buttonReportSafetyTapped() {
  if (selectedAdvertDetail_) DetailLinks::openReportSafety(env(), selectedAdvertDetail_->id());
}

void AdvertDetailViewController::buttonExternalContactTapped(const std::string& link) {
  DetailLinks::openExternalContact(link);
}

void AdvertDetailViewController::buttonMoreListingsTapped() {
  // After the pane has switched to the member's list, further taps are ignored, so the seller's
  // adverts open once per list.
  if (openFromScreen_ == DetailOpenedFromMemberList || !selectedAdvertDetail_) return;
  auto delegate = detailDelegate_.lock();
  if (!delegate) return;
  openFromScreen_ = DetailOpenedFromMemberList;
  delegate->showMoreListing(selectedAdvertDetail_->userId());
}

// ---- collection ----

int AdvertDetailViewController::numberOfItems(ui::CollectionView&, int) { return shown_ ? 1 : 0; }

ui::CollectionViewCellPtr AdvertDetailViewController::cellForItem(ui::CollectionView& collectionView,
                                                                  ui::IndexPath indexPath) {
  // The cell may be reused; every call sets the environment, host and advert again, and
  // setAdvertDetail scrolls the page back to the top.
  auto cell = std::dynamic_pointer_cast<AdvertDetailCollectionViewCell_iPad>(
      collectionView.dequeueReusableCell(AdvertDetailCollectionViewCell_iPad::kReuseIdentifier, indexPath));
  if (!cell) return nullptr;
  cell->setEnvironment(environment());
  // A measurer is passed only when one is set; a cell that got one before keeps it.
  if (measurer_) cell->setTextMeasurer(*measurer_);
  cell->setDetailViewController(std::static_pointer_cast<DetailActionHost>(selfAs<AdvertDetailViewController>()));
  cell->setAdvertDetail(shown_);
  return cell;
}

}  // namespace app
