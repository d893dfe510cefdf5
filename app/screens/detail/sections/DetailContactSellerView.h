#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/detail/common/CustomDetailContentView.h"
#include "app/shell/ScreenEnvironment.h"

namespace ui {
class Button;
class ImageView;
class Label;
class TextMeasurer;
}  // namespace ui
namespace velmo {
class VLAddress;
class VLAdvertDetail;
}  // namespace velmo

namespace app {

// The seller section of an advert: who offers it (title, user name, registration date, street, place,
// the SMS and SKG badges) with the e-mail button when the advert may be answered by the form; or, for an
// advert handled on another web site, a sentence naming that site and a wide button that leads there.
// The buttons ask the host to act. Main thread.
class DetailContactSellerView : public CustomDetailContentView {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  DetailContactSellerView(ScreenEnvironmentPtr environment, const ui::Rect& frame);

  void setAdVertDetail(AdvertPtr advert);
  const AdvertPtr& adVertDetail() const { return advert_; }

  // The seller block's texts as shown in a view of that width, where they go (frames in the view; empty
  // for a text that is not there) and the height the block asks for. A text that shares its lines with a
  // badge that shows ends before the badge and wraps there; the seller's name, street and place show a
  // few lines at most, whatever a reply holds.
  struct SellerText {
    std::string text;
    ui::Rect frame;
  };
  struct SellerBlock {
    SellerText title, name, registration, street, address;
    double height = 0;
  };
  static SellerBlock sellerBlockInDetail(const AdvertPtr& advert, double viewWidth,
                                         const ScreenEnvironment& environment,
                                         const ui::TextMeasurer& measurer);

  // The view's height at the parent width: the block plus room for the e-mail button.
  static double heightOfContactSellerViewInDetail(const AdvertPtr& advert, double parentWidth,
                                                  std::int32_t contactType, const ScreenEnvironment& environment,
                                                  const ui::TextMeasurer& measurer);
  static double heightOfContactSellerNormalInfoInDetail(const AdvertPtr& advert, double parentWidth,
                                                        const ScreenEnvironment& environment,
                                                        const ui::TextMeasurer& measurer);
  static double heightOfContactSellerWithExternalURLInDetail(const AdvertPtr& advert, double parentWidth,
                                                             const ScreenEnvironment& environment,
                                                             const ui::TextMeasurer& measurer);

  // "CC-zip city" of the non-empty parts (no line when all are empty).
  static std::optional<std::string> addressLine(const std::optional<std::string>& zip,
                                                const std::optional<std::string>& city,
                                                const std::optional<std::string>& countryCode);
  static std::optional<std::string> addressLine(const velmo::VLAddress* address);
  // "Mitglied seit dd.MM.yyyy"; none without a registration date.
  static std::optional<std::string> registrationLine(const AdvertPtr& advert, const ScreenEnvironment& environment);
  // The sentence of the external block, naming the partner site's host (cut at the page's bound).
  static std::string externalContactText(const AdvertPtr& advert, const ScreenEnvironment& environment);
  static bool hasExternalUrl(const AdvertPtr& advert);
  // The form may answer the advert (contact bit 1 or 4) and it is not handled on another site.
  static bool showsEmailButton(const AdvertPtr& advert);

  ui::Button& buttonEmail() const { return *buttonEmail_; }
  ui::Button& buttonExternalContact() const { return *buttonExternalContact_; }
  ui::ImageView& smsValidateImageView() const { return *smsBadge_; }
  ui::ImageView& skgImageView() const { return *skgBadge_; }

  void layoutSubviews() override;
  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 private:
  void setup();
  void updatePosition();
  void buttonEmailTapped();
  void buttonExternalContactTapped();
  double insetLeft() const;
  double insetRight() const;

  ScreenEnvironmentPtr environment_;
  AdvertPtr advert_;
  std::shared_ptr<ui::ImageView> smsBadge_, skgBadge_;
  std::shared_ptr<ui::Button> buttonExternalContact_, buttonEmail_;
  std::shared_ptr<ui::Label> title_, userName_, registration_, street_, address_, external_;
};

}  // namespace app
