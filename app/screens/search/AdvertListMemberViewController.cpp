/*
 * Shows one seller's adverts in the paged grid that AdvertListScreen builds, driven by the
 * client's member advert list. showSeller writes the seller into that list's search parameters,
 * and backToSearchResultsView loads the view, binds the list, registers observers and restarts the
 * fetch. Observers are registered on appearance, on a new search and after login, and dropped on
 * disappearance. A successful page re-reads the held count, refreshes grid and title and tracks
 * the page, while a failure leaves the footer waiting for a tap. On the tablet a selection fills
 * the shared detail pane; on the phone it pushes the advert pager.
 */
#include "app/screens/search/AdvertListMemberViewController.h"

#include <cmath>
#include <cstdio>

#include "app/screens/routes/Routes.h"
#include "app/screens/routes/OpeningCodes.h"
#include "app/screens/search/HeaderSectionView.h"
#include "app/screens/search/SortViewController.h"
#include "app/services/GTMDataLayer.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AccountNotifications.h"
#include "app/shell/AppState.h"
#include "app/shell/DetailPane.h"
#include "app/shell/MemberSession.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/LocalizationHelper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/MainQueue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {

using Self = AdvertListMemberViewController;
// Width reported with every header and footer size; only the heights differ between them.
constexpr double kHeaderWidth = 320;
// The attribute-filter row the seller search uses.
constexpr std::int32_t kMemberAttributeFilterId = 1;

}  // namespace

AdvertListMemberViewController::AdvertListMemberViewController(ScreenEnvironmentPtr environment)
    : AdvertListScreen(std::move(environment)) {}

AdvertListMemberViewController::~AdvertListMemberViewController() = default;

// ---- life cycle ----

void AdvertListMemberViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Captured weakly because the button is held by this screen; a strong capture would form a
  // cycle, and a tap after release does nothing.
  std::weak_ptr<Self> weak = selfAs<Self>();
  sortButton_ = std::make_shared<ui::BarButtonItem>(text("apps.action.sort"), ui::BarButtonItemStyle::Plain,
                                                    [weak](ui::BarButtonItem&) {
                                                      if (auto self = weak.lock()) self->openSortView();
                                                    });
  navigationItem().setRightBarButtonItem(sortButton_);

  // Builds the grid and registers its views, including this class's spacer header through
  // registerFirstHeader.
  addCollectionView();

  setupLocalVariables();
  setFromScreen(AccountOpenedFromList);
}

void AdvertListMemberViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Passes false while this list is shown; the pop in willMoveToParentViewController passes true.
  if (auto* tracker = env().tracker(); tracker && tracker->dataLayer()) tracker->dataLayer()->updateViewMode(false);
  // Pages the advert pager fetched meanwhile show too.
  advertCount_ = heldAdvertCount();
  collectionView_->reloadData();
}

void AdvertListMemberViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  // Observations live from appearance to disappearance, so pages that finish while another screen
  // covers this one are picked up by viewWillAppear re-reading the held count.
  registerObservers();
  // Registered as the other lists are; this list re-reads its favourites on each appearance instead.
  accountSubscription_ = env().memberSession().observeLogInOrLogOut(
      [](const AccountDidLogInOrLogOutNotification&) {});
}

void AdvertListMemberViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  removeObservers();
  accountSubscription_.reset();
}

void AdvertListMemberViewController::willMoveToParentViewController(ui::ViewController* parent) {
  BaseViewController::willMoveToParentViewController(parent);
  // A non-null parent means the screen is being added; the teardown below runs only when it is
  // removed from its parent.
  if (parent) return;
  // Popped: the seller's fetch ends with the screen.
  if (auto list = advertDetailList_.lock()) list->asynCancelGetAdvertDetails();
  if (env().isPad()) {
    // On the tablet the shared detail pane is emptied so it stops showing this seller's advert.
    if (auto pane = env().state().advertDetailViewController()) pane->resetData();
  }
  if (auto* tracker = env().tracker(); tracker && tracker->dataLayer()) tracker->dataLayer()->updateViewMode(true);
  env().state().setCanSelectFirstItem(true);
}

