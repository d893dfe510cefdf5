/*
 * Runs the search results screen in one of two modes: a paged search over the client's shared
 * advert list, or an advert-number lookup that shows at most one advert. startNewSearch registers
 * the page observers, restarts the list and sends a hit-count request. The page callbacks then set
 * advertCount_, the grid, the title, the first header and the no-results overlay, and the
 * collection view callbacks map positions through AdvertListPaging and fetch the next page when
 * the last footer appears. A selection goes to the tablet's detail pane, or to the advert pager on
 * the phone. A search-job save or a favourite tapped while logged out waits for the log-in, a
 * refresh of the member's jobs and kAfterLoginDelay.
 */
#include "app/screens/search/AdvertSearchResultsViewController.h"

#include "app/screens/routes/Routes.h"
#include "app/screens/routes/OpeningCodes.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "app/screens/search/AdvertListFavourites.h"
#include "app/screens/search/AdvertNoSearchResultsViewController.h"
#include "app/screens/search/CategoryCountViewController.h"
#include "app/screens/search/HeaderSectionView.h"
#include "app/screens/search/SearchJobViewController.h"
#include "app/screens/search/SortViewController.h"
#include "app/services/AdtechBannerView.h"
#include "app/services/GTMDataLayer.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AppState.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/BaseTableViewController.h"
#include "app/shell/Navigator.h"
#include "app/shell/PopvaneViewController.h"
#include "app/shell/DetailPane.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/LocalizationHelper.h"
#include "app/toolbox/SearchHelper.h"
#include "app/toolbox/StringExtended.h"
#include "kit/localization/DVLocalization.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/counts/VLSearchCounts.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "velmo/models/searchjobs/VLSearchJob.h"
#include "velmo/models/searchjobs/VLSearchJobList.h"

