#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/routes/OpeningCodes.h"
#include "app/screens/routes/PagerAdverts.h"
#include "app/screens/routes/RefusedRange.h"
#include "app/shell/LoginViewDelegate.h"
#include "velmo/models/geo/VLLocation.h"

namespace ui {
class NavigationController;
class ViewController;
}
namespace velmo {
class Pair;
class VLAdvertDetail;
class VLAdvertManager;
class VLCategory;
class VLCategoryAttribute;
class VLSearchCounts;
class VLSearchJob;
class VLSearchParameters;
}  // namespace velmo

namespace app {

class AdvertDetailCollectionViewDelegate;
class AdvertViewDelegate;
class AreasViewDelegate;
class AttributeInputViewDelegate;
class CategoriesViewDelegate;
class CategoryCountViewDelegate;
class DetailContactEmailViewDelegate;
class DetailContactSellerViewDelegate;
class Menu;
class SearchBarOpenSearchDelegate;
class SearchJobViewController;
class SearchJobViewDelegate;
class SearchViewDelegate;
class SettingsViewControllerDelegate;
class SingleSectionViewDelegate;
class SortViewController;
class SortViewDelegate;

// A modal screen that its opener shows again on later openings: the route makes the screen and its stack
// on the first opening and keeps both here, in the opener's hold; later openings present the same stack.
// Only the routes fill it.
template <class Screen>
struct KeptModal {
  std::shared_ptr<ui::NavigationController> stack{};
  std::weak_ptr<Screen> screen{};
};

// The phone's advert pager over the adverts of a list, at the tapped one.
struct AdvertPagerRequest {
  DetailOpenedFromScreen openedFrom = DetailOpenedFromSearchResults;
  // In the list's order; with the results and a seller's list, the list's result positions (the pager
  // pages on).
  PagerAdverts adverts{};
  int selectedIndex = 0;
  // Asked to open the search form (the list's own opener).
  std::weak_ptr<SearchBarOpenSearchDelegate> searchOpener{};
  // Told which advert was shown last, and asked for the seller's other adverts.
  std::weak_ptr<AdvertDetailCollectionViewDelegate> list{};
  // Over the whole screen; a seller's list keeps the tab bar under its pager.
  bool hidesTabBar = true;
};

// All adverts of one seller, on the "member" advert list, which the route binds to the seller.
struct SellerListRequest {
  std::int32_t sellerId = 0;  // the member whose adverts show
  // Handed on to the seller's advert pager, which asks it to open the search form.
  std::weak_ptr<SearchBarOpenSearchDelegate> searchOpener{};
};

// The results list of the "default" list's search, which the opener has stored.
struct ResultsListRequest {
  ListOpenedFromScreen openedFrom = ListOpenedFromSearchForm;
  // An advert number to look up instead of the search (empty: the search).
  std::string advertNumber{};
  // Handed on to the advert pager, which asks it to open the search form.
  std::weak_ptr<SearchBarOpenSearchDelegate> searchOpener{};
};

// The search form. With a menu it is pushed in the menu's category (menu mode); with a delegate it is
// presented to refine that opener's search, which it hands back through the delegate (refine mode).
struct SearchFormRequest {
  std::shared_ptr<Menu> menu{};
  std::weak_ptr<SearchViewDelegate> refining{};
};

// One level of the category browser, pushed. Browse mode searches; pick mode hands the tapped category
// to the delegate and goes back.
struct CategoryBrowserRequest {
  std::shared_ptr<velmo::VLCategory> parent{};  // null: the top level
  bool pickMode = false;
  bool fromNewAd = false;  // the insertion form's browser: no counts
  std::weak_ptr<CategoriesViewDelegate> delegate{};
};

// The value pickers of one row of a search, pushed; each writes the pick into `search` and goes back. The
// search form hands its own search, the insertion form its row 16; none means the default list's search.
// The attribute's entries.
struct AttributeEntriesRequest {
  std::shared_ptr<velmo::VLSearchParameters> search{};
  std::shared_ptr<velmo::VLCategoryAttribute> row{};
  bool anyEnabled = false;  // a first row that clears the choice
  // The pick is a value of the advert being built (the insertion form's row 16), not a search criterion:
  // an attribute without a search rule (type 5) takes the tapped entry as its one value.
  bool advertValue = false;
};

// One side of a range, chosen among the attribute's options.
struct RangeOptionsRequest {
  std::shared_ptr<velmo::VLSearchParameters> search{};
  std::shared_ptr<velmo::VLCategoryAttribute> row{};
  bool anyEnabled = true;
  bool isFrom = true;
};

// A typed text for the attribute; the advert-number row reports to the delegate instead.
struct AttributeInputRequest {
  std::shared_ptr<velmo::VLSearchParameters> search{};
  std::shared_ptr<velmo::VLCategoryAttribute> row{};
  std::weak_ptr<AttributeInputViewDelegate> delegate{};
  std::string advertNumber{};
  // The text is a value of the advert being built (the insertion form's row 16): a date attribute's text
  // must name a day, which is kept as "yyyy-MM-dd".
  bool advertValue = false;
  // A date or advert number the input refused when the member last left it, shown again instead of the
  // value held.
  std::optional<std::string> refused{};
  // Told when the member leaves a date after editing: the text refused, or none when `search` holds it.
  std::function<void(const std::optional<std::string>& refused)> left{};
};

// The insertion form's number input for an attribute without options (the price, other numbers), pushed.
struct NumberInputRequest {
  std::shared_ptr<velmo::VLSearchParameters> search{};
  std::shared_ptr<velmo::VLCategoryAttribute> row{};
  // The text the input refused when the member last left it, shown again instead of the number held.
  std::optional<std::string> refused{};
  // Told when the member leaves after editing: the text refused, or none when `search` holds the number.
  std::function<void(const std::optional<std::string>& refused)> left{};
};

// The address form of the advert being built, presented over the tab bar (the tab column on the tablet).
struct AddressFormRequest {
  std::shared_ptr<velmo::VLAdvertManager> advertManager{};
};

// A list of choices, one of which is reported to the delegate, pushed.
struct ChoiceListRequest {
  std::vector<std::shared_ptr<velmo::Pair>> choices{};
  std::weak_ptr<SingleSectionViewDelegate> delegate{};
};

// The place search, presented over the opener's stack (its column on the tablet).
struct PlaceSearchRequest {
  std::optional<velmo::VLLocation> location{};  // the place held, shown until the first search
  std::weak_ptr<AreasViewDelegate> delegate{};
};

// The log-in form, presented over the member area's menu (a popup on the tablet). The form tells the
// delegate how it ended; the delegate closes it.
struct LogInRequest {
  AccountOpenedFromScreen openedFrom = AccountOpenedFromMyArea;
  std::weak_ptr<LoginViewDelegate> delegate{};
};

// The management of one own advert, pushed.
struct AdvertManagementRequest {
  std::shared_ptr<velmo::VLAdvertDetail> advert{};
};

// The published advert, presented full screen (over the opener's column on the tablet).
struct PublishedAdvertRequest {
  std::shared_ptr<velmo::VLAdvertDetail> advert{};
  std::weak_ptr<AdvertViewDelegate> delegate{};
};

// The e-mail form to the seller (or a friend), presented: a popup on the tablet.
struct EmailFormRequest {
  std::shared_ptr<velmo::VLAdvertDetail> advert{};
  std::int32_t mailType = 0;
  std::weak_ptr<DetailContactEmailViewDelegate> delegate{};
};

// The sort options of a list's search, presented over the list (its column on the tablet, never a popup).
struct SortRequest {
  std::shared_ptr<velmo::VLSearchParameters> search{};
  std::weak_ptr<SortViewDelegate> delegate{};  // searches again after a new choice
  // The list's hold (none: a new screen each time). A later opening hands the sort screen `search` again
  // when `searchEachTime`, else the first opening's search stays.
  KeptModal<SortViewController>* kept = nullptr;
  bool searchEachTime = true;
};

// The hit counts of the results list's search per category, presented over the list (over the tab
// column on the tablet).
struct HitCountsRequest {
  std::shared_ptr<velmo::VLSearchCounts> counts{};
  std::weak_ptr<CategoryCountViewDelegate> delegate{};  // searches in the tapped category
};

// The form that saves the results list's search as a search job: a popup on the tablet, a modal screen on
// the phone, in the stack "/SearchJob".
struct SearchJobFormRequest {
  std::weak_ptr<SearchJobViewDelegate> delegate{};  // closes the form
  KeptModal<SearchJobViewController>* kept = nullptr;  // the list's hold (none: a new form each time)
};

// The contact card of an advert, presented over the opener's stack.
struct ContactCardRequest {
  std::shared_ptr<velmo::VLAdvertDetail> advert{};
  std::weak_ptr<DetailContactSellerViewDelegate> delegate{};  // closes the card, opens what it asks
};

// The in-app settings, presented: on the tablet a popup that only its Done button closes.
struct SettingsRequest {
  std::weak_ptr<SettingsViewControllerDelegate> delegate{};  // told when Done is tapped
};

// One saved search job of the member, pushed.
struct SearchJobRequest {
  std::shared_ptr<velmo::VLSearchJob> job{};
};

// Both bounds of a numeric range typed, pushed; no search means the default list's search.
struct RangeInputRequest {
  std::shared_ptr<velmo::VLSearchParameters> search{};
  std::shared_ptr<velmo::VLCategoryAttribute> row{};
  // The texts the input refused when the member last left it, shown again instead of the bounds held.
  RefusedRange refused{};
  // Told each time the member leaves a field: the texts refused as they stand (none for a bound taken).
  std::function<void(const RefusedRange& refused)> left{};
};

// How a screen opens a screen of another area or one that several screens open, and how the insertion
// area's screens open one another: one member per screen, each taking what the screen needs. Every member
// pushes on (or presents over) `from`'s navigation stack, animated, unless it says otherwise. One per
// screen environment. Main thread.
class Routes {
 public:
  virtual ~Routes() = default;

