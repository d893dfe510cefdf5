#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/BaseViewController.h"
#include "app/shell/MenuScreen.h"
#include "tests/support/screen/ScreenTest.h"

namespace searchtest {

// A screen another area builds (results list, search form, about, feedback), named after it: the test's
// routes show it instead of the real one and note on it what the opener's request carried.
class OpenedScreen : public app::BaseViewController, public app::MenuScreen {
 public:
  OpenedScreen(app::ScreenEnvironmentPtr env, std::string identifier);
  void setMenu(std::shared_ptr<app::Menu> value) override { menu = std::move(value); }

  std::string identifier;
  int listIsOpenedFromScreen = -1;  // the request's origin code
  std::shared_ptr<app::Menu> menu;
};

// Recording stand-ins for the screens of other areas that the search screens open.
class SearchScreenTest : public screentest::ScreenTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::shared_ptr<app::Routes> makeRoutes(app::ScreenEnvironment& environment) override;

  // The event names pushed to the tag manager so far ("category-action"), screen views left out.
  std::vector<std::string> events() const;
  // The JSON bodies of the stand-in's "searchcounts" requests.
  std::vector<std::string> countRequestBodies() const;
  // Counts scripted per asked category: {"CategoryId":16} and {"CategoryId":0} replies.
  void scriptCounts(const std::string& forRealEstate, const std::string& forAll);
  // The URLs the toolkit's opener recorded since the test began.
  const std::vector<std::string>& openedUrls() const;
  std::string text(const std::string& key) const { return env()->text(key); }
};

}  // namespace searchtest