namespace app {

namespace {

using Self = AdvertSearchResultsViewController;
// The width sent with every header and footer reference size.
constexpr double kHeaderWidth = 320;
// The first-advert selection is posted with this delay, so it runs after the grid has reloaded and
// its sections and items exist.
constexpr double kAutomaticSelectionDelay = 0.01;

// The advert number of a lookup: a positive whole number that fits an advert id.
std::optional<std::int32_t> advertIdFromNumber(const std::string& text) {
  // Only trailing spaces and newlines are removed, so leading whitespace still makes from_chars
  // fail. A null result becomes an empty string, which is also rejected.
  auto trimmed = Helper::removeEndSpaceAndNewLineFrom(text).value_or("");
  std::int64_t value = 0;
  const auto* end = trimmed.data() + trimmed.size();
  // Parsing into 64 bits lets a number above the 32-bit range still parse, so the range check
  // rejects it. For example, "123\n" gives 123, while "12a" (ptr short of end), "0", "-5" and
  // "3000000000" all give null.
  const auto [ptr, ec] = std::from_chars(trimmed.data(), end, value);
  if (ec != std::errc() || ptr != end || value <= 0 || value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

AdvertSearchResultsViewController::AdvertSearchResultsViewController(ScreenEnvironmentPtr environment)
    : AdvertListScreen(std::move(environment)) {}

AdvertSearchResultsViewController::~AdvertSearchResultsViewController() = default;

// ---- life cycle ----

void AdvertSearchResultsViewController::viewDidLoad() {
  screenCategory() = "Search";
  screenName() = "searchresult";
  screenType() = "ListView";
  BaseViewController::viewDidLoad();

  sortButton_ = std::make_shared<ui::BarButtonItem>(text("apps.action.sort"));
  // The button stays disabled until updateCollectionView sees more than one hit.
  sortButton_->setEnabled(false);
  {
    // The action is held through sortButton_, a member of this controller, so a strong capture
    // would form a cycle.
    std::weak_ptr<Self> weak = selfAs<Self>();
    sortButton_->setAction([weak](ui::BarButtonItem&) {
      if (auto self = weak.lock()) self->openSortView();
    });
  }
  navigationItem().setRightBarButtonItem(sortButton_);

  // The grid has to exist before startNewSearch, because restartSearch and the page callbacks
  // reload collectionView_.
  addCollectionView();

  // advertDetailList_ has to be set first, because startNewSearch returns early without a list.
  setupLocalVariables();
  startNewSearch();
  setFromScreen(AccountOpenedFromList);
}

void AdvertSearchResultsViewController::registerFirstHeader(ui::CollectionView& collectionView) {
  auto* theme = &env().theme();
  // The header factory keeps the theme by pointer and the environment weakly. If the environment
  // is gone, a text lookup returns the key itself.
  std::weak_ptr<ScreenEnvironment> weakEnv = environment();
  collectionView.registerSupplementaryView(
      ui::CollectionView::kElementKindSectionHeader, HeaderSearchResultsView::nameOfView(), [theme, weakEnv] {
        return std::make_shared<HeaderSearchResultsView>(*theme, [weakEnv](const std::string& key) {
          auto env = weakEnv.lock();
          return env ? env->text(key) : key;
        });
      });
}

void AdvertSearchResultsViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The data layer is told the list view is showing. willMoveToParentViewController sets it back
  // to true when the screen leaves the stack.
  if (auto* tracker = env().tracker(); tracker && tracker->dataLayer()) tracker->dataLayer()->updateViewMode(false);
  // advertDetailList_ is only a weak reference, so it is read from the client again on each
  // appearance.
  setupLocalVariables();
  // Pages the advert pager fetched meanwhile show too.
  if (!isSingleAdvertMode()) advertCount_ = heldAdvertCount();
  if (banner_) {
    const auto f = banner_->frame();
    // The banner keeps its 10-point offset and its height and takes the view's current width.
    banner_->setFrame({0, 10, view()->bounds().size.width, f.size.height});
  }
  collectionView_->reloadData();
  // Search jobs may have changed while the list was covered, so the save button's state is worked
  // out again.
  if (headerSearchResultView_) headerSearchResultView_->setStatusForSaveAsSearcJobButton(isSaveAsSearchJob());
}

void AdvertSearchResultsViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  // viewWillDisappear drops the page and favourite observers, so they are registered again on
  // every appearance.
  registerObservers();
  // viewWillDisappear turns canSelectFirstItem on, so when the list returns on the tablet it
  // selects the remembered advert, or the first one, again.
  if (env().isPad() && env().state().canSelectFirstItem()) didSelectedFirstAdvert();
}

void AdvertSearchResultsViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // A covered list hears no page fetch and no favourite change.
  pageObservation_.reset();
  stopObservingFavourites();
  // The next appearance may select an advert again (see viewDidAppear and didSelectedFirstAdvert).
  env().state().setCanSelectFirstItem(true);
}

void AdvertSearchResultsViewController::willMoveToParentViewController(ui::ViewController* parent) {
  BaseViewController::willMoveToParentViewController(parent);
  // A non-null parent means the screen is being added to a stack. Only its removal continues past
  // this point.
  if (parent) return;
  // Leaving the stack: a reply of this search must not write into the shared search any more, which the
  // search form edits next.
  cancelRequests();
  if (env().isPad()) {
    // The tablet pane is emptied so that it no longer shows an advert from this list.
    if (auto pane = env().state().advertDetailViewController()) pane->resetData();
  }
  if (auto* tracker = env().tracker(); tracker && tracker->dataLayer()) tracker->dataLayer()->updateViewMode(true);
}

void AdvertSearchResultsViewController::cancelRequests() {
  if (auto list = advertDetailList_.lock()) list->asynCancelGetAdvertDetails();
  // The member is cleared before cancel is called, so countsOperation_ never refers to a cancelled
  // request.
  if (auto counts = std::exchange(countsOperation_, nullptr)) counts->cancel();
  if (singleAdvertDetail_) {
    if (auto lookup = singleAdvertDetail_->getAdvertDetailOperation()) lookup->cancel();
  }
}

void AdvertSearchResultsViewController::setupLocalVariables() {
  // Without a client, the earlier weak list stays as it was.
  if (auto client = env().client()) advertDetailList_ = client->advertDetailList();
}

// ---- the search ----

void AdvertSearchResultsViewController::registerObservers() {
  auto list = advertDetailList_.lock();
  // Without a list nothing is observed, and no page callback will run.
  if (!list) return;
  using List = velmo::VLAdvertDetailList;
  // A new token removes the earlier registration first.
  pageObservation_.reset();
  // observeFavourites replaces its own earlier registration, so calling it again does not add a
  // second one.
  observeFavourites();
  pageObservation_ = kit::Observation::observe(
      list, &List::addObserverForGetAdvertDetailsOperation, &List::removeObserverForGetAdvertDetailsOperation,
      kit::Observation::bind(
          selfAs<Self>(),
          kit::OwnerCallbacks<Self>{
              .start =
                  [](Self& self) {
                    // When a fetch starts, sorting is blocked, the overlay is hidden and the error
                    // flag is cleared, so hasMorePages and the footer treat the fetch as live.
                    if (self.sortButton_) self.sortButton_->setEnabled(false);
                    self.visibleNoSearchResultsView(false);
                    self.isErrorSearch_ = false;
                  },
              .success =
                  [](Self& self, const auto&, std::int32_t) {
                    // The held count includes any pages the advert pager fetched meanwhile, not
                    // only this reply's page.
                    self.advertCount_ = self.heldAdvertCount();
                    // The banner is loaded only while the held adverts fit in one page, that is,
                    // after the first page. With a page size of 20, 15 held adverts load it and 40
                    // do not.
                    if (self.advertCount() > 0 && self.advertCount() <= self.pageSize()) self.loadAds();
                    self.updateCollectionView();
                    auto list = self.advertDetailList_.lock();
                    // The search-job event fires only for the first page. With a page size of 20
                    // and offset 20 it fires; at offset 40 it does not.
                    if (list && self.listIsOpenedFromScreen == ListOpenedFromSearchJob &&
                        list->offset() <= self.pageSize()) {
                      if (auto* tracker = self.env().tracker())
                        tracker->trackGoogleEvent("app_Interaction_PI-SearchJobs", "Search",
                                                  TrackerManager::Parameters{
                                                      {"numberOfHits", std::to_string(list->totalCount())}},
                                                  list->searchParameters(), nullptr);
                    }
                    // No hits: the no-results screen opens with its offer to save the search.
                    if (self.advertCount() == 0) self.showNoResults({.kind = NoSearchResultsContent::Kind::NoHits});
                    self.trackPage();
                    // A hit-count failure that was held back while this page was awaited is shown
                    // now, once. std::exchange clears it.
                    if (auto counts = std::exchange(self.pendingCountsFailure_, std::nullopt))
                      self.showError(counts->error, counts->status);
                  },
              .failure =
                  [](Self& self, const auto&, std::int32_t status, const kit::DVOptionalError& error) {
                    // The flag stops the automatic fetch in willDisplaySupplementaryView, allows
                    // one retry per tap in loadMoreAdverts and makes updateTitle treat the search
                    // as unanswered.
                    self.isErrorSearch_ = true;
                    // The search failed: a hit-count failure of it says nothing more.
                    self.pendingCountsFailure_.reset();
                    // Nothing to show: the no-results screen tells the error once, without its offer to save
                    // the search (nothing says the search has no hits), with a retry. Held adverts stay, and
                    // the overlay tells why no further page came.
                    if (self.advertCount() == 0)
                      self.showNoResults({.kind = NoSearchResultsContent::Kind::Failed,
                                          .message = self.errorMessage(error, status)});
                    else
                      self.showError(error, status);
                    // The grid is reloaded so the footer stops spinning and waits for a tap.
                    self.updateCollectionView();
                  },
              .cancellation = [](Self& self) { self.updateCollectionView(); }}));
}

void AdvertSearchResultsViewController::startNewSearch() {
  registerObservers();
  // A non-empty advert number turns the whole screen into a lookup, and no list search runs.
  isAdvertNumberLookup_ = !Helper::isEmptyText(advertNumber_);
  if (isAdvertNumberLookup_) {
    asyncGetAdvertDetailById(advertNumber_);
    return;
  }
  selectedIndexPath_.reset();
  // Any earlier looked-up advert is dropped, but its stored row is not deleted here.
  dropSingleAdvert(false);
  auto list = advertDetailList_.lock();
  if (!list) return;
  // This rewinds the list, empties the grid and fetches the first page. The callbacks registered
  // above handle the outcome.
  restartSearch(*list);

  // The earlier counts request is cancelled and any held failure is forgotten, so only the newest
  // search's counts reach the header.
  if (auto earlier = std::exchange(countsOperation_, nullptr)) earlier->cancel();
  pendingCountsFailure_.reset();
  // Each search gets a new counts object, so no categories from an earlier search remain.
  searchCounts_ = velmo::VLSearchCounts::create();
  auto adapter = kit::makeObserver(kit::Observation::bind(
      selfAs<Self>(), kit::OwnerCallbacks<Self>{
                          .success = [](Self& self, const auto&, std::int32_t) {
                            self.countsOperation_.reset();
                            self.updateHeaderTitle();
                          },
                          .failure =
                              [](Self& self, const auto&, std::int32_t status, const kit::DVOptionalError& error) {
                                self.countsOperation_.reset();
                                self.updateHeaderTitle();
                                // A failure reported with status 200 only updates the header and
                                // shows no error.
                                if (status == 200) return;
                                // Offline both requests fail: the search's own failure is told once, on
                                // the no-results screen. While its first page is awaited, the counts wait.
                                auto list = self.advertDetailList_.lock();
                                if (self.isErrorSearch_) return;
                                // While the ids or details request is still running, the failure
                                // is held until the page reply. A page success shows it, and a
                                // page failure discards it.
                                if (list && (list->getAdvertDetailsIdsOperation() || list->getAdvertDetailsOperation()))
                                  self.pendingCountsFailure_ = CountsFailure{error, status};
                                else
                                  self.showError(error, status);
                              }}));
  countsOperation_ = searchCounts_->asyncGetSearchCountsForSearchParameters(list->searchParameters(), adapter);

  // The search-conditions event fires only for searches from the form or from a refine, not for a
  // new sort or a search job.
  if (listIsOpenedFromScreen == ListOpenedFromSearchForm || listIsOpenedFromScreen == ListOpenedFromRefineSearch)
    trackSearchConditions();
}

void AdvertSearchResultsViewController::backToSearchResultsView() {
  setupLocalVariables();
  startNewSearch();
}

bool AdvertSearchResultsViewController::hasMorePages() {
  auto list = advertDetailList_.lock();
  // A lookup never pages.
  if (!list || isAdvertNumberLookup_) return false;
  const std::int32_t total = list->totalCount();
  const std::int32_t held = advertCount();
  const std::int32_t offset = list->offset();
  // With a known total, AdvertListPaging decides from the total, the held count and the offset.
  if (total > 0) return paging().morePagesThanHeld(total, held, offset);
  // Before the ids reply, the first page is on its way. A search answered without hits fetches no page
  // (the offset stays 0 here), so the answer itself ends the paging.
  return offset == 0 && !isErrorSearch_ && !list->searchParameters()->resultAdvertIds();
}

void AdvertSearchResultsViewController::loadNextPage() {
  // The last footer can appear many times, so this guard keeps the list from fetching past its
  // end.
  if (!hasMorePages()) return;
  if (auto list = advertDetailList_.lock()) list->asyncGetAdvertDetails();
}

void AdvertSearchResultsViewController::loadMoreAdverts() {
  // Example: the first page fails. The total is unknown, the offset is 0 and isErrorSearch_ is
  // true, so hasMorePages is false, but the error lets the tap through. Clearing the flag then
  // makes hasMorePages true, and the page is fetched again.
  if (!hasMorePages() && !isErrorSearch_) return;
  // The retry after a failed fetch: one new attempt per tap.
  isErrorSearch_ = false;
  if (hasMorePages()) fetchNextPage();
}

void AdvertSearchResultsViewController::updateCollectionView() {
  // The grid is reloaded with a still footer. The total it returns is not needed here.
  reloadAfterPage();
  auto list = advertDetailList_.lock();
  updateTitle();
  if (headerSearchResultView_) headerSearchResultView_->setStatusForSaveAsSearcJobButton(isSaveAsSearchJob());
  // Sorting needs more than one hit, and it is also off when the list is gone.
  if (sortButton_) sortButton_->setEnabled(list && list->totalCount() > 1);
  // An advert number's advert goes to the pane as a tap on it would (see the lookup).
  if (!isAdvertNumberLookup_ && advertCount_ && *advertCount_ <= pageSize()) {
    std::weak_ptr<Self> weak = selfAs<Self>();
    platform::MainQueue::shared().postAfter(kAutomaticSelectionDelay, [weak] {
      if (auto self = weak.lock()) self->didSelectedFirstAdvert();
    });
  }
}

void AdvertSearchResultsViewController::updateTitle() {
  auto list = advertDetailList_.lock();
  // Not answered: no number of hits to tell.
  const bool unanswered =
      isErrorSearch_ && (isAdvertNumberLookup_ ? !isSingleAdvertMode() : (!list || list->totalCount() < 0));
  if (unanswered) {
    setTitle(text("apps.search"));
    return;
  }
  // An advert number finds its advert or nothing.
  const std::int32_t shown = isAdvertNumberLookup_ ? (isSingleAdvertMode() ? 1 : 0) : listTotal();
  const auto language =
      env().hasContext() ? env().context()->localization().appLanguageIsoString() : std::nullopt;
  // Without a context the language code is empty, and the plural rule is chosen from that.
  const bool one = LocalizationHelper::countTakesSingular(shown, language.value_or(""));
  // The formatted count comes first, then the singular or plural hits text.
  setTitle(kit::DVLocalization::substitute("%@ %@",
                                           {Helper::formattedInt(shown), text(one ? "apps.hits.one" : "apps.hits")}));
}

void AdvertSearchResultsViewController::updateHeaderTitle() {
  if (!headerSearchResultView_) return;
  // A lookup's header offers only refining.
  headerSearchResultView_->setRefineOnly(isAdvertNumberLookup_);
  // The header stays hidden until an advert can be shown.
  headerSearchResultView_->visibleHeader(advertCount() > 0 || isSingleAdvertMode());
  headerSearchResultView_->setNumberOfCategory(
      isSingleAdvertMode() || !searchCounts_ ? 0 : searchCounts_->numberOfCategories());
}

bool AdvertSearchResultsViewController::isSaveAsSearchJob() {
  auto list = advertDetailList_.lock();
  auto client = env().client();
  if (!list || !client) return false;
  auto jobs = client->searchJobList();
  if (!jobs) return false;
  const std::string running = list->searchParameters()->toString();
  // An exact match of the running query is checked first, before the normalised comparison below.
  if (jobs->contains(running)) return true;
  // The search as its criteria say it, without where its paging stands.
  auto criteria = [](const std::string& query, bool asRun) {
    auto search = velmo::VLSearchParameters::create();
    search->fromString(query);
    // A job run from the search-job screen gets the default sort when it has none: it is still that job.
    if (asRun && Helper::isEmptyText(search->sortField())) SearchHelper::setDefautSortOptionForSearchParameters(search);
    // Zeroing the start and row count makes two searches that differ only in page position compare
    // equal. For example, the running search at resultStart 40 matches a job stored at 0.
    search->set__resultStart(0);
    search->set__resultRows(0);
    return search->toString();
  };
  const std::string shown = criteria(running, false);
  for (const auto& job : jobs->searchJobsSortedByDateCreatedDesc())
    if (criteria(job->searchParameters().value_or(""), true) == shown) return true;
  return false;
}

// ---- the no-results screen ----

void AdvertSearchResultsViewController::makeNoResultsView() {
  // The overlay is created lazily, the first time it has to be shown.
  noResults_ = std::make_shared<AdvertNoSearchResultsViewController>(environment());
  // Its buttons come back to this controller, which it holds only weakly.
  noResults_->setDelegate(selfAs<Self>());
  view()->addSubview(noResults_->view());
}

void AdvertSearchResultsViewController::visibleNoSearchResultsView(bool visible) {
  if (!noResults_) {
    // Nothing is created just to be hidden.
    if (!visible) return;
    makeNoResultsView();
  }
  auto& v = *noResults_->view();
  v.setHidden(!visible);
  const auto b = view()->bounds();
  // Below the navigation bar: the view starts under it, where a frame from the screen's top would put y 64.
  v.setFrame({0, 0, b.size.width, b.size.height});
  if (visible) {
    // It is brought to the front so it covers the grid and any subviews added later.
    view()->bringSubviewToFront(&v);
    noResults_->reload();
    if (env().isPad()) {
      // The tablet pane is emptied so it does not keep showing an advert from the previous search.
      if (auto pane = env().state().advertDetailViewController()) pane->setSelectedAdvertDetail(nullptr);
    }
  }
}

void AdvertSearchResultsViewController::showNoResults(NoSearchResultsContent content) {
  // The content is set before the overlay is shown, so the reload inside
  // visibleNoSearchResultsView draws the new row.
  if (!noResults_) makeNoResultsView();
  noResults_->setContent(std::move(content));
  visibleNoSearchResultsView(true);
}

bool AdvertSearchResultsViewController::isNoSearchResultsViewVisible() const {
  // isViewLoaded is checked first, so asking about visibility never loads the view.
  return noResults_ && noResults_->isViewLoaded() && !noResults_->viewIfLoaded()->isHidden();
}

// ---- the advert-number lookup ----

void AdvertSearchResultsViewController::asyncGetAdvertDetailById(const std::string& advertNumber) {
  auto* window = env().window();
  // The overlay is shown before any branch, and every exit below dismisses it.
  if (window) window->statusOverlay().show(text("apps.loading"), ui::OverlayMask::Black);
  isErrorSearch_ = false;
  const auto id = advertIdFromNumber(advertNumber);
  if (!id) {
    // No advert can have this number: no request.
    if (window) window->statusOverlay().dismiss();
    dropSingleAdvert(false);
    showAdvertNotFound();
    // Shown without an error message and without the save offer.
    showNoResults({.kind = NoSearchResultsContent::Kind::NoAdvert});
    updateHeaderTitle();
    updateTitle();
    return;
  }
  // This records whether a stored row existed before the lookup, so only a row created by this
  // lookup is deleted later.
  singleAdvertRowMadeByLookup_ = velmo::VLAdvertDetail::getById(*id) == nullptr;
  singleAdvertDetail_ = velmo::VLAdvertDetail::advertDetailWithId(velmo::AdvertId(*id));
  if (!singleAdvertDetail_) {
    if (window) window->statusOverlay().dismiss();
    return;
  }
  auto dismissOverlay = [](Self& self) {
    if (auto* w = self.env().window()) w->statusOverlay().dismiss();
  };
  using Advert = velmo::VLAdvertDetail;
  // singleObservation_ holds the registration. Each outcome resets it, so one reply ends the
  // observation.
  singleObservation_ = kit::Observation::observe(
      singleAdvertDetail_, &Advert::addObserverForGetAdvertDetailOperation,
      &Advert::removeObserverForGetAdvertDetailOperation,
      kit::Observation::bind(
          selfAs<Self>(),
          kit::OwnerCallbacks<Self>{
              .start = [](Self& self) { self.visibleNoSearchResultsView(false); },
              .success =
                  [dismissOverlay](Self& self, const auto&, std::int32_t) {
                    self.singleObservation_.reset();
                    dismissOverlay(self);
                    // An advert whose state is below active counts as not found, and its row is
                    // deleted if this lookup created it.
                    if (!self.singleAdvertDetail_ || self.singleAdvertDetail_->state() < velmo::VLAdvertStateActive) {
                      self.dropSingleAdvert(true);
                      self.showAdvertNotFound();
                      self.showNoResults({.kind = NoSearchResultsContent::Kind::NoAdvert});
                      self.updateTitle();
                    } else {
                      self.updateCollectionView();
                      // On the tablet the pane shows the found advert, as a tap on it would.
                      if (self.env().isPad()) {
                        const auto first = ui::IndexPath::forItem(0, 0);
                        // Passed as a tap, so the pane opens the advert even if it already shows
                        // it in part.
                        self.selectAdvertAtIndexPath(first, true);
                        // The item is also highlighted in the grid, without scrolling.
                        self.collectionView_->selectItem(first, false, ui::ScrollPositionNone);
                      }
                    }
                    // The header is refreshed in both branches, for example to show or hide it.
                    self.updateHeaderTitle();
                  },
              .failure =
                  [dismissOverlay](Self& self, const auto&, std::int32_t status, const kit::DVOptionalError& error) {
                    self.singleObservation_.reset();
                    dismissOverlay(self);
                    NoSearchResultsContent content{.kind = NoSearchResultsContent::Kind::NoAdvert};
                    // A 404 gives the not-found alert and the plain no-advert row. Any other
                    // status gives the failed row with its message and retry, and sets
                    // isErrorSearch_ so updateTitle shows no count.
                    if (status == 404) {
                      self.showAdvertNotFound();
                    } else {
                      // Told once, on the no-results screen, with its retry.
                      self.isErrorSearch_ = true;
                      content = {.kind = NoSearchResultsContent::Kind::Failed,
                                 .message = self.errorMessage(error, status)};
                    }
                    // A row that this lookup created is deleted on failure too.
                    self.dropSingleAdvert(true);
                    self.showNoResults(std::move(content));
                    self.updateTitle();
                  },
              .cancellation =
                  [dismissOverlay](Self& self) {
                    self.singleObservation_.reset();
                    dismissOverlay(self);
                    // A cancellation is handled like not found, but without the alert.
                    self.dropSingleAdvert(true);
                    self.showNoResults({.kind = NoSearchResultsContent::Kind::NoAdvert});
                    self.updateTitle();
                  }}));
  // The request starts only after the observer is registered, so its start callback is heard.
  singleAdvertDetail_->asyncGetAdvertDetail();
}

void AdvertSearchResultsViewController::dropSingleAdvert(bool deleteRowMadeByLookup) {
  // The member is cleared before deleteEntity, so nothing reaches the deleted row through
  // singleAdvertDetail_.
  auto advert = std::exchange(singleAdvertDetail_, nullptr);
  // A late reply about the dropped advert then calls nothing.
  singleObservation_.reset();
  // advertDetailWithId stores a row for any number at once; an unknown or offline one is not kept.
  if (advert && deleteRowMadeByLookup && singleAdvertRowMadeByLookup_) advert->deleteEntity();
  // The flag is reset so the next lookup starts without it.
  singleAdvertRowMadeByLookup_ = false;
}

void AdvertSearchResultsViewController::showAdvertNotFound() {
  showAlertWithTitle("", text("apps.noadvertwiththatid"), text("apps.action.ok"));
}

// ---- sections, items and supplementary views ----

int AdvertSearchResultsViewController::calcNumberOfSections() { return paging().numberOfSections(advertCount()); }

ui::IndexPath AdvertSearchResultsViewController::calcIndexPathForIndex(int index) const {
  // Maps a position in result order to the section and item of its page.
  return paging().indexPathForIndex(index);
}

int AdvertSearchResultsViewController::numberOfSections(ui::CollectionView&) {
  // A lookup has one section only when its advert exists and is at least active.
  if (isAdvertNumberLookup_)
    return singleAdvertDetail_ && singleAdvertDetail_->state() >= velmo::VLAdvertStateActive ? 1 : 0;
  return calcNumberOfSections();
}

int AdvertSearchResultsViewController::numberOfItems(ui::CollectionView&, int section) {
  // In a lookup, the one item exists whenever an advert object is held.
  if (isAdvertNumberLookup_) return singleAdvertDetail_ ? 1 : 0;
  return paging().numberOfItems(advertCount(), section);
}

std::shared_ptr<velmo::VLAdvertDetail> AdvertSearchResultsViewController::advertForItem(ui::IndexPath indexPath) {
  // A held looked-up advert serves every item.
  if (singleAdvertDetail_) return singleAdvertDetail_;
  auto list = advertDetailList_.lock();
  // The index path is turned back into a position in result order.
  return list ? list->advertAtIndex(paging().indexOf(indexPath)) : nullptr;
}

std::shared_ptr<ui::CollectionReusableView> AdvertSearchResultsViewController::viewForSupplementaryElement(
    ui::CollectionView& collectionView, const std::string& kind, ui::IndexPath indexPath) {
  const int section = indexPath.section;
  if (kind == ui::CollectionView::kElementKindSectionHeader) {
    if (section == 0) {
      // The first header is dequeued once and then kept, so updateHeaderTitle and the save button
      // update the same view. A view of the wrong type gives no header.
      if (!headerSearchResultView_) {
        headerSearchResultView_ = std::dynamic_pointer_cast<HeaderSearchResultsView>(collectionView.dequeueReusableSupplementaryView(
            kind, HeaderSearchResultsView::nameOfView(), indexPath));
        if (!headerSearchResultView_) return nullptr;
        headerSearchResultView_->setDelegate(selfAs<Self>());
        headerSearchResultView_->setStatusForSaveAsSearcJobButton(isSaveAsSearchJob());
      }
      updateHeaderTitle();
      return headerSearchResultView_;
    }
    auto header = std::dynamic_pointer_cast<HeaderSectionView>(
        collectionView.dequeueReusableSupplementaryView(kind, HeaderSectionView::nameOfView(), indexPath));
    if (!header) return nullptr;
    // Each later section is titled from the paging text, its section number and the held count.
    header->setTitle(
        StringExtended::uppercaseString(paging().sectionTitle(text("apps.resultpaging"), section, advertCount())));
    return header;
  }
  // The base footer spins under the last section while more pages can come.
  auto footer = footerForSection(collectionView, kind, indexPath);
  if (!footer) return nullptr;
  if (section == 0) {
    if (banner_) {
      if (banner_->superview() != footer.get()) {
        banner_->removeFromSuperview();
        // The tag lets a reused footer from another section find the banner and remove it.
        banner_->setTag(kBannerTag);
        // The banner moves only when a different footer is now the first section's.
        footer->addSubview(banner_);
      }
      // The banner shows only when there are adverts, an ad was fetched and this is not a lookup.
      const bool show = advertCount() > 0 && shouldShowAdBanner_ && !isAdvertNumberLookup_;
      banner_->setHidden(!show);
      if (show && env().isPad()) banner_->banner()->setAvailableWidth(collectionView.bounds().size.width);
    }
  } else if (auto* stale = footer->viewWithTag(kBannerTag); stale && stale != footer.get()) {
    stale->removeFromSuperview();
  }
  return footer;
}

void AdvertSearchResultsViewController::willDisplaySupplementaryView(ui::CollectionView& collectionView,
                                                                     ui::CollectionReusableView&,
                                                                     const std::string& kind, ui::IndexPath indexPath) {
  // Only footers count here. After a failure the retry waits for a tap, and a lookup has no pages.
  if (kind != ui::CollectionView::kElementKindSectionFooter || isErrorSearch_ || isAdvertNumberLookup_) return;
  // The last section's footer coming into view means the list is scrolled to its end, so the next
  // page is requested.
  if (indexPath.section == numberOfSections(collectionView) - 1) loadNextPage();
}

ui::Size AdvertSearchResultsViewController::referenceSizeForHeader(ui::CollectionView&, ui::FlowLayout&, int section) {
  if (section != 0) return {kHeaderWidth, HeaderSectionView::kHeight};
  // A lookup uses the shorter single-row header.
  return {kHeaderWidth, isAdvertNumberLookup_ ? HeaderSearchResultsView::kSingleRowHeight : HeaderSearchResultsView::kHeight};
}

ui::Size AdvertSearchResultsViewController::referenceSizeForFooter(ui::CollectionView& collectionView, ui::FlowLayout&,
                                                                   int section) {
  // A lookup has no footer.
  if (isAdvertNumberLookup_) return {0, 0};
  const bool loading = section == numberOfSections(collectionView) - 1 && hasMorePages();
  // The spinner height and the banner height add up. Example: a single section with more pages and
  // a 50-point banner at y 10 gives FooterLoadMoreView::kHeight plus 60.
  return {kHeaderWidth, (loading ? FooterLoadMoreView::kHeight : 0) + (section == 0 ? bannerFooterHeight() : 0)};
}

// ---- selection ----

void AdvertSearchResultsViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) {
  selectAdvertAtIndexPath(indexPath, true);
}

