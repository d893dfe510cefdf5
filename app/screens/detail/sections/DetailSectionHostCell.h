#pragma once

#include <memory>
#include <string>

#include "app/screens/detail/common/CustomDetailCell.h"
#include "app/shell/ScreenEnvironment.h"

namespace app {

class CustomDetailContentView;

// The base of the rows that host one seller section (contact, phone, more listings). The section view
// is made on the first advert and then follows the row: its host, its clear background, its layout and
// every advert. It stands at x 8 (0 in the contact card) over the row's width less 16, or over the whole
// width on a clear background. Main thread.
class DetailSectionHostCell : public CustomDetailCell {
 public:
  void setDetailViewController(std::weak_ptr<DetailActionHost> host) override;
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) override;
  void layoutSubviews() override;

 protected:
  DetailSectionHostCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment);

  // The width the row lays out with before the insets (detail::sectionPageWidth).
  virtual double hostedWidth() const;
  // The section's height when it is `width` wide.
  virtual double hostedHeight(double width) const = 0;
  virtual std::shared_ptr<CustomDetailContentView> makeSectionView(const ui::Rect& frame) const = 0;
  // Hands the row's advert to its section view (the one makeSectionView made).
  virtual void showAdvert(CustomDetailContentView& view) const = 0;

  // Null until the first advert.
  CustomDetailContentView* sectionView() const { return view_.get(); }

  ScreenEnvironmentPtr environment_;

 private:
  ui::Rect hostedFrame() const;

  std::shared_ptr<CustomDetailContentView> view_;
};

}  // namespace app