  virtual void showAdvertPager(ui::ViewController& from, AdvertPagerRequest request) = 0;
  // Pushes the list, bound to the seller, and starts the seller's search.
  virtual void showSellerList(ui::ViewController& from, SellerListRequest request) = 0;
  virtual void showResultsList(ui::ViewController& from, ResultsListRequest request) = 0;
  virtual void showSearchForm(ui::ViewController& from, SearchFormRequest request) = 0;
  virtual void showCategoryBrowser(ui::ViewController& from, CategoryBrowserRequest request) = 0;
  virtual void showEmailForm(ui::ViewController& from, EmailFormRequest request) = 0;
  virtual void showContactCard(ui::ViewController& from, ContactCardRequest request) = 0;

  // The results list's and the seller's list's modal screens, and the search jobs.
  virtual void showSort(ui::ViewController& from, SortRequest request) = 0;
  virtual void showHitCounts(ui::ViewController& from, HitCountsRequest request) = 0;
  virtual void showSearchJobForm(ui::ViewController& from, SearchJobFormRequest request) = 0;
  virtual void showSearchJob(ui::ViewController& from, SearchJobRequest request) = 0;
  virtual void showSettings(ui::ViewController& from, SettingsRequest request) = 0;

  // The log-in form of the request.
  virtual void showLogIn(ui::ViewController& from, LogInRequest request) = 0;
  // The member's account, pushed on the member area's stack whichever tab asks (not twice on top of
  // itself); for a member who is not logged in, the log-in form of the request instead.
  virtual void showAccount(ui::ViewController& from, LogInRequest request) = 0;

