#include "tests/app/screens/search/SearchScreenTest.h"

#include <nlohmann/json.hpp>

#include "app/screens/search/SearchScreens.h"
#include "app/shell/AppState.h"
#include "app/shell/ScreenRegistry.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/UrlOpener.h"
#include "tools/standin/BackendStandin.h"

namespace searchtest {

OpenedScreen::OpenedScreen(app::ScreenEnvironmentPtr env, std::string id)
    : BaseViewController(std::move(env)), identifier(std::move(id)) {
  listIsOpenedFromScreen = this->env().state().listIsOpenedFromScreen();
}

void SearchScreenTest::SetUp() {
  ScreenTest::SetUp();
  ui::UrlOpener::shared().clear();
  app::Helper::setUrlOpener([](const std::string& url) { return ui::UrlOpener::shared().openURL(url); });
  registerScreens();
}

void SearchScreenTest::TearDown() {
  app::Helper::setUrlOpener(nullptr);
  ScreenTest::TearDown();
}

void SearchScreenTest::registerScreens() {
  auto& registry = env()->screens();
  app::registerSearchScreens(registry);
  for (const auto& [storyboard, identifier] :
       std::vector<std::pair<std::string, std::string>>{{"SearchResultsStoryboard", "AdvertSearchResultsViewController"},
                                                        {"SearchStoryboard_iPhone", "SearchViewController"},
                                                        {"AboutStoryboard", "AboutViewController"},
                                                        {"FeedbackStoryboard", "FeedBackViewController"}}) {
    registry.add(storyboard, identifier, [identifier](const app::ScreenEnvironmentPtr& env) {
      return std::static_pointer_cast<ui::ViewController>(std::make_shared<OpenedScreen>(env, identifier));
    });
  }
}

std::vector<std::string> SearchScreenTest::events() const {
  std::vector<std::string> names;
  for (const auto& push : tagPushes()) {
    const auto json = nlohmann::json::parse(push, nullptr, false);
    if (!json.is_object() || !json.contains("event") || !json["event"].is_string()) continue;
    const auto name = json["event"].get<std::string>();
    if (name != "screenView") names.push_back(name);
  }
  return names;
}

std::vector<std::string> SearchScreenTest::countRequestBodies() const {
  std::vector<std::string> bodies;
  for (const auto& request : requestsTo("POST", "searchcounts")) bodies.push_back(nlohmann::json::parse(request.body, nullptr, false).dump());
  return bodies;
}

void SearchScreenTest::scriptCounts(const std::string& forRealEstate, const std::string& forAll) {
  standin::ScriptedReply reply;
  reply.bodyFor = [forRealEstate, forAll](const std::string& body) {
    const auto request = nlohmann::json::parse(body, nullptr, false);
    const bool realEstate = request.is_object() && request.value("CategoryId", -1) == 16;
    return realEstate ? forRealEstate : forAll;
  };
  standin().script("POST", "searchcounts", std::move(reply));
}

const std::vector<std::string>& SearchScreenTest::openedUrls() const { return ui::UrlOpener::shared().openedURLs(); }

}  // namespace searchtest
