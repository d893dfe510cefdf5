#pragma once

#include <memory>
#include <string>

namespace velmo {
class VLAdvertDetail;
}

namespace app {

class DetailPane;

// The app-wide state of the screens (one object per app, in every screen's environment): the query
// string of a search being refined, the own advert handed to the insertion form, and the app's flags.
// What one screen hands the screen it opens goes in that route's request instead. Main thread.
class AppState {
 public:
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

  // The tablet's detail pane while it lives.
  std::shared_ptr<DetailPane> advertDetailViewController() const { return detailPane_.lock(); }
  void setAdvertDetailViewController(const std::shared_ptr<DetailPane>& pane) { detailPane_ = pane; }

 private:
  bool openMyAds_ = false;
  std::shared_ptr<velmo::VLAdvertDetail> advertDetail_;
  std::string backupQueryString_;
  bool isFavoritingFromDetail_ = false;
  bool canSelectFirstItem_ = false;
  bool isSelectedLanguage_ = false;
  bool shouldRotate_ = false;
  std::weak_ptr<DetailPane> detailPane_;
};

}  // namespace app
