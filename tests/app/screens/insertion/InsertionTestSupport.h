#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/insertion/NewAdViewController.h"
#include "app/shell/AppState.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/account/AccountTestSupport.h"
#include "tests/support/screen/TestDoubles.h"
#include "velmo/models/masterdata/Pair.h"

namespace insertiontest {

class InsertionScreenTest : public accounttest::AccountScreenTest {
 protected:
  // The app's three tabs with the form in the second, selected; on the tablet in the split view's column.
  std::shared_ptr<ui::TabBarController> tabs(const std::shared_ptr<app::NewAdViewController>& form) {
    auto bar = showTabs({.insertion = form});
    bar->setSelectedIndex(1);
    settle();
    return bar;
  }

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
    for (const auto& row : rowsOf(form)) n += row.type == type;
    return n;
  }
};

}  // namespace insertiontest
