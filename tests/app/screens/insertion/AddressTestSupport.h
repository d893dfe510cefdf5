#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/Screens.h"
#include "app/screens/insertion/AddressViewController.h"
#include "app/screens/insertion/AreasViewController.h"
#include "app/screens/insertion/AreasViewDelegate.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "tests/app/screens/insertion/InsertionTestSupport.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/models/geo/VLLocation.h"

namespace insertiontest {

// A place of the lookup with only its zip and name.
inline velmo::VLLocation place(std::string zip, std::string name) {
  // All other fields keep their defaults.
  velmo::VLLocation location;
  location.zipCode = std::move(zip);
  location.name = std::move(name);
  return location;
}

// Records the places the place search reports.
class PlaceRecorder : public app::AreasViewDelegate {
 public:
  // Each report is appended in order; the same place reported twice appears twice.
  void selectedLocation(const velmo::VLLocation& location) override { picked.push_back(location); }
  std::vector<velmo::VLLocation> picked;
};

class AddressScreenTest : public InsertionScreenTest {
 protected:
  // max's insertion form in the app's tabs, its location row tapped: the address form it presents.
  std::shared_ptr<app::AddressViewController> openAddressForm() {
    showFormForMax();
    return tapLocationRow();
  }
  // The log-in comes before the form is made. tabBar_ is kept because the address form is
  // presented from the tab bar, not from the form.
  void showFormForMax() {
    logIn("max", "max-secret");
    form_ = make<app::NewAdViewController>();
    tabBar_ = tabs(form_);
  }
  std::shared_ptr<app::AddressViewController> tapLocationRow() {
    // The picture strip above pushes the location row, the last one, below the fold.
    auto& table = form_->tableView();
    const int last = table.numberOfSections() - 1;
    // An empty table is not scrolled; the search for the row then fails below.
    if (last >= 0 && table.numberOfRows(last) > 0) {
      table.scrollToRow(ui::IndexPath::forRow(table.numberOfRows(last) - 1, last), ui::TableViewScrollPosition::None,
                        false);
      settle();
    }
    auto* cell = ui::testing::Driver::find<ui::TableViewCell>(
        table, [](ui::TableViewCell& c) { return c.accessibilityIdentifier() == "address"; });
    // The test failure is recorded here and nullptr returned, so callers stop at their own
    // ASSERT_NE.
    if (!cell) {
      ADD_FAILURE() << "no location row";
      return nullptr;
    }
    driver().tap(*cell);
    driver().advance(1);
    settle();
    // One second of animation has run, so the presented stack is in place by now.
    return presentedAddressForm();
  }
  // Gives nullptr when nothing is presented, when the presented controller is not a navigation
  // stack, or when its first screen is not an address form.
  std::shared_ptr<app::AddressViewController> presentedAddressForm() const {
    auto* stack = dynamic_cast<ui::NavigationController*>(tabBar_->presentedViewController());
    if (!stack || stack->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<app::AddressViewController>(stack->viewControllers().front());
  }
  // The place search the address form presented, if any.
  std::shared_ptr<app::AreasViewController> presentedPlaceSearch(app::AddressViewController& address) const {
    // The address form must sit in a navigation controller, since its navigationController()
    // result is used without a check.
    auto* stack = dynamic_cast<ui::NavigationController*>(address.navigationController()->presentedViewController());
    if (!stack || stack->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<app::AreasViewController>(stack->viewControllers().front());
  }
  // Only cells on screen count, so a row that has scrolled off gives nullptr even if the table
  // still has it.
  ui::TableViewCell* cellWithIdentifier(ui::View& root, const std::string& identifier) {
    return ui::testing::Driver::find<ui::TableViewCell>(
        root, [&](ui::TableViewCell& c) { return c.accessibilityIdentifier() == identifier && ui::testing::Driver::isShowing(c); });
  }
  // The place lookups sent so far, with their zip parameter decoded.
  std::vector<std::string> lookedUpZips() const {
    std::vector<std::string> zips;
    for (const auto& request : requestsTo("GET", "geo/locations")) zips.push_back(queryValue(request.query, "zip"));
    return zips;
  }
  // Splits on '&' and returns the decoded value of the first part that starts with name and '='.
  // For "a=1&zip=3000" and "zip": "a=1" does not match, "zip=3000" gives "3000". An empty query or
  // a name that never appears gives "<missing>".
  static std::string queryValue(const std::string& query, const std::string& name) {
    size_t start = 0;
    while (start <= query.size()) {
      // When no '&' is left, find gives npos and the part runs to the end of the query.
      const size_t end = std::min(query.find('&', start), query.size());
      const std::string part = query.substr(start, end - start);
      if (part.rfind(name + "=", 0) == 0) return decode(part.substr(name.size() + 1));
      start = end + 1;
    }
    return "<missing>";
  }
  // '+' becomes a space and '%' with two hex digits becomes that byte, so "Bahnhofstrasse+1" and
  // "Bahnhofstrasse%201" both give "Bahnhofstrasse 1".
  static std::string decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      // A '%' with fewer than two characters after it is copied as it is.
      if (text[i] == '%' && i + 2 < text.size()) {
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += text[i] == '+' ? ' ' : text[i];
      }
    }
    return out;
  }

  std::shared_ptr<app::NewAdViewController> form_;
  std::shared_ptr<ui::TabBarController> tabBar_;
};

}  // namespace insertiontest
