#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/detail/common/DetailFavoriteToggle.h"
#include "app/screens/detail/common/DetailNotifications.h"
#include "app/screens/detail/DetailScreens.h"
#include "app/shell/AppState.h"
#include "app/shell/LaunchConfiguration.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/screens/account/AccountTestSupport.h"
#include "tests/app/services/ServicesTestSupport.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/screen/TestDoubles.h"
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

using screentest::LoginRouter;

// The list under the pager: records what the pager tells it.
class OpenerList : public app::BaseViewController, public app::AdvertDetailCollectionViewDelegate {
 public:
  using BaseViewController::BaseViewController;
  void scrollToAdvertAtIndex(int index) override { scrolledTo.push_back(index); }
  void showSeller(std::int32_t sellerId) override {
    ++searches;
    seller = sellerId;
  }
  std::vector<int> scrolledTo;
  int searches = 0;
  std::int32_t seller = 0;
};

// The "DetailSetActiveFavoriteButtonForIPhone" a detail screen announces to its sections while it lives.
struct FavoriteAnnouncements : testsupport::NotificationRecorder<app::DetailSetActiveFavoriteButtonForIPhone> {
  explicit FavoriteAnnouncements(app::DetailActionHost& screen)
      : NotificationRecorder([&screen](auto callback) { return screen.observeFavoriteState(std::move(callback)); }) {}
};

class DetailActionsTest : public accounttest::AccountScreenTest {
 protected:
  app::ServiceConfiguration serviceConfiguration() const override { return servicestest::testConfiguration(); }

  void SetUp() override {
    AccountScreenTest::SetUp();
    context().client()->setAdvertListPageSize(20);
    configure();
  }
  // After useDevice, which makes a new environment.
  void configure() {
    auto configuration = std::make_shared<app::LaunchConfiguration>();
    configuration->ownMailDomain = "kivano.ch";
    env()->setConfiguration(configuration);
    router_ = holdAccountRequests();
  }

  // The adverts of these ids as a search of the results (or of a seller's list) found them (one page fetched).
  std::vector<AdvertPtr> advertsOf(const std::vector<std::int32_t>& ids, bool sellersList = false) {
    auto list = sellersList ? context().get()->advertDetailMemberList() : context().get()->advertDetailList();
    return fetchFound(*list, ids);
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
  screentest::OpenedLinks links;
};

}  // namespace detailtest
