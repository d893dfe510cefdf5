#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/detail/DetailFavoriteToggle.h"
#include "app/screens/detail/DetailNotifications.h"
#include "app/screens/detail/DetailScreens.h"
#include "app/shell/AccountOpener.h"
#include "app/shell/AppState.h"
#include "app/shell/LaunchConfiguration.h"
#include "app/toolbox/Helper.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/screens/account/AccountTestSupport.h"
#include "tests/app/services/ServicesTestSupport.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace detailtest {

using Pager = app::AdvertDetailCollectionViewController;
using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

// Stands in for the member-area menu: records the requests to open the log-in.
class LoginRouter : public app::BaseViewController, public app::AccountOpener {
 public:
  using BaseViewController::BaseViewController;
  void openAccountView(std::shared_ptr<ui::ViewController> requester, int fromScreen) override {
    ++calls;
    lastRequester = requester;
    lastFromScreen = fromScreen;
  }
  int calls = 0;
  int lastFromScreen = -1;
  std::weak_ptr<ui::ViewController> lastRequester;
};

// The list under the pager: records what the pager tells it.
class OpenerList : public app::BaseViewController, public app::AdvertDetailCollectionViewDelegate {
 public:
  using BaseViewController::BaseViewController;
  void scrollToAdvertAtIndex(int index) override { scrolledTo.push_back(index); }
  void backToSearchResultsView() override { ++searches; }
  std::vector<int> scrolledTo;
  int searches = 0;
};

// Records "DetailSetActiveFavoriteButtonForIPhone": the advert's id and whether its buttons may be used.
class FavoriteAnnouncements {
 public:
  struct Entry {
    std::int32_t advertId;
    bool usable;
  };
  FavoriteAnnouncements()
      : token_(platform::NotificationCenter::shared().addObserver(
            app::kDetailSetActiveFavoriteButtonForIPhone, nullptr, [this](const platform::Notification& n) {
              const auto* advert = static_cast<const velmo::VLAdvertDetail*>(n.sender);
              const auto it = n.userInfo.find(app::kDetailSetActiveFavoriteButtonForIPhone);
              entries.push_back({advert ? advert->id() : -1,
                                 it != n.userInfo.end() && std::any_cast<bool>(it->second)});
            })) {}
  ~FavoriteAnnouncements() { platform::NotificationCenter::shared().removeObserver(token_); }
  FavoriteAnnouncements(const FavoriteAnnouncements&) = delete;
  FavoriteAnnouncements& operator=(const FavoriteAnnouncements&) = delete;
  std::vector<Entry> entries;

 private:
  platform::NotificationCenter::Token token_;
};

class DetailActionsTest : public accounttest::AccountScreenTest {
 protected:
  app::ServiceConfiguration serviceConfiguration() const override { return servicestest::testConfiguration(); }

  void SetUp() override {
    AccountScreenTest::SetUp();
    context().client()->setAdvertListPageSize(20);
    configure();
    app::Helper::setUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    app::Helper::setUrlOpener(nullptr);
    AccountScreenTest::TearDown();
  }
  // After useDevice, which makes a new environment.
  void configure() {
    auto configuration = std::make_shared<app::LaunchConfiguration>();
    configuration->ownMailDomain = "kivano.ch";
    env()->setConfiguration(configuration);
    app::registerDetailScreens(env()->screens());
    router_ = make<LoginRouter>();
    env()->state().setMyKivanoViewController(router_);
  }

  // The adverts of these ids as a search of the results (or of a seller's list) found them (one page fetched).
  std::vector<AdvertPtr> advertsOf(const std::vector<std::int32_t>& ids, bool sellersList = false) {
    auto list = sellersList ? context().get()->advertDetailMemberList() : context().get()->advertDetailList();
    list->resetAndSave();
    auto search = list->searchParameters();
    search->setResultAdvertIds(ids);
    search->set__totalCount(static_cast<std::int32_t>(ids.size()));
    search->set__resultStart(static_cast<std::int32_t>(ids.size()));
    list->save();
    list->asyncGetAdvertDetails();
    settle();
    return list->adverts();
  }

  // The pager pushed over the opening list, on the advert at `index`.
  std::shared_ptr<Pager> open(std::int32_t code, const std::vector<std::int32_t>& ids, int index) {
    auto adverts = advertsOf(ids, code == app::DetailOpenedFromMemberList);
    opener_ = make<OpenerList>();
    stack_ = show(opener_);
    auto pager = make<Pager>();
    pager->setOpenFromScreen(code);
    pager->setAdverts(std::move(adverts));
    pager->setSelectedIndexPath(ui::IndexPath{0, index});
    pager->setDetailDelegate(opener_);
    stack_->pushViewController(pager, false);
    settle();
    return pager;
  }

  std::shared_ptr<velmo::VLAdvertDetailFavoriteList> favorites() { return context().get()->advertDetailFavoriteList(); }
  // The advert is one of max's favourites on the device and on the server.
  void makeFavoriteOfMax(std::int32_t advertId) {
    standin().store().addFavorite(42, advertId);
    favorites()->addToFavorites(velmo::AdvertId(advertId));
  }
  // Until no favourite add or remove of the pager is in flight (its reply may still be on its way to the
  // main queue when the transfer has ended).
  void waitForFavorites(Pager& pager) {
    auto toggle = pager.favoriteToggle();
    pumpUntil([&] { return toggle->idsUpdating().empty(); });
    settle();
  }
  int eventCount(const std::string& name) const { return static_cast<int>(events(name).size()); }
  std::size_t favoriteRequests() {
    std::size_t n = 0;
    for (const char* method : {"PUT", "DELETE"})
      for (const auto& request : standin().requests())
        if (request.method == method && request.path.find("/favorites") != std::string::npos) ++n;
    return n;
  }

  std::shared_ptr<LoginRouter> router_;
  std::shared_ptr<OpenerList> opener_;
  std::shared_ptr<ui::NavigationController> stack_;
  std::vector<std::string> opened;
};

}  // namespace detailtest
