/*
 * Implements the app's Routes. Each show method makes its screen with the shared environment and
 * moves the request's fields into it. It then either pushes the screen on the opener's navigation
 * stack, or wraps it in a navigation stack from BaseControllerDuties (named for tracking) and
 * presents that. On the tablet most presented stacks become popups of the theme's popup width;
 * before Navigator::present shows them, the popup manager's y position is reset and full-screen
 * mode is turned off. The sort and search-job forms can keep one stack across calls through a
 * KeptModal the caller owns.
 */
#include "app/screens/AppRoutes.h"

#include <algorithm>
#include <utility>

#include "app/screens/account/AccountViewController.h"
#include "app/screens/account/LoginViewController.h"
#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/detail/DetailContactEmailViewController.h"
#include "app/screens/detail/DetailContactSellerViewController.h"
#include "app/screens/favourites/FavouritesViewController.h"
#include "app/screens/feedback/AboutViewController.h"
#include "app/screens/feedback/FeedBackViewController.h"
#include "app/screens/insertion/AddressViewController.h"
#include "app/screens/insertion/AdvertEditingViewController.h"
#include "app/screens/insertion/AdvertViewController.h"
#include "app/screens/insertion/AreasViewController.h"
#include "app/screens/insertion/MyAdvertsViewController.h"
#include "app/screens/insertion/NewAdFreeTextViewCtronller.h"
#include "app/screens/insertion/SingleSelectionViewController.h"
#include "app/screens/search/AdvertListMemberViewController.h"
#include "app/screens/search/AdvertSearchResultsViewController.h"
#include "app/screens/search/AttributeEntriesViewController.h"
#include "app/screens/search/AttributeInputViewController.h"
#include "app/screens/search/CategoriesViewController.h"
#include "app/screens/search/CategoryCountViewController.h"
#include "app/screens/search/FromToFreeTextViewController.h"
#include "app/screens/search/FromToSelectionViewController.h"
#include "app/screens/search/ListSearchJobViewController.h"
#include "app/screens/search/SearchJobDetailViewController.h"
#include "app/screens/search/SearchJobViewController.h"
#include "app/screens/search/SearchViewController.h"
#include "app/screens/search/SortViewController.h"
#include "app/shell/BaseControllerDuties.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/Navigator.h"
#include "app/shell/PopvaneViewController.h"
#include "app/shell/SettingsViewController.h"
#include "app/services/TrackerManager.h"
#include "app/shell/ScreenEnvironment.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/member/VLMember.h"

namespace app {
namespace {

// The tablet's popups are as wide as the theme's popup width; the refine form's begins this far below
// the window's top.
constexpr double kSearchPopupTop = 20;
// Fixed tablet popup heights of the e-mail form and the seller's contact card; their widths come
// from the theme.
constexpr double kEmailPopupHeight = 500;
constexpr double kContactCardPopupHeight = 500;
// The log-in popup's first height (the form fits it to its rows once laid out).
constexpr double kLoginPopupHeight = 680;
// The feedback form's message and send rows under its header.
constexpr double kFeedbackRowsHeight = 286;
// The settings popup begins this far below the window's top.
constexpr double kSettingsPopupTop = 20;

// Keeps only a reference to the environment, so the environment must outlive the routes. It must
// also be owned by a shared pointer, because each screen is given it through shared_from_this.
class AppRoutes final : public Routes {
 public:
  explicit AppRoutes(ScreenEnvironment& environment) : env_(environment) {}

  // Pushes the advert pager over the request's adverts with item selectedIndex of section 0
  // selected. The search opener and the list become its two delegates, and hidesTabBar decides
  // whether the bottom bar hides while it shows. An opener on no navigation stack gets nothing.
  void showAdvertPager(ui::ViewController& from, AdvertPagerRequest request) override {
    auto* nav = from.navigationController();
    if (!nav) return;
    auto pager = std::make_shared<AdvertDetailCollectionViewController>(environment());
    pager->setOpenFromScreen(request.openedFrom);
    pager->setAdverts(std::move(request.adverts));
    pager->setDelegate(std::move(request.searchOpener));
    pager->setDetailDelegate(std::move(request.list));
    pager->setSelectedIndexPath(ui::IndexPath::forItem(request.selectedIndex, 0));
    pager->setHidesBottomBarWhenPushed(request.hidesTabBar);
    nav->pushViewController(pager, true);
  }

