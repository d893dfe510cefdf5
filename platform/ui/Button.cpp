/*
 * Draws a button from per-state maps of title, title colour, image and background image. Each
 * getter resolves a state through lookup, trying the exact entry, then selected, then disabled,
 * then normal. layoutContent places the image and then the title as one row inside the bounds less
 * the content insets. titleRect, imageRect, displayedTitle and drawRect all read that layout.
 * Every setter only stores its value and marks the view for redrawing.
 */
#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Painter.h"
#include "platform/ui/TextMeasurer.h"

namespace ui {

namespace {
constexpr Color kSystemTint = Color::rgb(0, 122, 255);
}

Button::Button(ButtonType type) : Button(Rect{}, type) {}

// A system button gets the tint, a faded tint and grey as its normal, highlighted and disabled
// title colours. A custom one gets only a white normal colour, so its other states fall back to
// it.
Button::Button(const Rect& frame, ButtonType type) : Control(frame), type_(type) {
  if (type == ButtonType::System) {
    titleColors_[StateNormal] = kSystemTint;
    titleColors_[StateHighlighted] = kSystemTint.withAlpha(0.2);
    titleColors_[StateDisabled] = Color::white(0.56);
  } else {
    titleColors_[StateNormal] = Color::white();
  }
}

template <class T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& values, unsigned state) {
  // For Selected|Highlighted with only a Selected entry, the exact lookup fails and Selected wins.
  // Selected is tried before Disabled, so Selected|Disabled prefers it. A state with neither flag
  // falls straight to normal.
  if (auto it = values.find(state); it != values.end()) return it->second;
  if (state & StateSelected) {
    if (auto it = values.find(StateSelected); it != values.end()) return it->second;
  }
  if (state & StateDisabled) {
    if (auto it = values.find(StateDisabled); it != values.end()) return it->second;
  }
  if (auto it = values.find(StateNormal); it != values.end()) return it->second;
  // Null only when even the normal state has no value; the public getters then substitute empty,
  // clear or null.
  return std::nullopt;
}

void Button::setTitle(std::string title, unsigned state) {
  titles_[state] = std::move(title);
  setNeedsDisplay();
}
void Button::setTitleColor(Color color, unsigned state) {
  titleColors_[state] = color;
  setNeedsDisplay();
}
void Button::setImage(ImagePtr image, unsigned state) {
  images_[state] = std::move(image);
  setNeedsDisplay();
}
void Button::setBackgroundImage(ImagePtr image, unsigned state) {
  backgrounds_[state] = std::move(image);
  setNeedsDisplay();
}

std::string Button::title(unsigned state) const { return lookup(titles_, state).value_or(""); }
Color Button::titleColor(unsigned state) const { return lookup(titleColors_, state).value_or(Color::clear()); }
ImagePtr Button::image(unsigned state) const { return lookup(images_, state).value_or(nullptr); }
ImagePtr Button::backgroundImage(unsigned state) const { return lookup(backgrounds_, state).value_or(nullptr); }

void Button::setTitleFont(const Font& font) {
  font_ = font;
  setNeedsDisplay();
}
void Button::setTitleLineBreakMode(LineBreakMode mode) {
  lineBreak_ = mode;
  setNeedsDisplay();
}
void Button::setContentEdgeInsets(const EdgeInsets& insets) {
  contentInsets_ = insets;
  setNeedsDisplay();
}
void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
  titleInsets_ = insets;
  setNeedsDisplay();
}
void Button::setImageEdgeInsets(const EdgeInsets& insets) {
  imageInsets_ = insets;
  setNeedsDisplay();
}
void Button::setTitleTransform(const AffineTransform& transform) {
  titleTransform_ = transform;
  setNeedsDisplay();
}
void Button::setImageTransform(const AffineTransform& transform) {
  imageTransform_ = transform;
  setNeedsDisplay();
}

Size Button::titleSize() const {
  const std::string t = currentTitle();
  if (t.empty()) return {};
  const auto& m = TextMeasurer::standard();
  // Both sizes are rounded up to whole units before layout uses them.
  return {std::ceil(m.widthOf(t, font_)), std::ceil(m.lineHeight(font_))};
}

Size Button::imageSize() const {
  auto img = currentImage();
  return img ? img->size() : Size{};
}

