#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/BaseSelectionViewController.h"
#include "kit/operations/Observation.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TableView.h"
#include "velmo/models/geo/VLLocation.h"

namespace ui {
class SearchBar;
}
namespace velmo {
class VLLocationList;
}

namespace app {

class AreasViewDelegate;

// The place search of an advert's address: a zip or a place name typed into the search bar is looked up
// 0.4 s after the last keystroke (the pending lookup goes with every key and when the screen closes); the
// places found are rows, and a tap reports one to the delegate and closes. Opened with a place, it shows
// that place's zip and its lookup at once. Presented inside its own navigation stack. Main thread.
class AreasViewController : public BaseSelectionViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate {
 public:
  static constexpr double kLookupDelay = 0.4;
  static constexpr double kSearchBarHeight = 44;

  explicit AreasViewController(ScreenEnvironmentPtr environment);
  ~AreasViewController() override;

  static const char* nameOfController() { return "AreasViewController"; }

  // Held weakly: the address form outlives the search it presents, and a closed search reports nothing.
  void setDelegate(std::weak_ptr<AreasViewDelegate> delegate) { delegate_ = std::move(delegate); }
  void setLocation(std::optional<velmo::VLLocation> location);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void search(const std::string& text);
  void changedText(const std::string& text);
  void closeView();
  void searchBarSearchButtonClicked();
  void keyboardWillShow(const ui::Keyboard::WillShowNotification& notification);
  void keyboardWillHide(const ui::Keyboard::WillHideNotification& notification);
  static bool compareEqualLocation(const velmo::VLLocation& a, const velmo::VLLocation& b);

  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  ui::SearchBar& searchBar() const { return *searchBar_; }
  ui::TableView& tableView() const { return *tableView_; }
  const std::optional<std::vector<velmo::VLLocation>>& lastMatches() const { return lastMatches_; }
  bool isShowHistory() const { return isShowHistory_; }
  const std::shared_ptr<velmo::VLLocationList>& locationList() const { return locationList_; }

 private:
  void createOperationObserver();
  void theming();
  void layoutSearchBar();
  void showKeyboard();
  void cancelPendingLookup() { ++lookupGeneration_; }
  void removeRegistrations();
  bool showsPlaces() const;
  double rowWidth() const;

  std::weak_ptr<AreasViewDelegate> delegate_;
  std::optional<velmo::VLLocation> location_;
  std::shared_ptr<velmo::VLLocationList> locationList_;
  kit::Observation observation_;
  std::optional<std::vector<velmo::VLLocation>> lastMatches_;
  bool isShowHistory_ = true;
  // A lookup for the text is waiting for its delay; the lookup sent last has answered.
  bool lookupWaiting_ = false;
  bool answered_ = false;
  bool closed_ = false;
  std::uint64_t lookupGeneration_ = 0;
  double keyboardHeight_ = 0;
  std::shared_ptr<ui::SearchBar> searchBar_;
  std::shared_ptr<ui::View> searchBarContainer_;
  std::shared_ptr<ui::TableView> tableView_;
  platform::Subscription keyboardShowSubscription_, keyboardHideSubscription_;
};

}  // namespace app