  // Pushes a list of one seller's adverts; showSeller runs on the list only once it is on the
  // stack. Nothing happens without a navigation stack.
  void showSellerList(ui::ViewController& from, SellerListRequest request) override {
    auto* nav = from.navigationController();
    if (!nav) return;
    auto list = std::make_shared<AdvertListMemberViewController>(environment());
    list->searchOpener = std::move(request.searchOpener);
    nav->pushViewController(list, true);
    list->showSeller(request.sellerId);
  }

  // Pushes the search results, told which screen opened them and given the request's advert number
  // and search opener; nothing happens without a navigation stack.
  void showResultsList(ui::ViewController& from, ResultsListRequest request) override {
    auto* nav = from.navigationController();
    if (!nav) return;
    auto list = std::make_shared<AdvertSearchResultsViewController>(environment());
    list->listIsOpenedFromScreen = request.openedFrom;
    list->setAdvertNumber(std::move(request.advertNumber));
    list->searchOpener = std::move(request.searchOpener);
    nav->pushViewController(list, true);
  }

  // Two uses of the search screen. With a menu it is pushed on the opener's stack, and nothing
  // happens without one. Without a menu it is a refine form: it reports to the request's refining
  // delegate and is presented in its own stack over the current context, as a popup on the tablet.
  void showSearchForm(ui::ViewController& from, SearchFormRequest request) override {
    auto form = std::make_shared<SearchViewController>(environment());
    if (request.menu) {
      auto* nav = from.navigationController();
      if (!nav) return;
      form->setMenu(std::move(request.menu));
      nav->pushViewController(form, true);
      return;
    }
    form->setDelegate(std::move(request.refining));
    form->setIsRefineSearch(true);
    auto stack = BaseControllerDuties::navigationController(env_, form, "SearchNavigationController", "/Search");
    stack->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
    if (env_.isPad()) {
      // A popup of the form's width like the search-job form, as tall as the window leaves below the
      // popup's top with the same margin underneath, so that the search button stays inside both.
      const auto* window = env_.window();
      // Without a window the device's screen height is used. A 1024-point window gives a 1024 - 2
      // * 20 = 984 point popup; a window under 40 points gives 0, not a negative height.
      const double windowHeight = window ? window->bounds().size.height : ui::Device::current().screenSize.height;
      stack->view()->setFrame({0, 0, env_.theme().popupWidth(), std::max(0.0, windowHeight - 2 * kSearchPopupTop)});
      // Each tablet popup readies the popup manager the same way: its y position reset and
      // full-screen off.
      env_.navigator().popups().resetYPositionForPopup();
      env_.navigator().popups().setFullScreen(false);
    }
    env_.navigator().present(from, stack);
  }

  // Pushes the category browser under the request's parent category, passing pickMode and
  // fromNewAd in the same call; nothing happens without a navigation stack.
  void showCategoryBrowser(ui::ViewController& from, CategoryBrowserRequest request) override {
    auto* nav = from.navigationController();
    if (!nav) return;
    auto browser = std::make_shared<CategoriesViewController>(environment());
    browser->setCategory(std::move(request.parent), request.pickMode, request.fromNewAd);
    browser->delegate = std::move(request.delegate);
    nav->pushViewController(browser, true);
  }

  // Presents the e-mail form for the advert, with the request's mail type, in its own stack; on
  // the tablet it is a 500-point popup.
  void showEmailForm(ui::ViewController& from, EmailFormRequest request) override {
    auto form = std::make_shared<DetailContactEmailViewController>(environment());
    form->setDelegate(std::move(request.delegate));
    form->setAdvertDetail(std::move(request.advert));
    form->setMailType(request.mailType);
    auto stack = BaseControllerDuties::navigationController(env_, form, "ContactEmailViewController", "/ContactEmail");
    if (env_.isPad()) {
      stack->view()->setFrame({0, 0, env_.theme().popupWidth(), kEmailPopupHeight});
      env_.navigator().popups().resetYPositionForPopup();
      env_.navigator().popups().setFullScreen(false);
    }
    env_.navigator().present(from, stack);
  }