void AdvertSearchResultsViewController::selectAdvertAtIndexPath(ui::IndexPath indexPath, bool tapped) {
  auto list = advertDetailList_.lock();
  const int index = paging().indexOf(indexPath);
  const bool single = isSingleAdvertMode();
  // In a lookup the advert is always the looked-up one, whatever the index.
  auto advert = single ? singleAdvertDetail_ : (list ? list->advertAtIndex(index) : nullptr);
  if (env().isPad()) {
    auto pane = env().state().advertDetailViewController();
    // The selected advert tapped again opens nothing new, unless the pane could not load it in full: the
    // tap tries again.
    const bool retry = tapped && pane && advert && pane->lacksFullAdvert(advert->id());
    // moveSelectionTo returns false when the item is already selected. The earlier item is redrawn
    // only while the list holds adverts outside a lookup.
    if (!moveSelectionTo(indexPath, advertCount() > 0 && !single) && !retry) return;
    // Selected again by the list itself while the pane still shows it (the list reappearing after the
    // gallery or a share sheet closed): no new opening, neither reloaded nor counted. A tap opens it anew.
    const bool shownAlready = !tapped && pane && advert && pane->isShowingAdvert(advert->id());
    if (pane) {
      if (!shownAlready) pane->setSelectedAdvertDetail(advert);
      pane->setOpenFromScreen(single ? DetailOpenedFromSingleAdvert : DetailOpenedFromSearchResults);
      // A lookup's pane title is "1 / 1". A list's title comes from paneTitle as "k / N".
      pane->setPaneTitle(single ? std::to_string(index + 1) + " / 1" : paneTitle(index));
      // This list becomes the pane's detail delegate.
      pane->setDetailDelegate(std::static_pointer_cast<AdvertDetailViewDelegate>(selfAs<Self>()));
    }
    if (shownAlready) return;
  } else {
    // On the phone the tapped path is kept here. On the tablet, moveSelectionTo updates it.
    selectedIndexPath_ = indexPath;
    // The pager pages by result position: it gets the adverts in result order and the tapped position.
    AdvertPagerRequest request{.openedFrom = single ? DetailOpenedFromSingleAdvert : DetailOpenedFromSearchResults,
                               .selectedIndex = single ? 0 : index,
                               .searchOpener = searchOpener,
                               .list = std::static_pointer_cast<AdvertDetailCollectionViewDelegate>(selfAs<Self>())};
    if (single) {
      request.adverts = std::vector<std::shared_ptr<velmo::VLAdvertDetail>>{singleAdvertDetail_};
    } else if (list) {
      // The pager gets the held adverts, up to advertCount.
      request.adverts = PagerAdverts::ofList(list, advertCount());
    }
    env().routes().showAdvertPager(*this, std::move(request));
  }
  // The detail event is sent for both branches. It needs the list, and a tablet reselection that
  // returned early above is not counted.
  if (auto* tracker = env().tracker(); tracker && list)
    tracker->trackGoogleEvent("app_Detail_KPI",
                              listIsOpenedFromScreen == ListOpenedFromSearchJob ? "From_Searchjobs" : "From_List",
                              TrackerManager::Parameters{{"screenType", "DetailView"}, {"englishScreenName", "details"}},
                              list->searchParameters(), advert);
}

