/*
 * Edits the current advert's phone, street, zip, city and country in one table section and its
 * preferred contact type in a second, as rows built from pairs in layout_. Zip and city rows open
 * the place search, and country and contact rows open choice lists. Their answers come back
 * through didSelectPair and selectedLocation, which write to the advert manager or to country_ and
 * then rebuild the rows with initLayout. saveData writes zip, city, country, street and phone to
 * the manager whenever the screen disappears. The manager must be set before the view loads;
 * without one the rows start empty and nothing is saved.
 */
#include "app/screens/insertion/AddressViewController.h"

#include <algorithm>
#include <any>
#include <cctype>

#include "app/screens/routes/Routes.h"
#include "app/screens/common/SelectionCell.h"
#include "app/screens/insertion/TextFieldCell.h"
#include "app/shell/Navigator.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/AdvertManagerHelper.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/Pair.h"

namespace app {

namespace {

// Country codes as the back-end writes them (ISO, upper case): they show in the advert's address line.
constexpr const char* kSwitzerlandCode = "CH";
// Height of the accept button. With a big padding of 15, the 74-high footer holds 15 above, 44 of
// button and 15 below.
constexpr double kRowHeight = 44;
constexpr double kFooterHeight = 74;

// The pair's type tells cellForRow, didSelectRow and pairOfType which row it is.
std::shared_ptr<velmo::Pair> row(const std::string& title, std::any value, std::int32_t type) {
  auto pair = velmo::Pair::pairWithTitle(title, std::move(value));
  pair->setType(type);
  return pair;
}

// Returns the pair's value as text, or empty for a null pair or a non-string value such as a
// contact type's int32.
std::string textOf(const std::shared_ptr<velmo::Pair>& pair) {
  if (!pair) return {};
  const std::any value = pair->value();
  const auto* text = std::any_cast<std::string>(&value);
  return text ? *text : std::string();
}

// Compares case-insensitively, and lengths must match: "ch" matches "CH", but "C" does not.
bool sameCountryCode(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

}  // namespace

AddressViewController::AddressViewController(ScreenEnvironmentPtr environment)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Grouped) {}

AddressViewController::~AddressViewController() = default;

void AddressViewController::setAdvertManager(std::shared_ptr<velmo::VLAdvertManager> advertManager) {
  advertManager_ = std::move(advertManager);
}

// Titles are text keys and values are country codes; the first entry is the default for an advert
// with no code.
std::vector<AddressViewController::PairPtr> AddressViewController::countryList() {
  return {row("#Swissland", std::string(kSwitzerlandCode), kCountryPairType),
          row("#Germany", std::string("DE"), kCountryPairType)};
}

// Contact types 1 to 3 as int32 values, titled by the helper's text; didSelectPair writes the
// chosen value as the advert's contact type.
std::vector<AddressViewController::PairPtr> AddressViewController::contactTypeList() {
  std::vector<PairPtr> list;
  for (std::int32_t type : {1, 2, 3})
    list.push_back(velmo::Pair::pairWithTitle(AdvertManagerHelper::contactTextFromContactType(type), type));
  return list;
}

void AddressViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  // Cells are registered before initLayout so any reload it triggers can dequeue them.
  registerCells();
  initLayout();
  setupUI();
}

void AddressViewController::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  // Captions of the app's texts, which may have come after the screen loaded.
  if (auto left = navigationItem().leftBarButtonItem()) left->setTitle(text("apps.action.cancel"));
}

void AddressViewController::viewWillDisappear(bool animated) {
  // Every way of leaving keeps what the rows hold: accept, close, a choice list, the place search.
  saveData();
  BaseTableViewController::viewWillDisappear(animated);
}

AddressViewController::PairPtr AddressViewController::countryOfAdvert() const {
  auto advert = advertManager_ ? advertManager_->getCurrentAdvert() : nullptr;
  auto address = advert ? advert->address() : nullptr;
  // A missing address and a missing code both give an empty code, which leads to the default
  // country.
  const std::string code = address ? address->countryCode().value_or("") : std::string();
  if (code.empty()) return countryList().front();
  // An advert stored with a lower-case code is still the listed country.
  for (const auto& country : countryList())
    if (sameCountryCode(textOf(country), code)) return country;
  // A country the list does not name stays what it is.
  return row(code, code, kCountryPairType);
}

