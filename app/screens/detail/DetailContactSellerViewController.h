#pragma once

#include <array>
#include <memory>

#include "app/screens/detail/common/DetailAction.h"
#include "app/screens/detail/DetailCellType.h"
#include "app/screens/detail/DetailContactSellerViewDelegate.h"
#include "app/shell/BaseViewController.h"
#include "platform/ui/TableView.h"

namespace velmo {
class VLAdvertDetail;
}

namespace app {

// The contact card ("DetailStoryboard" / "DetailContactSellerViewController"): everything needed to reach
// the seller of an advert on one modal screen, made of the advert page's own sections: the seller with
// the e-mail button, the phone, the seller's other adverts (the phone section calls by itself). Its e-mail and more-listings buttons close
// the card first and then hand the request to the screen that opened it, so that the next screen is
// presented by that screen. The contact-card route hands it the advert and the delegate, wraps the card
// in a stack ("DetailContactSellerViewController", "/DetailContactSeller") and presents it. Main thread.
class DetailContactSellerViewController : public BaseViewController,
                                          public DetailActionHost,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  // The rows, one section each.
  static constexpr std::array<DetailCellType, 3> kSections = {
      DetailCellTypeContactSeller, DetailCellTypeContactPhoneNumber, DetailCellTypeMoreListing};

  DetailContactSellerViewController(ScreenEnvironmentPtr environment, AdvertPtr advert,
                                    std::weak_ptr<DetailContactSellerViewDelegate> delegate);
  ~DetailContactSellerViewController() override;
  static const char* nameOfController() { return "DetailContactSellerViewController"; }

  const AdvertPtr& advertDetail() const { return advert_; }

  // The width the card lays its sections out for: the popup's on the tablet, the screen's on the phone.
  double cardWidth() const;
  ui::TableView& contactSellerViewTableView() const { return *table_; }

  // The close button: asks the opener to close the card.
  void dismiss();
  // The sections' buttons: the card goes (not animated), then the opener is asked.
  void buttonEmailTapped();
  void buttonMoreListingsTapped();

  bool answers(DetailAction action) const override;
  void perform(DetailAction action, const DetailActionArgument& argument) override;
  bool isContactCard() const override { return true; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, ui::IndexPath indexPath) override;
  std::optional<ui::IndexPath> willSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

 private:
  // Closes the card without animation, then runs `then` with the opener and the advert.
  void closeThen(void (DetailContactSellerViewDelegate::*then)(const AdvertPtr&));
  // The section's row, made once per card (three fixed rows).
  ui::TableViewCellPtr sectionCell(std::size_t section);

  AdvertPtr advert_;
  std::weak_ptr<DetailContactSellerViewDelegate> delegate_;
  std::shared_ptr<ui::TableView> table_;
  std::array<ui::TableViewCellPtr, 3> cells_;
};

}  // namespace app