void AdvertSearchResultsViewController::didSelectedFirstAdvert() {
  if (!env().isPad()) return;
  auto list = advertDetailList_.lock();
  // With no hits, or a total still unknown (-1), nothing is selected.
  if (!list || list->totalCount() <= 0) return;
  // The remembered path is used, or the first item when there is none.
  const ui::IndexPath path = selectedIndexPath_.value_or(ui::IndexPath::forItem(0, 0));
  if (env().state().canSelectFirstItem()) {
    // When the list reappears, the remembered path is used this once and then cleared, and the
    // flag is turned off.
    selectedIndexPath_.reset();
    env().state().setCanSelectFirstItem(false);
  }
  // A path outside the current grid, for example one from before a reload, is ignored.
  if (path.section >= collectionView_->numberOfSections() || path.item() >= collectionView_->numberOfItems(path.section))
    return;
  // Passed as not tapped, so a pane already showing this advert is not reloaded.
  selectAdvertAtIndexPath(path, false);
  collectionView_->selectItem(path, false, ui::ScrollPositionNone);
}


// ---- log-in ----

void AdvertSearchResultsViewController::loginViewDidLogin() {
  // After a log-in, the list is read again and its observers are registered again.
  setupLocalVariables();
  registerObservers();
  BaseViewController::loginViewDidLogin();
  // The member's search jobs as the server holds them, before a pending save checks for a duplicate.
  loginDelayPassed_ = false;
  searchJobsObservation_.reset();
  searchJobsRefreshing_ = false;
  if (auto jobs = env().client() ? env().client()->searchJobList() : nullptr) {
    using Jobs = velmo::VLSearchJobList;
    // This runs on success, failure or cancellation alike.
    auto ended = [](Self& self) {
      self.searchJobsObservation_.reset();
      self.searchJobsRefreshing_ = false;
      if (self.headerSearchResultView_)
        self.headerSearchResultView_->setStatusForSaveAsSearcJobButton(self.isSaveAsSearchJob());
      if (self.loginDelayPassed_) self.openSearchJobViewAfterLoggedIn();
    };
    searchJobsObservation_ = kit::Observation::observe(
        jobs, &Jobs::addObserverForUpdateSearchJobsOperation, &Jobs::removeObserverForUpdateSearchJobsOperation,
        kit::Observation::bind(selfAs<Self>(),
                               kit::OwnerCallbacks<Self>{
                                   .success = [ended](Self& self, const auto&, std::int32_t) { ended(self); },
                                   .failure = [ended](Self& self, const auto&, std::int32_t,
                                                      const kit::DVOptionalError&) { ended(self); },
                                   .cancellation = ended}));
    // The flag is set before the request starts, so an end reported during the call clears it
    // again.
    searchJobsRefreshing_ = true;
    jobs->asyncUpdateSearchJobs();
    if (!jobs->updateSearchJobsOperation()) {
      // Nothing started (or it ended at once): the stored jobs are all there is.
      searchJobsObservation_.reset();
      searchJobsRefreshing_ = false;
    }
  }
  std::weak_ptr<Self> weak = selfAs<Self>();
  // The deferred work runs after kAfterLoginDelay, and only while the screen still exists.
  platform::MainQueue::shared().postAfter(kAfterLoginDelay, [weak] {
    if (auto self = weak.lock()) self->updateDataAfterLogin();
  });
}