void AddressViewController::initLayout() {
  // Runs at load and after every choice. country_ is taken from the advert only the first time, so
  // a later choice sticks until it is saved.
  if (!country_) country_ = countryOfAdvert();
  auto advert = advertManager_ ? advertManager_->getCurrentAdvert() : nullptr;
  auto address = advert ? advert->address() : nullptr;
  auto field = [&](std::optional<std::string> (velmo::VLAddress::*read)() const) {
    return address ? ((*address).*read)().value_or("") : std::string();
  };
  // Phone and street are the form's until it saves: a rebuild keeps what was typed.
  const auto heldPhone = pairOfType(AddressRowTypePhone);
  const auto heldStreet = pairOfType(AddressRowTypeStreet);
  const std::string phone = heldPhone ? textOf(heldPhone) : field(&velmo::VLAddress::phonePrivate);
  const std::string street = heldStreet ? textOf(heldStreet) : field(&velmo::VLAddress::street);
  // Zip, city and contact type are read again from the current advert on each rebuild; with no
  // advert the contact type is 0.
  const auto contact = AdvertManagerHelper::contactTextFromContactType(advert ? advert->contactType() : 0);

  layout_ = {{row(text("#Telephone (Optional)"), phone, AddressRowTypePhone),
              row(text("#Address (Optional)"), street, AddressRowTypeStreet),
              row(text("#PLZ"), field(&velmo::VLAddress::zip), AddressRowTypeZip),
              row(text("#Ort"), field(&velmo::VLAddress::city), AddressRowTypeCity),
              row(text("#Land"), text(country_->title().value_or("")), AddressRowTypeCountry)},
             {row(text("#Bevorzugte Kontaktart"), contact ? text(*contact) : std::string(), AddressRowTypeContactType)}};
  // Skipped before the view loads, when the table has shown no rows yet.
  if (isViewLoaded()) tableView().reloadData();
}

void AddressViewController::registerCells() {
  auto& table = tableView();
  registerThemedCell<TextFieldCell>(table, TextFieldCell::nameOfCell(), env().theme(), CellStep::AwakeFromNib);
  registerThemedCell<SelectionCell>(table, SelectionCell::nameOfCell(), env().theme(), CellStep::AwakeFromNib);
}

void AddressViewController::setupUI() {
  auto& t = env().theme();
  navigationItem().setTitle(text("#Adress"));
  // The bar item and button closures hold a weak pointer, so a tap after the controller is gone
  // does nothing.
  std::weak_ptr<AddressViewController> weak = selfAs<AddressViewController>();
  navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      text("apps.action.cancel"), ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->closeView();
      }));

  auto& table = tableView();

  // The footer takes the table's width at setup, and the button's flexible width follows later
  // width changes.
  const double width = table.bounds().size.width;
  auto footer = std::make_shared<ui::View>(ui::Rect{0, 0, width, kFooterHeight});
  btnAccept_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  t.setupButton(btnAccept_.get(), kAcceptButtonType, ui::StateNormal);
  btnAccept_->setTitle(text("#Übernehmen"), ui::StateNormal);
  btnAccept_->setAccessibilityIdentifier("address.accept");
  const double pad = t.bigPadding();
  btnAccept_->setFrame({pad, pad, width - 2 * pad, kRowHeight});
  btnAccept_->setAutoresizingMask(ui::FlexibleWidth);
  btnAccept_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->saveAddress();
  });
  footer->addSubview(btnAccept_);
  table.setTableFooterView(footer);
}

void AddressViewController::saveAddress() {
  saveData();
  closeView();
}

void AddressViewController::closeView() {
  // Ends editing on the loaded view first so no field stays active while the stack closes.
  if (auto* v = viewIfLoaded()) v->endEditing(true);
  // Presented (never a tablet popup): the stack it stands in goes.
  env().navigator().close(*this);
}

void AddressViewController::saveData() {
  // Nothing is written without a manager or before initLayout has built rows. Zip, city and the
  // country code go in one call; the contact type is not written here because didSelectPair writes
  // it at choice time.
  if (!advertManager_ || layout_.empty()) return;
  advertManager_->setZip(textOfRow(AddressRowTypeZip), textOfRow(AddressRowTypeCity), textOf(country_));
  advertManager_->setStreet(textOfRow(AddressRowTypeStreet));
  advertManager_->setPhonePrivate(textOfRow(AddressRowTypePhone));
}

// Returns the first pair of that type in either section, or null, in which case textOfRow gives an
// empty string.
AddressViewController::PairPtr AddressViewController::pairOfType(std::int32_t type) const {
  for (const auto& section : layout_)
    for (const auto& pair : section)
      if (pair->type() == type) return pair;
  return nullptr;
}

std::string AddressViewController::textOfRow(std::int32_t type) const { return textOf(pairOfType(type)); }

// The lists keep their titles as text keys; the picker shows them in the app's language.
std::vector<AddressViewController::PairPtr> AddressViewController::shownPairs(const std::vector<PairPtr>& pairs) const {
  // Each copy gets the translated title and keeps the original value and type, and the type lets
  // didSelectPair tell a country from a contact type.
  std::vector<PairPtr> shown;
  for (const auto& pair : pairs) {
    auto copy = velmo::Pair::pairWithTitle(text(pair->title().value_or("")), pair->value());
    copy->setType(pair->type());
    shown.push_back(std::move(copy));
  }
  return shown;
}

