#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/Screens.h"
#include "app/screens/common/AdvertListCollectionViewCell.h"
#include "app/screens/search/AdvertSearchResultsViewController.h"
#include "app/screens/search/HeaderSectionView.h"
#include "app/shell/AppState.h"
#include "app/shell/BaseViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "tests/support/screen/ScreenTest.h"
#include "tests/support/screen/TestDoubles.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace resultstest {

using app::AdvertSearchResultsViewController;
using Json = nlohmann::json;
inline constexpr const char* kHeader = ui::CollectionView::kElementKindSectionHeader;

using screentest::LoginRouter;

// The results list against the stand-in, with the client paged as the app configures it.
class ResultsListTest : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // As the app's data initialisation configures the client.
    context().client()->setAdvertListPageSize(20);
    context().client()->setAdvertDetailIdsToPrefetch(1000);
  }

  void usePad() {
    useDevice(ui::Device::pad());
  }

  std::shared_ptr<velmo::VLAdvertDetailList> list() { return context().client()->advertDetailList(); }
  std::shared_ptr<velmo::VLSearchParameters> search() { return list()->searchParameters(); }

  // The stand-in answers the next search with these ids and this total.
  void scriptIds(const std::vector<int>& ids, int total) {
    standin().script("POST", "search", {.body = Json{{"ObjectIds", ids}, {"TotalCount", total}}.dump()});
  }
  std::vector<int> standinIds(std::size_t count) {
    auto ids = standin().store().advertIds();
    ids.resize(std::min(count, ids.size()));
    return ids;
  }

  std::shared_ptr<AdvertSearchResultsViewController> open(std::int32_t code = app::ListOpenedFromSearchForm,
                                                          std::string advertNumber = "") {
    // The opener stores the search before it pushes the list.
    list()->save();
    auto screen = make<AdvertSearchResultsViewController>();
    screen->listIsOpenedFromScreen = code;
    screen->setAdvertNumber(std::move(advertNumber));
    stack_ = show(screen);
    waitForList();
    return screen;
  }

  // Until the list's fetch (ids, then page) has ended and its outcome shows.
  void waitForList() {
    settle();
    pumpUntil([this] { return !list()->getAdvertDetailsIdsOperation() && !list()->getAdvertDetailsOperation(); });
    settle();
  }

  // Scrolls to the end, so that the last footer shows, and waits for what it starts.
  void scrollToEnd(AdvertSearchResultsViewController& screen, bool wait = true) {
    auto& cv = screen.collectionView();
    cv.layoutIfNeeded();
    const double end = cv.contentSize().height + cv.contentInset().bottom - cv.bounds().size.height;
    cv.setContentOffset({0, std::max(0.0, end)}, false);
    driver().runUntilIdle();
    if (wait) waitForList();
  }

  // The ids each POST "advertdetails" asked for, in order.
  std::vector<std::size_t> pageRequestSizes() {
    std::vector<std::size_t> sizes;
    for (const auto& r : requestsTo("POST", "advertdetails")) sizes.push_back(Json::parse(r.body).at("List").size());
    return sizes;
  }

  // The tag-manager events named `event`, as JSON objects.
  std::vector<Json> events(const std::string& event) {
    std::vector<Json> found;
    for (const auto& push : tagPushes()) {
      auto json = Json::parse(push, nullptr, false);
      if (json.is_object() && json.value("event", "") == event) found.push_back(json);
    }
    return found;
  }
  std::vector<std::string> eventsStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& push : tagPushes()) {
      auto json = Json::parse(push, nullptr, false);
      if (!json.is_object()) continue;
      const auto name = json.value("event", "");
      if (name.rfind(prefix, 0) == 0) found.push_back(name);
    }
    return found;
  }

  std::string headerTitle(AdvertSearchResultsViewController& screen, int section) {
    auto view = screen.viewForSupplementaryElement(screen.collectionView(), kHeader, ui::IndexPath::forItem(0, section));
    auto* header = dynamic_cast<app::HeaderSectionView*>(view.get());
    return header ? header->lblTitle().text() : "";
  }

  int itemCount(AdvertSearchResultsViewController& screen) {
    auto& cv = screen.collectionView();
    int n = 0;
    for (int s = 0; s < cv.numberOfSections(); ++s) n += cv.numberOfItems(s);
    return n;
  }


  // The member-area menu that the screens' log-in requests go through.
  std::shared_ptr<LoginRouter> installRouter() {
    return holdAccountRequests();
  }

  app::AdvertListCollectionViewCell* cellAt(ui::CollectionView& cv, ui::IndexPath indexPath) {
    cv.layoutIfNeeded();
    return dynamic_cast<app::AdvertListCollectionViewCell*>(cv.cellForItem(indexPath));
  }

  std::shared_ptr<ui::NavigationController> stack_;
};

}  // namespace resultstest
