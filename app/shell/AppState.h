#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class ViewController;
}
namespace velmo {
class VLAdvertDetail;
}

namespace app {

class DetailPane;

// The state that screens hand to one another across the app (one object per app, in every screen's
// environment): the advert number searched for, the query string of a search being refined, the own
// advert handed to the insertion form, and the flags passed between screens. A screen that waits for a
// change watches it; the subscription ends with its token. Main thread.
class AppState {
 public:
  enum class Field {
    AdvertNumber,
    OpenMyAds,
    AdvertDetail,
    BackupQueryString,
    IsFavoritingFromDetail,
    CanSelectFirstItem,
    IsSelectedLanguage,
    ShouldRotate,
  };

  // Removes its watcher when destroyed.
  class Subscription {
   public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<std::function<void(Field)>> watcher) : watcher_(std::move(watcher)) {}

   private:
    std::shared_ptr<std::function<void(Field)>> watcher_;
  };

  const std::string& advertNumber() const { return advertNumber_; }
  void setAdvertNumber(std::string value);
  bool openMyAds() const { return openMyAds_; }
  void setOpenMyAds(bool value);
  const std::shared_ptr<velmo::VLAdvertDetail>& advertDetail() const { return advertDetail_; }
  void setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> value);
  const std::string& backupQueryString() const { return backupQueryString_; }
  void setBackupQueryString(std::string value);
  bool isFavoritingFromDetail() const { return isFavoritingFromDetail_; }
  void setIsFavoritingFromDetail(bool value);
  bool canSelectFirstItem() const { return canSelectFirstItem_; }
  void setCanSelectFirstItem(bool value);
  bool isSelectedLanguage() const { return isSelectedLanguage_; }
  void setIsSelectedLanguage(bool value);
  bool shouldRotate() const { return shouldRotate_; }
  void setShouldRotate(bool value);
  // Where the next results list is opened from (0 search form, 1 search job, 2 home keyword, 3 new sort,
  // 4 category browse, 5 refine); the opener sets it right before it makes the list.
  int listIsOpenedFromScreen() const { return listIsOpenedFromScreen_; }
  void setListIsOpenedFromScreen(int value) { listIsOpenedFromScreen_ = value; }

  // The member-area menu, once known, and the tablet's detail pane while it lives.
  std::shared_ptr<ui::ViewController> myKivanoViewController() const { return myKivano_.lock(); }
  void setMyKivanoViewController(const std::shared_ptr<ui::ViewController>& menu) { myKivano_ = menu; }
  std::shared_ptr<DetailPane> advertDetailViewController() const { return detailPane_.lock(); }
  void setAdvertDetailViewController(const std::shared_ptr<DetailPane>& pane) { detailPane_ = pane; }

  // Calls `watcher` after each change of a field (not when a setter keeps the value).
  [[nodiscard]] Subscription watch(std::function<void(Field)> watcher);

 private:
  void changed(Field field);

  std::string advertNumber_;
  bool openMyAds_ = false;
  std::shared_ptr<velmo::VLAdvertDetail> advertDetail_;
  std::string backupQueryString_;
  bool isFavoritingFromDetail_ = false;
  bool canSelectFirstItem_ = false;
  bool isSelectedLanguage_ = false;
  bool shouldRotate_ = false;
  int listIsOpenedFromScreen_ = 0;
  std::weak_ptr<ui::ViewController> myKivano_;
  std::weak_ptr<DetailPane> detailPane_;
  std::vector<std::weak_ptr<std::function<void(Field)>>> watchers_;
};

}  // namespace app
