/*
 * Shows one SharingDraft as a sheet. A bar holds Cancel, the channel title and Send or Post; below
 * it come a subject field for mail, the text, and the link and picture when present. viewDidLoad
 * builds the views once, and viewDidLayoutSubviews places them on each layout pass, sizing the
 * text to its content. The ComposerFinished callback runs at most once, from finish or from
 * viewDidDisappear, with the result and the draft. setPopup's callback changes both the bar's top
 * offset and how finish closes the sheet, so it must be set before the sheet appears.
 */
#include "app/services/SharingComposerViewController.h"

#include <algorithm>
#include <cmath>

#include "app/services/SharingObject.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace app {
namespace {

// Layout sizes. The text view's height stays between kTextMinHeight and kTextMaxHeight, and
// popupHeight reserves the maximum so the popup never needs to grow.
constexpr double kBarHeight = 44;
constexpr double kMargin = 10;
constexpr double kButtonMinWidth = 44;
constexpr double kPicture = 72;
constexpr double kTextMinHeight = 60;
constexpr double kTextMaxHeight = 160;
constexpr double kLinkHeight = 20;

// The sheets are the platform's own: their texts follow the app's language through the application.
std::string channelTitle(std::int32_t channel) {
  // Facebook, Twitter and WhatsApp titles are fixed; mail and message come from systemText with an
  // English fallback.
  switch (channel) {
    case SharingChannelFacebook: return "Facebook";
    case SharingChannelTwitter: return "Twitter";
    case SharingChannelEmail: return ui::Application::systemText("apps.sharing.mail", "Mail");
    case SharingChannelWhatsApp: return "WhatsApp";
    default: return ui::Application::systemText("apps.sharing.message", "Message");
  }
}

}  // namespace

SharingComposerViewController::SharingComposerViewController(SharingDraft draft,
                                                             SharingPresenter::ComposerFinished finished)
    : draft_(std::move(draft)), finished_(std::move(finished)) {}

// Example: "<br/><br/>20 &amp; up<br/><a href="x">Lamp</a>" gives "20 & up\nLamp". Tags drop out,
// breaks become newlines and the five entities of escapeHtml are decoded.
std::string SharingComposerViewController::plainTextOfHtml(const std::string& html) {
  std::string text;
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      const auto end = html.find('>', i);
      // A '<' with no closing '>' ends the conversion, dropping the rest of the input.
      if (end == std::string::npos) break;
      const std::string tag = html.substr(i, end - i + 1);
      if (tag == "<br/>" || tag == "<br>") text += '\n';
      i = end + 1;
      continue;
    }
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      const std::string e(entity);
      // compare checks only the characters that exist, so an entity cut off at the end of the
      // input does not match and is copied as is.
      if (html.compare(i, e.size(), e) == 0) {
        text += c;
        i += e.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) text += html[i++];
  }
  // Leading newlines are trimmed, so the body's opening breaks leave no blank lines; all-newline
  // input gives an empty string.
  const auto first = text.find_first_not_of('\n');
  return first == std::string::npos ? std::string() : text.substr(first);
}

void SharingComposerViewController::viewDidLoad() {
  auto root = view();
  root->setBackgroundColor(ui::Color::white());

  bar_ = std::make_shared<ui::View>();
  bar_->setBackgroundColor(ui::Color::hex(0xF7F7F7));
  root->addSubview(bar_);
  auto title = std::make_shared<ui::Label>();
  title->setText(channelTitle(draft_.channel));
  title->setFont(ui::Font::boldSystem(17));
  title->setTextAlignment(ui::TextAlignment::Center);
  title_ = title;
  bar_->addSubview(title_);
  cancel_ = std::make_shared<ui::Button>(ui::ButtonType::System);
  cancel_->setTitle(ui::Application::systemText("apps.action.cancel", "Cancel"));
  // The button handlers capture `this`, so they rely on the controller outliving its buttons.
  cancel_->addTarget(ui::TouchUpInside, [this](ui::Control&) { finish(SharingResult::Cancelled); });
  bar_->addSubview(cancel_);
  send_ = std::make_shared<ui::Button>(ui::ButtonType::System);
  // Facebook and Twitter post; mail, WhatsApp and message send.
  const bool posts = draft_.channel == SharingChannelFacebook || draft_.channel == SharingChannelTwitter;
  send_->setTitle(posts ? ui::Application::systemText("apps.sharing.post", "Post")
                        : ui::Application::systemText("apps.action.send", "Send"));
  send_->setTitleFont(ui::Font::boldSystem(15));
  send_->addTarget(ui::TouchUpInside, [this](ui::Control&) { finish(SharingResult::Sent); });
  bar_->addSubview(send_);

  if (draft_.channel == SharingChannelEmail) {
    subject_ = std::make_shared<ui::TextField>();
    subject_->setPlaceholder(ui::Application::systemText("apps.sharing.subject", "Subject"));
    subject_->setText(draft_.subject.value_or(""));
    root->addSubview(subject_);
  }
  text_ = std::make_shared<ui::TextView>();
  text_->setFont(ui::Font::system(15));
  // Mail shows the plain text of its HTML and keeps the HTML itself in the draft, since this text
  // view cannot be edited.
  text_->setText(draft_.channel == SharingChannelEmail ? plainTextOfHtml(draft_.htmlBody.value_or(""))
                                                       : draft_.text.value_or(""));
  // The mail's body is made from the advert; the other channels' text is the user's to edit.
  text_->setEditable(draft_.channel != SharingChannelEmail);
  // The link follows the text as it grows or shrinks.
  text_->delegate.didChange = [weak = std::weak_ptr<ui::View>(root)](ui::TextView&) {
    if (auto v = weak.lock()) v->setNeedsLayout();
  };
  root->addSubview(text_);
  if (draft_.url) {
    auto link = std::make_shared<ui::Label>();
    link->setText(*draft_.url);
    link->setFont(ui::Font::system(13));
    link->setTextColor(ui::Color::hex(0x1A73C9));
    link->setLineBreakMode(ui::LineBreakMode::TruncateMiddle);
    link_ = link;
    root->addSubview(link_);
  }
  if (draft_.png) {
    // A PNG that does not decode leaves the sheet without a picture, and layout then gives the
    // text the full width.
    if (auto image = ui::Image::fromData(*draft_.png)) {
      auto picture = std::make_shared<ui::ImageView>(image);
      picture->setContentMode(ui::ContentMode::ScaleAspectFill);
      picture->setClipsToBounds(true);
      picture_ = picture;
      root->addSubview(picture_);
    }
  }
}

