#pragma once

#include <memory>

namespace velmo {
class VLAdvertDetail;
}

namespace app {

class DetailContactSellerViewController;

// The screen that opened the contact card (the phone pager, the tablet pane). Each call is optional.
class DetailContactSellerViewDelegate {
 public:
  virtual ~DetailContactSellerViewDelegate() = default;
  // The card asks to be closed.
  virtual void detailContactSellerViewDidClose(DetailContactSellerViewController& card) { (void)card; }
  // The card has closed itself: show the seller's other adverts.
  virtual void detailSellerMoreListing(const std::shared_ptr<velmo::VLAdvertDetail>& advert) { (void)advert; }
  // The card has closed itself: open the e-mail form to the seller of this advert.
  virtual void detailContactSellerOpenEmailContact(const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
    (void)advert;
  }
};

}  // namespace app