void AdvertListMemberViewController::registerFirstHeader(ui::CollectionView& collectionView) {
  auto* theme = &env().theme();
  // Computed once at registration: the factory captures the theme by pointer and this flag by
  // value, so headers built later use today's values.
  const bool lowResolutionPad = env().isPad() && env().window() && env().window()->device().scale <= 1;
  collectionView.registerSupplementaryView(ui::CollectionView::kElementKindSectionHeader,
                                           HeaderMoreListingsView::nameOfView(), [theme, lowResolutionPad] {
                                             return std::make_shared<HeaderMoreListingsView>(*theme, lowResolutionPad);
                                           });
}

void AdvertListMemberViewController::setupLocalVariables() {
  auto client = env().client();
  if (!client) return;
  // Binds the list once; later calls keep the binding while the list is alive and rebind only if
  // it has expired.
  if (!advertDetailList_.lock()) advertDetailList_ = client->advertDetailMemberList();
}

// ---- the search ----

void AdvertListMemberViewController::registerObservers() {
  // Makes sure a list is bound, then drops any earlier observations, so repeated calls
  // (appearance, login, new search) leave a single set.
  setupLocalVariables();
  removeObservers();
  auto list = advertDetailList_.lock();
  if (!list) return;
  using List = velmo::VLAdvertDetailList;
  // Resetting listObservation_ in removeObservers ends these callbacks.
  listObservation_ = kit::Observation::observe(
      list, &List::addObserverForGetAdvertDetailsOperation, &List::removeObserverForGetAdvertDetailsOperation,
      kit::Observation::bind(
          selfAs<Self>(),
          kit::OwnerCallbacks<Self>{
              .start = [](Self& self) { self.isErrorSearch_ = false; },
              .success =
                  [](Self& self, const auto&, std::int32_t) {
                    // Re-reads how many adverts the list holds, so the new page turns into items.
                    self.advertCount_ = self.heldAdvertCount();
                    self.refresh();
                    // Only pages that brought adverts are tracked.
                    if (self.advertCount() > 0) self.trackPage();
                  },
              .failure =
                  [](Self& self, const auto&, std::int32_t status, const kit::DVOptionalError& error) {
                    // The footer stops and waits for a tap instead of spinning on.
                    self.isErrorSearch_ = true;
                    self.showError(error, status);
                    self.refresh();
                  },
              .cancellation = [](Self& self) { self.refresh(); }}));

  // Favourite add and remove outcomes are observed for the same span as the list.
  observeFavourites();
}

void AdvertListMemberViewController::removeObservers() {
  listObservation_.reset();
  stopObservingFavourites();
}

void AdvertListMemberViewController::backToSearchResultsView() {
  // The view and its grid first: the opener calls this right after the push.
  view();
  setupLocalVariables();
  registerObservers();
  // Cancels any running fetch, rewinds the list and requests the first page.
  startNewSearch();
}

void AdvertListMemberViewController::showSeller(std::int32_t sellerId) {
  // Without a context the list is left as it is, and the search below reruns its current
  // parameters.
  if (env().hasContext()) {
    if (auto list = env().client()->advertDetailMemberList()) {
      // The filter row is written before resetAndSave, and the seller id after it, then stored
      // with insertOrUpdate.
      if (auto search = list->searchParameters()) search->setAttributeFilterId(kMemberAttributeFilterId);
      list->resetAndSave();
      if (auto search = list->searchParameters()) {
        search->setMemberId(sellerId);
        search->insertOrUpdate();
      }
    }
  }
  backToSearchResultsView();
}

void AdvertListMemberViewController::startNewSearch() {
  // Clears the selection so that, on the tablet, refresh selects the new first advert once the
  // first page arrives.
  selectedIndexPath_.reset();
  // A new search is not a retry, so the footer spins again.
  isErrorSearch_ = false;
  auto list = advertDetailList_.lock();
  if (list) restartSearch(*list);
}

bool AdvertListMemberViewController::hasMorePages() {
  auto list = advertDetailList_.lock();
  // With no list there is nothing to fetch, and the last footer takes no height.
  if (!list) return false;
  const std::int32_t total = list->totalCount();
  const std::int32_t offset = list->offset();
  // A total below 0 (no ids reply yet) is not known: more may come.
  if (paging().morePagesThanHeld(total, advertCount(), offset)) return true;
  // The first page is on its way; a search answered without hits fetches no page, so its answer ends it.
  return total <= 0 && offset == 0 && !list->searchParameters()->resultAdvertIds();
}