// The image and the title side by side (image first) as one group. Each part is placed where the group
// aligns inside the content rectangle inset by that part's own insets: so with a centred group an inset moves
// its part by half its amount, and with a left or right aligned one by all of it, as the platform does.
void Button::layoutContent(Rect& titleOut, Rect& imageOut) const {
  const Rect content = bounds().inset(contentInsets_);
  const Size is = imageSize();
  Size ts = titleSize();
  // The title may take only the width left after the image and the title insets, never less than
  // zero. For example, a 100-wide content area with a 30-wide image and title insets of 5 on each
  // side leaves at most 60.
  const double maxTitle = std::max(0.0, content.width() - is.width - titleInsets_.left - titleInsets_.right);
  ts.width = std::min(ts.width, maxTitle);
  const double groupW = is.width + ts.width;
  auto groupX = [&](const Rect& area) {
    switch (contentHorizontalAlignment()) {
      case ContentHorizontalAlignment::Center: return area.x() + (area.width() - groupW) / 2;
      case ContentHorizontalAlignment::Right: return area.maxX() - groupW;
      case ContentHorizontalAlignment::Left:
      case ContentHorizontalAlignment::Fill: break;
    }
    return area.x();
  };
  auto placeY = [&](const Rect& area, double h) {
    switch (contentVerticalAlignment()) {
      case ContentVerticalAlignment::Top: return area.y();
      case ContentVerticalAlignment::Bottom: return area.maxY() - h;
      case ContentVerticalAlignment::Center:
      case ContentVerticalAlignment::Fill: break;
    }
    return area.y() + (area.height() - h) / 2;
  };
  const Rect imageArea = content.inset(imageInsets_);
  const Rect titleArea = content.inset(titleInsets_);
  // The image takes the group's left edge and the title follows it by the image width, each within
  // its own inset area. With a centred group, a title inset of left 10 shifts the title right by
  // 5.
  imageOut = {groupX(imageArea), placeY(imageArea, is.height), is.width, is.height};
  titleOut = {groupX(titleArea) + is.width, placeY(titleArea, ts.height), ts.width, ts.height};
  // Fill stretches only the title's width to the maximum; its x stays where the left-aligned group
  // put it.
  if (contentHorizontalAlignment() == ContentHorizontalAlignment::Fill) titleOut.size.width = maxTitle;
}

Rect Button::titleRect() const {
  Rect t, i;
  layoutContent(t, i);
  return t;
}

Rect Button::imageRect() const {
  Rect t, i;
  layoutContent(t, i);
  return i;
}

std::string Button::displayedTitle() const {
  const std::string t = currentTitle();
  if (t.empty()) return t;
  // Allows half a unit beyond the laid-out width, which is the measured width rounded up or
  // clipped.
  return TextMeasurer::standard().truncate(t, font_, titleRect().width() + 0.5, lineBreak_);
}

Size Button::sizeThatFits(Size) const {
  Size is = imageSize(), ts = titleSize();
  // A button with only a background image sizes to that image. Otherwise the width is image plus
  // title plus the horizontal content insets, and the height is the taller part plus the vertical
  // insets. Title and image insets are not counted.
  if (auto bg = currentBackgroundImage(); bg && is.width == 0 && ts.width == 0) return bg->size();
  return {is.width + ts.width + contentInsets_.left + contentInsets_.right,
          std::max(is.height, ts.height) + contentInsets_.top + contentInsets_.bottom};
}

void Button::drawRect(Painter& painter, const Rect& rect) {
  const unsigned s = state();
  if (auto bg = backgroundImage(s)) {
    // Without an image of its own, a highlighted or disabled state dims the normal one.
    const bool dim = !backgrounds_.count(s) && (s & (StateHighlighted | StateDisabled));
    painter.drawImage(*bg, rect, dim ? 0.6 : 1.0);
  }
  Rect titleR, imageR;
  layoutContent(titleR, imageR);
  if (auto img = image(s)) {
    double alpha = 1;
    if ((s & StateHighlighted) && adjustsImageWhenHighlighted_ && !images_.count(s)) alpha = 0.6;
    // Disabled is checked last, so a state that is both highlighted and disabled draws a fallback
    // image at 0.4.
    if ((s & StateDisabled) && adjustsImageWhenDisabled_ && !images_.count(s)) alpha = 0.4;
    painter.save();
    // The transform turns about the image rectangle's centre and sits between save and restore, so
    // the title is drawn without it.
    if (!imageTransform_.isIdentity()) painter.concat(imageTransform_.about(imageR.center()));
    painter.drawImage(*img, imageR, alpha);
    painter.restore();
  }
  const std::string t = displayedTitle();
  if (!t.empty()) {
    Color c = titleColor(s);
    // Only custom buttons fade a fallback title colour when highlighted; system buttons get a
    // highlighted colour in the constructor.
    if (type_ == ButtonType::Custom && (s & StateHighlighted) && !titleColors_.count(s)) c = c.withAlpha(c.alpha * 0.6);
    // Vertically centres the font's ascender-plus-descender height in the title rectangle by
    // moving the text's top down by this pad.
    const double pad = (titleR.height() - (font_.ascender() + font_.descender())) / 2;
    painter.save();
    if (!titleTransform_.isIdentity()) painter.concat(titleTransform_.about(titleR.center()));
    painter.drawTextLine(t, {titleR.x(), titleR.y() + pad, titleR.width(), titleR.height()}, font_, c,
                         TextAlignment::Center);
    painter.restore();
  }
}

}  // namespace ui