void AdvertSearchResultsViewController::loginViewDidClose() {
  AdvertListScreen::loginViewDidClose();
  // A search-job save that was waiting for the log-in is dropped as well.
  shouldAddSearchJob_ = false;
}

void AdvertSearchResultsViewController::updateDataAfterLogin() {
  // This marks the delay as over, so a refresh that ends later opens the form itself.
  loginDelayPassed_ = true;
  openSearchJobViewAfterLoggedIn();
  addFavouriteAfterLogin();
}

void AdvertSearchResultsViewController::openSearchJobViewAfterLoggedIn() {
  // It returns when nothing is waiting, or while the refresh still runs; the refresh's end calls
  // it again.
  if (!shouldAddSearchJob_ || searchJobsRefreshing_) return;
  // The flag is cleared first, so the form opens at most once per request.
  shouldAddSearchJob_ = false;
  if (!AdvertListFavourites::isLoggedIn(env())) return;
  // After the refresh, the duplicate check sees the member's jobs from the server.
  if (isSaveAsSearchJob()) {
    showAlertWithTitle("", text("apps.message.searchjobexists"), text("apps.action.ok"));
    return;
  }
  openAddSearchJobView();
}

// ---- search jobs ----

void AdvertSearchResultsViewController::saveAsSearchJob() {
  // The held search is not what the screen shows: a job would alert on the whole category.
  if (isAdvertNumberLookup_) return;
  if (isSaveAsSearchJob()) {
    showAlertWithTitle("", text("apps.message.searchjobexists"), text("apps.action.ok"));
    return;
  }
  // When logged out, the flag is set and the log-in is shown. A log-in opens the form after the
  // refresh and the delay, and closing the log-in drops it.
  if (AdvertListFavourites::isLoggedIn(env())) {
    openAddSearchJobView();
  } else {
    shouldAddSearchJob_ = true;
    env().routes().showLogIn(*this, {.openedFrom = AccountOpenedFromList, .delegate = loginDelegate()});
  }
}

