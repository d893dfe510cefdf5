#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/BaseViewController.h"
#include "app/shell/MenuScreen.h"
#include "tests/support/screen/ScreenTest.h"

namespace searchtest {

// A screen another area builds (results list, search form, about, feedback), registered by the test
// under that screen's identifiers: the test's routes show it instead of the real one and note on it what
// the opener's request carried.
class OpenedScreen : public app::BaseViewController, public app::MenuScreen {
 public:
  OpenedScreen(app::ScreenEnvironmentPtr env, std::string identifier);
  void setMenu(std::shared_ptr<app::Menu> value) override { menu = std::move(value); }

  std::string identifier;
  int listIsOpenedFromScreen = -1;  // the request's origin code
  std::shared_ptr<app::Menu> menu;
};

// The search screens' registration plus recording stand-ins for the screens of other areas.
class SearchScreenTest : public screentest::ScreenTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::shared_ptr<app::Routes> makeRoutes(app::ScreenEnvironment& environment) override;

  // Registers the recording screens (again after useDevice, which builds a new environment).
  void registerScreens();
  // The event names pushed to the tag manager so far ("category-action"), screen views left out.
  std::vector<std::string> events() const;
  // The JSON bodies of the stand-in's "searchcounts" requests.
  std::vector<std::string> countRequestBodies() const;
  // Counts scripted per asked category: {"CategoryId":16} and {"CategoryId":0} replies.
  void scriptCounts(const std::string& forRealEstate, const std::string& forAll);
  // The URLs the toolkit's opener recorded since the test began.
  const std::vector<std::string>& openedUrls() const;
  std::string text(const std::string& key) const { return env()->text(key); }

 private:
  // The stand-in the registry made last, so that the routes know a lookup gave one of the test's screens.
  std::shared_ptr<std::shared_ptr<OpenedScreen>> lastStandIn_ =
      std::make_shared<std::shared_ptr<OpenedScreen>>();
};

}  // namespace searchtest
