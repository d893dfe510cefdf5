#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/insertion/AdvertViewDelegate.h"
#include "app/screens/insertion/FreeTextCell.h"
#include "app/screens/insertion/InsertionDescriptionCell.h"
#include "app/screens/insertion/InsertionViewDelegate.h"
#include "app/screens/insertion/KeptInsertion.h"
#include "app/screens/insertion/NewAdForm.h"
#include "app/screens/common/CategoriesViewDelegate.h"
#include "app/shell/BaseTableViewController.h"
#include "kit/operations/Observation.h"
#include "platform/NotificationCenter.h"

namespace ui {
class BarButtonItem;
class Button;
class TextField;
class TextView;
class View;
}  // namespace ui

namespace velmo {
class AttributeOption;
class VLAttribute;
class VLAttributeEntry;
class Pair;
class VLAdvertDetail;
class VLAdvertManager;
class VLCategory;
class VLCategoryAttribute;
class VLMember;
class VLSearchParameters;
}  // namespace velmo

namespace app {

class InsertionView;
class NewAdHeaderView;

// The root of the insertion tab: the rows of a new (or handed-over own) advert, built from the advert
// manager and the insertion search parameters (row 16), which the pickers edit. Only an SMS-validated
// member sees the rows; anybody else sees the gate notice and no bar items. Main thread.
class NewAdViewController : public BaseTableViewController,
                            public FreeTextCellDelegate,
                            public InsertionDescriptionDelegate,
                            public InsertionViewDelegate,
                            public CategoriesViewDelegate,
                            public AdvertViewDelegate {
 public:
  using PairPtr = std::shared_ptr<velmo::Pair>;
  using CategoryPtr = std::shared_ptr<velmo::VLCategory>;
  using RowPtr = std::shared_ptr<velmo::VLCategoryAttribute>;

  static constexpr std::int32_t kInsertionTypeCategoryAttributeId = NewAdForm::kInsertionTypeCategoryAttributeId;
  static constexpr std::int32_t kPriceTypeCategoryAttributeId = NewAdForm::kPriceTypeCategoryAttributeId;
  static constexpr std::int32_t kTabBarIndexInsertion = 1;
  static constexpr const char* kLoginBeforeKey = "Login Before";

  explicit NewAdViewController(ScreenEnvironmentPtr environment);
  ~NewAdViewController() override;

  static const char* nameOfController() { return "NewAdViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForHeader(ui::TableView& tableView, int section) override;
  double heightForFooter(ui::TableView& tableView, int section) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // Delegates of the title and description cells, the gate notice and the log-in.
  void textFieldDidChange(ui::TextField& field) override;
  void textFieldDidEndEditing(ui::TextField& field) override;
  void textViewDidChange(ui::TextView& textView) override;
  void textViewDidEndEditing(ui::TextView& textView) override;
  void openLogin() override;
  void loginViewDidLogin() override;
  // The category browser's choice: only the category id changes; the rows follow at the next appearance.
  void selectedCategory(const CategoryPtr& category) override;

  // Actions. A tap on "#Publish" always publishes; only the resign-active trigger drafts.
  void cancelNewAd();
  void publishAdvert();
  // The published-advert screen's ways back: an empty form; or the member's own adverts on tab 2.
  void createNewAd() override;
  void openMyAds() override;

  // The app is about to resign active: a form whose advert may be drafted saves it as a draft (pictures
  // uploaded, not activated, nothing shown, the form keeps its content). Ignored while a run is under way.
  void appWillResignActive();
  // The app ends: the form stops listening for both notifications.
  void appWillTerminate();
  // Presents the published-advert screen for the advert, the form as its delegate.
  void openAdvertEditingForAdvertDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert);
  // True only while a draft run is under way.
  bool isDraft() const { return isDraft_; }
  // NewAdForm::mayDraft.
  bool mayDraft() const;

  // The box under the picture strip listing what a publication found missing; empty removes it.
  void buildMessageView(const std::optional<std::string>& text);
  // What the box lists for a publication: the validation's failed checks and the numbers and dates refused.
  std::optional<std::string> failedChecks() const;
  void visibleNewAdView(bool visible);
  // Empties the form, its member's kept publication and its local pictures with it.
  void resetData();
  // The member now using the form gets their own form back (NewAdForm::memberArrives); a publication cut
  // short is offered: go on with it (with the back-end's id if it was saved), or drop it.
  void offerKeptAdvert();
  void initAdvertDetail();
  void buildLayout();
  PairPtr pairAtIndexPath(ui::IndexPath indexPath) const;
  std::optional<std::string> titleForAutomation(std::int32_t rowType, ui::IndexPath indexPath) const;

  void didSelectCategoryAttribute(const RowPtr& categoryAttribute);
  void openAttributeEntriesControllerForCategoryAttribute(const RowPtr& categoryAttribute);
  void openCategoryControllerFromIndexPath(ui::IndexPath indexPath);
  void openAddressController();

  // What the form holds (the model; null before the data initialisation).
  const std::shared_ptr<NewAdForm>& form() const { return form_; }
  const std::vector<std::vector<PairPtr>>& layout() const;
  std::shared_ptr<velmo::VLAdvertManager> advertManager() const;
  std::shared_ptr<velmo::VLAdvertDetail> advert() const;
  std::shared_ptr<velmo::VLSearchParameters> searchParameters() const;
  const std::vector<CategoryPtr>& categoriesHierarchy() const;
  const std::vector<RowPtr>& populateAttributes() const;
  const RowPtr& categoryAttributePrice() const;
  const std::shared_ptr<InsertionView>& insertionView() const { return insertionView_; }
  const std::shared_ptr<NewAdHeaderView>& headerView() const { return headerView_; }
  const std::shared_ptr<ui::View>& footerView() const { return footerView_; }
  bool firstLoad() const { return firstLoad_; }

 private:
  std::shared_ptr<velmo::VLMember> member() const;
  // Makes the form's model once the model context is there; false before.
  bool loadModel();
  bool isSmsValidatedMember() const;
  void setupUI();
  void registerCells();
  void fetchFullAdvert(const std::shared_ptr<velmo::VLAdvertDetail>& advert);
  RowPtr attributeAtRow(ui::IndexPath indexPath) const;
  // An input's report, when the member leaves it, of the text it refused (or none) for the attribute.
  std::function<void(const std::optional<std::string>&)> refusalKeeper(std::int32_t attributeId);
  // The advert the form held is gone from the back-end: the form keeps what was typed as a new advert.
  void advertGone(std::int32_t advertId, bool tell);
  // The navigation bar's title: the edit's while the form edits an own advert, else the new advert's.
  void updateTitle();
  // The box of a publication's failed checks, the form scrolled so that the box's top lies just below
  // the navigation bar (or as near as the form scrolls), wherever the member published from.
  void showFailedChecks(const std::optional<std::string>& text);

  std::shared_ptr<InsertionView> insertionView_;
  std::shared_ptr<NewAdHeaderView> headerView_;
  std::shared_ptr<ui::View> footerView_;
  std::shared_ptr<ui::Button> btnPublish_;
  std::shared_ptr<ui::BarButtonItem> leftBarButton_;
  std::shared_ptr<ui::BarButtonItem> rightBarButton_;
  std::shared_ptr<NewAdForm> form_;
  bool firstLoad_ = true;
  kit::Observation getAdvertDetailObservation_;

  // One run of the send chain (save, pictures, activation unless a draft) and its end.
  // `lossAccepted`: the member was told which stored values the publication deletes or sends back as
  // held without the form showing them as they are, and went ahead.
  void sendAdvert(bool draft, bool lossAccepted = false);
  // Asks before a publication that deletes the stored values `lost` and sends back as held the values
  // `unshown` that the form cannot show as they are; "#Publish" sends all the same, cancel sends nothing.
  void askBeforePublishing(const std::vector<std::string>& lost, const std::vector<std::string>& unshown);
  void sendEnded(int step, int status, const kit::DVOptionalError& error, bool draft);
  void removeApplicationObservers();
  KeptInsertion::Result keepAdvert();
  void showDiskFull();
  bool isDraft_ = false;
  platform::Subscription willResignActiveSubscription_;
  platform::Subscription willTerminateSubscription_;
  platform::Subscription advertDeletedSubscription_;
};

}  // namespace app