void AdvertSearchResultsViewController::openAddSearchJobView() {
  // The form is kept in searchJobForm_.
  env().routes().showSearchJobForm(
      *this, {.delegate = std::static_pointer_cast<SearchJobViewDelegate>(selfAs<AdvertSearchResultsViewController>()),
              .kept = &searchJobForm_});
}

void AdvertSearchResultsViewController::searchJobControllerCloseSearchJobView(SearchJobViewController&) {
  dismissViewController();
  // A job may just have been saved, so the button's state is checked again.
  if (headerSearchResultView_) headerSearchResultView_->setStatusForSaveAsSearcJobButton(isSaveAsSearchJob());
}

// ---- sort, hit counts, refine ----

void AdvertSearchResultsViewController::openSortView() { presentSortView(true); }

void AdvertSearchResultsViewController::startSearchWithNewSort() {
  // With this origin, startNewSearch does not send the search-conditions event.
  listIsOpenedFromScreen = ListOpenedFromNewSort;
  backToSearchResultsView();
}

void AdvertSearchResultsViewController::openCategoryView() {
  // A lookup has no hit counts to show.
  if (isAdvertNumberLookup_) return;
  env().routes().showHitCounts(
      *this, {.counts = searchCounts_, .delegate = std::static_pointer_cast<CategoryCountViewDelegate>(selfAs<Self>())});
  auto list = advertDetailList_.lock();
  if (auto* tracker = env().tracker(); tracker && list) {
    auto search = list->searchParameters();
    // The category is passed only when the search has one.
    tracker->trackNetMetrixWithCategory(search->categoryId() != 0 ? search->category() : nullptr);
  }
}