void AdvertListMemberViewController::loadMoreAdverts() {
  // The retry after a failed fetch: one new attempt per tap.
  if (isErrorSearch_) {
    // The flag is cleared before the check, so the footer leaves its error state even when there
    // is nothing left to fetch.
    isErrorSearch_ = false;
  } else if (advertCount() == 0) {
    // The first page comes from the start of the search, not from the footer.
    return;
  }
  // Requests the next page only while the paging or the pending first reply says more can come.
  if (hasMorePages()) fetchNextPage();
}

void AdvertListMemberViewController::refresh() {
  // Reloads the grid, stops the footer spinner and gets the total, which is the held count when
  // the reply had none.
  const std::int32_t total = reloadAfterPage();
  const auto language =
      env().hasContext() ? env().context()->localization().appLanguageIsoString() : std::nullopt;
  // The count and the app language choose between the singular and plural hit texts. The title is
  // the total, a space, then the chosen text.
  const bool one = LocalizationHelper::countTakesSingular(total, language.value_or(""));
  setTitle(std::to_string(total) + " " + text(one ? "apps.hits.one" : "apps.hits"));
  // Runs after every page, so the tablet fills its pane as soon as the first page arrives.
  selectFirstAdvertOnPad();
}

// ---- sections, items and supplementary views ----

int AdvertListMemberViewController::numberOfSections(ui::CollectionView&) {
  // Section count and items per section come from the shared paging over the held count.
  return paging().numberOfSections(advertCount());
}

int AdvertListMemberViewController::numberOfItems(ui::CollectionView&, int section) {
  return paging().numberOfItems(advertCount(), section);
}

std::shared_ptr<velmo::VLAdvertDetail> AdvertListMemberViewController::advertForItem(ui::IndexPath indexPath) {
  auto list = advertDetailList_.lock();
  // The paging maps a section and item pair to a flat index into the list.
  return list ? list->advertAtIndex(paging().indexOf(indexPath)) : nullptr;
}

std::shared_ptr<ui::CollectionReusableView> AdvertListMemberViewController::viewForSupplementaryElement(
    ui::CollectionView& collectionView, const std::string& kind, ui::IndexPath indexPath) {
  const int section = indexPath.section;
  if (kind == ui::CollectionView::kElementKindSectionHeader) {
    // Section 0 gets the thin spacer registered in registerFirstHeader; later sections get a page
    // header titled by the paging.
    if (section == 0)
      return collectionView.dequeueReusableSupplementaryView(kind, HeaderMoreListingsView::nameOfView(), indexPath);
    auto header = std::dynamic_pointer_cast<HeaderSectionView>(
        collectionView.dequeueReusableSupplementaryView(kind, HeaderSectionView::nameOfView(), indexPath));
    if (header) header->setTitle(paging().sectionTitle(text("apps.resultpaging"), section, advertCount()));
    return header;
  }
  return footerForSection(collectionView, kind, indexPath);
}

void AdvertListMemberViewController::willDisplaySupplementaryView(ui::CollectionView& collectionView,
                                                                  ui::CollectionReusableView&, const std::string& kind,
                                                                  ui::IndexPath indexPath) {
  // Reaching the last footer loads the next page, unless the last fetch failed. In that case the
  // user must tap, so a failing fetch is not retried on every scroll.
  if (kind != ui::CollectionView::kElementKindSectionFooter || isErrorSearch_) return;
  if (indexPath.section == numberOfSections(collectionView) - 1) loadMoreAdverts();
}

ui::Size AdvertListMemberViewController::referenceSizeForHeader(ui::CollectionView&, ui::FlowLayout&, int section) {
  // The first header is only a spacer, smallPadding rounded down, e.g. 7.5 becomes 7.
  if (section == 0) return {kHeaderWidth, std::floor(static_cast<double>(env().theme().smallPadding()))};
  return {kHeaderWidth, HeaderSectionView::kHeight};
}

ui::Size AdvertListMemberViewController::referenceSizeForFooter(ui::CollectionView& collectionView, ui::FlowLayout&,
                                                                int section) {
  // The footer takes room only under the last section while more pages remain; elsewhere its
  // height is 0.
  const bool loading = section == numberOfSections(collectionView) - 1 && hasMorePages();
  return {kHeaderWidth, loading ? FooterLoadMoreView::kHeight : 0};
}

// ---- opening an advert ----

void AdvertListMemberViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) {
  openAdvertAtIndexPath(indexPath);
}

void AdvertListMemberViewController::openAdvertAtIndexPath(ui::IndexPath indexPath) {
  auto list = advertDetailList_.lock();
  if (!list) return;
  const int index = paging().indexOf(indexPath);
  auto advert = list->advertAtIndex(index);
  if (env().isPad()) {
    // On the tablet, a repeat tap on the already selected item, other than the first, is ignored.
    if (!moveSelectionTo(indexPath, true)) return;
    if (auto pane = env().state().advertDetailViewController()) {
      pane->setSelectedAdvertDetail(advert);
      pane->setOpenFromScreen(DetailOpenedFromMemberList);
      // The pane shows the position against the total, built by paneTitle.
      pane->setPaneTitle(paneTitle(index));
    }
  } else {
    // Kept so that the cell is drawn as selected when the grid reloads.
    selectedIndexPath_ = indexPath;
    // The pager receives the list together with the held count, the index opened, the search
    // opener and this screen as its list delegate.
    env().routes().showAdvertPager(
        *this, {.openedFrom = DetailOpenedFromMemberList,
                .adverts = PagerAdverts::ofList(list, advertCount()),
                .selectedIndex = index,
                .searchOpener = searchOpener,
                .list = std::static_pointer_cast<AdvertDetailCollectionViewDelegate>(selfAs<Self>()),
                .hidesTabBar = false});
  }
  // Reached on the phone, and on a tablet whose selection moved.
  if (auto* tracker = env().tracker())
    tracker->trackGoogleEvent("app_Detail_KPI", "From_List",
                              TrackerManager::Parameters{{"screenType", "DetailView"}, {"englishScreenName", "details"}},
                              list->searchParameters(), advert);
}

void AdvertListMemberViewController::selectFirstAdvertOnPad() {
  // Runs only on a tablet with no selection yet, a positive total and at least one advert held.
  if (!env().isPad() || selectedIndexPath_) return;
  auto list = advertDetailList_.lock();
  if (!list || list->totalCount() <= 0 || advertCount() <= 0) return;
  const auto first = ui::IndexPath::forItem(0, 0);
  openAdvertAtIndexPath(first);
  // Selects the cell in the grid as well, without animation or scrolling.
  collectionView_->selectItem(first, false, ui::ScrollPositionNone);
}

void AdvertListMemberViewController::scrollToAdvertAtIndex(int index) {
  // Re-reads the held count first, so adverts fetched meanwhile can be scrolled to.
  scrollToHeldAdvert(index);
}

// ---- favourites ----

void AdvertListMemberViewController::loginViewDidLogin() {
  BaseViewController::loginViewDidLogin();
  std::weak_ptr<Self> weak = selfAs<Self>();
  // Waits kAfterLoginDelay, then re-observes and adds the advert chosen before login. The weak
  // capture makes a screen closed meanwhile do nothing.
  platform::MainQueue::shared().postAfter(kAfterLoginDelay, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->registerObservers();
    self->addFavouriteAfterLogin();
  });
}

// ---- sort ----

void AdvertListMemberViewController::openSortView() { presentSortView(false); }

// A new sort reruns the seller's search from its start.
void AdvertListMemberViewController::startSearchWithNewSort() { backToSearchResultsView(); }

void AdvertListMemberViewController::sortControllerCloseSortView(SortViewController&) { dismissViewController(); }

void AdvertListMemberViewController::searchBarOpenSearch(ui::ViewController* sender) {
  // Forwarded to the opener set by the route; nothing happens if that opener has gone.
  if (auto opener = searchOpener.lock()) opener->searchBarOpenSearch(sender);
}

// ---- tracking ----

void AdvertListMemberViewController::trackPage() {
  auto* tracker = env().tracker();
  auto list = advertDetailList_.lock();
  if (!tracker || !list) return;
  char page[32];
  // The page name is the section count padded to three digits, e.g. three sections give
  // "Page_003". It is sent as both the event action and pageNumber.
  std::snprintf(page, sizeof page, "Page_%03d", numberOfSections(*collectionView_));
  tracker->trackGoogleEvent("app_List_KPI", page,
                            TrackerManager::Parameters{{"numberOfHits", std::to_string(list->totalCount())},
                                                       {"pageNumber", page}},
                            list->searchParameters(), nullptr);
}

}  // namespace app
