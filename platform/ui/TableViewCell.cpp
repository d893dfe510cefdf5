/*
 * A table row cell that builds its text labels and image view on first use inside a content view,
 * draws the standard accessories through the nested Glyph view, and shows a selection fill while
 * selected or highlighted. The two separator lines stay hidden until setSeparatorLook makes them
 * visible. layoutSubviews works from right to left: it places the accessory first, sizes the
 * content view up to it, lays out the image and labels by cell style, and finally raises the
 * separators above everything else.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Animator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Painter.h"

namespace ui {

namespace {
constexpr Color kChevronColor = Color::rgb(199, 199, 204);
constexpr Color kTintColor = Color::rgb(0, 122, 255);
constexpr Color kDetailColor = Color::rgb(142, 142, 147);
constexpr Color kSelectedFill = Color::rgb(217, 217, 217);
// Space left between the end of the labels and the accessory.
constexpr double kAccessoryGap = 10;
}  // namespace

// The standard accessories, drawn.
class TableViewCell::Glyph : public View {
 public:
  // The glyph only draws, so interaction is turned off and it takes no touches.
  explicit Glyph(TableViewCellAccessoryType type) : type(type) { setUserInteractionEnabled(false); }

  // The DetailDisclosureButton width of 45 holds the 22-wide circle at the left and a chevron at
  // the right, which drawRect places at maxX - 7.5 = 37.5, so its tip ends at 44. A value outside
  // the switch gives an empty size.
  static Size sizeFor(TableViewCellAccessoryType type) {
    switch (type) {
      case TableViewCellAccessoryType::None: return {};
      case TableViewCellAccessoryType::DisclosureIndicator: return {8, 13};
      case TableViewCellAccessoryType::Checkmark: return {14, 11};
      case TableViewCellAccessoryType::DetailButton: return {22, 22};
      case TableViewCellAccessoryType::DetailDisclosureButton: return {22 + 15 + 8, 22};
    }
    return {};
  }

  // Drawing uses the view's own bounds. The chevron lambda draws an open arrow 6.5 wide and 12
  // tall from x, centred on midY. The detail lambda strokes a circle inset by 0.75 so the 1.2
  // stroke stays inside the rectangle, then draws a dot above a short bar.
  void drawRect(Painter& p, const Rect&) override {
    const Rect b = bounds();
    auto chevron = [&](double x, double midY) {
      const Point pts[] = {{x, midY - 6}, {x + 6.5, midY}, {x, midY + 6}};
      p.strokePolyline(pts, 3, kChevronColor, 2);
    };
    auto detail = [&](const Rect& r) {
      p.strokeEllipse(r.insetBy(0.75, 0.75), kTintColor, 1.2);
      p.fillEllipse({r.midX() - 1.1, r.minY() + 5, 2.2, 2.2}, kTintColor);
      p.fillRect({r.midX() - 0.9, r.minY() + 9, 1.8, 8}, kTintColor);
    };
    switch (type) {
      case TableViewCellAccessoryType::None: break;
      case TableViewCellAccessoryType::DisclosureIndicator: chevron(b.minX() + 0.5, b.midY()); break;
      case TableViewCellAccessoryType::Checkmark: {
        const Point pts[] = {{b.minX() + 1, b.midY()}, {b.minX() + 5, b.maxY() - 1.5}, {b.maxX() - 1, b.minY() + 1}};
        p.strokePolyline(pts, 3, kTintColor, 2);
        break;
      }
      case TableViewCellAccessoryType::DetailButton: detail(b); break;
      case TableViewCellAccessoryType::DetailDisclosureButton:
        // The circle keeps a fixed 22×22 box at the left, so only the chevron follows the wider
        // bounds.
        detail({b.minX(), b.minY(), 22, 22});
        chevron(b.maxX() - 7.5, b.midY());
        break;
    }
  }

  TableViewCellAccessoryType type;
};

// The content view is added first, so both separators sit above it. Both separators start hidden.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
  setBackgroundColor(Color::white());
  contentView_ = std::make_shared<View>();
  addSubview(contentView_);
  separator_ = std::make_shared<View>();
  separator_->setUserInteractionEnabled(false);
  separator_->setHidden(true);
  addSubview(separator_);
  topSeparator_ = std::make_shared<View>();
  topSeparator_->setUserInteractionEnabled(false);
  topSeparator_->setHidden(true);
  addSubview(topSeparator_);
}

TableViewCell::~TableViewCell() = default;

// The label is created on first access. setNeedsLayout makes sure the next layout gives it a
// frame.
Label* TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    textLabel_->setFont(Font::system(17));
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_.get();
}

Label* TableViewCell::detailTextLabel() {
  // Default cells never get a detail label, so every call returns null. Value2 takes the 15-point
  // branch.
  if (style_ == TableViewCellStyle::Default) return nullptr;
  if (!detailTextLabel_) {
    detailTextLabel_ = std::make_shared<Label>();
    switch (style_) {
      case TableViewCellStyle::Subtitle: detailTextLabel_->setFont(Font::system(12)); break;
      case TableViewCellStyle::Value1:
        detailTextLabel_->setFont(Font::system(17));
        detailTextLabel_->setTextColor(kDetailColor);
        detailTextLabel_->setTextAlignment(TextAlignment::Right);
        break;
      default: detailTextLabel_->setFont(Font::system(15)); break;
    }
    contentView_->addSubview(detailTextLabel_);
    setNeedsLayout();
  }
  return detailTextLabel_.get();
}

ImageView* TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    imageView_->setContentMode(ContentMode::Center);
    contentView_->addSubview(imageView_);
    setNeedsLayout();
  }
  return imageView_.get();
}

// The old glyph is always thrown away and a new one is made for the new type. It stays hidden
// while a custom accessory view exists, because accessorySize and layout then use that view
// instead.
void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  if (type == accessoryType_) return;
  accessoryType_ = type;
  if (glyph_) {
    glyph_->removeFromSuperview();
    glyph_.reset();
  }
  if (type != TableViewCellAccessoryType::None) {
    glyph_ = std::make_shared<Glyph>(type);
    glyph_->setHidden(accessoryView_ != nullptr);
    insertSubviewAbove(glyph_, contentView_.get());
  }
  setNeedsLayout();
}

// The new view goes above the content view, and the glyph is hidden or shown again depending on
// whether a view is set.
void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  if (view == accessoryView_) return;
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  if (accessoryView_) insertSubviewAbove(accessoryView_, contentView_.get());
  if (glyph_) glyph_->setHidden(accessoryView_ != nullptr);
  setNeedsLayout();
}

// Index 0 puts the background view under every other subview.
void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) {
    backgroundView_->setFrame(bounds());
    insertSubview(backgroundView_, 0);
  }
}

// updateSelectionLook runs without animation so the new view takes the current selected or
// highlighted alpha at once.
void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  if (selectedBackgroundView_) {
    selectedBackgroundView_->setFrame(bounds());
    insertSubviewBelow(selectedBackgroundView_, contentView_.get());
  }
  updateSelectionLook(false);
}

void TableViewCell::setSelected(bool selected, bool animated) {
  if (selected == selected_) return;
  selected_ = selected;
  updateSelectionLook(animated);
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  updateSelectionLook(animated);
}

// The look is on when the cell is selected or highlighted and its selectionStyle is not None. The
// default grey fill is created only the first time the look turns on. After that, the fill's alpha
// is switched between 1 and 0.
void TableViewCell::updateSelectionLook(bool animated) {
  const bool on = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  if (on && !selectedBackgroundView_) {
    auto fill = std::make_shared<View>();
    fill->setBackgroundColor(kSelectedFill);
    fill->setUserInteractionEnabled(false);
    selectedBackgroundView_ = fill;
    selectedBackgroundView_->setFrame(bounds());
    insertSubviewBelow(selectedBackgroundView_, contentView_.get());
  }
  if (textLabel_) textLabel_->setHighlighted(on);
  if (detailTextLabel_) detailTextLabel_->setHighlighted(on);
  if (imageView_) imageView_->setHighlighted(on);
  if (!selectedBackgroundView_) return;
  const double alpha = on ? 1 : 0;
  if (animated) {
    auto view = selectedBackgroundView_;
    Animator::animate(0.3, [&] { view->setAlpha(alpha); });
  } else {
    selectedBackgroundView_->setAlpha(alpha);
  }
}

// Marks the inset as the cell's own, so a later setSeparatorLook does not overwrite it.
void TableViewCell::setSeparatorInset(const EdgeInsets& inset) {
  separatorInset_ = inset;
  ownSeparatorInset_ = true;
  setNeedsLayout();
}

// The top line shows only when look.visible and look.top are both set.
void TableViewCell::setSeparatorLook(const SeparatorLook& look) {
  separatorLook_ = look;
  if (!ownSeparatorInset_) separatorInset_ = look.inset;
  separator_->setHidden(!look.visible);
  separator_->setBackgroundColor(look.color);
  topSeparator_->setHidden(!(look.visible && look.top));
  topSeparator_->setBackgroundColor(look.color);
  setNeedsLayout();
}

// Resets highlight and selection without animation so a dequeued cell starts plain.
void TableViewCell::prepareForReuse() {
  setHighlighted(false, false);
  setSelected(false, false);
}

// A custom accessory view is measured by its current frame size, so it needs a size before layout.
Size TableViewCell::accessorySize() const {
  if (accessoryView_) return accessoryView_->frame().size;
  return Glyph::sizeFor(accessoryType_);
}

// The accessory is right-aligned kMargin from the edge and vertically centred with floor. Example:
// for a 14×11 checkmark in a 320×44 cell, x = 320 - kMargin - 14 and y = floor(33 / 2) = 16.
Rect TableViewCell::accessoryFrame() const {
  const Size s = accessorySize();
  if (s.isEmpty()) return {};
  const Rect b = bounds();
  return Rect{b.width() - kMargin - s.width, std::floor((b.height() - s.height) / 2), s.width, s.height};
}

void TableViewCell::layoutSubviews() {
  const Rect b{0, 0, bounds().width(), bounds().height()};
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
  const Rect accessory = accessoryFrame();
  if (accessoryView_) accessoryView_->setFrame(accessory);
  else if (glyph_) glyph_->setFrame(accessory);
  // The content view reaches kMargin past the gap, so right = contentWidth - kMargin ends the
  // labels kAccessoryGap before the accessory. Example: with the accessory at minX 290, right =
  // 280. With no accessory, right = width - kMargin.
  const double contentWidth = accessory.isEmpty() ? b.width() : accessory.minX() - kAccessoryGap + kMargin;
  contentView_->setFrame({0, 0, std::max(0.0, contentWidth), b.height()});

  const double h = b.height();
  const double right = contentWidth - kMargin;
  double x = kMargin;
  // The image is limited to the row height, and the labels start one margin after it. An image
  // view with no image gets an empty frame and takes no space.
  if (imageView_ && imageView_->image()) {
    const Size natural = imageView_->sizeThatFits({});
    const Size s{std::min(natural.width, h), std::min(natural.height, h)};
    imageView_->setFrame({kMargin, std::floor((h - s.height) / 2), s.width, s.height});
    x += s.width + kMargin;
  } else if (imageView_) {
    imageView_->setFrame({});
  }
  const double width = std::max(0.0, right - x);
  // Measures one line with an effectively unbounded size and rounds up.
  auto lineHeight = [](Label* l) { return std::ceil(l->sizeThatFits({1e6, 1e6}).height); };
  switch (style_) {
    case TableViewCellStyle::Default:
      if (textLabel_) textLabel_->setFrame({x, 0, width, h});
      break;
    case TableViewCellStyle::Value1: {
      double dw = 0;
      if (detailTextLabel_ && !detailTextLabel_->text().empty())
        dw = std::min(std::ceil(detailTextLabel_->sizeThatFits({1e6, h}).width), width * 0.6);
      if (detailTextLabel_) detailTextLabel_->setFrame({right - dw, 0, dw, h});
      if (textLabel_) textLabel_->setFrame({x, 0, std::max(0.0, width - dw - (dw > 0 ? 8 : 0)), h});
      break;
    }
    case TableViewCellStyle::Value2: {
      // The text takes 30% of the width, right-aligned, and the detail starts 6 points later.
      // Example: for width 200, tw = 60 and the detail is 134 wide.
      const double tw = std::floor(width * 0.3);
      if (textLabel_) {
        textLabel_->setTextAlignment(TextAlignment::Right);
        textLabel_->setFrame({x, 0, tw, h});
      }
      if (detailTextLabel_) detailTextLabel_->setFrame({x + tw + 6, 0, std::max(0.0, width - tw - 6), h});
      break;
    }
    case TableViewCellStyle::Subtitle: {
      const bool hasDetail = detailTextLabel_ && !detailTextLabel_->text().empty();
      const double th = textLabel_ ? lineHeight(textLabel_.get()) : 0;
      const double dh = hasDetail ? lineHeight(detailTextLabel_.get()) : 0;
      // The two lines are centred as one block, and an empty detail gets zero height. Example:
      // with h 44, th 21 and dh 15, top = floor(8 / 2) = 4.
      const double top = std::floor((h - th - dh) / 2);
      if (textLabel_) textLabel_->setFrame({x, top, width, th});
      if (detailTextLabel_) detailTextLabel_->setFrame({x, top + th, width, dh});
      break;
    }
  }

  // A full-width look ignores the inset. The bottom line is 1 point high at the cell's lower edge,
  // and the top line always spans the full width. Both are brought to the front last so labels and
  // accessories added later cannot cover them.
  const EdgeInsets inset = separatorLook_.fullWidth ? EdgeInsets{} : separatorInset_;
  separator_->setFrame({inset.left, b.height() - 1, std::max(0.0, b.width() - inset.left - inset.right), 1});
  topSeparator_->setFrame({0, 0, b.width(), 1});
  bringSubviewToFront(separator_.get());
  bringSubviewToFront(topSeparator_.get());
}

}  // namespace ui