void AdvertSearchResultsViewController::startNewSearchFromCategoryCountView(bool) { backToSearchResultsView(); }

void AdvertSearchResultsViewController::searchBarOpenSearch(ui::ViewController*) { openRefineSearchView(); }

void AdvertSearchResultsViewController::openRefineSearchView() {
  auto list = advertDetailList_.lock();
  if (!list) return;
  // The form reverts a cancelled change from this copy.
  env().state().setBackupQueryString(SearchHelper::backupSearchParameters(list->searchParameters()));
  if (auto* tracker = env().tracker()) tracker->trackEvent("app_Interaction_PI-List", "Edit_Search_Inline", std::nullopt);
  env().routes().showSearchForm(*this, {.refining = std::static_pointer_cast<SearchViewDelegate>(selfAs<Self>())});
}

void AdvertSearchResultsViewController::searchControllerDidTapSearch(const std::string& advertNumber) {
  // With this origin the conditions are tracked, and a non-empty advert number makes the new
  // search a lookup.
  listIsOpenedFromScreen = ListOpenedFromRefineSearch;
  advertNumber_ = advertNumber;
  registerObservers();
  startNewSearch();
}

// ---- back from an advert, the seller's list ----

void AdvertSearchResultsViewController::scrollToAdvertAtIndex(int index) {
  // A single looked-up advert has no held list to scroll through.
  if (!isSingleAdvertMode()) scrollToHeldAdvert(index);
}

