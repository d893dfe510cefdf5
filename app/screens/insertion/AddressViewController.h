#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/insertion/AreasViewDelegate.h"
#include "app/screens/insertion/SingleSelectionViewController.h"
#include "app/shell/BaseTableViewController.h"
#include "velmo/models/geo/VLLocation.h"

namespace ui {
class Button;
}
namespace velmo {
class Pair;
class VLAdvertManager;
}  // namespace velmo

namespace app {

// The row kinds of the address form, in display order.
enum AddressRowType : std::int32_t {
  AddressRowTypePhone = 0,
  AddressRowTypeStreet = 1,
  AddressRowTypeZip = 2,
  AddressRowTypeCity = 3,
  AddressRowTypeCountry = 4,
  AddressRowTypeContactType = 5,
};

// The contact and address block of the advert the insertion form builds: private phone and street (typed),
// zip and city (from the place search), country and preferred contact type (single-choice lists). It
// writes into the form's advert manager: the contact type at once, a chosen place at once, everything
// else whenever the screen disappears. What is typed is held by the rows, so a row scrolled off the
// screen still saves what it holds. Presented in its own navigation stack. Main thread.
class AddressViewController : public BaseTableViewController,
                              public SingleSectionViewDelegate,
                              public AreasViewDelegate {
 public:
  using PairPtr = std::shared_ptr<velmo::Pair>;
  static constexpr std::int32_t kCountryPairType = 4;
  static constexpr std::int32_t kAcceptButtonType = 10;

  explicit AddressViewController(ScreenEnvironmentPtr environment);
  ~AddressViewController() override;

  static const char* nameOfController() { return "AddressViewController"; }

  // Set by the opener before the screen loads.
  void setAdvertManager(std::shared_ptr<velmo::VLAdvertManager> advertManager);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void initLayout();
  void setupUI();
  void registerCells();
  // The accept button: saves, then closes.
  void saveAddress();
  // The close item: closes; the disappearance saves.
  void closeView();
  // Writes the rows' zip, city, country, street and phone into the advert.
  void saveData();
  void openCountryListController();
  void openContactListController();
  void openAreasController();

  void didSelectPair(const PairPtr& pair) override;
  void selectedLocation(const velmo::VLLocation& location) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // The choice lists, in display order.
  static std::vector<PairPtr> countryList();
  static std::vector<PairPtr> contactTypeList();

  const std::vector<std::vector<PairPtr>>& layout() const { return layout_; }
  const PairPtr& country() const { return country_; }
  const std::optional<velmo::VLLocation>& location() const { return location_; }
  const std::shared_ptr<ui::Button>& btnAccept() const { return btnAccept_; }

 private:
  PairPtr pairOfType(std::int32_t type) const;
  std::string textOfRow(std::int32_t type) const;
  // The held country: the advert's, else Switzerland.
  PairPtr countryOfAdvert() const;
  std::vector<PairPtr> shownPairs(const std::vector<PairPtr>& pairs) const;

  std::shared_ptr<velmo::VLAdvertManager> advertManager_;
  std::vector<std::vector<PairPtr>> layout_;
  PairPtr country_;
  std::optional<velmo::VLLocation> location_;
  std::shared_ptr<ui::Button> btnAccept_;
};

}  // namespace app