  // Presents the seller's contact card in its own stack, with the advert and delegate given to its
  // constructor; on the phone the stack is presented as made.
  void showContactCard(ui::ViewController& from, ContactCardRequest request) override {
    auto card = std::make_shared<DetailContactSellerViewController>(environment(), std::move(request.advert),
                                                                    std::move(request.delegate));
    auto stack =
        BaseControllerDuties::navigationController(env_, card, "DetailContactSellerViewController", "/DetailContactSeller");
    // On the tablet a popup of the width the card lays its sections out for.
    if (env_.isPad()) stack->view()->setFrame({0, 0, env_.theme().popupWidth(), kContactCardPopupHeight});
    env_.navigator().present(from, stack);
  }

  // A caller that passes kept gets one sort stack across calls. The first call builds the screen
  // and its stack; later calls present that same stack. They replace its search parameters only
  // when searchEachTime is set and the screen still lives, so later delegates go unused. Without
  // kept, the local once holds a fresh stack for this call alone.
  void showSort(ui::ViewController& from, SortRequest request) override {
    KeptModal<SortViewController> once;
    auto& kept = request.kept ? *request.kept : once;
    if (!kept.stack) {
      auto sort = std::make_shared<SortViewController>(environment(), std::move(request.search),
                                                       std::move(request.delegate));
      kept.screen = sort;
      kept.stack = BaseControllerDuties::navigationController(env_, sort, "SortNavigationController", "/Sort");
      kept.stack->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
    } else if (auto sort = kept.screen.lock(); sort && request.searchEachTime) {
      sort->searchParameters = std::move(request.search);
    }
    // Over the current context, never as a popup: on the tablet the list's column, not the whole window.
    if (env_.isPad())
      if (auto* nav = from.navigationController()) nav->setDefinesPresentationContext(true);
    // The opener presents the stack itself, not through the navigator, with the CurrentContext
    // style set when the stack was built.
    from.presentViewController(kept.stack, true);
  }

  // Presents the per-category hit counts in their own stack over the current context.
  void showHitCounts(ui::ViewController& from, HitCountsRequest request) override {
    auto counts = std::make_shared<CategoryCountViewController>(environment(), std::move(request.counts),
                                                                std::move(request.delegate));
    auto stack = BaseControllerDuties::navigationController(env_, counts, "CategoryCountNavigationController",
                                                            "/CategoryCount");
    stack->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
    // On the tablet inside a tab bar, the tab bar controller presents the stack; in every other
    // case the opener does.
    if (auto* tabs = from.tabBarController(); tabs && env_.isPad()) {
      // Over the tab bar's context, never as a popup: the tab column beside the detail pane.
      tabs->setDefinesPresentationContext(true);
      tabs->presentViewController(std::move(stack), true);
      return;
    }
    // Over the current context: on the tablet the list's column, on the phone the whole window.
    if (env_.isPad())
      if (auto* nav = from.navigationController()) nav->setDefinesPresentationContext(true);
    from.presentViewController(std::move(stack), true);
  }

  // As with showSort, a kept stack is built only once, so the form keeps the opener and popup flag
  // of the first call. The popup frame is still set on every tablet call, with the height worked
  // out from the environment each time. The stack has an empty screen name and the /SearchJob
  // path.
  void showSearchJobForm(ui::ViewController& from, SearchJobFormRequest request) override {
    KeptModal<SearchJobViewController> once;
    auto& kept = request.kept ? *request.kept : once;
    if (!kept.stack) {
      auto form = std::make_shared<SearchJobViewController>(environment(), std::move(request.delegate));
      form->rootViewController = from.shared_from_this();
      form->isInPopup = env_.isPad();
      kept.screen = form;
      kept.stack = BaseControllerDuties::navigationController(env_, form, "", "/SearchJob");
    }
    if (env_.isPad()) {
      // A popup as high as the form's description and its field need.
      kept.stack->view()->setFrame({0, 0, env_.theme().popupWidth(), SearchJobViewController::heightOfView(env_)});
      env_.navigator().popups().resetYPositionForPopup();
      env_.navigator().popups().setFullScreen(false);
    }
    env_.navigator().present(from, kept.stack);
  }

