#include "platform/ui/NavigationBar.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Painter.h"

namespace ui {

namespace {
constexpr double kSideMargin = 8;
constexpr double kItemSpacing = 8;
// The size a title shrinks to before it takes a second line: two lines of it fit the bar's height.
constexpr double kSmallestTitleSize = 14;
}  // namespace

NavigationBar::NavigationBar() : View(Rect{0, 0, 320, kHeight}) {
  setAccessibilityIdentifier("NavigationBar");
  title_ = std::make_shared<Label>();
  title_->setTextAlignment(TextAlignment::Center);
  title_->setFont(titleFont_);
  title_->setLineBreakMode(LineBreakMode::TruncateTail);
}

void NavigationBar::setItems(NavigationItem* top, NavigationItem* previous) {
  if (top_ && top_ != top && top_ != previous) top_->setChangeHandler({});
  if (previous_ && previous_ != top && previous_ != previous) previous_->setChangeHandler({});
  top_ = top;
  previous_ = previous;
  auto refresh = [this] { rebuild(); };
  if (top_) top_->setChangeHandler(refresh);
  if (previous_) previous_->setChangeHandler(refresh);
  rebuild();
}

void NavigationBar::setTopInset(double inset) {
  if (inset == topInset_) return;
  topInset_ = inset;
  setNeedsLayout();
}

void NavigationBar::setBarTintColor(Color color) {
  barTint_ = color;
  setNeedsDisplay();
}

void NavigationBar::setTintColor(Color color) {
  tint_ = color;
  rebuild();
}

void NavigationBar::setTitleFont(const Font& font) {
  titleFont_ = font;
  title_->setFont(font);
  setNeedsLayout();
}

void NavigationBar::setTitleColor(Color color) {
  titleColor_ = color;
  title_->setTextColor(color);
}

void NavigationBar::setBackgroundImage(ImagePtr image) {
  background_ = std::move(image);
  setNeedsDisplay();
}

std::shared_ptr<View> NavigationBar::viewFor(const BarButtonItemPtr& item) {
  if (item->customView()) return item->customView();
  auto button = std::make_shared<Button>(ButtonType::System);
  button->setTitleColor(tint_, StateNormal);
  button->setTitleColor(tint_.withAlpha(0.2), StateHighlighted);
  button->setTitleFont(Font::system(17, item->style() == BarButtonItemStyle::Done ? FontWeight::Medium
                                                                                   : FontWeight::Regular));
  if (item->image()) button->setImage(item->image());
  else button->setTitle(item->title());
  button->setEnabled(item->isEnabled());
  button->setHitTestInsets({-6, -6, -6, -6});
  std::weak_ptr<BarButtonItem> weak = item;
  button->addTarget(TouchUpInside, [weak](Control&) {
    if (auto i = weak.lock()) i->trigger();
  });
  Size s = button->sizeThatFits({});
  button->setFrame({0, 0, std::max(s.width + 4, 30.0), kHeight});
  return button;
}

void NavigationBar::rebuild() {
  for (auto& v : leftViews_) v->removeFromSuperview();
  for (auto& v : rightViews_) v->removeFromSuperview();
  for (auto& item : shownItems_) item->setChangeHandler({});
  leftViews_.clear();
  rightViews_.clear();
  shownItems_.clear();
  if (back_) back_->removeFromSuperview();
  back_.reset();
  if (titleView_) titleView_->removeFromSuperview();
  titleView_.reset();
  title_->removeFromSuperview();
  if (!top_) return;
  auto refresh = [this] { rebuild(); };
  for (const auto& item : top_->leftBarButtonItems()) {
    item->setChangeHandler(refresh);
    shownItems_.push_back(item);
    leftViews_.push_back(viewFor(item));
  }
  for (const auto& item : top_->rightBarButtonItems()) {
    item->setChangeHandler(refresh);
    shownItems_.push_back(item);
    rightViews_.push_back(viewFor(item));
  }
  if (previous_ && leftViews_.empty() && !top_->hidesBackButton()) {
    std::string text = previous_->backBarButtonItem() ? previous_->backBarButtonItem()->title() : previous_->title();
    if (text.empty()) text = "Back";
    back_ = std::make_shared<Button>(ButtonType::System);
    back_->setAccessibilityIdentifier("BackButton");
    back_->setTitle("\xE2\x80\xB9 " + text);  // ‹
    back_->setTitleColor(tint_, StateNormal);
    back_->setTitleColor(tint_.withAlpha(0.2), StateHighlighted);
    back_->setTitleFont(Font::system(17));
    back_->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    back_->setHitTestInsets({-6, -6, -6, -6});
    back_->addTarget(TouchUpInside, [this](Control&) {
      if (onBack) onBack();
    });
    Size s = back_->sizeThatFits({});
    back_->setFrame({0, 0, std::min(s.width + 4, 120.0), kHeight});
    addSubview(back_);
  }
  for (auto& v : leftViews_) addSubview(v);
  for (auto& v : rightViews_) addSubview(v);
  if (top_->titleView()) {
    titleView_ = top_->titleView();
    addSubview(titleView_);
  } else {
    title_->setText(top_->title());
    title_->setTextColor(titleColor_);
    addSubview(title_);
  }
  setNeedsLayout();
  layoutSubviews();
}

void NavigationBar::layoutSubviews() {
  const double w = bounds().width();
  const double y = topInset_;
  double left = kSideMargin;
  if (back_) {
    back_->setFrame({left, y, back_->frame().width(), kHeight});
    left = back_->frame().maxX() + kItemSpacing;
  }
  for (auto& v : leftViews_) {
    const double h = std::min(v->frame().height(), kHeight);
    v->setFrame({left, y + (kHeight - h) / 2, v->frame().width(), h});
    left = v->frame().maxX() + kItemSpacing;
  }
  double right = w - kSideMargin;
  for (auto& v : rightViews_) {
    const double h = std::min(v->frame().height(), kHeight);
    right -= v->frame().width();
    v->setFrame({right, y + (kHeight - h) / 2, v->frame().width(), h});
    right -= kItemSpacing;
  }
  // The title is centred on the bar when it fits there. A longer one moves off centre into the free space
  // between the items, as a platform bar's does, and only what still does not fit is cut: centred alone, a
  // title beside a wide "Abbrechen" was cut at half the room the bar had.
  const double room = std::max(0.0, right - left);
  // The x of a title `width` wide (at most `room`): centred, or as near the centre as the items allow.
  const auto place = [&](double width) {
    return std::clamp(std::floor((w - width) / 2), left, left + room - width);
  };
  if (titleView_) {
    Size s = titleView_->frame().size;
    s.width = std::min(s.width, room);
    titleView_->setFrame({place(s.width), y + std::floor((kHeight - s.height) / 2), s.width, s.height});
  } else {
    // A title that does not fit even off centre (a long German title between two text items) shrinks,
    // then takes a second line, before what still does not fit is cut.
    if (title_->font() != titleFont_) title_->setFont(titleFont_);
    title_->setNumberOfLines(1);
    const double side = std::max(left, w - right);
    const double centred = std::max(0.0, w - 2 * side);
    double natural = std::ceil(title_->sizeThatFits({}).width);
    if (natural <= centred) {
      title_->setFrame({side, y, centred, kHeight});
      return;
    }
    if (natural > room) {
      // Widths scale with the size: the largest half-point size that should fit, not below the smallest.
      const double fitting = std::floor(titleFont_.pointSize() * room / natural * 2) / 2;
      title_->setFont(titleFont_.withSize(std::max(std::min(kSmallestTitleSize, titleFont_.pointSize()), fitting)));
      natural = std::ceil(title_->sizeThatFits({}).width);
      if (natural > room) {
        title_->setNumberOfLines(2);
        natural = room;
      }
    }
    const double width = std::min(natural, room);
    title_->setFrame({place(width), y, width, kHeight});
  }
}

void NavigationBar::drawRect(Painter& painter, const Rect& rect) {
  if (background_) painter.drawImage(*background_, rect);
  else painter.fillRect(rect, barTint_);
  // The hairline is one device pixel inside the bar at every scale, so it is never rounded into the row below.
  const double px = painter.devicePixel();
  painter.fillRect({rect.x(), bounds().maxY() - px, rect.width(), px}, Color::white(0.7));
}

Color NavigationBar::contentColorAt(Point) const { return background_ ? backgroundColor() : barTint_; }

}  // namespace ui