void SharingComposerViewController::setPopup(std::function<void(ui::ViewController& composer)> close) {
  closePopup_ = std::move(close);
}

double SharingComposerViewController::popupHeight(const SharingDraft& draft) {
  // Example: mail with a link gives 44 + 10 + 40 + 160 + 20 + 10 = 284; another channel without a
  // link gives 44 + 10 + 160 + 10 = 224.
  const double subject = draft.channel == SharingChannelEmail ? 30 + kMargin : 0;
  return kBarHeight + kMargin + subject + kTextMaxHeight + (draft.url ? kLinkHeight : 0) + kMargin;
}

void SharingComposerViewController::viewDidLayoutSubviews() {
  const auto bounds = view()->bounds();
  const double width = bounds.width();
  // Full screen, the bar's background runs under the status bar and its content sits below it; a popup
  // lies below the status bar already.
  const double top = closePopup_ ? 0 : ui::Window::kStatusBarHeight;
  // The bar's background covers the status bar height too, while its buttons and title start at
  // `top`.
  bar_->setFrame({0, 0, width, top + kBarHeight});
  // Each button is as wide as its title ("Abbrechen" is wider than "Cancel"); the title keeps the
  // middle, clear of the wider of the two.
  const auto buttonWidth = [&](const ui::Button& button) {
    return std::max(kButtonMinWidth, std::ceil(button.sizeThatFits({width, kBarHeight}).width));
  };
  const double cancelWidth = buttonWidth(*cancel_), sendWidth = buttonWidth(*send_);
  cancel_->setFrame({kMargin, top, cancelWidth, kBarHeight});
  send_->setFrame({width - sendWidth - kMargin, top, sendWidth, kBarHeight});
  // Example: width 320, Cancel 60 and Send 44 wide give side = 80, so the title spans x 80 to 240.
  const double side = 2 * kMargin + std::max(cancelWidth, sendWidth);
  title_->setFrame({side, top, std::max(0.0, width - 2 * side), kBarHeight});
  double y = top + kBarHeight + kMargin;
  // Subject, text and link start on one column, the first character of the text; the text and the link
  // also end on one.
  const auto inset = text_->textContainerInset();
  const double column = kMargin + inset.left;
  if (subject_) {
    // Shifting by the field's own inset puts the subject's first character on the text's column.
    const double x = column - subject_->textInsetLeft();
    subject_->setFrame({x, y, width - x - kMargin, 30});
    y += 30 + kMargin;
  }
  const double textWidth = width - 2 * kMargin - (picture_ ? kPicture + kMargin : 0);
  if (picture_) picture_->setFrame({width - kMargin - kPicture, y, kPicture, kPicture});
  // As tall as the text (within bounds), so the link follows right below it.
  text_->setFrame({kMargin, y, textWidth, kTextMaxHeight});
  text_->layoutIfNeeded();
  // Example: text that measures 30 is raised to 60, and text that measures 400 is capped at 160
  // and scrolls.
  const double textHeight = std::clamp(text_->contentHeight(), kTextMinHeight, kTextMaxHeight);
  text_->setFrame({kMargin, y, textWidth, textHeight});
  y += textHeight;
  // The link starts and ends where the text's characters do, inside the text view's left and right
  // insets.
  if (link_) link_->setFrame({column, y, textWidth - inset.left - inset.right, kLinkHeight});
}

void SharingComposerViewController::finish(SharingResult result) {
  // A null finished_ means the result was already delivered, so a second tap or a later
  // disappearance does nothing.
  if (!finished_) return;
  // The views' edits go back into the draft; a mail's text stays the HTML body, since it was shown
  // read-only.
  if (subject_) draft_.subject = subject_->text();
  if (draft_.channel != SharingChannelEmail) draft_.text = text_->text();
  auto finished = std::move(finished_);
  finished_ = nullptr;
  const SharingDraft draft = draft_;
  // A popup closes first and reports at once; finished_ is already null, so viewDidDisappear adds
  // no second result.
  if (closePopup_) {
    closePopup_(*this);
    finished(result, draft);
    return;
  }
  // Full screen, the result is reported only after the dismissal animation ends.
  dismissViewController(true, [finished, result, draft] { finished(result, draft); });
}

void SharingComposerViewController::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  // Closed without Send or Cancel (a tap beside the popup): the share ends as cancelled.
  if (!finished_) return;
  auto finished = std::move(finished_);
  finished_ = nullptr;
  // The draft is passed as last stored; the views' edits are copied into it only in finish.
  finished(SharingResult::Cancelled, draft_);
}

}  // namespace app