  // Pushes one search job's detail; nothing happens without a navigation stack.
  void showSearchJob(ui::ViewController& from, SearchJobRequest request) override {
    push(from, std::make_shared<SearchJobDetailViewController>(environment(), std::move(request.job)));
  }

  // Settings use a plain navigation controller, not one from BaseControllerDuties, so the stack
  // gets no screen name or tracking path. On the phone the opener presents it modally.
  void showSettings(ui::ViewController& from, SettingsRequest request) override {
    auto settings = std::make_shared<SettingsViewController>(environment(), std::move(request.delegate));
    auto stack = std::make_shared<ui::NavigationController>(settings);
    if (!env_.isPad()) {
      from.presentViewController(std::move(stack), true);
      return;
    }
    // The tablet's popup of the phone's width, as tall as the window leaves below the popup's top with the
    // same margin underneath. Only Done closes it (not a tap beside it): Done is where a changed
    // audience-measurement switch takes effect.
    const auto* window = env_.window();
    const double windowHeight = window ? window->bounds().size.height : ui::Device::current().screenSize.height;
    // A 768-point window gives a 768 - 40 = 728 point popup.
    stack->view()->setFrame({0, 0, env_.theme().popupWidth(), std::max(0.0, windowHeight - 2 * kSettingsPopupTop)});
    env_.navigator().popups().resetYPositionForPopup();
    env_.navigator().popups().setFullScreen(false);
    // Shown through the popup manager directly, not Navigator::present, with PopupSlideUpThrough.
    env_.navigator().popups().presentPopupViewController(from, stack, PopupSlideUpThrough, false);
  }

  // The whole request goes to the log-in screen. On the tablet the screen is told it sits in a
  // popup before it is shown, and the popup starts 680 points high.
  void showLogIn(ui::ViewController& from, LogInRequest request) override {
    auto login = std::make_shared<LoginViewController>(environment(), std::move(request));
    auto stack = BaseControllerDuties::navigationController(env_, login, "AccountNavigationController", "/Account");
    if (env_.isPad()) {
      login->isInPopup = true;
      stack->view()->setFrame({0, 0, env_.theme().popupWidth(), kLoginPopupHeight});
      env_.navigator().popups().resetYPositionForPopup();
      env_.navigator().popups().setFullScreen(false);
    }
    // Over the member area's menu, whichever tab asks.
    env_.navigator().present(memberAreaMenu(from), stack);
  }

  // Shows the account of a logged-in member. Without a context there is no member, and any case
  // without a logged-in member goes to the log-in route with the same request.
  void showAccount(ui::ViewController& from, LogInRequest request) override {
    const auto member = env_.hasContext() ? env_.context()->currentMember() : nullptr;
    if (!member || !member->isLoggedIn()) return showLogIn(from, std::move(request));
    // The member area's stack comes first; the opener's stack is used only without a member area,
    // and nothing happens without either.
    auto* nav = env_.navigator().memberArea();
    if (!nav) nav = from.navigationController();
    if (!nav) return;
    // Asked again while the account shows (the insertion form asks at each visit of a member who may not
    // post yet): a second copy under it would, once the member logs out of the top one, show a logged-out
    // account that logs in again without a password.
    if (dynamic_cast<AccountViewController*>(nav->topViewController())) return;
    // Only the top screen is checked; an account deeper in the stack does not stop a push.
    auto account = std::make_shared<AccountViewController>(environment());
    // The data layer is updated and the view tracked before the push; without a tracker no event
    // is sent.
    account->updateDataLayer();
    if (auto* tracker = env_.tracker()) tracker->trackEvent("app_Interaction_PI-Account", "View_MyAccount");
    // On the member area's stack whichever tab asked; the selected tab stays.
    nav->pushViewController(std::move(account), true);
  }

  // The attribute routes push through push, which does nothing when the opener is on no stack;
  // each screen gets the request's search parameters and attribute row.
  void showAttributeEntries(ui::ViewController& from, AttributeEntriesRequest request) override {
    auto entries = std::make_shared<AttributeEntriesViewController>(environment());
    entries->setSearchParameters(std::move(request.search));
    entries->setCategoryAttribute(std::move(request.row));
    entries->setIsAnyEnabled(request.anyEnabled);
    entries->setAdvertValue(request.advertValue);
    push(from, std::move(entries));
  }