void AddressViewController::openCountryListController() {
  // This controller is the list's delegate, so the chosen pair comes back through didSelectPair.
  env().routes().showChoiceList(
      *this,
      {.choices = shownPairs(countryList()),
       .delegate = std::static_pointer_cast<SingleSectionViewDelegate>(selfAs<AddressViewController>())});
}

void AddressViewController::openContactListController() {
  env().routes().showChoiceList(
      *this,
      {.choices = shownPairs(contactTypeList()),
       .delegate = std::static_pointer_cast<SingleSectionViewDelegate>(selfAs<AddressViewController>())});
}

void AddressViewController::openAreasController() {
  // The last chosen location seeds the search, and the result comes back through selectedLocation.
  env().routes().showPlaceSearch(
      *this, {.location = location_,
              .delegate = std::static_pointer_cast<AreasViewDelegate>(selfAs<AddressViewController>())});
}

void AddressViewController::didSelectPair(const PairPtr& pair) {
  if (!pair) return;
  if (pair->type() == kCountryPairType) {
    // Reaches the advert with the next save.
    country_ = pair;
  } else if (advertManager_) {
    // The contact type goes to the manager at once, and only an int32 value is taken.
    const std::any value = pair->value();
    if (const auto* type = std::any_cast<std::int32_t>(&value)) advertManager_->setContactType(*type);
  }
  // Rebuilds the rows so the country or contact row shows the choice.
  initLayout();
}

void AddressViewController::selectedLocation(const velmo::VLLocation& location) {
  // Kept to seed the next place search.
  location_ = location;
  // The place search looks up Swiss places only.
  for (const auto& country : countryList())
    if (textOf(country) == kSwitzerlandCode) country_ = country;
  // Unlike a country choice, the zip, place name and Swiss code go to the manager at once.
  if (advertManager_) advertManager_->setZip(location.zipCode, location.name, std::string(kSwitzerlandCode));
  initLayout();
}

// ---- table ----

int AddressViewController::numberOfSections(ui::TableView&) { return static_cast<int>(layout_.size()); }

int AddressViewController::numberOfRows(ui::TableView&, int section) {
  // Out-of-range sections give zero rows.
  if (section < 0 || section >= static_cast<int>(layout_.size())) return 0;
  return static_cast<int>(layout_[static_cast<size_t>(section)].size());
}

ui::TableViewCellPtr AddressViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  PairPtr pair;
  if (indexPath.section >= 0 && indexPath.section < static_cast<int>(layout_.size())) {
    const auto& section = layout_[static_cast<size_t>(indexPath.section)];
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(section.size()))
      pair = section[static_cast<size_t>(indexPath.row)];
  }
  // A missing pair from an out-of-range index is drawn as a country selection cell with no data.
  const std::int32_t type = pair ? pair->type() : AddressRowTypeCountry;
  // Country and contact type rows are choices that open a list when tapped; the other four rows
  // are text-field cells.
  if (type == AddressRowTypeCountry || type == AddressRowTypeContactType) {
    auto cell = std::static_pointer_cast<SelectionCell>(table.dequeueReusableCell(SelectionCell::nameOfCell()));
    cell->setData(pair);
    cell->setAccessibilityIdentifier(type == AddressRowTypeCountry ? "address.country" : "address.contacttype");
    return cell;
  }
  auto cell = std::static_pointer_cast<TextFieldCell>(table.dequeueReusableCell(TextFieldCell::nameOfCell()));
  cell->setData(pair);
  // Set for every row: a reused cell must not keep another row's field or title colour.
  const bool editable = type == AddressRowTypePhone || type == AddressRowTypeStreet;
  cell->setEditable(editable);
  // Only city gets the placeholder colour; it is filled through the place search and is not
  // editable.
  cell->textLabel()->setTextColor(type == AddressRowTypeCity ? env().theme().placeHolderColor()
                                                             : env().theme().mainTextColor());
  // The row type picks the cell's identifier, and the field gets the same identifier with ".field"
  // added.
  static const char* const kIdentifiers[] = {"address.phone", "address.street", "address.zip", "address.city"};
  cell->setAccessibilityIdentifier(kIdentifiers[type]);
  cell->txtValue().setAccessibilityIdentifier(std::string(kIdentifiers[type]) + ".field");
  return cell;
}

void AddressViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  // Deselected at once because a tap either opens another screen or does nothing.
  table.deselectRow(indexPath, false);
  if (indexPath.section < 0 || indexPath.section >= static_cast<int>(layout_.size())) return;
  const auto& section = layout_[static_cast<size_t>(indexPath.section)];
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(section.size())) return;
  switch (section[static_cast<size_t>(indexPath.row)]->type()) {
    // Zip and city are both filled from one place search.
    case AddressRowTypeZip:
    case AddressRowTypeCity: openAreasController(); break;
    case AddressRowTypeCountry: openCountryListController(); break;
    case AddressRowTypeContactType: openContactListController(); break;
    // Phone and street are edited in their fields, so tapping the row does nothing more.
    default: break;
  }
}

}  // namespace app