  // The value pickers that the search form and the insertion form share.
  virtual void showAttributeEntries(ui::ViewController& from, AttributeEntriesRequest request) = 0;
  virtual void showRangeOptions(ui::ViewController& from, RangeOptionsRequest request) = 0;
  virtual void showAttributeInput(ui::ViewController& from, AttributeInputRequest request) = 0;
  virtual void showRangeInput(ui::ViewController& from, RangeInputRequest request) = 0;

  // The insertion area: the form's number input and address form, the address form's choice lists and
  // place search, the published advert, and the management of an own advert.
  virtual void showNumberInput(ui::ViewController& from, NumberInputRequest request) = 0;
  virtual void showAddressForm(ui::ViewController& from, AddressFormRequest request) = 0;
  virtual void showChoiceList(ui::ViewController& from, ChoiceListRequest request) = 0;
  virtual void showPlaceSearch(ui::ViewController& from, PlaceSearchRequest request) = 0;
  virtual void showPublishedAdvert(ui::ViewController& from, PublishedAdvertRequest request) = 0;
  virtual void showAdvertManagement(ui::ViewController& from, AdvertManagementRequest request) = 0;

  // The member area's menu rows and the home screen's links: screens of other areas, pushed or
  // presented as their single opener shows them.
  virtual void showFavourites(ui::ViewController& from) = 0;
  virtual void showOwnAdverts(ui::ViewController& from) = 0;
  virtual void showSearchJobs(ui::ViewController& from) = 0;
  virtual void showAbout(ui::ViewController& from) = 0;
  virtual void showFeedbackForm(ui::ViewController& from) = 0;
};

}  // namespace app