  // Same as the entry list, with the request's isFrom also passed on.
  void showRangeOptions(ui::ViewController& from, RangeOptionsRequest request) override {
    auto range = std::make_shared<FromToSelectionViewController>(environment());
    range->setSearchParameters(std::move(request.search));
    range->setCategoryAttribute(std::move(request.row));
    range->setIsAnyEnabled(request.anyEnabled);
    range->setIsFrom(request.isFrom);
    push(from, std::move(range));
  }

  // Besides the row, this input takes the delegate, the advert number and value, the refused text
  // and the leave handler.
  void showAttributeInput(ui::ViewController& from, AttributeInputRequest request) override {
    auto input = std::make_shared<AttributeInputViewController>(environment());
    input->setSearchParameters(std::move(request.search));
    input->setDelegate(std::move(request.delegate));
    input->setCategoryAttribute(std::move(request.row));
    input->setAdvertNumber(std::move(request.advertNumber));
    input->setAdvertValue(request.advertValue);
    input->setRefusedText(std::move(request.refused));
    input->setLeaveHandler(std::move(request.left));
    push(from, std::move(input));
  }

  // The range input takes all its parts in its constructor.
  void showRangeInput(ui::ViewController& from, RangeInputRequest request) override {
    push(from, std::make_shared<FromToFreeTextViewController>(environment(), std::move(request.search),
                                                              std::move(request.row), std::move(request.refused),
                                                              std::move(request.left)));
  }

  // The number input gets no delegate, only the refused text and leave handler besides the search
  // and row.
  void showNumberInput(ui::ViewController& from, NumberInputRequest request) override {
    auto input = std::make_shared<NewAdFreeTextViewCtronller>(environment());
    input->setSearchParameters(std::move(request.search));
    input->setCategoryAttribute(std::move(request.row));
    input->setRefusedText(std::move(request.refused));
    input->setLeaveHandler(std::move(request.left));
    push(from, std::move(input));
  }

  // Presents the address form over the current context: from the tab bar controller when the
  // opener sits in one, otherwise from the opener itself.
  void showAddressForm(ui::ViewController& from, AddressFormRequest request) override {
    auto address = std::make_shared<AddressViewController>(environment());
    address->setAdvertManager(std::move(request.advertManager));
    auto stack = BaseControllerDuties::navigationController(env_, address, "AddressNavigationController",
                                                            "/Insertion/Address");
    stack->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
    auto* tabs = from.tabBarController();
    if (!tabs) {
      from.presentViewController(std::move(stack), true);
      return;
    }
    // The tab bar's context: the whole window on the phone, the tab column beside the pane on the tablet.
    tabs->setDefinesPresentationContext(true);
    tabs->presentViewController(std::move(stack), true);
  }

  void showChoiceList(ui::ViewController& from, ChoiceListRequest request) override {
    auto list = std::make_shared<SingleSelectionViewController>(environment());
    list->delegate = std::move(request.delegate);
    list->setData(std::move(request.choices));
    push(from, std::move(list));
  }

  // The opener's navigation controller presents the place search, so nothing happens without one;
  // on the phone the stack keeps its default presentation style.
  void showPlaceSearch(ui::ViewController& from, PlaceSearchRequest request) override {
    auto* nav = from.navigationController();
    if (!nav) return;
    auto areas = std::make_shared<AreasViewController>(environment());
    areas->setDelegate(std::move(request.delegate));
    areas->setLocation(std::move(request.location));
    auto stack = BaseControllerDuties::navigationController(env_, areas, "AreasNavigationController",
                                                            "/Insertion/Address/Areas");
    if (env_.isPad()) {
      // On the tablet the search covers the opener's column, not the whole window.
      stack->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
      nav->setDefinesPresentationContext(true);
      // The stack's view takes the navigation view's bounds only when that view is loaded;
      // otherwise its frame stays as made.
      if (auto* navView = nav->viewIfLoaded()) stack->view()->setFrame(navView->bounds());
    }
    nav->presentViewController(stack, true);
  }

