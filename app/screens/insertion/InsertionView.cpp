/*
 * Shows the notice that stands between a member and the insertion form, chosen by the member's
 * state: not logged in, email not confirmed, or SMS verification pending. showForMember picks a
 * Variant, rebuilds the items only when the variant changes, and then lays out and redraws. build
 * fills items_ in display order; layoutSubviews stacks the items top to bottom in that order and
 * stores the total height in contentHeight_, which drawRect uses to size the background behind
 * them.
 */
#include "app/screens/insertion/InsertionView.h"

#include <algorithm>

#include "app/screens/insertion/InsertionViewDelegate.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Painter.h"
#include "velmo/models/member/VLMember.h"

namespace app {

namespace {

// The two sentences that name the marketplace's website: placeholders of our own wording.
constexpr const char* kLoginNeededKey = "#Um auf kivano.ch zu inserieren, mussen Sie sich anmelden.";
constexpr const char* kSmsNeededKey =
    "#Bevor Sie auf kivano.ch inserieren, mussen Sie sich einmalig per SMS verifizieren.";

constexpr std::int32_t kRegisterButtonType = 44;
// The SMS-verification style: the promotion style would title the button "promote on the web".
constexpr std::int32_t kVerifySmsButtonType = 45;
constexpr std::int32_t kLinkImageArrow = 17;
constexpr std::int32_t kLinkImageMail = 4;

}  // namespace

InsertionView::InsertionView(ApplicationThemeDelegate& appTheme, const ui::Rect& frame, Texts texts) : BaseView(appTheme, frame), textOf_(std::move(texts)) {
  setBackgroundColor(ui::Color::clear());
}

// With no Texts function, the key itself is shown.
std::string InsertionView::text(const std::string& key) const { return textOf_ ? textOf_(key) : key; }

InsertionView::Variant InsertionView::variantForMember(const std::shared_ptr<velmo::VLMember>& member) {
  // A null member counts as not logged in. Any member who is logged in and not unconfirmed gets
  // the SMS notice.
  if (!member || !member->isLoggedIn()) return Variant::NoLogin;
  if (member->isNonConfirmed()) return Variant::NoConfirmEmail;
  return Variant::NoVerifySMS;
}

void InsertionView::showForMember(const std::shared_ptr<velmo::VLMember>& member) {
  const auto variant = variantForMember(member);
  // The same variant keeps its existing views, so repeated calls do not rebuild the buttons;
  // layout and redraw happen on every call.
  if (variant != variant_) build(variant);
  setNeedsLayout();
  layoutIfNeeded();
  setNeedsDisplay();
}

void InsertionView::addText(const std::string& key, bool title) {
  auto label = std::make_shared<ui::Label>();
  label->setText(text(key));
  label->setFont(title ? theme()->boldFont14() : theme()->lightFont14());
  label->setTextColor(theme()->mainTextColor());
  label->setNumberOfLines(0);
  addSubview(label);
  // The recorded kind tells layoutSubviews how to measure and place this view.
  items_.push_back({title ? ItemKind::Title : ItemKind::Text, label});
}

void InsertionView::addLine() {
  auto line = std::make_shared<ui::ImageView>(theme()->detailLine());
  addSubview(line);
  items_.push_back({ItemKind::Line, line});
}

std::shared_ptr<ui::Button> InsertionView::addButton(ItemKind kind) {
  auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  addSubview(button);
  items_.push_back({kind, button});
  buttons_.push_back(button);
  return button;
}

void InsertionView::build(Variant variant) {
  // The old views have to leave the view hierarchy before the list is cleared, or they would stay
  // on screen.
  for (auto& item : items_) item.view->removeFromSuperview();
  items_.clear();
  buttons_.clear();
  variant_ = variant;
  const auto normal = ui::StateNormal;
  switch (variant) {
    case Variant::NoLogin: {
      addText("#Registration erforderlich", true);
      addText(kLoginNeededKey, false);
      addLine();
      addText("#1.) Registration ausfullen", false);
      addText("#2.) E-Mail-Adresse bestatigen", false);
      addText("#3.) Einmalige SMS verifizierung", false);
      auto reg = addButton(ItemKind::Button);
      theme()->setupImageTextButton(reg.get(), kRegisterButtonType, normal);
      reg->setAccessibilityIdentifier("register");
      addText("#Sie sind berietis registriert?", false);
      auto login = addButton(ItemKind::LinkButton);
      theme()->setupLinkButton(login.get(), text("#Jetzt anmelden"), kLinkImageArrow, 0,
                               normal);
      // shared_from_this needs this view to be held by a shared_ptr by the time the NoLogin notice
      // is built.
      std::weak_ptr<InsertionView> weak = std::static_pointer_cast<InsertionView>(shared_from_this());
      // A weak capture keeps the button's handler from holding the view that owns the button.
      login->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->login();
      });
      break;
    }
    case Variant::NoConfirmEmail: {
      addText("#E-Mail Account bestatigen", true);
      addText("#Aus Sicherheitsgrunden muss lhre E-Mail-Adresse fur die erste Insertion bestatigt werden.", false);
      addLine();
      addText("#Gehen Sie dazu zu lhrem Posteingang und bestatigen lhre Registration.", false);
      auto confirm = addButton(ItemKind::LinkButton);
      theme()->setupLinkButton(confirm.get(), text("E-Mail-Adresse eingegeben?"),
                               kLinkImageMail, 0, normal);
      addLine();
      addText("#Ich habe die E-Mail-Adresse bereits bestatigt.", false);
      auto retry = addButton(ItemKind::LinkButton);
      theme()->setupLinkButton(retry.get(), text("Noch einmal probieren"), kLinkImageArrow,
                               0, normal);
      break;
    }
    case Variant::NoVerifySMS: {
      addText("#SMS Verifizierung erforderlich", true);
      addText(kSmsNeededKey, false);
      addLine();
      auto verify = addButton(ItemKind::Button);
      theme()->setupImageTextButton(verify.get(), kVerifySmsButtonType, normal);
      verify->setAccessibilityIdentifier("verifysms");
      break;
    }
    // None builds no items, so the view stays empty and its content height is just the top inset.
    case Variant::None: break;
  }
}

