#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/insertion/PhotoController.h"
#include "app/shell/BaseView.h"
#include "app/toolbox/FailedChecksText.h"
#include "platform/ui/CollectionView.h"

namespace ui {
class Button;
class ViewController;
class Label;
}  // namespace ui

namespace velmo {
class VLAdvertManager;
class VLPicture;
}  // namespace velmo

namespace app {

class NoteView;

// The insertion form's table header: a paging strip of the advert's pictures (the manager's, in sort
// order; local files and back-end addresses alike), the counter, the add and delete buttons and, under
// them, the box listing what a publication found missing or refused, under a heading that says which.
// Without pictures the strip shows one page that adds the first. Every change of the pictures goes
// through the manager and is read back from it. Main thread.
class NewAdHeaderView : public BaseView,
                        public ui::CollectionViewDataSource,
                        public ui::CollectionViewDelegate,
                        public PhotoDelegate {
 public:
  static constexpr int kMaxPictures = 10;
  static constexpr double kStripHeight = 218;
  static constexpr double kButtonHeight = 29;
  static constexpr double kMessageOverlap = 7;
  static constexpr const char* kHint = "#Hiertppen,\numd ein Bildhinzuzugugen";
  // Text keys; the texts put the numbers in for "%@".
  static constexpr const char* kAddFormat = "#Sie konnen noch %d Bilder hinzufugen +";
  static constexpr const char* kAddFormatOne = "#Sie konnen noch %d Bilder hinzufugen +.one";
  static constexpr const char* kCounterFormat = "#Bild %d/%d";
  // The box's heading when every line asks for an empty required field (FailedChecksText::headingKey).
  static constexpr const char* kMessageTitle = FailedChecksText::kHeadingRequired;

  NewAdHeaderView(ApplicationThemeDelegate& theme, const ui::Rect& frame, std::shared_ptr<PhotoController> photoController, bool isPad);
  ~NewAdHeaderView() override;

  // The screen the picker is presented over (held weakly: the screen owns this header).
  void setRootViewController(const std::shared_ptr<ui::ViewController>& controller) { rootViewController_ = controller; }
  // The app language's code ("de", "fr", "it"), asked at each count: the add button's noun takes the
  // singular as the language counts.
  void setLanguageCode(std::function<std::string()> languageCode) { languageCode_ = std::move(languageCode); }
  void setAdvertManager(std::shared_ptr<velmo::VLAdvertManager> advertManager);
  const std::shared_ptr<velmo::VLAdvertManager>& advertManager() const { return advertManager_; }
  const std::vector<std::shared_ptr<velmo::VLPicture>>& images() const { return images_; }

  void updateUI();
  // The box under the strip with the failed checks, one per line; null or empty removes it.
  void buildMessageView(const std::optional<std::string>& text);
  // The header's height without the box.
  double stripAndBandHeight() const;

  // The picture source's choice, shown at `from` (the view tapped).
  void showActionSheet(const std::shared_ptr<ui::View>& from);
  void selectedImagePath(const std::string& path) override;
  void deleteImage();
  std::optional<ui::IndexPath> indexPathOfVisibleCell();

  ui::CollectionView& collectionView() { return *collectionView_; }
  ui::Button& btnAdd() { return *btnAdd_; }
  ui::Button& btnDelete() { return *btnDelete_; }
  ui::Button& btnNumber() { return *btnNumber_; }
  ui::Label& lblTapHere() { return *lblTapHere_; }
  const std::shared_ptr<NoteView>& messageView() const { return messageView_; }

  void layoutSubviews() override;

  // Strip
  int numberOfItems(ui::CollectionView& collectionView, int section) override;
  ui::CollectionViewCellPtr cellForItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;
  ui::EdgeInsets insetForSection(ui::CollectionView& collectionView, ui::FlowLayout& layout, int section) override;
  void didSelectItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
  void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;

 private:
  void setUI();
  void setupGalleryCollectionView();
  void reloadImages();
  void layoutBand();
  // Sets the frame's height and hands the header to its table again so the rows move.
  void applyHeight(double height);
  // Says why the manager refused a picture.
  void showRefusal();
  std::string counted(const char* key, std::initializer_list<int> numbers) const;

  std::shared_ptr<PhotoController> photoController_;
  bool isPad_;
  std::weak_ptr<ui::ViewController> rootViewController_;
  std::function<std::string()> languageCode_;
  std::shared_ptr<velmo::VLAdvertManager> advertManager_;
  std::vector<std::shared_ptr<velmo::VLPicture>> images_;
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::Button> btnAdd_;
  std::shared_ptr<ui::Button> btnDelete_;
  std::shared_ptr<ui::Button> btnNumber_;
  std::shared_ptr<ui::Label> lblTapHere_;
  std::shared_ptr<NoteView> messageView_;
};

}  // namespace app