  void showPublishedAdvert(ui::ViewController& from, PublishedAdvertRequest request) override {
    auto screen = std::make_shared<AdvertViewController>(environment());
    screen->setAdvertDetail(std::move(request.advert));
    screen->setDelegate(std::move(request.delegate));
    auto stack =
        BaseControllerDuties::navigationController(env_, screen, "AdvertNavigationController", "/Insertion/Advert");
    auto* nav = from.navigationController();
    if (env_.isPad() && nav) {
      // On the tablet the screen covers the opener's column; the detail pane beside it stays.
      stack->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
      nav->setDefinesPresentationContext(true);
      if (auto* navView = nav->viewIfLoaded()) stack->view()->setFrame(navView->bounds());
      nav->presentViewController(stack, true);
      return;
    }
    // A phone opener, or a tablet opener on no navigation stack, gets a full-screen presentation
    // from the opener itself.
    stack->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    from.presentViewController(stack, true);
  }

  // A null advert shows nothing; otherwise the editing screen is pushed on the opener's stack.
  void showAdvertManagement(ui::ViewController& from, AdvertManagementRequest request) override {
    if (!request.advert) return;
    auto screen = std::make_shared<AdvertEditingViewController>(environment());
    screen->setAdvertDetail(std::move(request.advert));
    push(from, std::move(screen));
  }

  // Pushes the favourites; nothing happens without a navigation stack.
  void showFavourites(ui::ViewController& from) override {
    auto* nav = from.navigationController();
    if (!nav) return;
    nav->pushViewController(std::make_shared<FavouritesViewController>(environment()), true);
  }

  // These three screens need only the environment, so the template push builds them.
  void showOwnAdverts(ui::ViewController& from) override { push<MyAdvertsViewController>(from); }
  void showSearchJobs(ui::ViewController& from) override { push<ListSearchJobViewController>(from); }
  void showAbout(ui::ViewController& from) override { push<AboutViewController>(from); }

  // The form is told whether it is in a popup and which screen opened it before its stack is made.
  void showFeedbackForm(ui::ViewController& from) override {
    auto form = std::make_shared<FeedBackViewController>(environment());
    form->isInPopup = env_.isPad();
    form->rootViewController = from.shared_from_this();
    auto stack = BaseControllerDuties::navigationController(env_, form, "FeedBackNavigationController", "/Feedback");
    if (env_.isPad()) {
      // The form's header (title, rating, texts) plus the message and send rows.
      double headerHeight = 0;
      // The header height is read from the form's table before the stack is shown; with no header
      // it counts as 0. A 200-point header gives a 200 + 286 = 486 point popup, and the frame
      // keeps its origin.
      if (const auto& header = form->tableView().tableHeaderView()) headerHeight = header->frame().size.height;
      auto frame = stack->view()->frame();
      frame.size = {env_.theme().popupWidth(), headerHeight + kFeedbackRowsHeight};
      stack->view()->setFrame(frame);
    }
    env_.navigator().present(from, stack);
  }

 private:
  // Each screen shares ownership of the environment through this call.
  ScreenEnvironmentPtr environment() const { return env_.shared_from_this(); }

  // The root of the member area's stack, else the asking screen itself.
  ui::ViewController& memberAreaMenu(ui::ViewController& from) const {
    auto* nav = env_.navigator().memberArea();
    // An empty member-area stack counts as none.
    if (!nav || nav->viewControllers().empty()) return from;
    return *nav->viewControllers().front();
  }

  // Builds Screen from the environment alone and pushes it.
  template <class Screen>
  void push(ui::ViewController& from) {
    push(from, std::make_shared<Screen>(environment()));
  }
  // Pushes with animation on the opener's stack; without one the screen is dropped.
  static void push(ui::ViewController& from, std::shared_ptr<ui::ViewController> screen) {
    if (auto* nav = from.navigationController()) nav->pushViewController(std::move(screen), true);
  }

  ScreenEnvironment& env_;
};

}  // namespace

std::shared_ptr<Routes> makeAppRoutes(ScreenEnvironment& environment) {
  return std::make_shared<AppRoutes>(environment);
}

}  // namespace app