void InsertionView::layoutSubviews() {
  BaseView::layoutSubviews();
  const double width = bounds().size.width;
  // The content width is clamped at zero for views narrower than twice the inset.
  const double cw = std::max(0.0, width - 2 * kInset);
  double y = kInset;
  for (const auto& item : items_) {
    switch (item.kind) {
      case ItemKind::Title:
      case ItemKind::Text: {
        auto& label = static_cast<ui::Label&>(*item.view);
        // Each label is measured with its own font at the content width, so wrapped texts get
        // their full height.
        const double h = Helper::heightForText(label.text(), cw, label.font());
        label.setFrame({kInset, y, cw, h});
        y += h + kGap;
        break;
      }
      case ItemKind::Line: {
        auto& line = static_cast<ui::ImageView&>(*item.view);
        // A line is as tall as its image, at least 1 point, and 1 point when it has no image.
        const double h = std::max(1.0, line.image() ? line.image()->size().height : 1.0);
        line.setFrame({kInset, y, cw, h});
        y += h + kGap;
        break;
      }
      case ItemKind::Button:
      case ItemKind::LinkButton: {
        auto& button = static_cast<ui::Button&>(*item.view);
        // A link keeps the width that fits its title and arrow; a full button spans the content.
        const double w = item.kind == ItemKind::LinkButton && button.frame().size.width > 0
                             ? std::min(cw, button.frame().size.width)
                             : cw;
        button.setFrame({kInset, y, w, kButtonHeight});
        y += kButtonHeight + kGap;
        break;
      }
    }
  }
  // The total includes the top inset and one trailing gap after the last item.
  contentHeight_ = y;
}

void InsertionView::drawRect(ui::Painter& painter, const ui::Rect& rect) {
  (void)rect;
  const auto& b = bounds();
  // The top section background behind the notice, as high as its content.
  if (auto background = theme()->detailBackgroundImageWithType(0)) {
    // The height is clamped to both the bounds and the content, then drawn 8 points in on each
    // side and from the top. Content 300 high in a 500-high view gives {8, 8, width - 16, 292}.
    const double h = std::min(b.size.height, std::max(contentHeight_, 0.0));
    painter.drawImage(*background, {8, 8, b.size.width - 16, h - 8});
  }
}

std::vector<std::string> InsertionView::texts() const {
  // Only title and text labels contribute, in display order; lines and buttons are skipped.
  std::vector<std::string> out;
  for (const auto& item : items_) {
    if (item.kind == ItemKind::Title || item.kind == ItemKind::Text)
      out.push_back(static_cast<const ui::Label&>(*item.view).text());
  }
  return out;
}

void InsertionView::login() {
  // Without a delegate, tapping the login link does nothing.
  if (auto d = delegate.lock()) d->openLogin();
}

}  // namespace app