void AdvertSearchResultsViewController::showMoreListing(std::int32_t sellerId) {
  env().routes().showSellerList(
      *this, {.sellerId = sellerId,
              .searchOpener = std::static_pointer_cast<SearchBarOpenSearchDelegate>(selfAs<AdvertSearchResultsViewController>())});
}

// ---- the banner ----

void AdvertSearchResultsViewController::loadAds() {
  const double width = view()->bounds().size.width;
  if (!banner_) {
    banner_ = env().makeBannerView(width);
    // The environment may give no banner, and then nothing more happens.
    if (!banner_) return;
    // The height stays 0 until the banner reports a size through adtechBannerViewResize.
    banner_->setFrame({0, 10, width, 0});
    banner_->setAccessibilityIdentifier("ListBanner");
    bannerDelegate_ = std::make_shared<AdtechBannerDelegate>();
    // The delegate is held by bannerDelegate_, a member, so its callbacks capture this controller
    // weakly.
    std::weak_ptr<Self> weak = selfAs<Self>();
    bannerDelegate_->didFetchAd = [weak](bool fetched) {
      if (auto self = weak.lock()) self->adtechBannerViewDidFetchAd(fetched);
    };
    bannerDelegate_->resizeAdtechBannerViewToSize = [weak](double w, double h) {
      if (auto self = weak.lock()) self->adtechBannerViewResize(w, h);
    };
    banner_->setDelegate(bannerDelegate_);
  }
  // A banner already in a footer is taken out and given the new width. viewForSupplementaryElement
  // puts it back into the first section's footer.
  if (banner_->superview()) {
    banner_->removeFromSuperview();
    banner_->banner()->setAvailableWidth(width);
  }
  auto list = advertDetailList_.lock();
  std::shared_ptr<velmo::VLCategory> category;
  if (list && list->searchParameters()->categoryId() != 0) category = list->searchParameters()->category();
  // The list placement is set up with the search's category, or none.
  banner_->setRootViewController(AdPlacementList, category);
}

void AdvertSearchResultsViewController::adtechBannerViewDidFetchAd(bool fetched) {
  // The reload resizes the footers and shows or hides the banner to match the flag.
  shouldShowAdBanner_ = fetched;
  if (!fetched && banner_) {
    const auto f = banner_->frame();
    banner_->setFrame({f.origin.x, f.origin.y, f.size.width, 0});
  }
  collectionView_->reloadData();
}

void AdvertSearchResultsViewController::adtechBannerViewResize(double width, double height) {
  if (!banner_) return;
  // The slot sits 10 points below the first page.
  banner_->setFrame({0, 10, width, height});
  collectionView_->reloadData();
}

double AdvertSearchResultsViewController::bannerFooterHeight() const {
  if (!banner_ || !shouldShowAdBanner_ || advertCount() <= 0 || isAdvertNumberLookup_) return 0;
  // Height plus vertical offset: a 50-point banner at y 10 needs 60 points.
  return banner_->frame().size.height + banner_->frame().origin.y;
}

// ---- tracking ----

void AdvertSearchResultsViewController::trackSearchConditions() {
  auto* tracker = env().tracker();
  auto list = advertDetailList_.lock();
  if (!tracker || !list) return;
  auto search = list->searchParameters();
  std::string action;
  // The parts are joined with "_". Keyword and category give "Keyword_Category", and no part gives
  // an empty action.
  auto add = [&action](const char* part) {
    if (!action.empty()) action += "_";
    action += part;
  };
  if (!Helper::isEmptyText(search->searchText())) add("Keyword");
  if (search->categoryId() != 0) add("Category");
  if (SearchHelper::isGeneralAttributesAvailable(search)) add("Filter");
  tracker->trackGoogleEvent("app_Search_KPI", action, std::nullopt, search, nullptr);
}

void AdvertSearchResultsViewController::trackPage() {
  auto* tracker = env().tracker();
  auto list = advertDetailList_.lock();
  if (!tracker || !list) return;
  if (advertCount() > 0) {
    // Page number = ceil(offset / page size). With a page size of 20, offset 40 gives 2 and offset
    // 45 gives 3, written as "Page_002" and "Page_003".
    const int page = static_cast<int>(std::ceil(static_cast<double>(list->offset()) / pageSize()));
    char pageName[32];
    std::snprintf(pageName, sizeof pageName, "Page_%03d", page);
    tracker->trackGoogleEvent("app_List_KPI", "pageNumber",
                              TrackerManager::Parameters{{"numberOfHits", std::to_string(list->totalCount())},
                                                         {"pageNumber", pageName}},
                              list->searchParameters(), nullptr);
  } else {
    // Empty lists are reported as a fixed empty page with 0 hits.
    tracker->trackGoogleEvent("app_List_KPI", "Page_Empty", TrackerManager::Parameters{{"numberOfHits", "0"}},
                              list->searchParameters(), nullptr);
  }
}

}  // namespace app
