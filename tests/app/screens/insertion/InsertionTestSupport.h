/*
 * Shared helpers for the insertion screen tests. `InsertionScreenTest` puts the form into the
 * app's tabs and walks from the member area to editing an own advert. It redraws the form by
 * pushing and popping a screen, fills a passing advert straight through the form's models, and
 * reads back the form's rows. Two free functions find a row's cell by its automation name and
 * build names for parameterised cases.
 */
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/screens/account/MyKivanoViewController.h"
#include "app/screens/common/SelectionCell.h"
#include "app/screens/insertion/AdvertEditingButtonsCell.h"
#include "app/screens/insertion/AdvertEditingViewController.h"
#include "app/screens/insertion/MyAdvertsViewController.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/shell/AppState.h"
#include "app/toolbox/SearchHelper.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/account/AccountTestSupport.h"
#include "tests/support/screen/TestDoubles.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "velmo/models/masterdata/Pair.h"

namespace insertiontest {

// Adds insertion-specific steps to the account screen fixture. Every helper expects a window that
// is already shown and settled.
class InsertionScreenTest : public accounttest::AccountScreenTest {
 protected:
  // The app's three tabs with the form in the second, selected; on the tablet in the split view's column.
  std::shared_ptr<ui::TabBarController> tabs(const std::shared_ptr<app::NewAdViewController>& form) {
    auto bar = showTabs({.insertion = form});
    // Index 1 is the second tab, where the form lives; the caller's form is the one passed in.
    bar->setSelectedIndex(1);
    settle();
    return bar;
  }

  // The member area's own adverts, the advert's management, "#Bearbeiten": the form holds the advert,
  // fully read.
  void editOwnAdvert(ui::TabBarController& bar, app::MyKivanoViewController& menu, app::NewAdViewController& form,
                     int id) {
    // Index 2 is the member area. Its menu's first row, {0, 0}, is taken to open the own adverts.
    bar.setSelectedIndex(2);
    settleAll();
    driver().tapRow(menu.tableView(), {0, 0});
    settleAll();
    auto* nav = menu.navigationController();
    auto list = std::dynamic_pointer_cast<app::MyAdvertsViewController>(nav->viewControllers().back());
    ASSERT_TRUE(list && list->adverts());
    // Each own advert is its own section. The last advert matching `id` wins, and -1 left over
    // fails the assertion below.
    int section = -1;
    for (std::size_t i = 0; i < list->adverts()->size(); ++i)
      if ((*list->adverts())[i]->id() == id) section = static_cast<int>(i);
    ASSERT_GE(section, 0) << "advert " << id << " among the own adverts";
    driver().tapRow(list->tableView(), {section, 0});
    settleAll();
    auto management =
        std::dynamic_pointer_cast<app::AdvertEditingViewController>(nav->viewControllers().back());
    ASSERT_TRUE(management);
    // The management screen's buttons sit in section 0, row 3. Tapping edit is expected to switch
    // to the form's tab with the advert loaded.
    auto* buttons = dynamic_cast<app::AdvertEditingButtonsCell*>(management->tableView().cellForRow({0, 3}));
    ASSERT_NE(buttons, nullptr);
    driver().tap(buttons->btnEdit());
    settleAll();
    settleAll();
    ASSERT_EQ(bar.selectedIndex(), 1u);
    ASSERT_EQ(form.advert()->id(), id);
    // `pumpUntil` keeps running until the advert reports it is fully populated. The assertion
    // fails if that never happens.
    ASSERT_TRUE(pumpUntil([&] { return form.advert()->isFullyPopulated(); }));
    settleAll();
  }

  // The form shows again, as when a picker closes: its rows are rebuilt from the advert.
  void reappear(app::NewAdViewController& form) {
    auto* nav = form.navigationController();
    // A throwaway screen is pushed and popped without animation, so the form goes through
    // disappearing and appearing again and rebuilds its rows.
    nav->pushViewController(make<accounttest::AskingScreen>(), false);
    settle();
    nav->popViewController(false);
    settle();
  }
  // A flat for rent at a fixed price of 1'500 in the category given, which passes every check.
  void fillPassingFlat(app::NewAdViewController& form, int categoryId) {
    // 6 and 15219 are the attribute entry ids for renting out and for a fixed price.
    constexpr int kRentOut = 6;
    constexpr int kFixedPrice = 15219;
    const auto choose = [&](int categoryAttributeId, int entryId) {
      auto row = velmo::VLCategoryAttribute::getById(categoryAttributeId);
      app::SearchHelper::categoryAttribute(row, velmo::VLAttributeEntry::getById(entryId), form.searchParameters(),
                                           false);
    };
    auto manager = form.advertManager();
    manager->setTitle("Helle Wohnung mit Balkon");
    manager->setDescription("Drei Zimmer, hell, ruhig gelegen, mit Balkon gegen Suden.");
    form.selectedCategory(velmo::VLCategory::getById(categoryId));
    // The category has to be in place and the rows rebuilt before the insertion-type and
    // price-type choices have rows to land in.
    reappear(form);
    choose(app::NewAdViewController::kInsertionTypeCategoryAttributeId, kRentOut);
    choose(app::NewAdViewController::kPriceTypeCategoryAttributeId, kFixedPrice);
    // Rebuilding again makes the price row exist before `categoryAttributePrice()` is read.
    reappear(form);
    auto price = form.categoryAttributePrice()->attribute();
    // The price of 1500 goes straight into the search parameters' numeric range for the price
    // attribute.
    form.searchParameters()->attributeFilter()->numericRange(price->numericRange(), {1500, 0, false});
    manager->setZip("8001", "Zürich", "CH");
    manager->setContactType(1);
    // The final rebuild makes the form show the zip, contact type and price just set.
    reappear(form);
  }

  // One form row as the tests compare it: its pair type, title and shown value.
  struct Row {
    int type;
    std::string title, value;
  };
  static std::vector<Row> rowsOf(const app::NewAdViewController& form) {
    std::vector<Row> rows;
    for (const auto& section : form.layout())
      for (const auto& pair : section) {
        const std::any value = pair->value();
        const auto* text = std::any_cast<std::string>(&value);
        rows.push_back({pair->type(), pair->title().value_or(""), text ? *text : std::string("<none>")});
      }
    return rows;
  }
  static std::vector<int> typesOf(const app::NewAdViewController& form) {
    std::vector<int> types;
    for (const auto& row : rowsOf(form)) types.push_back(row.type);
    return types;
  }
  static int countOf(const app::NewAdViewController& form, int type) {
    int n = 0;
    // The comparison adds 1 for each matching row and 0 otherwise.
    for (const auto& row : rowsOf(form)) n += row.type == type;
    return n;
  }
};

// The form's row whose automation name is `automation`, scrolled to the middle and settled; nullptr when the
// form has no such row.
inline app::SelectionCell* rowCellNamed(app::NewAdViewController& form, const std::string& automation,
                                        const std::function<void()>& settle) {
  // Sections and rows are scanned in order, and the first row whose automation title matches wins.
  // Scrolling it to the middle first gives `cellForRow` a shown cell. The result is nullptr if the
  // cell is not a `SelectionCell`.
  for (int s = 0; s < static_cast<int>(form.layout().size()); ++s)
    for (int r = 0; r < static_cast<int>(form.layout()[static_cast<size_t>(s)].size()); ++r)
      if (form.titleForAutomation(form.pairAtIndexPath({s, r})->type(), {s, r}) == automation) {
        form.tableView().scrollToRow({s, r}, ui::TableViewScrollPosition::Middle, false);
        settle();
        return dynamic_cast<app::SelectionCell*>(form.tableView().cellForRow({s, r}));
      }
  return nullptr;
}

// A case's test name for parameters (language, on the tablet, case): "de_pad_Name".
template <typename Info>
std::string languageDeviceCaseName(const Info& info) {
  // Language 1 becomes "de", 3 becomes "fr", and any other value "it". For example, (3, true,
  // "EmptyTitle") gives "fr_pad_EmptyTitle".
  const int language = std::get<0>(info.param);
  return std::string(language == 1 ? "de" : language == 3 ? "fr" : "it") + "_" +
         (std::get<1>(info.param) ? "pad" : "phone") + "_" + std::get<2>(info.param).name;
}

}  // namespace insertiontest
